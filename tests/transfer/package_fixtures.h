#pragma once
// Small package archives for tests, made in memory.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/stream_value.h"
#include "formats/zip_archive.h"
#include "support/zip_fixtures.h"

namespace vantrel::transfer::fixtures {

using formats::StreamValue;
using testing::HeaderField;
using testing::RawArchive;
using testing::Tampered;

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
  return formats::WriteArchive({{std::string(member), formats::WriteObjectStream(payload, formats::StreamForm::kText)}},
                      1700000000);
}

}  // namespace vantrel::transfer::fixtures
