#pragma once
// The one conversion: no breach.
inline QString ToQString(std::string_view s) { return QString::fromUtf8(s.data(), s.size()); }
