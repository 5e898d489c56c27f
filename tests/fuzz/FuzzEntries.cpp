#include "FuzzEntries.h"

#include "game/combat/Level.h"
#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/Error.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"
#include "game/play/HUD.h"
#include "game/play/HUD_p.h"
#include "game/play/Screens.h"
#include "game/screens/Base64_p.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/Scores_p.h"

#include "services/BugReporter.h"
#include "services/LegacyUpdateEngine.h"
#include "services/WebNotices.h"

#include "windows/ccBugReporter.h"

#include "ui/CrossToolbarTVX.h"
#include "ui/WindowTVX.h"

#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLPicture.h"

#include "core/CorePreferences.h"
#include "core/ExtensionDate.h"
#include "core/HTTPSocketTVX.h"
#include "core/XMLData.h"
#include "core/XMLExtension.h"

#include "framework/system/Application.h"
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/net/HTTPSecureSocket.h"
#include "framework/graphics/Picture.h"
#include "framework/base/PropertyList.h"
#include "framework/sound/Sound.h"
#include "framework/base/Text.h"
#include "framework/base/TimeZone.h"
#include "framework/system/UserDefaults.h"
#include "framework/controls/Window.h"
#include "framework/files/Xml.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace veltanefuzz {

namespace {

namespace fs = std::filesystem;

struct World {
  std::string root;
  // The shipped scripts, put back after each input that replaced one.
  std::map<std::string, std::string> scripts;
};

World& TheWorld() {
  static World world;
  return world;
}

// Loaders answer bad content with the program's own errors; those are
// the expected way out of any entry. The game's content answers with its
// content error only: anything else (a type mismatch, a nil object) would
// end the game on the crash road.
template <class Refusal = fw::RuntimeException, class F>
void Refusable(F&& f) {
  try {
    f();
  } catch (const Refusal&) {
  }
}

template <class F>
void ContentRefusable(F&& f) {
  Refusable<Veltane::Error>(std::forward<F>(f));
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every catalogue in the game's start-up order, each from a clean slate.
void LoadCatalogues() {
  Veltane::Levels::private_Reset();
  Veltane::Bugs::private_Reset();
  Veltane::Weapons::private_Reset();
  Veltane::Powerups::private_Reset();
  Veltane::HUD::private_Reset();
  Veltane::private_ResetCaches();
  ContentRefusable([] { Veltane::Screens::LoadList(); });
  ContentRefusable([] { Veltane::Levels::LoadList(); });
  ContentRefusable([] { Veltane::Bugs::LoadList(); });
  ContentRefusable([] { Veltane::Weapons::LoadList(); });
  ContentRefusable([] { Veltane::Powerups::LoadList(); });
  ContentRefusable([] { Veltane::HUD::Load(); });
}

// How much of a fuzzed catalogue is built into game objects per input.
constexpr std::size_t kUsed = 16;

// The input stands in for one shipped script; the game loads all of them
// and builds what the fuzzed one lists, then the shipped one comes back.
void Script(const std::string& name, std::string_view input, void (*use)()) {
  World& w = TheWorld();
  const std::string path = w.root + "/scripts/" + name;
  WriteFile(path, input);
  LoadCatalogues();
  use();
  WriteFile(path, w.scripts[name]);
}

void UseLevels() {
  const int64_t count = std::min<int64_t>(Veltane::Levels::Count(), kUsed);
  for (int64_t i = 1; i <= count; ++i) {
    ContentRefusable([i] {
      fw::Ref<Veltane::Level> level = Veltane::Levels::LoadLevel(i);
      (void)level->BugsRemaining();
      (void)level->HarmfulBugsRemaining();
      // The game plays the level's music, and a later level may name the
      // same path as its backdrop.
      (void)Veltane::LoadSound(level->Music);
      (void)Veltane::Levels::LoadLevel(i);
    });
  }
}

void UseBugs() {
  std::vector<std::string> names = Veltane::Bugs::GetList();
  if (names.size() > kUsed) names.resize(kUsed);
  for (const auto& name : names) {
    ContentRefusable([&name] {
      (void)Veltane::Bugs::LoadBug(name);
      (void)Veltane::Bugs::LoadBug(name);
    });
  }
}

void UseWeapons() {
  std::vector<std::string> names = Veltane::Weapons::WeaponList();
  if (names.size() > kUsed) names.resize(kUsed);
  for (const auto& name : names) ContentRefusable([&name] { (void)Veltane::Weapons::LoadWeapon(name); });
}

void UsePowerups() {
  std::vector<std::string> names = Veltane::Powerups::PowerupList();
  if (names.size() > kUsed) names.resize(kUsed);
  for (const auto& name : names) ContentRefusable([&name] { (void)Veltane::Powerups::LoadPowerup(name); });
}

void UseScreens() {
  for (const char* name : {"loading", "menu", "game", "roundup", "game over", "credits", "scores"}) {
    ContentRefusable([name] { (void)Veltane::Screens::LoadScreen(name); });
  }
}

void Levels(std::string_view input) { Script("levels.xml", input, UseLevels); }
void BugsScript(std::string_view input) { Script("bugs.xml", input, UseBugs); }
void WeaponsScript(std::string_view input) { Script("weapons.xml", input, UseWeapons); }
void PowerupsScript(std::string_view input) { Script("powerups.xml", input, UsePowerups); }
void ScreensScript(std::string_view input) { Script("screens.xml", input, UseScreens); }

// The heads-up display's layout, read from a screens document.
void Hud(std::string_view input) {
  auto document = fw::New<fw::XmlDocument>();
  Refusable<fw::XmlException>([&] { document->LoadXml(input); });
  ContentRefusable([&] { Veltane::HUD::LoadFrom(document); });
}

// The stored high scores as the store holds them, and one record's fields
// as they stand inside it.
void SavedScores(std::string_view input) {
  CorePreferences::SetPrefsValue("SavedScores", input);
  Veltane::Scores::Load();
  (void)Veltane::Scores::private_Layout([](const std::string& t) { return 9.0 * static_cast<double>(t.size()); });
  Veltane::Score record;
  Refusable([&] { record.FromText(Veltane::private_base64::Encode(input)); });
  (void)record.TotalKills();
  (void)record.TotalCaptures();
  Veltane::Score again;
  again.FromText(record.ToText());
}

// A property list that reads is written; what is written reads back and
// writes out the same.
void PropertyListEntry(std::string_view input) {
  fw::Ref<fw::PropertyList> list;
  Refusable([&] { list = fw::PropertyList::FromXml(input); });
  if (!list) return;
  const std::string written = list->ToXml();
  std::string again;
  try {
    again = fw::PropertyList::FromXml(written)->ToXml();
  } catch (const fw::RuntimeException& e) {
    std::fprintf(stderr, "a written property list does not read back (%s):\n%s\n", e.Message.c_str(), written.c_str());
    std::abort();
  }
  if (again != written) {
    std::fprintf(stderr, "property list written twice differs:\n%s\n---\n%s\n", written.c_str(), again.c_str());
    std::abort();
  }
}

void TypedDictionary(std::string_view input) {
  fw::Ref<fw::Dictionary> dictionary;
  Refusable([&] { dictionary = XMLExtension::AsDictionaryFromXMLStringTVX(input); });
  if (!dictionary) return;
  Refusable([&] { (void)XMLExtension::AsDictionaryFromXMLStringTVX(XMLExtension::AsXMLStringTVX(dictionary)); });
}

void XmlData(std::string_view input) {
  fw::Ref<XMLData> data = XMLData::CreateFromString(input, false);
  Refusable([&] {
    (void)data->GetRawString("name", "");
    (void)data->GetRawStrings("*/@name");
    (void)data->GetInteger("count", 0);
    (void)data->GetInteger("position/@x", 0);
    (void)data->GetDouble("health", 0.0);
    (void)data->GetBoolean("@loop", false);
    (void)data->GetColor("dust-tint/@from", fw::Color(0));
    (void)data->GetNode("start-text");
  });
}

// The game's picture loader on a content file: decoding, the collision
// mask and the cache.
void PictureEntry(std::string_view input) {
  World& w = TheWorld();
  Veltane::private_ResetCaches();
  const int64_t before = RBGL::RBGLCache::Count();
  WriteFile(w.root + "/fuzz/picture.png", input);
  WriteFile(w.root + "/fuzz/picture.jpg", input);
  ContentRefusable([] { (void)Veltane::LoadPicture("fuzz/picture.png"); });
  ContentRefusable([] { (void)Veltane::LoadPicture("fuzz/picture.jpg"); });
  // The picture cache lets go of a picture only in its sweep, which runs in
  // the event loop; a target runs none, so the entry forgets its pictures
  // and gives the sweep its turn before the next input.
  Veltane::private_ResetCaches();
  (void)fw::Application::RunUntil([before] { return RBGL::RBGLCache::Count() <= before; }, 2000);
}

// A bitmap font's metrics text over a small glyph map.
void FontEntry(std::string_view input) {
  Refusable([&] {
    auto map = fw::New<RBGL::RBGLPicture>(std::vector<uint8_t>(32 * 32, 0xFF), 32, 32);
    (void)RBGL::RBGLFont::Create(map, std::string(input));
  });
}

void SoundEntry(std::string_view input) {
  fw::Ref<fw::Sound> sound = fw::Sound::FromData(input);
  if (sound) (void)sound->Clone();
}

void TimeStamp(std::string_view input) {
  Refusable([&] {
    if (fw::Ref<fw::DateTime> date = ExtensionDate::ParseTimeStampTVX(input)) {
      (void)ExtensionDate::ISO8601TimeStampTVX(*date);
    }
  });
  Refusable([&] { (void)fw::DateTime::FromString(input, fw::TimeZone::GMT()); });
}

// Packed font data: unpacked into a temporary folder and read as a font
// folder. Nothing may be left behind in the temporary folder.
void PackedFontEntry(std::string_view input) {
  const fw::Ref<fw::FolderItem> temp = fw::FolderItem::TemporaryFile();
  if (!temp) return;
  const fw::Ref<fw::FolderItem> folder = temp->Parent();
  const int64_t before = folder->Count();
  Refusable([&] { (void)RBGL::RBGLFont::Create(std::string(input)); });
  Refusable([&] {
    (void)RBGL::RBGLFont::Create(std::string(input), {fw::Variant("SuppressErrors"), fw::Variant(true)});
  });
  const int64_t after = folder->Count();
  temp->Remove();
  if (after != before) {
    std::fprintf(stderr, "packed font data left %lld entries in %s\n", static_cast<long long>(after - before),
                 folder->NativePath().c_str());
    std::abort();
  }
}

// The preferences read once, as start-up reads them, before the entries
// that read the stored values.
void EnsurePreferences() {
  if (!CorePreferences::HasInitialized) CorePreferences::Load();
}

// What a reply opened (an update or a notice window) is closed before the
// next input, as the user would.
void CloseWindows() {
  for (int i = fw::Window::WindowCount() - 1; i >= 0; --i) {
    if (fw::Ref<fw::Window> w = fw::Window::WindowAt(i)) w->Close();
  }
  fw::Application::DoEvents();
}

// The version feed as the service answers the background update check,
// against the running version. (The check the user asks for differs only in
// telling each outcome in a modal message box, which waits for a person.)
void VersionFeed(std::string_view input) {
  EnsurePreferences();
  static const fw::Ref<LegacyUpdateEngine> engine = [] {
    auto e = fw::New<LegacyUpdateEngine>();
    e->RunningVersion = "1.3.1";
    return e;
  }();
  (void)engine->ParsePage(std::string(input));
  CloseWindows();
}

// The notice feed as the service answers the notice check.
void NoticeFeed(std::string_view input) {
  EnsurePreferences();
  static const fw::Ref<WebNotices> notices = fw::New<WebNotices>();
  notices->HandlePage(std::string(input));
  CloseWindows();
}

// The service's answer to a posted bug report; a ticket link is opened only
// when it is an https address on the service's own host.
void BugReply(std::string_view input) {
  const ccBugReporter::Reply reply = ccBugReporter::ParseReply(std::string(input));
  if (!reply.accepted) return;
  if (ccBugReporter::IsOpenableTicketLink(reply.ticketLink, "https://127.0.0.1:18480/") &&
      fw::Lowercase(reply.ticketLink).rfind("https://", 0) != 0) {
    std::fprintf(stderr, "a ticket link that is no https address would be opened: %s\n", reply.ticketLink.c_str());
    std::abort();
  }
}

// A report a fatal signal left in the reports folder, as the next start
// looks at it: offered when it is one of this version's, removed in any case.
void CrashReport(std::string_view input) {
  const fw::Ref<fw::FolderItem> folder = BugReporter::ReportsFolder();
  if (!folder) return;
  fs::create_directories(folder->NativePath());
  const std::string path = folder->NativePath() + "/Veltane_fuzz.crash";
  WriteFile(path, input);
  BugReporter::OfferReport = [](const std::string&, std::function<void()> removeReport) { removeReport(); };
  BugReporter::CrashLogCheck();
  BugReporter::OfferReport = nullptr;
  if (fs::exists(path)) {
    std::fprintf(stderr, "a looked-at crash report was left in place\n");
    std::abort();
  }
}

// The preference file as the user's folder holds it, put in place as a new
// file, as another program would: the store sees the change and reads the
// file again.
void PutPreferenceFile(std::string_view input) {
  EnsurePreferences();
  const std::string identifier = CorePreferences::BundleIdentifier();
  const std::string file = fw::UserDefaults(identifier).FileFor(identifier);
  fs::create_directories(fs::path(file).parent_path());
  WriteFile(file + ".new", input);
  fs::rename(file + ".new", file);
}

// The preference file as the user's folder holds it, then the proxy the
// next request would use: only a usable address and port, or none.
void ProxyPreferences(std::string_view input) {
  PutPreferenceFile(input);
  static const fw::Ref<fw::HTTPSecureSocket> socket = fw::New<fw::HTTPSecureSocket>();
  HTTPSocketTVX::ApplyProxyPreferences(*socket);
  if (!socket->HTTPProxyAddress.empty() && (!HTTPSocketTVX::IsProxyAddress(socket->HTTPProxyAddress) ||
                                            !HTTPSocketTVX::IsProxyPort(socket->HTTPProxyPort))) {
    std::fprintf(stderr, "an unusable proxy was applied: %s:%d\n", socket->HTTPProxyAddress.c_str(),
                 static_cast<int>(socket->HTTPProxyPort));
    std::abort();
  }
}


class wndFuzzToolbar final : public WindowTVX {};

// The preference file, then a window whose toolbar keeps its set under
// "ToolbarConfiguration wndFuzz_v1": it is made whatever the file holds,
// and shows each of its items at most once and no more spaces than a kept
// set may hold (or than its default set has).
void ToolbarPreferences(std::string_view input) {
  PutPreferenceFile(input);
  using Item = fw::Ref<CrossToolbarItemTVX>;
  const std::vector<Item> items = {
      fw::New<CrossToolbarItemTVX>("", "", fw::Variant(), nullptr, CrossToolbarItemTVX::kFlexibleSpace, true, false),
      fw::New<CrossToolbarItemTVX>("btnOpen", "Open", fw::Variant(), nullptr, CrossToolbarItemTVX::kPushButton, true,
                                   false),
      fw::New<CrossToolbarItemTVX>("btnSave", "Save", fw::Variant(), nullptr, CrossToolbarItemTVX::kToggleButton,
                                   true, false),
      fw::New<CrossToolbarItemTVX>("", "", fw::Variant(), nullptr, CrossToolbarItemTVX::kSpace, true, false),
  };
  auto window = fw::New<wndFuzzToolbar>();
  auto toolbar = fw::New<CrossToolbarTVX>();
  window->AddControl(toolbar);
  toolbar->CreateToolbar(nullptr, "wndFuzz_v1", true, true, 1, 1, true, items);
  std::vector<std::string> shown = toolbar->SystemToolbar()->ShownItemIdentifiers();
  window->Close();
  CloseWindows();
  std::size_t spaces = 0;
  std::map<std::string, int> counts;
  for (const std::string& id : shown) {
    if (id == fw::SystemToolbarItem::kSpaceIdentifier || id == fw::SystemToolbarItem::kFlexibleSpaceIdentifier ||
        id == fw::SystemToolbarItem::kSeparatorIdentifier) {
      ++spaces;
    } else if (id != "btnOpen" && id != "btnSave") {
      std::fprintf(stderr, "the toolbar shows an item it does not have: %s\n", id.c_str());
      std::abort();
    } else if (++counts[id] > 1) {
      std::fprintf(stderr, "the toolbar shows %s twice\n", id.c_str());
      std::abort();
    }
  }
  if (spaces > CrossToolbarTVX::kMaxKeptSpaces) {
    std::fprintf(stderr, "the toolbar shows %zu spaces\n", spaces);
    std::abort();
  }
}

}  // namespace

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"levels", Levels},         {"bugs", BugsScript},       {"weapons", WeaponsScript},
      {"powerups", PowerupsScript}, {"screens", ScreensScript}, {"hud", Hud},
      {"scores", SavedScores},    {"plist", PropertyListEntry}, {"dictionary", TypedDictionary},
      {"xmldata", XmlData},       {"picture", PictureEntry},  {"font", FontEntry},
      {"sound", SoundEntry},      {"timestamp", TimeStamp},
      {"packedfont", PackedFontEntry}, {"versionfeed", VersionFeed}, {"noticefeed", NoticeFeed},
      {"bugreply", BugReply},     {"crashreport", CrashReport}, {"proxyprefs", ProxyPreferences},
      {"toolbar", ToolbarPreferences},
  };
  return entries;
}

