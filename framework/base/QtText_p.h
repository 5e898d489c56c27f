#pragma once
// The program's text (UTF-8 in std::string) as the toolkit takes it, and
// back: the one conversion every control, dialog, window and request of the
// framework uses. Bytes (bodies, header values, process output) cross as
// they are, without being decoded; the overloads keep the two apart, so a
// byte array is never read as text by mistake.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace fw::detail {

[[nodiscard]] inline QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

[[nodiscard]] inline std::string ToStdString(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

[[nodiscard]] inline QByteArray ToQByteArray(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

[[nodiscard]] inline std::string ToStdString(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace fw::detail
