// The game's own content, as the build lays it out beside the executable:
// every script parses, names what exists, and keeps the rules the game's
// code relies on (pattern sequences, weapon order, boss stages, finite
// harmful waves); the pictures and sounds have the shapes the game expects.

#include "core/XMLData.h"
#include "framework/base/Color.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Text.h"
#include "framework/files/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The path is compiled in by the build. Script paths, manifest lines and picture paths are all
// relative to it and are joined to it with the / operator.
const fs::path kResources = VELTANE_BUILT_RESOURCES;

// Every picture and sound the content build makes, relative to the resources.
std::vector<std::string> BuiltFiles() {
  std::vector<std::string> files;
  // A manifest that cannot be opened gives no lines and so an empty list, not an error. A test
  // that loops over the result needs its own check of the size, or it would pass without testing
  // anything.
  std::ifstream in(VELTANE_CONTENT_MANIFEST);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) files.push_back(line);
  return files;
}

// Names are lowered on both sides of a comparison, so "Hand Slap" in one script matches "hand
// slap" in another. Only ASCII letters change.
std::string Lower(const std::string& s) { return fw::AsciiLowercase(s); }

// Binary mode keeps the bytes as they are on disk, which pictures and sounds need. A missing file
// gives an empty string, which the callers then report as no picture or as a wave of format 0.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One script, parsed, with the helpers the rules below need.
struct Script {
  std::string path;
  fw::Ref<fw::XmlDocument> doc;

  // Parsing happens in the constructor, so a Script that exists has already been through
  // LoadXmlFile. The path is kept as given, for use in failure messages.
  explicit Script(std::string relative) : path(std::move(relative)) {
    doc = fw::New<fw::XmlDocument>();
    doc->LoadXmlFile((kResources / path).string());
  }

  // The query is relative to the given node, so passing a record finds only what lies under it.
  // The node list is copied to a vector so that callers can use size(), front() and range loops.
  [[nodiscard]] std::vector<fw::Ref<fw::XmlNode>> Nodes(const fw::Ref<fw::XmlNode>& from, std::string_view query) const {
    std::vector<fw::Ref<fw::XmlNode>> out;
    const auto list = from->Xql(query);
    for (int64_t i = 0; i < list->Length(); ++i) out.push_back(list->Item(i));
    return out;
  }
  // Starting from the document, a query has to begin with the root element, as in "levels/level".
  [[nodiscard]] std::vector<fw::Ref<fw::XmlNode>> Nodes(std::string_view query) const { return Nodes(doc, query); }
};

// Callers use the default fallback to spot missing values: they test the result for being empty,
// and an empty attack pattern has a meaning of its own.
std::string Text(const fw::Ref<fw::XmlNode>& node, std::string_view path, std::string_view fallback = "") {
  return XMLData(node).GetRawString(path, fallback);
}

std::vector<std::string> Texts(const fw::Ref<fw::XmlNode>& node, std::string_view path) {
  return XMLData(node).GetRawStrings(path);
}

// Only sequences directly under the record count, so those of a weapon's projectile are not mixed
// with the weapon's own. Being a set, the result hides a name that is used twice.
std::set<std::string> SequenceNames(const fw::Ref<fw::XmlNode>& record) {
  std::set<std::string> names;
  for (const auto& n : Texts(record, "sequence/@name")) names.insert(Lower(n));
  return names;
}

std::set<std::string> SoundNames(const fw::Ref<fw::XmlNode>& record) {
  std::set<std::string> names;
  for (const auto& n : Texts(record, "sound/@name")) names.insert(Lower(n));
  return names;
}

// GoogleTest builds a new fixture object for each test, so the five scripts are parsed afresh
// every time and no test sees nodes that another one touched.
class ContentSet : public ::testing::Test {
 protected:
  // This runs once, before the first fixture object is built and thus before any script is read,
  // so an unbuilt content folder is reported with the target that makes it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::is_directory(kResources))
        << "The built resources are missing at " << kResources << ": build the target veltane_content first";
  }
  Script levels{"scripts/levels.xml"};
  Script bugs{"scripts/bugs.xml"};
  Script weapons{"scripts/weapons.xml"};
  Script powerups{"scripts/powerups.xml"};
  Script screens{"scripts/screens.xml"};

  // Kinds are keyed by lowered name, so look them up through Lower. Of two kinds with the same
  // name the later one would replace the earlier; NamesAreUniqueAndSafe is the test that reports
  // such a pair.
  [[nodiscard]] std::map<std::string, fw::Ref<fw::XmlNode>> BugKinds() const {
    std::map<std::string, fw::Ref<fw::XmlNode>> kinds;
    for (const auto& b : bugs.Nodes("bugs/bug")) kinds[Lower(Text(b, "name"))] = b;
    return kinds;
  }
  [[nodiscard]] std::vector<fw::Ref<fw::XmlNode>> Bosses() const { return levels.Nodes("levels/level/boss"); }
};

