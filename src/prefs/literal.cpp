/*
 * Parses the printed form of tuples, dictionaries, strings and integers into StreamValues without
 * recursion. Parser keeps one Frame for each open container on stack_: Run reads a value, and
 * Place adds it to the innermost frame. Close turns a finished frame into a tuple or dictionary,
 * which is then placed in its parent. A refusal is thrown as a Refusal with its offset and reason.
 * ParseLiteral turns a Refusal, or a StreamValueError raised while building a value, into a
 * LiteralResult without a value.
 */
#include "prefs/literal.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/host_text.h"
#include "platform/utf8.h"

namespace vantrel::prefs {

namespace {

using formats::StreamValue;
using platform::AppendUtf8;

// Thrown only by Fail and caught only in ParseLiteral.
struct Refusal {
  std::size_t offset;
  std::string reason;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  StreamValue Run();

 private:
  // One open container: a tuple gathers items, a dictionary holds in key the key still waiting for
  // its value, and start is the opening bracket's offset, used by the one-item tuple refusal.
  struct Frame {
    bool dict = false;
    std::size_t start = 0;
    std::vector<StreamValue> items{};
    StreamValue entries = StreamValue::Dict();
    std::optional<StreamValue> key{};
    // Set after a comma, cleared when anything else follows the last value; the closing rules read
    // it.
    bool comma_after_last = false;
  };

  [[noreturn]] void Fail(std::size_t at, std::string reason) const { throw Refusal{at, std::move(reason)}; }
  void SkipBlanks() {
    while (pos_ < text_.size() && platform::IsWhiteSpace(text_[pos_])) ++pos_;
  }
  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  StreamValue Close();
  StreamValue Scalar();
  StreamValue Quoted(bool text_string);
  StreamValue Integer();
  // Adds a finished value to the innermost container.
  void Place(StreamValue value);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
};

StreamValue Parser::Run() {
  // Each pass reads one value (opening containers as it goes), then places
  // it and reads what may follow it: a comma, a colon or a closing bracket.
  while (true) {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail(pos_, "the text ends where a value was expected");
    StreamValue value;
    const char c = text_[pos_];
    // A closing bracket may end a container only when no key waits and the container is empty or
    // its last value was followed by a comma. So "()" and "(1,)" close here, while "(,)" and "{1:
    // }" fall to Scalar and are refused.
    const bool may_close = !stack_.empty() && !stack_.back().key &&
                           (stack_.back().comma_after_last || (stack_.back().items.empty() &&
                                                               stack_.back().entries.size() == 0));
    if (c == '(' || c == '{') {
      stack_.push_back(Frame{.dict = c == '{', .start = pos_});
      ++pos_;
      continue;
    }
    // The bracket must also match its frame: "(}" is refused.
    if ((c == ')' || c == '}') && may_close && c == (stack_.back().dict ? '}' : ')')) {
      value = Close();
    } else {
      value = Scalar();
    }
    // Closing brackets may follow each other: "((1,),)".
    while (true) {
      // An empty stack means this value is the whole text; only blanks may follow it.
      if (stack_.empty()) {
        SkipBlanks();
        if (pos_ != text_.size()) Fail(pos_, "more text follows the value");
        return value;
      }
      Place(std::move(value));
      SkipBlanks();
      Frame& frame = stack_.back();
      // A value just placed as a key needs its colon before anything else.
      if (frame.dict && frame.key) {
        if (!At(':')) Fail(pos_, "a colon must follow a dictionary key");
        ++pos_;
        break;
      }
      if (At(',')) {
        ++pos_;
        frame.comma_after_last = true;
        break;
      }
      // Cleared before a close, so Close can tell "(1)" from "(1,)".
      frame.comma_after_last = false;
      if (At(frame.dict ? '}' : ')')) {
        value = Close();
        continue;
      }
      Fail(pos_, frame.dict ? "a comma or '}' must follow a dictionary entry" : "a comma or ')' must follow a tuple item");
    }
  }
}

StreamValue Parser::Close() {
  Frame frame = std::move(stack_.back());
  stack_.pop_back();
  ++pos_;
  // A dictionary's entries already hold every pair, because Place sets each pair as its value
  // arrives.
  if (frame.dict) return std::move(frame.entries);
  // "(a)" is only a parenthesised item in the printed form's source
  // language; the printed form itself always writes "(a,)".
  if (frame.items.size() == 1 && !frame.comma_after_last) Fail(frame.start, "a tuple of one item needs its comma");
  return StreamValue::Tuple(std::move(frame.items));
}

void Parser::Place(StreamValue value) {
  Frame& frame = stack_.back();
  if (!frame.dict) {
    frame.items.push_back(std::move(value));
    return;
  }
  if (!frame.key) {
    // A tuple may be a key; a dictionary may not.
    if (value.is_dict()) Fail(pos_, "a dictionary cannot be a key");
    frame.key = std::move(value);
    return;
  }
  frame.entries.Set(std::move(*frame.key), std::move(value));
  frame.key.reset();
}

StreamValue Parser::Scalar() {
  const char c = text_[pos_];
  if (c == '\'' || c == '"') return Quoted(false);
  // "u" or "U" starts a text string only when a quote follows at once; otherwise it is no value.
  if ((c == 'u' || c == 'U') && pos_ + 1 < text_.size() && (text_[pos_ + 1] == '\'' || text_[pos_ + 1] == '"')) {
    ++pos_;
    return Quoted(true);
  }
  if (c == '+' || c == '-' || (c >= '0' && c <= '9')) return Integer();
  Fail(pos_, "a value was expected here");
}

StreamValue Parser::Integer() {
  const std::size_t start = pos_;
  bool negative = false;
  // The sign is consumed; only "-" makes the number negative.
  if (text_[pos_] == '+' || text_[pos_] == '-') negative = text_[pos_++] == '-';
  const std::size_t digits = pos_;
  while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
  if (pos_ == digits) Fail(start, "a sign without digits");
  // A point, exponent, hexadecimal prefix or underscore right after the digits is refused here, so
  // "1.5" and "0x10" are reported as non-decimal numbers rather than as stray text.
  if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E' ||
                              text_[pos_] == 'x' || text_[pos_] == 'X' || text_[pos_] == '_')) {
    Fail(pos_, "only decimal whole numbers are accepted");
  }
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text_.data() + digits, text_.data() + pos_, magnitude);
  // The magnitude may reach 2^63 only for a negative number: "-9223372036854775808" passes, with 0
  // - magnitude wrapping to the lowest int64, while the same digits without the sign are refused.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (error != std::errc() || end != text_.data() + pos_ || magnitude > limit) {
    Fail(start, "the number does not fit in 64 bits");
  }
  return StreamValue::Int(negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude));
}

