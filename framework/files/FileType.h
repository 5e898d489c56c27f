#pragma once
// A kind of file as dialogs offer it: a name for people and its extensions.

#include <string>

namespace fw {

// Extensions are separated by ";", each with or without its leading "."
// ("txt; .log").
struct FileType {
  std::string Name;
  std::string Extensions;
};

}  // namespace fw
