#pragma once
// Small ZIP archives for tests, made in memory, and archives with a header
// field changed, for the readers' refusals.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/zip_archive.h"

namespace vantrel::testing {

inline std::string RawArchive(std::string_view member, std::string bytes) {
  return formats::WriteArchive({{std::string(member), std::move(bytes)}}, 1700000000);
}

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Changes a field of the first local header and of the first central
// directory entry alike, so that both still agree (libzip's consistency
// check compares them). Offsets as the ZIP format places them.
enum class HeaderField { kCrc, kUncompressedSize };
inline std::string Tampered(std::string archive, HeaderField field, std::uint32_t value) {
  const std::size_t local = archive.find("PK\x03\x04");
  const std::size_t central = archive.find("PK\x01\x02");
  const std::size_t local_offset = field == HeaderField::kCrc ? 14 : 22;
  const std::size_t central_offset = field == HeaderField::kCrc ? 16 : 24;
  Put32(archive, local + local_offset, value);
  Put32(archive, central + central_offset, value);
  return archive;
}

}  // namespace vantrel::testing