StreamValue Parser::Quoted(bool text_string) {
  const std::size_t start = pos_;
  const char quote = text_[pos_++];
  std::string out;
  // Pending high surrogate of a text string, waiting for its partner.
  char32_t high = 0;
  std::size_t high_at = 0;
  // In a byte string each code becomes one byte, and every code put there fits in a byte. In a
  // text string the code is written as UTF-8, and a high surrogate is held back until the next
  // code, which must be its low partner.
  const auto put = [&](char32_t code, std::size_t at) {
    if (!text_string) {
      out.push_back(static_cast<char>(code));
      return;
    }
    if (high != 0) {
      if (code >= 0xDC00 && code <= 0xDFFF) {
        // High 0xD83D and low 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
        high = 0;
        return;
      }
      Fail(high_at, "a lone surrogate is no character");
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
      high = code;
      high_at = at;
      return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) Fail(at, "a lone surrogate is no character");
    if (code > 0x10FFFF) Fail(at, "beyond the last character");
    AppendUtf8(out, code);
  };
  while (true) {
    if (pos_ >= text_.size()) Fail(start, "the quoted string is not closed");
    const std::size_t at = pos_;
    const char c = text_[pos_++];
    if (c == quote) break;
    // A raw line break is refused; only the escaped form below is allowed.
    if (c == '\n') Fail(at, "a line break inside a quoted string");
    if (c != '\\') {
      // Raw bytes go through put as codes 0 to 255, so in a text string the byte 0xE9 becomes
      // U+00E9, written as two UTF-8 bytes.
      put(static_cast<unsigned char>(c), at);
      continue;
    }
    if (pos_ >= text_.size()) Fail(at, "a backslash at the end");
    const char e = text_[pos_++];
    switch (e) {
      case '\\': case '\'': case '"': put(static_cast<unsigned char>(e), at); break;
      case 'a': put(0x07, at); break;
      case 'b': put(0x08, at); break;
      case 'f': put(0x0C, at); break;
      case 'n': put(0x0A, at); break;
      case 'r': put(0x0D, at); break;
      case 't': put(0x09, at); break;
      case 'v': put(0x0B, at); break;
      // A backslash and a line break together are a continuation and add nothing.
      case '\n': break;
      case 'x':
      case 'u':
      case 'U': {
        if (e != 'x' && !text_string) {
          put('\\', at);
          put(static_cast<unsigned char>(e), at);
          break;
        }
        const int count = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        char32_t code = 0;
        for (int i = 0; i < count; ++i) {
          const int digit = pos_ < text_.size() ? HexDigit(text_[pos_]) : -1;
          if (digit < 0) Fail(at, std::string("\\") + e + " needs " + std::to_string(count) + " hexadecimal digits");
          // Tested before each shift so that eight digits cannot overflow char32_t: "\UFFFFFFFF"
          // stops at its seventh digit, while "\U00110000" reads all eight and put refuses it.
          if (code > 0x10FFFF) Fail(at, "beyond the last character");
          code = code * 16 + static_cast<char32_t>(digit);
          ++pos_;
        }
        put(code, at);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned code = static_cast<unsigned>(e - '0');
          // Up to three octal digits: "\101" gives 65, and "\0" gives 0; the value is cut to its
          // low byte.
          for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i) {
            code = code * 8 + static_cast<unsigned>(text_[pos_++] - '0');
          }
          put(code & 0xFF, at);
        } else {
          // Any other escaped character keeps its backslash, so "\q" stays two characters.
          put('\\', at);
          put(static_cast<unsigned char>(e), at);
        }
    }
  }
  // A high surrogate at the very end of the string has no partner.
  if (high != 0) Fail(high_at, "a lone surrogate is no character");
  return text_string ? StreamValue::Text(out) : StreamValue::Bytes(out);
}

}  // namespace

LiteralResult ParseLiteral(std::string_view text) {
  try {
    return {.value = Parser(text).Run()};
  } catch (const Refusal& refusal) {
    return {.value = std::nullopt, .offset = refusal.offset, .reason = refusal.reason};
  } catch (const formats::StreamValueError& error) {
    // A StreamValueError carries no position, so offset 0 is reported.
    return {.value = std::nullopt, .offset = 0, .reason = error.what()};
  }
}

}  // namespace vantrel::prefs
