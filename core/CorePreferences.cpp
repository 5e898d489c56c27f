/*
 * Reads and writes typed settings in one user-defaults store, with a table of registered defaults
 * behind it. A read fetches the property-list value, turns it into a Variant and then into the
 * type asked for; a missing value, or for types other than dates an unsuitable one, gives way to
 * the registered default. A write changes the key, synchronises at once and hands the outcome to
 * NoteWrite, which decides whether the user hears of a failure. The identifier, hooks, store and
 * save subject are shared statics. Set the identifier and hooks before Load, which uses both;
 * until Load has run, getters answer from defaults unless forced.
 */
#include "core/CorePreferences.h"

#include "core/CoreFoundationExtension.h"
#include "core/ExtensionDate.h"
#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "core/XMLText_p.h"
#include "framework/base/MemoryBlock.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace CorePreferences {

namespace {

std::string& Identifier() {
  // The same identifier names the application's data folder.
  static std::string id = FolderItemExtension::kBundleIdentifier;
  return id;
}

ApplicationHooks& Hooks() {
  static ApplicationHooks hooks;
  return hooks;
}

// The user defaults of the current bundle identifier. It checks its file on
// every read, so what another store object or run wrote is seen at once.
fw::UserDefaults& Prefs() {
  static std::unique_ptr<fw::UserDefaults> prefs;
  static std::string madeFor;
  // A changed identifier replaces the store object, which destroys the old one, so a reference
  // from an earlier call must not be kept across SetBundleIdentifier.
  if (!prefs || madeFor != Identifier()) {
    prefs = std::make_unique<fw::UserDefaults>(Identifier());
    madeFor = Identifier();
  }
  return *prefs;
}

// The getters pass their domain through here because AppGetKeyTVX reads an empty domain as the
// global one, not the application's.
std::string DomainOrApplication(std::string_view domain) {
  return domain.empty() ? Identifier() : std::string(domain);
}

// The stored value's text; false for values that have none (dictionaries,
// arrays, other objects).
bool TextOf(const fw::Variant& v, std::string& out) {
  // Stored data arrives from ValueAsRBTVX as a MemoryBlock, so its bytes are taken as they are.
  // Numbers and Booleans fall through to their text at the end.
  if (auto block = v.ObjectAs<fw::MemoryBlock>()) {
    out = block->ToString();
    return true;
  }
  if (auto data = v.ObjectAs<fw::PropertyList>()) {
    if (data->GetKind() != fw::PropertyList::Kind::Data) return false;
    out = data->DataValue();
    return true;
  }
  if (v.IsNil() || v.IsArray() || v.IsObject()) return false;
  out = v.StringValue();
  return true;
}

// Any number other than 0 is true, so 2 gives true and 0.0 false. A false return means the value
// has no Boolean reading, and out is then left untouched.
bool BooleanOf(const fw::Variant& v, bool& out) {
  switch (v.Type()) {
    case fw::Variant::TypeBoolean: out = v.BooleanValue(); return true;
    case fw::Variant::TypeInt32:
    case fw::Variant::TypeInt64:
    case fw::Variant::TypeSingle:
    case fw::Variant::TypeDouble: out = v.DoubleValue() != 0; return true;
    case fw::Variant::TypeString: out = GlobalMethods::CBool(v); return true;
    default: return false;
  }
}

std::string DefaultText(std::string_view key) {
  std::string text;
  return TextOf(GetDefault(key, fw::Variant("")), text) ? text : std::string();
}

// The final "&& b" joins two cases: a default with no Boolean reading and a default of false both
// give false.
bool DefaultBoolean(std::string_view key) {
  bool b = false;
  return BooleanOf(GetDefault(key, fw::Variant(false)), b) && b;
}

double DefaultNumber(std::string_view key) {
  fw::Variant d = GetDefault(key, fw::Variant(0.0));
  return d.IsNumeric() ? d.DoubleValue() : 0.0;
}

// Only a default registered as a date counts; one registered as text gives the fallback. The
// result is a new date object.
fw::Ref<fw::DateTime> DefaultDate(std::string_view key, const fw::Ref<fw::DateTime>& fallback) {
  fw::Variant d = GetDefault(key, fw::Variant());
  if (d.Type() == fw::Variant::TypeDateTime) return fw::New<fw::DateTime>(d.DateTimeValue());
  return fallback;
}

std::string& Subject() {
  static std::string subject = "settings";
  return subject;
}

// The kinds of save the user was told of since the store was last written:
// one box for a failure, never one for every retry.
std::set<std::string>& Told() {
  static std::set<std::string> told;
  return told;
}

// A failed "settings" save is told once, and its repeats are silent because the set already holds
// the word. A failed "high score" save is still told, having its own entry. The first successful
// write empties the set, so a later failure is told afresh.
void NoteWrite(bool written) {
  if (written) {
    Told().clear();
    return;
  }
  // The order of the tests matters: a refused folder leaves before the insert, so it does not use
  // up the one message for this subject.
  const auto failure = Prefs().LastWriteFailure(Identifier());
  // A refused folder is told once at start-up, in words of its own.
  if (!failure || failure->folderRefused || !Told().insert(Subject()).second) return;
  const std::string sentence = SaveFailureSentence(Subject(), *failure);
  fw::System::DebugLog(sentence);
  if (Hooks().TellSaveFailed) Hooks().TellSaveFailed(sentence);
}

// Whether the store took the change.
bool Write(std::string_view key, bool remove, const fw::Variant& value) {
  fw::UserDefaults& prefs = Prefs();
  const bool written = remove ? AppRemoveKeyTVX(prefs, Identifier(), key)
                              : AppSetKeyTVX(prefs, Identifier(), key, value);
  NoteWrite(written);
  return written;
}

}  // namespace

