/*
 * Answers questions about the system by reading small text files under /etc, /proc and /sys and by
 * calling the C library, keeping no results between calls. The helpers turn a missing file or key
 * into an empty string, an absent map entry or a null pointer. ReadMachineFacts passes such gaps
 * on as empty fields, while the name and version functions fall back from the os-release file to
 * uname.
 */
#include "framework/system/SystemInformation.h"

#include "framework/base/Text.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <sched.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace fw::SystemInformation {

namespace {

// The account entry of the user this process runs as, read into buffer;
// nullptr when there is none.
const passwd* OwnAccount(passwd& entry, std::vector<char>& buffer) {
  // The strings of the entry point into this buffer, so the caller keeps both alive for as long as
  // it uses the result.
  buffer.assign(16384, '\0');
  passwd* found = nullptr;
  // A user without an account entry is no error: the call returns 0 and leaves found null.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0) return nullptr;
  return found;
}

// KEY=value or KEY="value" from the first os-release file that names it.
std::string OsRelease(std::string_view key) {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      // The "=" must follow the key directly, so a search for VERSION passes over a VERSION_ID
      // line.
      if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') continue;
      std::string value = line.substr(key.size() + 1);
      // For VERSION_ID="12" the value is four characters with its quotes and becomes 12. The
      // length check keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

// "Key:   123 kB" lines of /proc/meminfo, in bytes.
std::map<std::string, double> MemInfo() {
  std::map<std::string, double> values;
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    // The classic locale keeps number parsing independent of the locale the program has set.
    rest.imbue(std::locale::classic());
    double number = 0;
    std::string unit;
    if (!(rest >> number)) continue;
    rest >> unit;
    // "16 kB" is stored as 16384; a line without a unit is a plain count and keeps its number.
    values[line.substr(0, colon)] = unit == "kB" ? number * 1024.0 : number;
  }
  return values;
}

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The first "model name" line decides, so on a machine with mixed processors the others go
// unnamed. Empty when no line starts that way.
std::string CpuBrand() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
  }
  return {};
}

}  // namespace

MachineFacts ReadMachineFacts() {
  MachineFacts facts;
  const auto mem = MemInfo();
  // A key that is absent gives nullopt, which keeps "unknown" apart from a true zero.
  auto memValue = [&](const char* key) -> std::optional<double> {
    auto it = mem.find(key);
    if (it == mem.end()) return std::nullopt;
    return it->second;
  };
  facts.AvailableRAM = memValue("MemAvailable");
  facts.PhysicalRAM = memValue("MemTotal");
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) facts.PageSize = page;
  // Needs PageSize, so that is set before the first use. With 4096-byte pages, 40960 bytes make 10
  // pages.
  auto pages = [&](const char* key) -> std::optional<int64_t> {
    auto bytes = memValue(key);
    if (!bytes || !facts.PageSize) return std::nullopt;
    return static_cast<int64_t>(*bytes / static_cast<double>(*facts.PageSize));
  };
  facts.FreePages = pages("MemFree");
  facts.InactivePages = pages("Inactive");
  facts.ActivePages = pages("Active");
  facts.WiredPages = pages("Unevictable");

  std::string model = FirstLine("/sys/class/dmi/id/product_name");
  facts.Model = model;
  facts.CPUBrand = CpuBrand();
  // Counts the processors online in the machine; ProcessorsAvailable counts those this process may
  // use, which can be fewer.
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus > 0) facts.ProcessorCount = cpus;

  {
    std::ifstream statm("/proc/self/statm");
    statm.imbue(std::locale::classic());
    // The first two numbers of statm are the total and the resident size, both in pages.
    double size = 0, resident = 0;
    if (page > 0 && (statm >> size >> resident)) {
      facts.VirtualSize = size * static_cast<double>(page);
      facts.ResidentSize = resident * static_cast<double>(page);
    }
  }
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) {
    // Linux reports ru_maxrss in kilobytes, hence the factor.
    facts.MaxResidentSize = static_cast<double>(usage.ru_maxrss) * 1024.0;
    facts.PageIns = static_cast<double>(usage.ru_majflt);
  }
  facts.HeapInUse = static_cast<double>(::mallinfo2().uordblks);

  utsname u{};
  if (::uname(&u) == 0) {
    facts.KernelRelease = u.release;
    facts.Architecture = u.machine;
  }

  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      // An interface can be listed without an address, so the pointer is tested before the family
      // is read. One with two IPv4 addresses contributes two masks.
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
      if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
      std::string mask;
      if (a->ifa_netmask) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text))) mask = text;
      }
      // A mask that is missing or cannot be converted is still added, as an empty string, so the
      // list has one item for each address accepted above.
      facts.SubnetMasks.push_back(mask);
    }
    ::freeifaddrs(list);
  }
  return facts;
}

std::string OSName() {
  std::string name = OsRelease("NAME");
  if (!name.empty()) return name;
  utsname u{};
  // The literal is the last resort, so the name is never empty, unlike the version below.
  return ::uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string OSVersionString() {
  std::string version = OsRelease("VERSION_ID");
  if (!version.empty()) return version;
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.release) : std::string();
}

std::string KernelRelease() {
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.release) : std::string();
}

std::string AccountName() {
  passwd entry{};
  std::vector<char> buffer;
  const passwd* account = OwnAccount(entry, buffer);
  // Copies the name out while the buffer it points into still exists.
  return account && account->pw_name ? std::string(account->pw_name) : std::string();
}

std::string AccountFullName() {
  passwd entry{};
  std::vector<char> buffer;
  const passwd* account = OwnAccount(entry, buffer);
  if (!account || !account->pw_gecos) return {};
  const std::string gecos = account->pw_gecos;
  // "Full Name,Room 4" gives "Full Name"; without a comma, find returns npos and substr keeps the
  // whole field.
  return Trim(gecos.substr(0, gecos.find(',')));
}

int64_t ProcessID() { return static_cast<int64_t>(::getpid()); }

int ProcessorsAvailable() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  // When the affinity cannot be read the answer is 1, so a caller can divide by it or size a pool
  // with it.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

void ReturnFreeMemory() noexcept {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace fw::SystemInformation
