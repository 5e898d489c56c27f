// The check's own examples of starts it refuses; never compiled.
void Starts() {
  worker_ = std::thread([this] { Loop(); });
  std::thread named([] {});
  std::jthread([] {}).detach();
  pthread_create(&id, nullptr, Run, nullptr);
  auto later = std::async(std::launch::async, [] {});
  // std::thread([] {}) in a comment starts nothing.
  std::thread member_;
  std::vector<std::thread> many;
  const auto cores = std::thread::hardware_concurrency();
  std::thread::id who = std::this_thread::get_id();
}
