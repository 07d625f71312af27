/*
 * Streams a JSON document as the calls arrive, keeping only one flag per open object or array.
 * Every value writer starts with BeforeValue, which places the separating comma from that stack of
 * flags, while after_key_ lets the value that follows a key go without one. Text copies runs of
 * plain ASCII straight through and decodes the rest, and HostText maps each host byte to a
 * character. Both send those characters through PutEscaped and PutCodePoint. Calls must nest: each
 * Begin is closed by its End, each Key is followed by exactly one value, and Finish comes last.
 */
#include "json_output.h"

#include <cassert>

#include "platform/host_text.h"
#include "platform/utf8.h"

namespace vantrel::tool {

namespace {

// Writes the UTF-8 of `code`; `code` is a valid scalar value.
void PutCodePoint(std::ostream& out, char32_t code) {
  if (code < 0x80) {
    out.put(static_cast<char>(code));
  } else if (code < 0x800) {
    out.put(static_cast<char>(0xC0 | (code >> 6)));
    out.put(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.put(static_cast<char>(0xE0 | (code >> 12)));
    out.put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.put(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.put(static_cast<char>(0xF0 | (code >> 18)));
    out.put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.put(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void PutEscaped(std::ostream& out, char32_t code) {
  switch (code) {
    case '"': out << "\\\""; return;
    case '\\': out << "\\\\"; return;
    case '\n': out << "\\n"; return;
    case '\r': out << "\\r"; return;
    case '\t': out << "\\t"; return;
    case '\b': out << "\\b"; return;
    case '\f': out << "\\f"; return;
    default: break;
  }
  // DEL and the C1 controls are valid JSON as they are, but escaped they
  // cannot act on a terminal that shows the document.
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', '0', '0', kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
    out.write(escape, sizeof escape);
    return;
  }
  PutCodePoint(out, code);
}

}  // namespace

// Key writes its name through Text, so the comma and the flag are set before the key, and the
// value that follows it adds nothing. At top level the stack is empty and no comma is ever
// written.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) out_.put(',');
    has_value_.back() = true;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_.put('{');
  // The new container starts with no value, so its first member gets no comma.
  has_value_.push_back(false);
}

void JsonWriter::EndObject() {
  assert(!has_value_.empty() && !after_key_);
  has_value_.pop_back();
  out_.put('}');
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_.put('[');
  has_value_.push_back(false);
}

void JsonWriter::EndArray() {
  assert(!has_value_.empty() && !after_key_);
  has_value_.pop_back();
  out_.put(']');
}

void JsonWriter::Key(std::string_view name) {
  assert(!after_key_);
  Text(name);
  out_.put(':');
  after_key_ = true;
}

void JsonWriter::Text(std::string_view utf8) {
  BeforeValue();
  out_.put('"');
  std::size_t at = 0;
  while (at < utf8.size()) {
    // Runs of plain ASCII go out in one write.
    std::size_t plain = at;
    while (plain < utf8.size()) {
      const auto byte = static_cast<unsigned char>(utf8[plain]);
      // Any byte that needs escaping or is not ASCII ends the run and is decoded below.
      if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') break;
      ++plain;
    }
    out_.write(utf8.data() + at, static_cast<std::streamsize>(plain - at));
    at = plain;
    if (at == utf8.size()) break;
    char32_t code = 0;
    const std::size_t length = platform::DecodeUtf8(utf8, at, code);
    // A zero length means no well-formed character starts here. Skipping one byte gives each bad
    // byte its own U+FFFD, so "a\xFFb" becomes a, U+FFFD, b.
    if (length == 0) {
      PutCodePoint(out_, 0xFFFD);
      ++at;
    } else {
      PutEscaped(out_, code);
      at += length;
    }
  }
  out_.put('"');
}

void JsonWriter::HostText(std::string_view host_bytes) {
  BeforeValue();
  out_.put('"');
  // Every host byte maps to one character, so there is no malformed case here.
  for (const char byte : host_bytes) PutEscaped(out_, platform::HostByteToCodePoint(static_cast<unsigned char>(byte)));
  out_.put('"');
}

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  out_ << value;
}

void JsonWriter::Unsigned(std::uint64_t value) {
  BeforeValue();
  out_ << value;
}

void JsonWriter::Boolean(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
}

void JsonWriter::Finish() {
  // Asserts that all containers are closed and that no key is waiting for its value.
  assert(has_value_.empty() && !after_key_);
  out_.put('\n');
}

}  // namespace vantrel::tool
