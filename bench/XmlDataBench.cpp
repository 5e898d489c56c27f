// Reading content the way the loaders do: many small typed reads by path
// from one parsed script document.

#include "core/XMLData.h"
#include "core/XMLExtension.h"

#include "framework/base/Dictionary.h"
#include "framework/base/PropertyList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 200 bugs with an attribute, two speeds, a position and a name each.
std::string BugScript() {
  std::string xml = "<bugs>";
  for (int i = 0; i < 200; ++i) {
    std::string n = std::to_string(i);
    xml += "<bug name=\"bug" + n + "\" health=\"" + n +
           "\">"
           "<speed type=\"walking\">" +
           n + ".5</speed><speed type=\"flying\">" + n + "</speed><position x=\"" + n +
           "\" y=\"7\"/><points>" + n + "</points></bug>";
  }
  return xml + "</bugs>";
}

void BM_XMLDataGetters1000(benchmark::State& state) {
  auto doc = XMLData::CreateFromString(BugScript(), false);
  auto list = doc->GetNode("")->Xql("bug");
  std::vector<fw::Ref<XMLData>> bugs;
  for (int64_t i = 0; i < list->Length(); ++i) bugs.push_back(fw::New<XMLData>(list->Item(i)));
  for (auto _ : state) {
    double sum = 0;
    // 200 bugs x 5 reads = 1,000 values.
    for (const auto& bug : bugs) {
      sum += static_cast<double>(bug->GetInteger("@health", 0));
      sum += bug->GetDouble("speed[@type='walking']", 0);
      sum += bug->GetDouble("speed[@type='flying']", 0);
      sum += static_cast<double>(bug->GetInteger("position/@x", 0));
      sum += bug->GetRawString("@name", "").size();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_XMLDataGetters1000);

void BM_XMLDataParseScript(benchmark::State& state) {
  const std::string xml = BugScript();
  for (auto _ : state) benchmark::DoNotOptimize(XMLData::CreateFromString(xml, false));
}
BENCHMARK(BM_XMLDataParseScript);

// Wide documents of 10,000 and 100,000 entries: each read must grow
// linearly with the size (100,000 entries well under a second), not with its
// square. The figure to compare is the time per entry at both sizes.
void BM_WideGetArray(benchmark::State& state) {
  const int wide = static_cast<int>(state.range(0));
  std::string xml = "<r><list>";
  for (int i = 0; i < wide; ++i) xml += "<item>" + std::to_string(i) + "</item>";
  auto doc = XMLData::CreateFromString(xml + "</list></r>", false);
  for (auto _ : state) benchmark::DoNotOptimize(doc->GetArray("list", "item", false, false));
  state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(BM_WideGetArray)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WideTypedDictionary(benchmark::State& state) {
  const int wide = static_cast<int>(state.range(0));
  std::string xml = "<root>";
  for (int i = 0; i < wide; ++i) {
    const std::string n = std::to_string(i);
    xml += "<k" + n + " datatype=\"Integer\">" + n + "</k" + n + ">";
  }
  xml += "</root>";
  for (auto _ : state) benchmark::DoNotOptimize(XMLExtension::AsDictionaryFromXMLStringTVX(xml));
  state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(BM_WideTypedDictionary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WidePropertyList(benchmark::State& state) {
  const int wide = static_cast<int>(state.range(0));
  std::string xml = "<plist version=\"1.0\"><dict>";
  for (int i = 0; i < wide; ++i) xml += "<key>k" + std::to_string(i) + "</key><integer>1</integer>";
  xml += "</dict></plist>";
  for (auto _ : state) benchmark::DoNotOptimize(fw::PropertyList::FromXml(xml));
  state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(BM_WidePropertyList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