std::string BundleIdentifier() { return Identifier(); }

void SetBundleIdentifier(std::string identifier) { Identifier() = std::move(identifier); }

void SetApplicationHooks(ApplicationHooks hooks) { Hooks() = std::move(hooks); }

void Load() {
  // A second call does nothing, which keeps registered defaults and hooks from running twice.
  if (HasInitialized) return;
  // The table starts afresh here, dropping defaults registered earlier. Register them in
  // SetupGlobalDefaults or the SetupLocalDefaults hook.
  dPreferenceDefaults = fw::New<fw::Dictionary>();
  SetupGlobalDefaults();
  // Runs after the global defaults, so the application can put its own value under the same key.
  if (Hooks().SetupLocalDefaults) Hooks().SetupLocalDefaults();
  Synchronize();
  // Must come before the load hook: until the flag is set, the getters the hook calls would answer
  // from defaults instead of the store. It is set even when synchronising failed.
  HasInitialized = true;
  if (Hooks().LoadLocalPreferences) Hooks().LoadLocalPreferences();
  SetPrefsValue("NSApplicationShowExceptions", true, false);
}

void Save() {
  SetPrefsValue("LastVersion", std::string_view(Hooks().ShortVersion));
  SetPrefsValue("LastSKU", std::string_view(Hooks().ProductName));
  if (Hooks().SaveLocalPreferences) Hooks().SaveLocalPreferences();
  // Each setter has already synchronised its own change; this last call gives any change still
  // waiting in memory another chance to reach the disk.
  Synchronize();
}

void Synchronize() {
  if (SynchronizeTVX(Prefs(), Identifier(), false, true)) {
    NoteWrite(true);
    return;
  }
  // The second attempt stands where the system's own defaults object was
  // asked to synchronise as well.
  const bool written = Prefs().Synchronize(Identifier());
  if (!written) {
    fw::System::DebugLog(
        "NSUserDefaultsMBS: Failed to synchronize preferences between RAM and disk.");
  }
  NoteWrite(written);
}

// The previous subject is kept and put back by the destructor, so subjects can nest if they end in
// reverse order of their making.
SaveSubject::SaveSubject(std::string what) : previous_(std::exchange(Subject(), std::move(what))) {}

SaveSubject::~SaveSubject() { Subject() = std::move(previous_); }

std::string SaveFailureSentence(std::string_view what, const fw::UserDefaults::WriteFailure& failure) {
  // A full disk gets fixed words, another nonzero code the system's text for it, and code 0 the
  // reason recorded with the failure.
  std::string reason = failure.code == ENOSPC ? std::string("the disk is full")
                       : failure.code != 0   ? std::string(std::strerror(failure.code))
                                             : failure.reason;
  // The system's reason starts a sentence of its own; here it goes on one.
  const auto upper = [&](std::size_t i) { return i < reason.size() && std::isupper(static_cast<unsigned char>(reason[i])); };
  // "Permission denied" becomes "permission denied", while a reason starting with two capitals,
  // such as an abbreviation, stays as it is. The size check in upper covers empty and one-letter
  // reasons.
  if (upper(0) && !upper(1)) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return "Your " + std::string(what) + " could not be saved: " + reason + ".";
}