TEST_F(ContentSet, ScriptsParseAndHoldTheirRecords) {
  struct Case {
    const Script& script;
    std::string query;
    // These are lower limits, not exact counts, so adding content does not break the test. They
    // also catch a query that matches nothing, which would let the loops of other tests pass idly.
    int64_t least;
  } cases[] = {
      {levels, "levels/level", 6}, {bugs, "bugs/bug", 6}, {weapons, "weapons/weapon", 6},
      {powerups, "powerups/powerup", 4}, {screens, "screens/screen", 8},
  };
  for (const auto& c : cases) {
    EXPECT_GE(static_cast<int64_t>(c.script.Nodes(c.query).size()), c.least)
        << c.script.path << " holds too few records of " << c.query;
  }
  std::set<std::string> screenNames;
  for (const auto& s : screens.Nodes("screens/screen")) screenNames.insert(Lower(Text(s, "name")));
  for (const char* needed : {"loading", "menu", "game", "pause", "roundup", "game over", "credits", "scores"})
    EXPECT_TRUE(screenNames.count(needed)) << "scripts/screens.xml has no screen named \"" << needed << "\"";
}

TEST_F(ContentSet, EveryNamedFileExists) {
  std::vector<std::pair<std::string, std::string>> named;  // path, who names it
  // The script's path and the query are stored with each file name, so that a failure tells where
  // the name was found.
  auto collect = [&](const Script& s, std::string_view query) {
    for (const auto& p : Texts(s.doc, query)) named.emplace_back(p, s.path + " " + std::string(query));
  };
  // The last query, //@path, takes in the sound and music paths again and adds those of other
  // elements, such as the loading screen's files. The repeats only cost a second look at the same
  // file.
  for (const Script* s : {&levels, &bugs, &weapons, &powerups, &screens}) {
    collect(*s, "//frame/@file");
    collect(*s, "//sound/@path");
    collect(*s, "//music/@path");
    collect(*s, "//@path");
  }
  for (const auto& level : levels.Nodes("levels/level"))
    named.emplace_back(Text(level, "backdrop"), "scripts/levels.xml backdrop");
  // Pictures, sounds and fonts that the game's code names by path.
  for (const char* fixed :
       {"miscellaneous/arm.png", "miscellaneous/button.png", "miscellaneous/button-down.png",
        "miscellaneous/button-hover.png", "miscellaneous/pointer.png", "miscellaneous/splat.png",
        "miscellaneous/smear.png", "miscellaneous/blood.png", "miscellaneous/dust.png", "interface/health.png",
        "interface/points.png", "interface/bug.png", "interface/beep.wav",
        "weapons/06-flamethrower/animation/smoke.png", "fonts/VeltaneSansFont/fontMetrics.txt",
        "fonts/VeltaneSansFont/fontMap.dat", "fonts/VeltaneSansBoldFont/fontMetrics.txt",
        "fonts/VeltaneSansBoldFont/fontMap.dat", "fonts/VeltaneCountdownFont/fontMetrics.txt",
        "fonts/VeltaneCountdownFont/fontMap.dat", "fonts/DejaVu-LICENSE.txt"})
    named.emplace_back(fixed, "the game's code");
  for (const auto& built : BuiltFiles()) named.emplace_back(built, "the content build");
  // Without this floor, queries that found nothing would leave a short list and the test would
  // pass.
  ASSERT_GT(named.size(), 100u);
  for (const auto& [path, who] : named) {
    // The empty path needs a check of its own: joined to the resources folder it names the folder
    // itself, which exists, so the next check would let it through.
    EXPECT_FALSE(path.empty()) << "an empty path in " << who;
    EXPECT_TRUE(fs::exists(kResources / path)) << "\"" << path << "\" (named by " << who << ") is not in the resources";
  }
}

