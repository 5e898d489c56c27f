/*
 * Turns the script's screen records into a catalogue and builds a new screen object from one of
 * them on request. LoadList replaces the catalogue; LoadScreen finds the element through
 * private_Element, picks a class by the name and hands the element to the new object's
 * Constructor. LoadList has to run first, since before it each lookup gives nil and LoadScreen
 * reports the name as not found.
 */
#include "game/play/Screens.h"
#include "game/play/Screens_p.h"

#include "game/content/ContentScript.h"
#include "game/content/Error.h"
#include "game/content/Veltane.h"
#include "game/play/GameScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/VeltaneScreen.h"

#include "core/XMLData.h"

#include "framework/base/Dictionary.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <exception>
#include <map>
#include <optional>

namespace Veltane::Screens {

namespace {

constexpr const char* kScript = "scripts/screens.xml";

// Keys compare without regard to letter case; the value is the element.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return fw::Lowercase(a) < fw::Lowercase(b);
  }
};

// None until the first LoadList; every load starts a fresh one.
std::optional<std::map<std::string, fw::Ref<fw::XmlNode>, CaseLess>>& Catalogue() {
  static std::optional<std::map<std::string, fw::Ref<fw::XmlNode>, CaseLess>> catalogue;
  return catalogue;
}

}  // namespace

void LoadList() {
  // The old catalogue goes before the script is even located, so a failed load leaves an empty or
  // partly filled one, not the previous list.
  Catalogue().emplace();
  const fw::Ref<fw::FolderItem> file = Resource(kScript);
  if (!file || !file->Exists()) throw Error::LoadScreens(nullptr, Error::CouldNotLocate(kScript));
  try {
    auto document = fw::New<fw::XmlDocument>();
    document->LoadXmlFile(file->NativePath(), kMaxScriptBytes);
    const fw::Ref<fw::XmlNodeList> records = document->Xql("screens/screen");
    // Thrown inside the try, so this error and the limits below reach the caller as the cause of a
    // could-not-parse error.
    if (records->Length() == 0) throw Error::LoadScreens(nullptr, Error::NoRecords("screens", kScript));
    if (records->Length() > kMaxRecords) throw Error::LoadScreens(nullptr, TooManyRecords("screens", kScript));
    for (int64_t i = 0; i < records->Length(); ++i) {
      const fw::Ref<fw::XmlNode> record = records->Item(i);
      // The name is the key, so of two records whose names differ only in letter case the later
      // one replaces the earlier.
      const std::string name = XMLData(record).GetRawString("name", "");
      // Every image is a sprite drawn on each frame of its screen.
      if (record->Xql("image")->Length() > kMaxImages) {
        throw Error::LoadScreens(nullptr, "Screen \"" + name + "\" has more than " + std::to_string(kMaxImages) +
                                              " images in " + kScript + " file");
      }
      (*Catalogue())[name] = record;
    }
  } catch (...) {
    throw Error::LoadScreens(std::current_exception(), Error::CouldNotParse(kScript));
  }
}

fw::Ref<fw::XmlNode> private_Element(const std::string& name) {
  // A list not yet loaded and an unknown name both give nil, and callers cannot tell them apart.
  if (!Catalogue()) return nullptr;
  const auto it = Catalogue()->find(name);
  return it == Catalogue()->end() ? nullptr : it->second;
}

fw::Ref<VeltaneScreen> LoadScreen(const std::string& name) {
  const fw::Ref<fw::XmlNode> element = private_Element(name);
  // Checked before a class is chosen, so even the names with a class of their own need a record in
  // the script.
  if (!element) throw Error::LoadScreens(nullptr, Error::NotFound(name, kScript));
  fw::Ref<VeltaneScreen> screen;
  if (fw::Equals(name, "loading")) {
    screen = fw::New<LoadingScreen>();
  } else if (fw::Equals(name, "roundup")) {
    screen = fw::New<RoundupScreen>();
  } else if (fw::Equals(name, "game")) {
    screen = fw::New<GameScreen>();
  } else if (fw::Equals(name, "game over")) {
    screen = fw::New<GameOverScreen>();
  } else if (fw::Equals(name, "credits")) {
    screen = fw::New<CreditsScreen>();
  } else if (fw::Equals(name, "scores")) {
    screen = fw::New<HighScoresScreen>();
  } else {
    // Any other name in the catalogue gets the plain base class, so a screen described by data
    // alone needs no branch here.
    screen = fw::New<VeltaneScreen>();
  }
  try {
    // The object is filled here, not by fw::New. If this throws, the half-built screen is never
    // returned.
    screen->Constructor(element);
  } catch (const Error& e) {
    // A catalogue the screen draws on names its own script; a picture or a
    // screen of this one is named with the screen it was wanted for.
    if (e.Type() != Error::ErrorType::Resources && e.Type() != Error::ErrorType::Screens) throw;
    throw Error::LoadScreens(std::current_exception(),
                             "Screen \"" + name + "\" of " + kScript + " could not be built:");
  }
  return screen;
}

}  // namespace Veltane::Screens