std::string GetPrefsStrValue(std::string_view key, bool /*unused*/) {
  if (!HasInitialized) return DefaultText(key);
  fw::Variant v = AppGetKeyTVX(Prefs(), Identifier(), key);
  std::string text;
  if (TextOf(v, text)) return text;
  return DefaultText(key);
}

// With force before Load, the store is read directly, and a key without a usable value gives false
// if no defaults are registered yet.
bool GetPrefsBoolValue(std::string_view key, std::string_view domain, bool force) {
  if (!force && !HasInitialized) return DefaultBoolean(key);
  fw::Variant v = AppGetKeyTVX(Prefs(), DomainOrApplication(domain), key);
  bool b;
  if (BooleanOf(v, b)) return b;
  return DefaultBoolean(key);
}

double GetPrefsNumberValue(std::string_view key, std::string_view domain) {
  if (!HasInitialized) return DefaultNumber(key);
  fw::Variant v = AppGetKeyTVX(Prefs(), DomainOrApplication(domain), key);
  if (!v.IsNil() && !v.IsObject() && !v.IsArray() && v.IsNumeric()) return v.DoubleValue();
  return DefaultNumber(key);
}

// Callers must tell two outcomes apart: nothing stored gives the registered date or the fallback,
// while a stored but unreadable value gives nil.
fw::Ref<fw::DateTime> GetPrefsDateValue(std::string_view key, const fw::Ref<fw::DateTime>& fallback,
                                        std::string_view domain) {
  if (!HasInitialized) return fallback;
  fw::Variant v = AppGetKeyTVX(Prefs(), DomainOrApplication(domain), key);
  if (v.IsNil()) return DefaultDate(key, fallback);
  // A stored value that names no instant a date can hold (a number far out
  // of range, an offset no zone has) is unreadable: nil, never an exception.
  try {
    switch (v.Type()) {
      case fw::Variant::TypeDateTime: return fw::New<fw::DateTime>(v.DateTimeValue());
      case fw::Variant::TypeInt32:
      case fw::Variant::TypeInt64:
      case fw::Variant::TypeSingle:
      case fw::Variant::TypeDouble:
        return fw::New<fw::DateTime>(
            ExtensionDate::NewDateTimeFromLegacyDateTotalSeconds(v.DoubleValue()));
      default: break;
    }
    std::string text;
    if (!TextOf(v, text)) return nullptr;
    // Numeric text is tested before time stamps, so a stored "3600" counts as 3600 seconds, the
    // same as the number 3600.
    if (fw::IsNumeric(text)) {
      return fw::New<fw::DateTime>(
          ExtensionDate::NewDateTimeFromLegacyDateTotalSeconds(fw::Val(text)));
    }
    return ExtensionDate::ParseTimeStampTVX(text);
  } catch (const fw::InvalidArgumentException&) {
    return nullptr;
  }
}

// A stored value of another kind is passed over for the registered default; without one the result
// is nil.
fw::Ref<fw::Dictionary> GetPrefsDictionaryValue(std::string_view key) {
  if (HasInitialized) {
    fw::Variant v = AppGetKeyTVX(Prefs(), Identifier(), key);
    if (auto dict = v.ObjectAs<fw::Dictionary>()) return dict;
  }
  return GetDefault(key, fw::Variant()).ObjectAs<fw::Dictionary>();
}

std::string GetPrefsBinaryValue(std::string_view key) {
  if (!HasInitialized) return DefaultText(key);
  fw::Variant v = AppGetKeyTVX(Prefs(), Identifier(), key);
  std::string bytes;
  if (TextOf(v, bytes)) return bytes;
  return DefaultText(key);
}

// Removing the key brings the registered default back: after setting "SoftwareUpdateLastMsg" to
// "", a read gives "Not checked.", not an empty text.
void SetPrefsValue(std::string_view key, std::string_view text) {
  Write(key, text.empty(), fw::Variant(text));
}

