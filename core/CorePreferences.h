#pragma once
// The application's one typed preference store: every setting, the high-score
// table, saved window positions and the state of updates, notices and
// prompts are keys of it. Values live in the user defaults (fw::UserDefaults)
// of the application's bundle identifier; the module itself keeps only the
// table of registered defaults, which answers for keys nothing is stored
// under. Every write is synchronised to disk before the setter returns.
// Main thread only.
//
// A domain argument of "" means the application's own domain; "NSGlobalDomain"
// (any letter case) the domain shared by all applications.

#include "framework/base/DateTime.h"
#include "framework/base/Dictionary.h"
#include "framework/base/PropertyList.h"
#include "framework/base/Ref.h"
#include "framework/system/UserDefaults.h"
#include "framework/base/Variant.h"

#include <functional>
#include <string>
#include <string_view>

namespace CorePreferences {

// The registered defaults; nil until Load (GlobalMethods.DebuggingEnabledTVX
// may make an empty one earlier).
inline fw::Ref<fw::Dictionary> dPreferenceDefaults;
// True once Load has synchronised the store; never reset.
inline bool HasInitialized = false;

// The application's bundle identifier: the domain and the folder the store's
// files live in. Set by the product configuration before the store is used.
[[nodiscard]] std::string BundleIdentifier();
void SetBundleIdentifier(std::string identifier);

// The application's hooks into Load and Save (the game's LocalPreferences):
// registering its defaults, after loading, and before the final synchronise.
// Also the version text and product name that Save records.
struct ApplicationHooks {
  std::function<void()> SetupLocalDefaults;
  std::function<void()> LoadLocalPreferences;
  std::function<void()> SaveLocalPreferences;
  std::string ShortVersion = "1.3.1";
  std::string ProductName = "Veltane";
  // Tells the user a sentence about a save of theirs that failed
  // (SaveFailureSentence). Called once for each kind of save while the store
  // cannot be written, and again only after a write succeeded; without it a
  // failure is only logged.
  std::function<void(const std::string& sentence)> TellSaveFailed;
};
void SetApplicationHooks(ApplicationHooks hooks);

// Once per process: registers the defaults, synchronises, marks the store
// loaded, runs the application's load hook and stores
// "NSApplicationShowExceptions" = True.
void Load();
// Records "LastVersion" and "LastSKU", runs the application's save hook and
// synchronises.
void Save();
// Synchronises the application's domain; a failure is logged, never raised,
// and told through the TellSaveFailed hook. The changes stay in memory
// meanwhile, so that a later write stores them.
void Synchronize();

// While one lives, a write of the store that fails is told as a failed save
// of `what` ("high score"); otherwise as one of the "settings".
class SaveSubject final {
 public:
  explicit SaveSubject(std::string what);
  ~SaveSubject();
  SaveSubject(const SaveSubject&) = delete;
  SaveSubject& operator=(const SaveSubject&) = delete;

 private:
  std::string previous_;
};
// "Your <what> could not be saved: <reason>." The reason is "the disk is
// full" for a full disk, the system's own reason otherwise.
[[nodiscard]] std::string SaveFailureSentence(std::string_view what, const fw::UserDefaults::WriteFailure& failure);

[[nodiscard]] std::string GetPrefsStrValue(std::string_view key, bool unused = false);
// Before Load only with force does it read the store.
[[nodiscard]] bool GetPrefsBoolValue(std::string_view key, std::string_view domain = "",
                                     bool force = false);
// A stored number, or a stored text that is wholly a number.
[[nodiscard]] double GetPrefsNumberValue(std::string_view key, std::string_view domain = "");
// A stored time stamp (or a number of seconds since 1904-01-01 local time);
// the registered default, else the fallback. An unreadable stored text gives
// nil. Before Load: the fallback.
[[nodiscard]] fw::Ref<fw::DateTime> GetPrefsDateValue(std::string_view key,
                                                      const fw::Ref<fw::DateTime>& fallback,
                                                      std::string_view domain = "");
[[nodiscard]] fw::Ref<fw::Dictionary> GetPrefsDictionaryValue(std::string_view key);
// The stored bytes as a string of bytes.
[[nodiscard]] std::string GetPrefsBinaryValue(std::string_view key);

// An empty text removes the key.
void SetPrefsValue(std::string_view key, std::string_view text);
void SetPrefsValue(std::string_view key, const char* text);
// remove true removes the key instead of storing the value.
void SetPrefsValue(std::string_view key, bool value, bool remove);
// Stored as a whole number.
void SetPrefsNumberValue(std::string_view key, int64_t value);
// Stored as its ISO 8601 time stamp; nil removes the key.
void SetPrefsValue(std::string_view key, const fw::Ref<fw::DateTime>& date);
// nil removes the key.
void SetPrefsDictionaryValue(std::string_view key, const fw::Ref<fw::Dictionary>& dictionary);
// Empty bytes remove the key.
void SetPrefsBinaryValue(std::string_view key, std::string_view bytes);

void SetPrefsDefaultValue(std::string_view key, const fw::Variant& value);
[[nodiscard]] fw::Variant GetDefault(std::string_view key, const fw::Variant& fallback);
void SetupGlobalDefaults();

// The store's own calls on the user defaults.
bool SynchronizeTVX(fw::UserDefaults& prefs, std::string_view domain, bool anyUser, bool anyHost);
[[nodiscard]] fw::Variant AppGetKeyTVX(fw::UserDefaults& prefs, std::string_view domain,
                                       std::string_view key);
bool AppSetKeyTVX(fw::UserDefaults& prefs, std::string_view domain, std::string_view key,
                  const fw::Variant& value);
bool AppRemoveKeyTVX(fw::UserDefaults& prefs, std::string_view domain, std::string_view key);

}  // namespace CorePreferences
