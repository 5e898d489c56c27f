// Dictionary lookups as the game does them every frame: option names, font
// and text-cache entries by text, texture queues by integer handle, object
// caches by object.

#include "framework/base/Dictionary.h"
#include "framework/base/Pair.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Gives n distinct keys, "OptionName0" up to n - 1, that differ only in their trailing digits. The
// lookup loops read an element before they test for the end, so n must be at least 1.
std::vector<std::string> Names(int n) {
  std::vector<std::string> names;
  names.reserve(n);
  for (int i = 0; i < n; ++i) names.push_back("OptionName" + std::to_string(i));
  return names;
}

void BM_DictionaryLookupText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto names = Names(n);
  fw::Dictionary d;
  for (int i = 0; i < n; ++i) d.Value(names[i], i);
  // Probe keys in another letter case, as callers spell them freely.
  std::vector<fw::Variant> probes;
  for (const auto& name : names) {
    std::string upper = name;
    // Only lower-case ASCII letters move, by 32: 'p' (112) becomes 'P' (80), so "OptionName7" is
    // probed as "OPTIONNAME7".
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    probes.emplace_back(upper);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Lookup(probes[i], 0));
    // Wrapping by comparison keeps a division out of the timed loop; with 16 probes, index 15
    // steps to 16 and back to 0.
    if (++i == probes.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictionaryLookupText)->Arg(16)->Arg(1024)->Arg(65536);

void BM_DictionaryLookupMissingText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto names = Names(n);
  fw::Dictionary d;
  for (int i = 0; i < n; ++i) d.Value(names[i], i);
  // Built once, outside the timing. It begins with H and every stored name with O, so it matches
  // none of them in any letter case.
  const fw::Variant absent("HasNoSuchOption");
  for (auto _ : state) benchmark::DoNotOptimize(d.HasKey(absent));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictionaryLookupMissingText)->Arg(16)->Arg(1024);

void BM_DictionaryLookupInteger(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fw::Dictionary d;
  // Keys are spaced out, 0, 7919, 15838 and so on, rather than consecutive.
  for (int i = 0; i < n; ++i) d.Value(int64_t{i} * 7919, i);
  int64_t i = 0;
  for (auto _ : state) {
    // Unlike the text and object probes, this key is constructed inside the timed loop, so its
    // cost is counted.
    benchmark::DoNotOptimize(d.Value(fw::Variant(i * 7919)));
    if (++i == n) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictionaryLookupInteger)->Arg(16)->Arg(1024)->Arg(65536);

void BM_DictionaryLookupObject(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<fw::Variant> keys;
  fw::Dictionary d;
  for (int i = 0; i < n; ++i) {
    keys.emplace_back(fw::New<fw::Pair>(i, i));
    // The stored key and the later probe are the same Variant, so lookups present the very object
    // that was inserted.
    d.Value(keys.back(), i);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Lookup(keys[i], 0));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictionaryLookupObject)->Arg(16)->Arg(1024);

void BM_DictionarySetAndRemove(benchmark::State& state) {
  const auto names = Names(1024);
  fw::Dictionary d;
  for (const auto& name : names) d.Value(name, 0);
  std::size_t i = 0;
  for (auto _ : state) {
    // Removing and then setting the same name restores all 1024 entries, so every pass finds its
    // key present; one item counted is the pair of operations.
    d.Remove(names[i]);
    d.Value(names[i], 1);
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictionarySetAndRemove);

}  // namespace