// Null is turned into "" first, because a string_view must not be built from a null pointer; it
// therefore removes the key.
void SetPrefsValue(std::string_view key, const char* text) {
  SetPrefsValue(key, std::string_view(text ? text : ""));
}

// Storing false differs from removing: a stored false for "EnableLiveSearch" reads as false, while
// a removed key reads as its default, true.
void SetPrefsValue(std::string_view key, bool value, bool remove) {
  Write(key, remove, fw::Variant(value));
}

void SetPrefsNumberValue(std::string_view key, int64_t value) { Write(key, false, fw::Variant(value)); }

void SetPrefsValue(std::string_view key, const fw::Ref<fw::DateTime>& date) {
  if (!date) {
    Write(key, true, fw::Variant());
    return;
  }
  // Dates are stored as text, so GetPrefsDateValue gets them back through its time-stamp parsing,
  // not its date case.
  Write(key, false, fw::Variant(ExtensionDate::ISO8601TimeStampTVX(*date)));
}

void SetPrefsDictionaryValue(std::string_view key, const fw::Ref<fw::Dictionary>& dictionary) {
  Write(key, !dictionary, fw::Variant(dictionary));
}

void SetPrefsBinaryValue(std::string_view key, std::string_view bytes) {
  Write(key, bytes.empty(), fw::Variant(fw::New<fw::MemoryBlock>(fw::MemoryBlock::FromString(bytes))));
}

// Creates the table when needed, so a default can be registered before Load without a nil
// reference.
void SetPrefsDefaultValue(std::string_view key, const fw::Variant& value) {
  if (!dPreferenceDefaults) dPreferenceDefaults = fw::New<fw::Dictionary>();
  dPreferenceDefaults->Value(fw::Variant(key), value);
}

fw::Variant GetDefault(std::string_view key, const fw::Variant& fallback) {
  if (!dPreferenceDefaults) return fallback;
  return dPreferenceDefaults->Lookup(fw::Variant(key), fallback);
}

void SetupGlobalDefaults() {
  SetPrefsDefaultValue("CheckUpdatesAtStartup", true);
  SetPrefsDefaultValue("ShowUnsupportedWarning", true);
  SetPrefsDefaultValue("ShowDebugMenu", false);
  SetPrefsDefaultValue("EnableLiveSearch", true);
  SetPrefsDefaultValue("ProxyPort", 80);
  SetPrefsDefaultValue("ResolveFileLocationsExtensively", false);
  SetPrefsDefaultValue("SoftwareUpdateLastMsg", "Not checked.");
}

bool SynchronizeTVX(fw::UserDefaults& prefs, std::string_view domain, bool /*anyUser*/,
                    bool /*anyHost*/) {
  // One user's store, the same on every host: the user and host choices
  // have nothing to pick between here.
  std::string d =
      domain.empty() ? std::string(fw::UserDefaults::kGlobalDomain) : std::string(domain);
  if (prefs.Synchronize(d)) return true;
  fw::System::DebugLog("CFPreferencesMBS: Failed to synchronize preferences between RAM and disk.");
  return false;
}

fw::Variant AppGetKeyTVX(fw::UserDefaults& prefs, std::string_view domain, std::string_view key) {
  std::string d = domain.empty() || fw::Equals(domain, "NSGlobalDomain")
                      ? std::string(fw::UserDefaults::kGlobalDomain)
                      : std::string(domain);
  auto stored = prefs.Copy(key, d);
  if (!stored) return fw::Variant();
  return CoreFoundationExtension::ValueAsRBTVX(stored);
}

bool AppSetKeyTVX(fw::UserDefaults& prefs, std::string_view domain, std::string_view key,
                  const fw::Variant& value) {
  // The value is converted before Set is entered, so a dictionary that holds itself raises its
  // exception with the store unchanged.
  prefs.Set(key, CoreFoundationExtension::ValueAsCFTVX(value), domain);
  return SynchronizeTVX(prefs, domain, false, true);
}

bool AppRemoveKeyTVX(fw::UserDefaults& prefs, std::string_view domain, std::string_view key) {
  prefs.Remove(key, domain);
  return SynchronizeTVX(prefs, domain, false, true);
}

}  // namespace CorePreferences
