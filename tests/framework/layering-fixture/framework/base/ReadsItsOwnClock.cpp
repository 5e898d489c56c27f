// Examples the check must refuse: clocks read past the injectable ones.
// (A steady_clock named in a comment reads nothing.)
void Examples() {
  auto a = std::chrono::steady_clock::now();
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  auto b = QDateTime::currentDateTime();
  auto c = std::time(nullptr);
  auto d = ::time(nullptr);
  auto e = track.time(0);
}