TEST_F(ContentSet, ResourceInventoryNamesWhatIsThere) {
  std::ifstream in(kResources / "ResourceInventory.txt");
  ASSERT_TRUE(in) << "ResourceInventory.txt is missing";
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    // Blank lines are skipped before counting, so they cannot help to reach the minimum below.
    if (line.empty()) continue;
    ++lines;
    EXPECT_EQ(line.find('/'), std::string::npos) << "inventory lines name items directly in the resources: " << line;
    EXPECT_TRUE(fs::exists(kResources / line)) << "the inventory names \"" << line << "\", which is missing";
  }
  EXPECT_GE(lines, 5);
}

TEST_F(ContentSet, NamesAreUniqueAndSafe) {
  struct Case {
    const Script& script;
    std::string query;
    bool plainNames;  // bug and boss names go into score records
  } cases[] = {
      {levels, "levels/level/boss", true}, {bugs, "bugs/bug", true}, {weapons, "weapons/weapon", false},
      {powerups, "powerups/powerup", false}, {screens, "screens/screen", false},
  };
  // Each case has its own set of seen names, so a weapon and a power-up may share a name, while
  // two weapons may not.
  for (const auto& c : cases) {
    std::set<std::string> seen;
    for (const auto& record : c.script.Nodes(c.query)) {
      const std::string name = Text(record, "name");
      EXPECT_FALSE(name.empty()) << c.script.path << ": a record of " << c.query << " has no name";
      // insert() reports false when the name is already there. As names are lowered first, "Net"
      // and "net" count as the same one.
      EXPECT_TRUE(seen.insert(Lower(name)).second) << c.script.path << ": the name \"" << name << "\" is used twice";
      if (c.plainNames) {
        EXPECT_EQ(name.find_first_of("|,:"), std::string::npos)
            << c.script.path << ": \"" << name << "\" holds a character that score records reserve";
      }
    }
  }
}

TEST_F(ContentSet, BugKindsHaveTheSequencesTheirPatternNeeds) {
  // This maps an attack pattern to the sequence it is played with. The empty key stands for a bug
  // without a pattern, which is treated as a flying one.
  const std::map<std::string, std::string> needs = {
      {"fly", "flying"}, {"", "flying"}, {"crawl", "crawling"}, {"thread", "descending"}, {"hover", "hovering"}};
  std::set<std::string> patterns;
  int harmless = 0;
  for (const auto& [name, bug] : BugKinds()) {
    const std::string pattern = Lower(Text(bug, "attack-pattern"));
    // This has to be an ASSERT: needs.at(pattern) below throws for a pattern that is not in the
    // map.
    ASSERT_TRUE(needs.count(pattern)) << "bug \"" << name << "\" has an unknown attack pattern \"" << pattern << "\"";
    // An empty pattern is recorded as "fly", so that the comparison after the loop sees just the
    // four real patterns.
    patterns.insert(pattern.empty() ? "fly" : pattern);
    const auto sequences = SequenceNames(bug);
    EXPECT_TRUE(sequences.count(needs.at(pattern)))
        << "bug \"" << name << "\" (" << pattern << ") has no \"" << needs.at(pattern) << "\" sequence";
    EXPECT_TRUE(sequences.count("death")) << "bug \"" << name << "\" has no \"death\" sequence";
    // The lack of an "attack" sequence is what makes a kind harmless; no separate flag is read.
    // The counting of harmful bugs per level uses the same rule.
    if (!sequences.count("attack")) ++harmless;
    // Fly and thread bugs land on the arm and walk on it.
    if (pattern == "fly" || pattern == "thread") {
      EXPECT_TRUE(sequences.count("crawling")) << "bug \"" << name << "\" lands on the arm but cannot crawl";
    }
    for (const char* sound : {"splatted", "burned", "poisoned", "collect"})
      EXPECT_TRUE(SoundNames(bug).count(sound)) << "bug \"" << name << "\" has no \"" << sound << "\" sound";
    // A sequence can be present by name and still hold no frames, which the name checks above
    // would not notice.
    for (const auto& s : bugs.Nodes(bug, "sequence"))
      EXPECT_GE(Texts(s, "frame/@file").size(), 1u) << "bug \"" << name << "\": an empty sequence";
  }
  EXPECT_EQ(patterns, (std::set<std::string>{"fly", "crawl", "thread", "hover"})) << "not every attack pattern is used";
  EXPECT_GE(harmless, 1) << "no harmless kind (one without an \"attack\" sequence)";
}

