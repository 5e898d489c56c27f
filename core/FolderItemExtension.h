#pragma once
// File names, the application's own places, paths for people, temporary
// files and safe replacement, text files with byte-order marks, and the open
// and save dialogs. Failures that these helpers expect (the file system's
// IOException) are reported, to the user or to the system log as the
// caller's flag says, and answered with false, nil or an empty text.

#include "core/FolderDialogOptionsTVX.h"
#include "framework/files/BinaryStream.h"
#include "framework/files/FileType.h"
#include "framework/files/FolderItem.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FolderItemExtension {

// The name of the application's folder among the user's application data.
inline constexpr char kBundleIdentifier[] = "veltane";

// ---- Names -------------------------------------------------------------------

// ".jpg" for "photo.jpg"; "" without an extension (".profile" has none).
[[nodiscard]] std::string FileExtension(std::string_view fileName);
[[nodiscard]] std::string FileNameWithoutExtension(std::string_view fileName);
// Never longer than 255 characters; the new extension is never cut.
[[nodiscard]] std::string FileNameWithNewExtension(std::string_view fileName,
                                                   std::string_view newExtension);
// ":", "/" and "\" become "_".
[[nodiscard]] std::string CleanFileName(std::string_view fileName);

// ---- Places ------------------------------------------------------------------

// The item reached from folder through the names, when its folder exists
// (the item itself need not); nil otherwise, and nil (logged) for a name
// that is empty, "." or "..", or holds a slash.
[[nodiscard]] fw::Ref<fw::FolderItem> GetSubFolderItemTVX(const fw::Ref<fw::FolderItem>& folder,
                                                          const std::vector<std::string>& parts);
template <class... Parts>
[[nodiscard]] fw::Ref<fw::FolderItem> GetSubFolderItemTVX(const fw::Ref<fw::FolderItem>& folder,
                                                          const Parts&... parts) {
  return GetSubFolderItemTVX(folder, std::vector<std::string>{std::string(parts)...});
}

// With userData, an item of the user's own folder for this application
// (nil when that folder does not exist). Otherwise an item of the
// application's resources, else of the folder that holds the executable;
// with no parts the resources folder itself. Parts come from game scripts:
// an empty, ".", ".." or absolute part, or one holding "/", gives nil.
[[nodiscard]] fw::Ref<fw::FolderItem> GetLocalSupportFileTVX(bool userData,
                                                             const std::vector<std::string>& parts);
template <class... Parts>
[[nodiscard]] fw::Ref<fw::FolderItem> GetLocalSupportFileTVX(bool userData, const Parts&... parts) {
  return GetLocalSupportFileTVX(userData, std::vector<std::string>{std::string(parts)...});
}

// A library folder of that name shipped with the application, or nil.
[[nodiscard]] fw::Ref<fw::FolderItem> GetFramework(std::string_view frameworkName);

// The folder that holds the running executable ("the folder beside the
// application"). Tests point it at a folder of their own; nil restores it.
[[nodiscard]] fw::Ref<fw::FolderItem> ApplicationFolder();
void SetApplicationFolder(const fw::Ref<fw::FolderItem>& folder);
// "resources" beside the executable, else "share/veltane" of the
// installation prefix; the first when neither exists.
[[nodiscard]] fw::Ref<fw::FolderItem> ResourcesFolder();

// ---- Paths -------------------------------------------------------------------

// The native path, with the home folder written "~/" when asked.
// NilObjectException for nil.
[[nodiscard]] std::string PathTVX(const fw::Ref<fw::FolderItem>& file, bool abbreviateHome);
// The text with no account name in its paths, for what leaves the machine
// or is shown with a report: every path in the home folder (or the home
// folder itself), whatever stands before it ("file://", "//", a quote),
// begins with "~" in place of the home folder's path; the application's
// folder outside the home folder is written ".../" and its last segment;
// and a path segment that is the account's name (its system entry's or
// $USER) reads "USER" ("/media/USER/USB"). The rest of the text as it was.
[[nodiscard]] std::string AbbreviateHomeInTextTVX(std::string_view text);
// A leading "~" replaced by the home folder's path.
[[nodiscard]] std::string UNIXPathToAbsoluteTVX(std::string_view posixPath);
[[nodiscard]] fw::Ref<fw::FolderItem> UNIXPathToFolderItemTVX(std::string_view posixPath);
// The desktop's icon for the file, size by size pixels with its mask; nil
// for a missing file or when the desktop has none. NilObjectException for nil.
[[nodiscard]] fw::Ref<fw::Picture> IconTVX(const fw::Ref<fw::FolderItem>& file, int64_t size);
// Shows the file selected in the desktop's file manager, or opens the folder
// that holds it when no file manager answers on the session bus; for nil or a
// missing file only the alert sounds.
void RevealTVX(const fw::Ref<fw::FolderItem>& file);
// unit: -1 automatic in powers of 1024, 0 automatic in powers of 1000, 1
// bytes, 2 KB, 3 KiB, 4 MB, 5 MiB, 6 GB, 7 GiB, 8 TB, 9 TiB; anything else
// gives "". -1 bytes gives "--".
[[nodiscard]] std::string FormatFileSize(double bytes, int64_t unit, bool keepDecimal);

