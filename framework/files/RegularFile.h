#pragma once
// Reading a whole file that comes from outside the program (content, the
// preference file): only a regular file of a bounded size is read. A FIFO
// would block the reader for ever, a device such as /dev/zero never ends,
// and a huge file would take the memory; each is refused with its cause.

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Whether a symbolic link at the path's end is followed. The program's own
// state files (crash reports it wrote itself) are never links: one there
// was put by someone else, and following it reads what they chose.
enum class FileLinks { Follow, Refuse };

// The file's bytes. fw::IOException when it cannot be opened or read (the
// system's reason), is no regular file ("not a regular file"), or holds
// more than maxBytes ("larger than <maxBytes> bytes"), also when it grows
// past the bound while it is read. Opening never blocks. With cutAtMax a
// longer file gives its first maxBytes bytes instead (a reader that can use
// no more, as a font map of a known size). With FileLinks::Refuse a symbolic
// link is refused too ("a symbolic link"), never opened.
[[nodiscard]] std::string ReadRegularFile(const std::string& path, uint64_t maxBytes, bool cutAtMax = false,
                                          FileLinks links = FileLinks::Follow);
// The same into a byte buffer, for a reader that keeps the buffer (one
// allocation of the file's size, never a copy).
[[nodiscard]] std::vector<uint8_t> ReadRegularFileBytes(const std::string& path, uint64_t maxBytes,
                                                        bool cutAtMax = false, FileLinks links = FileLinks::Follow);
// Whether the path itself (a link not followed) is a regular file.
[[nodiscard]] bool IsRegularFile(const std::string& path);

}  // namespace fw
