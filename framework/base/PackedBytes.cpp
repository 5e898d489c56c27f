#include "framework/base/PackedBytes.h"

#include <QByteArray>

#include <cstring>
#include <new>

namespace fw {

PackedBytes::PackedBytes(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
  // The fastest level: a buffer of mostly one value packs nearly as small,
  // at a fraction of the time.
  const QByteArray packed =
      qCompress(reinterpret_cast<const uchar*>(bytes.data()), static_cast<qsizetype>(bytes.size()), 1);
  if (packed.isEmpty() && !bytes.empty()) throw std::bad_alloc();
  packed_.assign(packed.constData(), static_cast<std::size_t>(packed.size()));
}

std::vector<uint8_t> PackedBytes::Unpack() const {
  if (size_ == 0) return {};
  const QByteArray bytes =
      qUncompress(reinterpret_cast<const uchar*>(packed_.data()), static_cast<qsizetype>(packed_.size()));
  // Only this class packs them, so they come back whole unless memory ran out.
  if (static_cast<std::size_t>(bytes.size()) != size_) throw std::bad_alloc();
  std::vector<uint8_t> out(size_);
  std::memcpy(out.data(), bytes.constData(), size_);
  return out;
}

}  // namespace fw