const Entry* Find(std::string_view name) {
  for (const Entry& e : Entries()) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

void Prepare(int& argc, char** argv) {
  World& w = TheWorld();
  if (!w.root.empty()) return;
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!fw::Application::Current()) {
    char pattern[] = "/tmp/veltane-fuzz-home-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (!home) std::abort();
    ::setenv("HOME", home, 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const std::string sub = std::string(home) + "/" + var;
      fs::create_directories(sub);
      ::setenv(var, sub.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: the process ends inside the fuzzer's exit, after
    // the toolkit's own static objects have gone.
    (void)new fw::Application(argc, argv, fw::Application::Kind::Gui);
  }
  char pattern[] = "/tmp/veltane-fuzz-XXXXXX";
  const char* root = ::mkdtemp(pattern);
  if (!root) std::abort();
  w.root = root;
  fs::copy(VELTANE_FUZZ_RESOURCES, w.root, fs::copy_options::recursive);
  fs::create_directories(w.root + "/fuzz");
  // The interface pictures every screen needs; the scripts' own pictures
  // are left out, so that each input builds its objects quickly.
  fs::create_directories(w.root + "/miscellaneous");
  for (const char* name : {"arm", "button", "button-down", "button-hover", "pointer", "splat"}) {
    fs::copy_file(std::string(VELTANE_FUZZ_CORPUS) + "/picture/seed-smear.png",
                  w.root + "/miscellaneous/" + name + ".png", fs::copy_options::overwrite_existing);
  }
  for (const auto& file : fs::directory_iterator(w.root + "/scripts")) {
    std::ifstream in(file.path(), std::ios::binary);
    w.scripts[file.path().filename().string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(w.root));
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(TheWorld().root, ec);
  });
}

}  // namespace veltanefuzz