TEST_F(ContentSet, SomeLevelReleasesTravellersFromAFixedPoint) {
  const auto kinds = BugKinds();
  int travellers = 0;
  // The query joins two kinds of factory, a level's bugs and a boss's spawnbugs, and keeps those
  // that set at least one coordinate.
  for (const auto& factory : levels.Nodes("//bug[@x or @y] | //spawnbugs[@x or @y]")) {
    const auto kind = kinds.find(Lower(Text(factory, "@name")));
    ASSERT_NE(kind, kinds.end());
    const auto sequences = SequenceNames(kind->second);
    // A traveller crawls but cannot fly. A kind with both "crawling" and "flying" is not counted,
    // since it belongs to the fliers that walk after landing.
    if (sequences.count("crawling") && !sequences.count("flying")) ++travellers;
  }
  EXPECT_GE(travellers, 1) << "no factory releases a crawling bug at a fixed point";
}

TEST_F(ContentSet, WeaponsStartWithHandSlapAndNet) {
  const auto records = weapons.Nodes("weapons/weapon");
  // front() on an empty vector is undefined, so the test stops here when no weapon was found.
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(Lower(Text(records.front(), "name")), "hand slap") << "the first weapon must be the hand slap";
  EXPECT_EQ(XMLData(records.front()).GetDouble("maxammo", 0), 0.0) << "the first weapon must be unlimited";
  // Each flag is set by any one weapon that fits and is checked after the loop: the set as a whole
  // must offer these, not each weapon.
  bool net = false, limitedRepeating = false, burning = false;
  for (const auto& w : records) {
    const std::string name = Text(w, "name");
    const auto sequences = SequenceNames(w);
    for (const char* s : {"idle", "firing", "icon"})
      EXPECT_TRUE(sequences.count(s)) << "weapon \"" << name << "\" has no \"" << s << "\" sequence";
    for (const char* s : {"fire", "hit"})
      EXPECT_TRUE(SoundNames(w).count(s)) << "weapon \"" << name << "\" has no \"" << s << "\" sound";
    const XMLData data(w);
    // The flag stays false both when no weapon is called "net" and when the net has another type,
    // so the one check at the end covers both.
    if (Lower(name) == "net") net = Lower(data.GetRawString("type", "")) == "capture";
    // All three conditions must hold for the same weapon: it repeats, its ammunition is limited,
    // and it fires projectiles. A missing value falls back to 0 and so fails its part.
    if (data.GetDouble("repeat/@period", 0) > 0 && data.GetDouble("maxammo", 0) > 0 && !weapons.Nodes(w, "projectile").empty())
      limitedRepeating = true;
    for (const auto& p : weapons.Nodes(w, "projectile")) {
      EXPECT_FALSE(Texts(p, "sequence/frame/@file").empty()) << "weapon \"" << name << "\": a projectile has no picture";
      EXPECT_GT(XMLData(p).GetDouble("lifespan", 0), 0) << "weapon \"" << name << "\": a projectile lives no time";
      const std::string type = Lower(XMLData(p).GetRawString("type", ""));
      if (type == "fire" || type == "electric") burning = true;
    }
  }
  EXPECT_TRUE(net) << "there is no \"net\" weapon of type capture";
  EXPECT_TRUE(limitedRepeating) << "no repeating projectile weapon with limited ammunition";
  EXPECT_TRUE(burning) << "no burning (fire or electric) weapon";
}

