#pragma once
// Reading a whole file that comes from outside the program (content, the
// preference file): only a regular file of a bounded size is read. A FIFO
// would block the reader for ever, a device such as /dev/zero never ends,
// and a huge file would take the memory; each is refused with its cause.

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// The file's bytes. fw::IOException when it cannot be opened or read (the
// system's reason), is no regular file ("not a regular file"), or holds
// more than maxBytes ("larger than <maxBytes> bytes"), also when it grows
// past the bound while it is read. Opening never blocks. With cutAtMax a
// longer file gives its first maxBytes bytes instead (a reader that can use
// no more, as a font map of a known size).
[[nodiscard]] std::string ReadRegularFile(const std::string& path, uint64_t maxBytes, bool cutAtMax = false);
// The same into a byte buffer, for a reader that keeps the buffer (one
// allocation of the file's size, never a copy).
[[nodiscard]] std::vector<uint8_t> ReadRegularFileBytes(const std::string& path, uint64_t maxBytes,
                                                        bool cutAtMax = false);

}  // namespace fw
