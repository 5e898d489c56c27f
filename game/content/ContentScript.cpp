/*
 * Reads a script into a list of record nodes and tells whether its file has changed since.
 * LoadContentScript hands out the modification time it saw, and ScriptChanged later compares the
 * file's current time with that same stored value.
 */
#include "game/content/ContentScript.h"

#include "game/content/Veltane.h"

#include "framework/files/FolderItem.h"

#include <exception>

namespace Veltane {

ContentScript LoadContentScript(Error::ErrorType type, const std::string& script, const std::string& query,
                                const std::string& plural, bool requireRecords,
                                const std::function<void(const ContentScript&)>& fill,
                                fw::Ref<fw::DateTime>* modified) {
  fw::Ref<fw::FolderItem> file = Resource(script);
  if (!file || !file->Exists()) throw Error(type, nullptr, Error::CouldNotLocate(script));
  ContentScript result;
  result.modified = file->ModificationDateTime();
  if (modified) *modified = result.modified;
  try {
    result.document = fw::New<fw::XmlDocument>();
    result.document->LoadXmlFile(file->NativePath(), kMaxScriptBytes);
    fw::Ref<fw::XmlNodeList> list = result.document->Xql(query);
    // Tested before any record is copied: 1000 records pass, 1001 raise. Thrown inside the guard,
    // this error too becomes a root cause.
    if (list->Length() > kMaxRecords) throw Error(type, nullptr, TooManyRecords(plural, script));
    for (int64_t i = 0; i < list->Length(); ++i) result.records.push_back(list->Item(i));
    if (requireRecords && result.records.empty()) throw Error(type, nullptr, Error::NoRecords(plural, script));
    // An empty fill is allowed; the caller then works from the returned records.
    if (fill) fill(result);
  } catch (const std::exception&) {
    throw Error(type, std::current_exception(), Error::CouldNotParse(script));
  }
  return result;
}

std::string TooManyRecords(const std::string& plural, const std::string& script) {
  return "More than " + std::to_string(kMaxRecords) + " " + plural + " in " + script + " file";
}

fw::Ref<fw::DateTime> ScriptModified(const std::string& script) {
  try {
    fw::Ref<fw::FolderItem> file = Resource(script);
    if (!file || !file->Exists()) return nullptr;
    return file->ModificationDateTime();
  } catch (const fw::RuntimeException&) {
    // Polled on every frame: a file that vanished mid-read is "no time".
    return nullptr;
  }
}

bool ModifiedDiffers(const fw::Ref<fw::DateTime>& a, const fw::Ref<fw::DateTime>& b) {
  // One missing time counts as a difference. This line also keeps the dereferences below from
  // meeting a null.
  if (!a || !b) return static_cast<bool>(a) != static_cast<bool>(b);
  // Tests for unequal, not later: a file put back with an older time counts as changed.
  return !(*a == *b);
}

bool ScriptChanged(const std::string& script, fw::Ref<fw::DateTime>& lastModified) {
  const fw::Ref<fw::DateTime> now = ScriptModified(script);
  // A missing file leaves lastModified untouched, so a script that returns with the same time is
  // not a change.
  if (!now || !ModifiedDiffers(now, lastModified)) return false;
  // Storing the time is what makes each change report once.
  lastModified = now;
  return true;
}

}  // namespace Veltane