TEST_F(ContentSet, BossesAppearAndTakeDamageInOrder) {
  EXPECT_GE(Bosses().size(), 2u) << "fewer than two levels have a boss";
  for (const auto& boss : Bosses()) {
    const std::string name = Text(boss, "name");
    const auto sequences = SequenceNames(boss);
    EXPECT_TRUE(sequences.count("appear")) << "boss \"" << name << "\" has no \"appear\" sequence";
    EXPECT_TRUE(sequences.count("death")) << "boss \"" << name << "\" has no \"death\" sequence";
    // Stages are counted from damage1 up to the first number missing. With damage1, damage2 and
    // damage4 the count stops at 2, and the loop below then reports damage4, as 4 is greater than
    // 2.
    int stages = 0;
    while (sequences.count("damage" + std::to_string(stages + 1))) ++stages;
    EXPECT_GE(stages, 1) << "boss \"" << name << "\" has no damage stages";
    for (const auto& s : sequences) {
      // rfind with position 0 can only match at the start of the name, so this is a prefix test.
      // The number begins after the six letters of "damage".
      if (s.rfind("damage", 0) == 0) {
        EXPECT_LE(std::atoi(s.c_str() + 6), stages) << "boss \"" << name << "\": stage " << s << " follows a gap";
      }
    }
    EXPECT_GT(XMLData(boss).GetDouble("health", 0), 0) << "boss \"" << name << "\" has no health";
    // Dust tints are colour numbers; a text the number reader stops short on
    // (such as "0x...") would read as black.
    for (const char* tint : {"dust-tint/@from", "dust-tint/@to"}) {
      // The fallback is black as well, so a missing tint fails just like an unreadable one. One
      // channel above zero is enough to pass.
      const fw::Color c = XMLData(boss).GetColor(tint, fw::Color(0));
      EXPECT_GT(c.Red() + c.Green() + c.Blue(), 0) << "boss \"" << name << "\": " << tint << " reads as black";
    }
    EXPECT_FALSE(levels.Nodes(boss, "spawnbugs").empty()) << "boss \"" << name << "\" spawns no bugs";
  }
}

TEST_F(ContentSet, EveryNamedRecordExists) {
  const auto kinds = BugKinds();
  // All weapon and power-up names are gathered before any reference is checked, so the order of
  // records in the scripts does not matter.
  std::set<std::string> weaponNames, powerupNames;
  for (const auto& w : weapons.Nodes("weapons/weapon")) weaponNames.insert(Lower(Text(w, "name")));
  for (const auto& p : powerups.Nodes("powerups/powerup")) powerupNames.insert(Lower(Text(p, "name")));
  for (const auto& f : levels.Nodes("levels/level/bug | levels/level/boss/spawnbugs"))
    EXPECT_TRUE(kinds.count(Lower(Text(f, "@name")))) << "scripts/levels.xml names the unknown bug \"" << Text(f, "@name") << "\"";
  for (const auto& p : levels.Nodes("levels/level/powerup"))
    EXPECT_TRUE(powerupNames.count(Lower(Text(p, "@name"))))
        << "scripts/levels.xml names the unknown power-up \"" << Text(p, "@name") << "\"";
  bool health = false, points = false, ammo = false, weapon = false;
  for (const auto& p : powerups.Nodes("powerups/powerup")) {
    const std::string w = Text(p, "weapon");
    // A power-up that names a weapon counts either as ammunition, when its ammo is above 0, or as
    // a new weapon, when it is not. One record cannot be both, so passing takes at least two such
    // power-ups.
    if (!w.empty()) {
      EXPECT_TRUE(weaponNames.count(Lower(w))) << "power-up \"" << Text(p, "name") << "\" names the unknown weapon \"" << w << "\"";
      (XMLData(p).GetDouble("ammo", 0) > 0 ? ammo : weapon) = true;
    }
    if (XMLData(p).GetDouble("health", 0) > 0) health = true;
    if (XMLData(p).GetInteger("points", 0) > 0) points = true;
  }
  EXPECT_TRUE(health && points && ammo && weapon) << "power-ups must give health, points, ammunition and a new weapon";
  EXPECT_TRUE(weaponNames.count("net") && weaponNames.count("hand slap"));
}

TEST_F(ContentSet, HarmfulBugsInLevelsAreCounted) {
  const auto kinds = BugKinds();
  int level = 0;
  for (const auto& l : levels.Nodes("levels/level")) {
    // Counted from 1 and raised before any check, so that messages give the level's place in the
    // script.
    ++level;
    int harmful = 0;
    // This counts the level's own bug entries, not single bugs, and leaves out what a boss spawns,
    // since the query takes only direct children.
    for (const auto& f : levels.Nodes(l, "bug")) {
      const auto kind = kinds.find(Lower(Text(f, "@name")));
      ASSERT_NE(kind, kinds.end());
      // Harmless kinds may come without end, because they do not keep a level going; only harmful
      // ones need a count.
      if (!SequenceNames(kind->second).count("attack")) continue;
      ++harmful;
      // The fallback of -1 makes a missing count fail in the same way as a count of 0.
      EXPECT_GT(XMLData(f).GetInteger("@count", -1), 0)
          << "level " << level << ": the harmful bug \"" << Text(f, "@name") << "\" has no finite count, so the level never ends";
    }
    EXPECT_GT(harmful, 0) << "level " << level << " has no harmful bugs and ends at once";
    EXPECT_FALSE(Text(l, "start-text").empty()) << "level " << level << " has no start text";
    EXPECT_FALSE(Text(l, "end-text").empty()) << "level " << level << " has no end text";
    EXPECT_FALSE(Text(l, "music/@path").empty()) << "level " << level << " has no music";
    EXPECT_FALSE(levels.Nodes(l, "powerup").empty()) << "level " << level << " drops no power-ups";
  }
}

