// The check's own example of a start in a header; never compiled.
struct Worker {
  void Start() { thread_ = std::thread{[] {}}; }
  std::thread thread_;
};
