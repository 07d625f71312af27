/*
 * Reads one JSON text into a JsonValue tree by recursive descent and gives typed access to the
 * result. A Parser walks one string_view with a single byte offset, at_, which every helper
 * advances. Value picks a reader by the first byte, and the array and object readers call Value
 * again for nested items. Each refusal goes through Fail, which throws with the offset reached, so
 * parsing stops at the first fault. Numbers are kept as their written text and converted only when
 * Integer is asked.
 */
#include "support/json_parser.h"

#include <charconv>

namespace vantrel::testing {

namespace {

// Holds only a view, so the text must outlive the parse; ParseJson builds and uses it within one
// call.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Blanks after the value are allowed, but any other leftover byte, such as a second value,
  // fails.
  JsonValue Document() {
    JsonValue value = Value();
    Blank();
    if (at_ != text_.size()) Fail("more after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(at_));
  }
  void Blank() {
    while (at_ < text_.size() && std::string_view(" \t\n\r").find(text_[at_]) != std::string_view::npos) ++at_;
  }
  // Consumes the word only on a full match; substr clamps at the end, so a word cut off by the end
  // of the text simply does not match.
  bool Take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // Answers '\0' past the end so callers can test the next byte without a bounds check.
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  JsonValue Value() {
    Blank();
    JsonValue value;
    if (at_ >= text_.size()) Fail("a value expected");
    const char c = text_[at_];
    // Take checks only a prefix, so "nullx" reads as null and the trailing x then fails in the
    // caller.
    if (Take("null")) return value;
    if (Take("true") || Take("false")) {
      value.kind = JsonValue::Kind::kBoolean;
      // After "true" the last two bytes are 'u' and 'e'; after "false" they are 's' and 'e'; so
      // this is true only for true.
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return value;
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      value.text = String();
      return value;
    }
    if (c == '[') {
      ++at_;
      value.kind = JsonValue::Kind::kArray;
      Blank();
      // An empty array closes at once; otherwise each item must be followed by ',' or ']', so
      // "[1,]" fails when Value meets the ']'.
      if (Take("]")) return value;
      while (true) {
        value.items.push_back(Value());
        Blank();
        if (Take("]")) return value;
        if (!Take(",")) Fail("',' or ']' expected");
      }
    }
    if (c == '{') {
      ++at_;
      value.kind = JsonValue::Kind::kObject;
      Blank();
      if (Take("}")) return value;
      while (true) {
        Blank();
        if (Peek() != '"') Fail("a member name expected");
        std::string name = String();
        // Each new name is compared with every earlier member, and the first repeat throws.
        for (const auto& member : value.members) {
          if (member.first == name) Fail("member \"" + name + "\" given twice");
        }
        Blank();
        if (!Take(":")) Fail("':' expected");
        value.members.emplace_back(std::move(name), Value());
        Blank();
        if (Take("}")) return value;
        if (!Take(",")) Fail("',' or '}' expected");
      }
    }
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    Fail("no value starts here");
  }

  JsonValue Number() {
    const std::size_t start = at_;
    // Consumes one or more digits; finding none throws.
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (at_ == from) Fail("a digit expected");
    };
    Take("-");
    // A lone 0 may start the integer part, but a digit after it is a leading zero: "0.5" passes,
    // "05" does not.
    if (Peek() == '0') {
      ++at_;
      if (Peek() >= '0' && Peek() <= '9') Fail("a leading zero");
    } else {
      digits();
    }
    // A fraction and an exponent each need at least one digit, so "1." and "1e" fail; "-1.5E+3" is
    // kept verbatim as the text.
    if (Take(".")) digits();
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (!Take("+")) Take("-");
      digits();
    }
    JsonValue value;
    value.kind = JsonValue::Kind::kNumber;
    value.text = std::string(text_.substr(start, at_ - start));
    return value;
  }

  unsigned Hex4() {
    // at_ never passes the end of the text, so this subtraction cannot wrap.
    if (text_.size() - at_ < 4) Fail("a cut \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= c - '0';
      else if (c >= 'a' && c <= 'f') code |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') code |= c - 'A' + 10;
      else Fail("a bad \\u escape");
    }
    return code;
  }

  // Encodes a code point as UTF-8: U+00E9 becomes 0xC3 0xA9 (0xC0|3, then 0x80|0x29), and U+1F600
  // takes the four-byte branch.
  static void Append(std::string& out, char32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A raw UTF-8 character, checked strictly: no overlong form, no
  // surrogate, nothing past U+10FFFF, no cut sequence.
  void Utf8(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[at_]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // The lead byte fixes the length and the smallest code point that length may carry;
    // continuation bytes 0x80–0xBF and bytes from 0xF8 up start nothing.
    if (lead >= 0xC0 && lead < 0xE0) length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead < 0xF0) length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead < 0xF8) length = 4, code = lead & 0x07, least = 0x10000;
    else Fail("a byte that starts no UTF-8 character");
    if (text_.size() - at_ < length) Fail("a cut UTF-8 character");
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) Fail("a cut UTF-8 character");
      code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), directly encoded surrogates, and
    // leads 0xF5–0xF7, which decode above U+10FFFF.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) Fail("malformed UTF-8");
    // The bytes are already valid UTF-8, so they are copied as written.
    out.append(text_.substr(at_, length));
    at_ += length;
  }

  std::string String() {
    ++at_;  // the opening quote
    std::string out;
    while (true) {
      if (at_ >= text_.size()) Fail("an unclosed string");
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) Fail("a raw control character in a string");
      // Utf8 advances at_ itself, so the increment below is skipped.
      if (c >= 0x80) {
        Utf8(out);
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) Fail("a cut escape");
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t code = Hex4();
          if (code >= 0xDC00 && code <= 0xDFFF) Fail("a lone low surrogate");
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!Take("\\u")) Fail("a lone high surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("a lone high surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          Append(out, code);
          break;
        }
        default: Fail("an unknown escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// A missing name and a value that is not an object both throw; duplicates were refused on parsing,
// so the first match is the only one.
const JsonValue& JsonValue::operator[](std::string_view name) const {
  if (kind == Kind::kObject) {
    for (const auto& member : members) {
      if (member.first == name) return member.second;
    }
  }
  throw std::out_of_range("JSON: no member \"" + std::string(name) + "\"");
}

// A value that is not an object has no members, so this answers false for it without checking the
// kind.
bool JsonValue::Has(std::string_view name) const {
  for (const auto& member : members) {
    if (member.first == name) return true;
  }
  return false;
}

std::int64_t JsonValue::Integer() const {
  std::int64_t value = 0;
  // from_chars must consume the whole text, so "1.0", "1e3" and values beyond int64 are refused;
  // the kind is checked too, since a string's text could parse.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (kind != Kind::kNumber || error != std::errc() || end != text.data() + text.size()) {
    throw std::runtime_error("JSON: not an integer: " + text);
  }
  return value;
}

const std::string& JsonValue::String() const {
  if (kind != Kind::kString) throw std::runtime_error("JSON: not a string");
  return text;
}

JsonValue ParseJson(std::string_view document) { return Parser(document).Document(); }

}  // namespace vantrel::testing
