// An example the check must refuse: the date read past fw::DateTime::Now.
auto now = std::chrono::system_clock::now();
