#pragma once
// Host text: the host's files hold bytes in the Windows-1252 code page; the
// program's own text (and the toolkit's) is UTF-8. Every conversion between
// the two goes through these pure functions; nothing here touches the
// system.
//
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the control characters of the same number (U+0081 and so
// on), so that host bytes survive a trip to UTF-8 and back unchanged.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// The character of one host byte. Never fails.
char32_t HostByteToCodePoint(unsigned char byte) noexcept;

// The host byte of a character, or no value for a character that
// Windows-1252 cannot store.
std::optional<unsigned char> CodePointToHostByte(char32_t code) noexcept;

// Host bytes as UTF-8. Never fails; Utf8ToHost(HostToUtf8(b)) == b for every
// byte string b.
std::string HostToUtf8(std::string_view host_bytes);

// UTF-8 as host bytes. No value when `utf8` is not valid UTF-8 or holds a
// character that Windows-1252 cannot store (FirstNonHostCharacter says
// where); nothing is ever replaced by a substitute.
std::optional<std::string> Utf8ToHost(std::string_view utf8);

// The byte offset in `utf8` of the first character that Utf8ToHost refuses
// (a character outside Windows-1252, or the first byte of an invalid UTF-8
// sequence); no value when the whole text fits.
std::optional<std::size_t> FirstNonHostCharacter(std::string_view utf8);

// ASCII letter case and white space, as the host's files and names use
// them: only "A" to "Z" have another case and only the six ASCII blanks are
// white space; bytes from 0x80 are neither, whatever the locale.
constexpr char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string AsciiLower(std::string_view text);

// Blank, tab, line feed, carriage return, vertical tab and form feed.
constexpr bool IsWhiteSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `text` without white space at its start, at its end, or at both. Inline:
// the settings reader trims every line it reads.
constexpr std::string_view TrimWhiteSpaceLeft(std::string_view text) noexcept {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  return text;
}
constexpr std::string_view TrimWhiteSpaceRight(std::string_view text) noexcept {
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}
constexpr std::string_view TrimWhiteSpace(std::string_view text) noexcept {
  return TrimWhiteSpaceRight(TrimWhiteSpaceLeft(text));
}

// `text` without blanks and tabs at both ends (line ends are kept): the
// trim of what a user types into one line.
constexpr std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// How much of an input a message quotes.
inline constexpr std::size_t kQuotedInputLimit = 200;

// A piece of input (a line, a value, a name) as a message quotes it: the
// input itself when it has at most `limit` bytes, otherwise its first
// `limit` bytes (fewer where a UTF-8 character would be split) followed by
// "..." and the whole length, as in `abc... (104857600 bytes)`. A message
// built from input thus stays small whatever the input. The marks are ASCII
// so that they read the same in host bytes and in UTF-8.
std::string CutForMessage(std::string_view input, std::size_t limit = kQuotedInputLimit);

}  // namespace vantrel::platform
