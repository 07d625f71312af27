#pragma once
// A JSON writer for the tool's --json documents: written straight to the
// stream as the values come, so a document costs time linear in its size
// and no more memory than the nesting of its values.
//
// Every string it writes is valid JSON, whatever bytes it is given: host
// bytes (Windows-1252) are converted to UTF-8 as the tool prints them,
// and in text meant to be UTF-8 a byte that is no part of a well-formed
// character becomes U+FFFD. Quotes, backslashes and control characters are
// escaped.
//
// The writer does not check the order of its calls beyond placing the
// commas: a key outside an object, or an unclosed value, is a programmer
// error (asserted in debug builds).

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace vantrel::tool {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();

  // The name of the next member of the current object (ASCII names of the
  // tool's own; escaped all the same).
  void Key(std::string_view name);

  // Text in UTF-8; malformed bytes become U+FFFD.
  void Text(std::string_view utf8);
  // Bytes of the host's files (Windows-1252): a preset value, a stages line.
  void HostText(std::string_view host_bytes);
  void Integer(std::int64_t value);
  void Unsigned(std::uint64_t value);
  void Boolean(bool value);
  void Null();

  // Shorthands for a member: Key then the value.
  void Member(std::string_view name, std::string_view utf8) { Key(name), Text(utf8); }
  void HostMember(std::string_view name, std::string_view host_bytes) { Key(name), HostText(host_bytes); }
  void Member(std::string_view name, std::uint64_t value) { Key(name), Unsigned(value); }
  void Member(std::string_view name, int value) { Key(name), Integer(value); }
  void Member(std::string_view name, bool value) { Key(name), Boolean(value); }
  void Member(std::string_view name, const char* utf8) { Key(name), Text(utf8); }
  void NullMember(std::string_view name) { Key(name), Null(); }

  // Ends the document with a line feed. Every object and array must be
  // closed.
  void Finish();

 private:
  void BeforeValue();

  std::ostream& out_;
  // One entry per open object or array: whether it has a value yet.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

}  // namespace vantrel::tool
