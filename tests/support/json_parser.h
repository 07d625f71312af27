#pragma once
// A strict JSON reader for tests of the tool's --json documents: one text of
// RFC 8259 and nothing else. It refuses what lax readers let through (raw
// control characters or malformed UTF-8 in strings, lone surrogate escapes,
// leading zeros, trailing commas, a second value, duplicate member names),
// so a document it reads is one every reader takes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::testing {

struct JsonValue {
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string (decoded UTF-8), or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in document order

  bool IsNull() const { return kind == Kind::kNull; }
  // The member `name` of an object; throws std::out_of_range when absent
  // or when this is no object.
  const JsonValue& operator[](std::string_view name) const;
  bool Has(std::string_view name) const;
  // The number as an integer; throws when it is none.
  std::int64_t Integer() const;
  // The string; throws when it is none.
  const std::string& String() const;
};

// Throws std::runtime_error naming the byte offset of the first fault.
JsonValue ParseJson(std::string_view document);

}  // namespace vantrel::testing