TEST_F(ContentSet, LoadingScreenPreloadsTheWholeSet) {
  const auto loading = screens.Nodes("screens/screen[name='loading']");
  // Exactly one match is required, as the paths are then read from the first node alone.
  ASSERT_EQ(loading.size(), 1u);
  // Paths are compared as plain strings without Lower, so the screens script must spell them just
  // as the manifest does.
  std::set<std::string> listed;
  for (const auto& p : Texts(loading.front(), "file/@path")) listed.insert(p);
  const auto built = BuiltFiles();
  // An empty manifest would make the loop below pass without checking a single file.
  ASSERT_GT(built.size(), 100u) << "the content manifest is missing or short";
  for (const auto& rel : built)
    EXPECT_TRUE(listed.count(rel)) << "the loading screen does not preload \"" << rel << "\"";
  for (const char* font : {"fonts/VeltaneSansFont", "fonts/VeltaneSansBoldFont", "fonts/VeltaneCountdownFont"})
    EXPECT_TRUE(listed.count(font)) << "the loading screen does not open the font " << font;
}

// Reads the picture at a resource path, or fails the test.
fw::Ref<fw::Picture> Picture(const std::string& path) {
  // A helper that returns a value cannot use ASSERT, so a failed read is recorded here and the
  // null is returned. Callers test the pointer with ASSERT_TRUE before they use the picture.
  auto picture = fw::Picture::FromData(ReadBytes(kResources / path));
  EXPECT_TRUE(picture) << path << " is no picture";
  return picture;
}

// The mask is the reverse of alpha: a mask value of 255 gives 0, fully transparent, and 0 gives
// 255, opaque. A picture without a mask is opaque throughout.
int Alpha(const fw::Ref<fw::Picture>& p, int x, int y) {
  return p->HasMask() ? 255 - p->Mask(false)->Pixel(x, y).Red() : 255;
}

// Text widths from a built font folder's own metrics, at any size.
class FontMeasure {
 public:
  // Lines are split at tabs and chosen by their first field. Lines with another head are ignored,
  // and a missing file leaves size_ at 0 and the map empty.
  explicit FontMeasure(const std::string& folder) {
    std::ifstream in(kResources / folder / "fontMetrics.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string head;
      std::getline(fields, head, '\t');
      if (head == "fontSize") {
        fields >> size_;
      } else if (head == "characterRecord") {
        std::vector<std::string> f;
        for (std::string v; std::getline(fields, v, '\t');) f.push_back(v);
        // After the head has been taken off, field 0 is the character code and field 7 its
        // advance. Shorter records are skipped, so that f[7] is not read past the end.
        if (f.size() >= 8) advance_[std::stoi(f[0])] = std::stod(f[7]);
      }
    }
  }
  // Check this before calling Width, which divides by size_.
  [[nodiscard]] bool Loaded() const { return size_ > 0 && !advance_.empty(); }
  [[nodiscard]] double Size() const { return size_; }
  [[nodiscard]] bool Has(unsigned char c) const { return advance_.count(c) > 0; }
  // Advances are added up at the font's own size and then scaled: a sum of 500 in a font of size
  // 40 gives 250 at size 20. A character without a record takes the advance of record 0.
  [[nodiscard]] double Width(const std::string& text, double size) const {
    double w = 0;
    for (unsigned char c : text) w += advance_.count(c) ? advance_.at(c) : advance_.at(0);
    return w * size / size_;
  }

 private:
  double size_ = 0;
  std::map<int, double> advance_;
};

// The countdown is drawn 200 pixels high and grows as it fades: its face holds
// every sign it shows, made no smaller than that, so it is never drawn from
// a small picture enlarged.
TEST_F(ContentSet, TheCountdownFaceIsMadeAtTheSizeItIsDrawn) {
  const FontMeasure countdown("fonts/VeltaneCountdownFont");
  ASSERT_TRUE(countdown.Loaded());
  EXPECT_GE(countdown.Size(), 200);
  for (unsigned char c : std::string("0123GO!")) EXPECT_TRUE(countdown.Has(c)) << c;
}

