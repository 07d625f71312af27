#pragma once
// Small package archives for tests, made in memory.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/stream_value.h"
#include "transfer/archive.h"

namespace vantrel::transfer::fixtures {

using formats::StreamValue;

inline StreamValue B(std::string_view bytes) { return StreamValue::Bytes(bytes); }

// A dictionary of byte strings to byte strings.
inline StreamValue Presets(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  StreamValue dict = StreamValue::Dict();
  for (const auto& [key, value] : entries) dict.Set(B(key), B(value));
  return dict;
}

inline StreamValue Dict(std::initializer_list<std::pair<std::string_view, StreamValue>> entries) {
  StreamValue dict = StreamValue::Dict();
  for (const auto& [key, value] : entries) dict.Set(B(key), value);
  return dict;
}

// An archive whose one member `member` holds `payload` in the text form.
inline std::string Archive(std::string_view member, const StreamValue& payload) {
  return WriteArchive({{std::string(member), formats::WriteObjectStream(payload, formats::StreamForm::kText)}},
                      1700000000);
}

inline std::string RawArchive(std::string_view member, std::string bytes) {
  return WriteArchive({{std::string(member), std::move(bytes)}}, 1700000000);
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

}  // namespace vantrel::transfer::fixtures
