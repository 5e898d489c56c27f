#pragma once
// The running system's name and version as people know them ("Debian
// GNU/Linux", "12"), from the distribution's os-release file, else the
// kernel's name and release; and the few facts about the account and the
// process that the layers above ask the system for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw::SystemInformation {

[[nodiscard]] std::string OSName();
[[nodiscard]] std::string OSVersionString();
// The kernel's release as it gives it ("6.1.0-18-amd64"); empty when it
// cannot be read.
[[nodiscard]] std::string KernelRelease();

// The account this process runs as: its login name, and its full name (the
// account entry's comment field up to its first ",", trimmed). Either is
// empty when the system has no such entry or field.
[[nodiscard]] std::string AccountName();
[[nodiscard]] std::string AccountFullName();

// This process's number.
[[nodiscard]] int64_t ProcessID();

// How many processors this process may run on (its affinity), at least 1.
[[nodiscard]] int ProcessorsAvailable() noexcept;

// Gives the memory the heap has freed back to the system, so that a burst
// of work (code generation on another thread) does not stay on top of the
// program's peak. Safe on any thread.
void ReturnFreeMemory() noexcept;

// Facts about this machine and process that say nothing about who uses it:
// no names, addresses, serial numbers or paths. Each is read afresh from the
// kernel (/proc, /sys, getrusage, getifaddrs); one that cannot be read is
// left empty rather than guessed.
struct MachineFacts {
  // Memory the system could give out now, and the memory installed (bytes).
  std::optional<double> AvailableRAM;
  std::optional<double> PhysicalRAM;
  // The maker's model name of the machine (DMI), e.g. "Standard PC (Q35 + ICH9, 2009)".
  std::string Model;
  // The processor's brand text.
  std::string CPUBrand;
  std::optional<int64_t> ProcessorCount;
  // This process: resident and virtual size, the largest resident size it
  // had (bytes), the pages it had to read in (major faults), and the bytes
  // its allocator has handed out and not taken back.
  std::optional<double> ResidentSize;
  std::optional<double> VirtualSize;
  std::optional<double> MaxResidentSize;
  std::optional<double> PageIns;
  std::optional<double> HeapInUse;
  // The machine's memory in pages of PageSize bytes.
  std::optional<int64_t> PageSize;
  std::optional<int64_t> FreePages;
  std::optional<int64_t> InactivePages;
  std::optional<int64_t> ActivePages;
  // Pages the kernel may not page out (unevictable).
  std::optional<int64_t> WiredPages;
  // The kernel's release and the machine's architecture.
  std::string KernelRelease;
  std::string Architecture;
  // The network interfaces that are up with an IPv4 address, loopback left
  // out: only their subnet masks, in the order the system lists them.
  std::vector<std::string> SubnetMasks;
};

[[nodiscard]] MachineFacts ReadMachineFacts();

}  // namespace fw::SystemInformation