// ---- Temporary files and safe replacement ----------------------------------

// A name "TVXTemp-" plus 20 random characters (and the extension) that no
// item in folder has (the user's temporary folder when nil); with create the
// file is made, empty, without ever opening an existing file or link.
// nil when the folder is missing or the file cannot be made.
[[nodiscard]] fw::Ref<fw::FolderItem> GetTempFolderItemTVX(bool create, std::string_view extension,
                                                           const fw::Ref<fw::FolderItem>& folder);
// Puts the temporary file's content in destination's place, keeping the
// destination's permissions, owner and group. The content is written and
// flushed beside the destination and renamed over it, so on any failure the
// old destination is still whole. True when the destination holds the new
// content and the temporary file is gone.
bool ApplyTempFile(const fw::Ref<fw::FolderItem>& tempFile, const fw::Ref<fw::FolderItem>& destination,
                   bool logOnly);
// Writes the text (after the byte-order mark of its encoding) through a
// temporary file and ApplyTempFile.
bool SaveInfoToFileTVX(const fw::Ref<fw::FolderItem>& file, const fw::EncodedString& text,
                       bool showErrors);
// The same for UTF-8 text.
bool SaveInfoToFileTVX(const fw::Ref<fw::FolderItem>& file, std::string_view text, bool showErrors);
// The explanation of a file error number.
[[nodiscard]] std::string RetrieveFolderItemErrMsg(int64_t errorCode, bool firstLineOnly);

// ---- Text files -------------------------------------------------------------

// Writes the byte-order mark of the text's encoding (none for UTF-8).
void WriteEncodingBitsTVX(fw::BinaryStream& stream, const fw::EncodedString& text);
// The encoding a byte-order mark (or the zero bytes of unmarked UTF-16)
// names, with the stream left on the first byte of text; none, at 0, for
// anything else.
[[nodiscard]] std::optional<fw::TextEncoding> ReadEncodingBitsTVX(fw::BinaryStream& stream);
// The rest of the stream, tagged with the encoding when one is given.
[[nodiscard]] fw::EncodedString ReadRemainderTVX(fw::BinaryStream& stream,
                                                 std::optional<fw::TextEncoding> encoding);
// Reads a whole text file: its mark detected and skipped, encoding (when
// given) defining the text, line endings made "\n" when asked, the result
// made UTF-8 when asked. False, with the reason logged (and shown with
// showErrors), when the file cannot be read.
bool ReadContentsSmartTVX(const fw::Ref<fw::FolderItem>& file, fw::EncodedString& contents,
                          std::optional<fw::TextEncoding> encoding, bool showErrors,
                          bool normalizeLineEndings, bool ensureUTF8);
// The same for bytes already read (by a reader that bounds what it reads).
[[nodiscard]] fw::EncodedString DecodeContentsSmartTVX(std::string bytes, std::optional<fw::TextEncoding> encoding,
                                                       bool normalizeLineEndings, bool ensureUTF8);

// ---- Dialogs ----------------------------------------------------------------

// The chosen items; empty when cancelled.
[[nodiscard]] std::vector<fw::Ref<fw::FolderItem>> GetOpenMasterDialogTVX(
    const FolderDialogOptionsTVX& options);
// The chosen file (which need not exist), or nil.
[[nodiscard]] fw::Ref<fw::FolderItem> GetSaveMasterDialogTVX(const FolderDialogOptionsTVX& options);
[[nodiscard]] fw::Ref<fw::FolderItem> GetOpenFileTVX(std::string_view title, std::string_view prompt,
                                                     const fw::Ref<fw::FolderItem>& startDirectory,
                                                     const std::vector<fw::FileType>& fileTypes = {});
[[nodiscard]] fw::Ref<fw::FolderItem> GetSaveFileTVX(std::string_view title, std::string_view prompt,
                                                     std::string_view fileName,
                                                     const fw::Ref<fw::FolderItem>& startDirectory,
                                                     const std::vector<fw::FileType>& fileTypes = {});

}  // namespace FolderItemExtension
