#include "rbgl/RBGLCache.h"

#include "rbgl/RBGLPicture.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace RBGL {

namespace {

struct Entry {
  fw::Ref<fw::Object> key;
  std::unordered_map<int64_t, fw::Variant> values;
};

// Shared by every instance for the rest of the process; never destroyed, so
// that no picture is released while the program is being torn down.
struct Store {
  std::unordered_map<const fw::Object*, Entry> entries;
  std::vector<std::weak_ptr<fw::Object>> keyrefs;
  bool running = false;
  int64_t nextId = 0;
};

Store& TheStore() {
  static Store* store = new Store();
  return *store;
}

}  // namespace

RBGLCache::RBGLCache() : id_(TheStore().nextId++) {
  SetPriority(1);
  Run = [this] { Sweep(); };
}

RBGLCache::~RBGLCache() {
  Stop();
  Clear();
}

fw::Ref<fw::Object> RBGLCache::private_get_key(const fw::Ref<fw::Object>& object) {
  if (auto picture = object.As<RBGLPicture>())
    if (picture->HasPicture()) return picture->ToPicture();
  return object;
}

void RBGLCache::Cache(const fw::Ref<fw::Object>& object, const fw::Variant& value) {
  if (value.IsNil() || object.IsNil()) return;
  fw::Ref<fw::Object> key = private_get_key(object);
  Store& s = TheStore();
  auto it = s.entries.find(key.get());
  if (it == s.entries.end()) {
    s.keyrefs.push_back(key.Shared());
    it = s.entries.emplace(key.get(), Entry{key, {}}).first;
  }
  it->second.values[id_] = value;
  if (!s.running && ThreadState() == ThreadStates::NotRunning) Start();
}

fw::Variant RBGLCache::Lookup(const fw::Ref<fw::Object>& object) const {
  if (object.IsNil()) return {};
  fw::Ref<fw::Object> key = private_get_key(object);
  const Store& s = TheStore();
  auto it = s.entries.find(key.get());
  if (it == s.entries.end()) return {};
  auto v = it->second.values.find(id_);
  return v == it->second.values.end() ? fw::Variant() : v->second;
}

bool RBGLCache::HasKey(const fw::Ref<fw::Object>& object) const {
  if (object.IsNil()) return false;
  fw::Ref<fw::Object> probe = object;
  if (auto picture = object.As<RBGLPicture>()) probe = picture->Original();
  fw::Ref<fw::Object> key = private_get_key(probe);
  const Store& s = TheStore();
  auto it = s.entries.find(key.get());
  return it != s.entries.end() && it->second.values.count(id_) > 0;
}

void RBGLCache::Clear() {
  // Values are released after the walk: a released value may run code
  // that uses the cache.
  std::vector<fw::Variant> released;
  for (auto& [k, entry] : TheStore().entries) {
    auto v = entry.values.find(id_);
    if (v == entry.values.end()) continue;
    released.push_back(std::move(v->second));
    entry.values.erase(v);
  }
}

void RBGLCache::UnCache(const fw::Ref<fw::Object>& object) {
  if (object.IsNil()) return;
  Store& s = TheStore();
  auto it = s.entries.find(object.get());
  if (it == s.entries.end()) return;
  Entry gone = std::move(it->second);
  s.entries.erase(it);
}

int64_t RBGLCache::Count() { return static_cast<int64_t>(TheStore().entries.size()); }

void RBGLCache::Sweep() {
  Store& s = TheStore();
  if (s.running) return;
  s.running = true;
  // A sweep that is stopped midway unwinds through here; the next one must
  // still be able to start.
  struct Running {
    Store& s;
    ~Running() { s.running = false; }
  } running{s};
  for (std::size_t n = s.keyrefs.size(); n-- > 0;) {
    if (n >= s.keyrefs.size()) continue;
    std::weak_ptr<fw::Object> ref = s.keyrefs[n];
    if (ref.expired()) {
      s.keyrefs.erase(s.keyrefs.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (ref.use_count() == 1) {
      // The store's entry is the last holder of the key object: drop it.
      // Its values go after the erase, so that a picture released here
      // finds the store consistent.
      const fw::Object* raw = nullptr;
      if (auto key = ref.lock()) raw = key.get();
      auto it = s.entries.find(raw);
      if (it != s.entries.end() && ref.use_count() == 1) {
        Entry gone = std::move(it->second);
        s.entries.erase(it);
      }
    }
    fw::Thread::YieldToNext();
  }
}

}  // namespace RBGL