TEST_F(ContentSet, TextsFitWhereTheGameDrawsThem) {
  const FontMeasure bold("fonts/VeltaneSansBoldFont");
  ASSERT_TRUE(bold.Loaded()) << "the bold font's metrics are missing";
  // Level texts: size 20 across the 800-pixel playfield.
  for (const auto& level : levels.Nodes("levels/level")) {
    for (const char* which : {"start-text", "end-text"}) {
      const std::string text = Text(level, which);
      // The limit of 780 leaves 20 of the screen's 800 pixels free.
      EXPECT_LT(bold.Width(text, 20), 780) << which << " \"" << text << "\" is wider than the screen";
    }
  }
  // Button captions: size 20 x scale inside the button picture.
  auto button = Picture("miscellaneous/button.png");
  ASSERT_TRUE(button);
  for (const auto& b : screens.Nodes("//button")) {
    const double scale = XMLData(b).GetDouble("@scale", 1.0);
    const std::string text = Text(b, "@text");
    // Caption and button grow together, so the outcome does not depend on the scale. At scale 0.5
    // the text is measured at size 10 and the margin of 24 pixels becomes 12.
    EXPECT_LT(bold.Width(text, 20 * scale), (button->Width() - 24) * scale) << "the caption \"" << text << "\" overflows its button";
  }
  // Credit lines.
  for (const auto& credits : screens.Nodes("screens/screen[name='credits']")) {
    // A line's own size is a factor on this base: with the default 18, a line of size 1.5 is
    // measured at 27.
    const double base = XMLData(credits).GetDouble("fontsize", 18);
    for (const auto& line : screens.Nodes(credits, "line")) {
      // A line without children is a blank one; it counts as empty text, of width 0.
      const std::string text = line->ChildCount() ? Text(line, ".") : "";
      EXPECT_LT(bold.Width(text, base * XMLData(line).GetDouble("@size", 1.0)), 780) << "the credit line \"" << text << "\" is too wide";
    }
  }
}

TEST_F(ContentSet, PicturesHaveTheShapesTheGameExpects) {
  for (const auto& level : levels.Nodes("levels/level")) {
    auto backdrop = Picture(Text(level, "backdrop"));
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->Width(), 800) << Text(level, "backdrop");
    EXPECT_EQ(backdrop->Height(), 600) << Text(level, "backdrop");
  }
  // The pointer's tip sits at (46, 30) of its picture.
  auto pointer = Picture("miscellaneous/pointer.png");
  ASSERT_TRUE(pointer);
  EXPECT_GT(Alpha(pointer, 46, 30), 0) << "the pointer's tip is not at (46, 30)";
  EXPECT_EQ(Alpha(pointer, 0, 0), 0) << "the pointer picture is not transparent around the arrow";
  // The three button states line up.
  auto button = Picture("miscellaneous/button.png");
  for (const char* state : {"miscellaneous/button-down.png", "miscellaneous/button-hover.png"}) {
    auto other = Picture(state);
    ASSERT_TRUE(button && other);
    EXPECT_EQ(other->Width(), button->Width()) << state;
    EXPECT_EQ(other->Height(), button->Height()) << state;
  }
  // Effects are white, so that the game's tints give them their colour. (The
  // bite's blood is drawn with a white tint, so it brings its own red.)
  for (const char* effect : {"miscellaneous/splat.png", "miscellaneous/smear.png", "miscellaneous/dust.png",
                             "weapons/06-flamethrower/animation/smoke.png"}) {
    auto p = Picture(effect);
    ASSERT_TRUE(p);
    int opaque = 0;
    for (int y = 0; y < p->Height(); ++y) {
      for (int x = 0; x < p->Width(); ++x) {
        // Pixels less than half covered are left out, so that soft edges do not have to meet the
        // colour rule.
        if (Alpha(p, x, y) < 128) continue;
        ++opaque;
        const auto c = p->Pixel(x, y);
        // The limit is strict: each channel needs at least 0xE1. An ASSERT ends the test at the
        // first bad pixel, which avoids a message for each one.
        ASSERT_TRUE(c.Red() > 0xE0 && c.Green() > 0xE0 && c.Blue() > 0xE0) << effect << " is not white at " << x << "," << y;
      }
    }
    // A fully transparent picture has no pixel to fail the loop, so it is caught here.
    EXPECT_GT(opaque, 0) << effect << " is empty";
  }
  // The bite's blood keeps the white tint it is drawn with, so it must be red
  // itself: most of its covered pixels are red ones.
  auto blood = Picture("miscellaneous/blood.png");
  ASSERT_TRUE(blood);
  int covered = 0, red = 0;
  for (int y = 0; y < blood->Height(); ++y) {
    for (int x = 0; x < blood->Width(); ++x) {
      if (Alpha(blood, x, y) < 128) continue;
      ++covered;
      const auto c = blood->Pixel(x, y);
      // Red must be over 128 and more than twice each other channel. (200, 90, 40) counts, as 200
      // is above 180 and 80; (200, 110, 40) does not, as 2 x 110 is 220.
      if (c.Red() > 0x80 && c.Red() > 2 * c.Green() && c.Red() > 2 * c.Blue()) ++red;
    }
  }
  // More than three quarters must be red: of 1000 covered pixels, at least 751. A picture with no
  // covered pixels fails too, because 0 is not greater than 0.
  EXPECT_GT(red, covered * 3 / 4) << "the blood picture is not red (" << red << " of " << covered << " pixels)";
  // The arm fits the bottom-right corner and reaches the arm zone (x 300).
  auto arm = Picture("miscellaneous/arm.png");
  ASSERT_TRUE(arm);
  // Placed against the right edge of the 800-pixel window, a picture 500 wide begins at x 300.
  EXPECT_GE(arm->Width(), 500);
  EXPECT_LE(arm->Height(), 160);
}

struct Wave {
  int channels = 0, bits = 0, format = 0;
  double seconds = 0;
};

// Fields are read at the fixed places of the plain 44-byte WAVE header, with the data chunk right
// after a 16-byte format chunk. The content build's sounds have to keep that layout for the
// numbers to be right.
Wave ReadWave(const fs::path& file) {
  const std::string b = ReadBytes(file);
  Wave w;
  // A file that is too short or has other marks returns the zeroed Wave, so the caller's check for
  // format 1 reports it.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  // WAVE numbers are stored low byte first. The casts to uint8_t keep bytes above 127 from turning
  // negative: 0x44 followed by 0xAC gives 0xAC44, or 44100.
  auto u16 = [&](size_t at) { return static_cast<int>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  w.format = u16(20);
  w.channels = u16(22);
  const uint32_t rate = u32(24);
  w.bits = u16(34);
  const uint32_t bytes = u32(40);
  // Length is data bytes divided by bytes per second: 88200 bytes at 44100 Hz, one channel and 16
  // bits make 1 second. Zero fields skip the division and leave 0 seconds.
  if (rate && w.channels && w.bits) w.seconds = static_cast<double>(bytes) / (rate * w.channels * (w.bits / 8));
  return w;
}

TEST_F(ContentSet, SoundsAreShortEffectsAndMusicLoops) {
  // What counts as music is decided by the scripts: a wave named by a music element must be a
  // loop, and any other is held to the limits of an effect.
  std::set<std::string> music;
  for (const Script* s : {&levels, &screens})
    for (const auto& p : Texts(s->doc, "//music/@path")) music.insert(p);
  EXPECT_GE(music.size(), 5u) << "menu, levels, boss levels, pause and credits each want music";
  for (const auto& rel : BuiltFiles()) {
    // The manifest lists pictures too, so only waves go on from here.
    if (Lower(fs::path(rel).extension().string()) != ".wav") continue;
    const Wave w = ReadWave(kResources / rel);
    EXPECT_EQ(w.format, 1) << rel << " is not PCM";
    EXPECT_EQ(w.bits, 16) << rel << " is not 16-bit";
    if (music.count(rel)) {
      EXPECT_GE(w.seconds, 20.0) << rel << " is too short a loop";
      EXPECT_LE(w.seconds, 40.0) << rel << " is too long a loop";
    } else {
      // A wave whose header could not be read has 0 seconds and fails here as well.
      EXPECT_GT(w.seconds, 0.0) << rel << " is silent";
      EXPECT_LT(w.seconds, 1.0) << rel << " is too long for an effect";
    }
  }
}

}  // namespace
