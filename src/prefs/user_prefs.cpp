/*
 * Holds one page's preference values in memory, backed by a text file of "name = value" lines. The
 * constructor takes the definitions (type, default, comment, read-only flag) and enumerations,
 * fills every defined name with its default, then reads the file, checking each line with its
 * type's read converter. Once built, each Set rewrites the whole file. A write renders every name
 * of the order with its comment block, proves the text would read back to the same values, takes
 * the installation lock when one is named, and then writes. Storage converters render values for
 * the file, mostly by running the matching read converter first.
 */
#include "prefs/user_prefs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/installation_lock.h"
#include "formats/stream_print.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "prefs/base64.h"
#include "prefs/font_value.h"
#include "prefs/prefs_error.h"

namespace vantrel::prefs {

namespace {

std::string Replace(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out) {
    if (c == from) c = to;
  }
  return out;
}

// Input quoted in a message: bounded, whatever its size.
std::string Quote(std::string_view input) { return platform::CutForMessage(input); }

// Names use underscores in the file and blanks in memory: the line "tab_size = 4" is held as "tab
// size", and Underscores spells it back as "tab_size" when written.
std::string Blanks(std::string_view name) { return Replace(name, '_', ' '); }
std::string Underscores(std::string_view name) { return Replace(name, ' ', '_'); }

// A decimal whole number: optional sign, digits, white space around.
std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  text = platform::TrimWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The magnitude is parsed unsigned so that the most negative value, one more than the largest
  // positive one, still fits before the sign is applied.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // For example, "-9223372036854775808" has magnitude 2^63, which equals the negative limit and is
  // accepted, while "+9223372036854775808" exceeds the positive limit and is refused.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  // The negation is done in unsigned arithmetic, so the most negative value never goes through a
  // signed negation that would overflow.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Accepts an optional sign, an optional "0x" or "0X", then one or more hex digits: "-1f" and
// "0xFF" pass, while "0x" alone and "" fail. The hex read converter only checks the text and keeps
// it unchanged.
bool IsHexNumber(std::string_view text) {
  text = platform::TrimWhiteSpace(text);
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A decimal floating-point literal: sign, digits with an optional point (at
// least one digit), optional exponent; white space around.
std::optional<double> ParseFloat(std::string_view text) {
  // The grammar is checked by hand before strtod, so forms strtod would also take ("inf", "nan",
  // hex floats, a number followed by other text) are refused. ".5" passes with one mantissa digit,
  // "." and "1e" fail.
  text = platform::TrimWhiteSpace(text);
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // An overflowing literal such as "1e400" passes the grammar but yields infinity, so it is
  // refused here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string StringData(const StreamValue& value) { return std::string(value.AsStringData()); }

// Whether a definition's read-only flag is set: a number, or its text, that
// is not zero.
bool FlagSet(const StreamValue& flag) {
  if (flag.is_bool()) return flag.AsBool();
  if (flag.is_int()) return flag.AsInt() != 0;
  if (flag.is_float()) return flag.AsFloat() != 0;
  if (flag.is_string()) return ParseDecimal(flag.AsStringData()).value_or(0) != 0;
  return false;
}

[[noreturn]] void BadDefinition(std::string_view what, std::string_view why) {
  throw PrefsError(PrefsErrorKind::kBadDefinition, "Bad definition of " + Quote(what) + ": " + std::string(why));
}

std::string EnumListText(const std::vector<std::string>& items) {
  std::vector<StreamValue> values;
  for (const std::string& item : items) values.push_back(StreamValue::Bytes(item));
  return formats::PrintStreamValue(StreamValue::List(std::move(values)));
}

}  // namespace

// Text values give their raw data. Floats use the shortest form that reads back, with ".0" added
// when that form looks like a whole number, so 3.0 gives "3.0". Other kinds go through the stream
// printer.
std::string TextForm(const StreamValue& value) {
  if (value.is_string()) return StringData(value);
  if (value.is_float()) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.AsFloat());
    std::string text(buffer, result.ptr);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
  }
  return formats::PrintStreamValue(value);
}

bool IsFontLiteral(std::string_view text) { return ParseFontValue(text).has_value(); }

// Renders a sequence of numbers and quoted words as a literal, such as ('Courier', 10). Any other
// item kind gives none, so the caller can reject the value.
std::optional<std::string> FontLiteral(const StreamValue& sequence) {
  if ((!sequence.is_tuple() && !sequence.is_list()) || sequence.size() == 0) return std::nullopt;
  // A pair of a font sequence and its attributes, as the font chooser gives it.
  if (const std::optional<FontValue> font = FontValueOf(sequence); font && font->attributes) {
    return "(" + *FontLiteral(font->font) + ", " + formats::PrintStreamValue(*font->attributes) + ")";
  }
  std::string text = "(";
  for (size_t index = 0; index < sequence.size(); ++index) {
    const StreamValue& item = sequence[index];
    if (index > 0) text += ", ";
    if (item.is_int()) {
      text += std::to_string(item.AsInt());
    } else if (item.is_string()) {
      text += '\'';
      for (const char c : item.AsStringData()) {
        // Backslashes and single quotes are escaped so that the quoted word ends where it should.
        if (c == '\\' || c == '\'') text += '\\';
        text += c;
      }
      text += '\'';
    } else {
      return std::nullopt;
    }
  }
  // A single item gets a trailing comma, ('Courier',), so that it reads as a sequence and not as a
  // bracketed word.
  if (sequence.size() == 1) text += ',';
  return text + ")";
}

std::string FormatTimestamp() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::LocalTime now = platform::CurrentLocalTime();
  char text[64];
  // The modulo arithmetic keeps both table indexes in range even for out-of-range fields: weekday
  // 7 maps to index 0, and month 13 maps to index 0.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[(now.weekday % 7 + 7) % 7],
                kMonths[((now.month - 1) % 12 + 12) % 12], now.day, now.hour, now.minute, now.second, now.year);
  return text;
}

// Splits the text at line feeds, trims each line, skips blank lines and lines starting with '#',
// and splits each remaining line at its first '='. The value may therefore hold further '=' signs,
// but a name cannot.
std::vector<ValueFileLine> ReadValueFileText(std::string_view text, std::string_view filename) {
  std::vector<ValueFileLine> lines;
  size_t start = 0;
  // Using <= lets a last line with no final line feed be read. Text ending in a line feed yields
  // one empty piece that is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = platform::TrimWhiteSpace(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    // Any other line is a hard error and not a skipped line, so a damaged file stops the whole
    // read.
    if (equals == std::string_view::npos) {
      throw PrefsError(PrefsErrorKind::kUnparsableLine,
                       "Could not parse line \"" + Quote(line) + "\" in " + std::string(filename) + ".");
    }
    lines.push_back({Blanks(platform::TrimWhiteSpace(line.substr(0, equals))), std::string(platform::TrimWhiteSpace(line.substr(equals + 1)))});
  }
  return lines;
}

// Copies a dictionary with blanks in its text and byte keys turned into underscores; keys of other
// kinds are copied unchanged.
StreamValue BridgeWords(const StreamValue& dict) {
  StreamValue bridged = StreamValue::Dict();
  for (const formats::StreamEntry& entry : dict.entries()) {
    if (entry.key.is_bytes()) {
      bridged.Set(StreamValue::Bytes(Underscores(entry.key.AsBytes())), entry.value);
    } else if (entry.key.is_text()) {
      bridged.Set(StreamValue::Text(Underscores(entry.key.AsText())), entry.value);
    } else {
      bridged.Set(entry.key, entry.value);
    }
  }
  return bridged;
}

// Both tables map the same eleven type names to member converters. A type missing from them is
// refused on read and written as plain text.
UserPrefs::UserPrefs(UserPrefsOptions options)
    : read_converters{{"string", &UserPrefs::readConverter_string},   {"password", &UserPrefs::readConverter_password},
                      {"text", &UserPrefs::readConverter_text},       {"integer", &UserPrefs::readConverter_integer},
                      {"hex", &UserPrefs::readConverter_hex},         {"float", &UserPrefs::readConverter_float},
                      {"boolean", &UserPrefs::readConverter_boolean}, {"enum", &UserPrefs::readConverter_enum},
                      {"color", &UserPrefs::readConverter_color},     {"hexcolor", &UserPrefs::readConverter_hexcolor},
                      {"font", &UserPrefs::readConverter_font}},
      storage_converters{
          {"string", &UserPrefs::storageConverter_string},   {"password", &UserPrefs::storageConverter_password},
          {"text", &UserPrefs::storageConverter_text},       {"integer", &UserPrefs::storageConverter_integer},
          {"hex", &UserPrefs::storageConverter_hex},         {"float", &UserPrefs::storageConverter_float},
          {"boolean", &UserPrefs::storageConverter_boolean}, {"enum", &UserPrefs::storageConverter_enum},
          {"color", &UserPrefs::storageConverter_color},     {"hexcolor", &UserPrefs::storageConverter_hexcolor},
          {"font", &UserPrefs::storageConverter_font}},
      filename_(std::move(options.filename)),
      lock_file_(std::move(options.lock_file)),
      order_(std::move(options.withorder)),
      saywhy_(std::move(options.saywhy)) {
  // Each entry must be name -> (type, default, comment[, read-only]) with at least three items. A
  // later entry for the same name replaces the earlier one. The whole tuple is kept so that the
  // saywhy report can show it.
  if (!options.withallowedValues.is_none()) {
    if (!options.withallowedValues.is_dict()) BadDefinition(filename_, "the allowed values are not a dictionary");
    for (const formats::StreamEntry& entry : options.withallowedValues.entries()) {
      if (!entry.key.is_string()) BadDefinition(filename_, "a value name that is not text");
      const std::string name = StringData(entry.key);
      const StreamValue& tuple = entry.value;
      if ((!tuple.is_tuple() && !tuple.is_list()) || tuple.size() < 3 || !tuple[0].is_string()) {
        BadDefinition(name, "not (type, default, comment[, read-only])");
      }
      Definition definition{StringData(tuple[0]), tuple[1], TextForm(tuple[2]), tuple.size() > 3 && FlagSet(tuple[3]),
                            tuple};
      definitions_.insert_or_assign(name, std::move(definition));
    }
  }
  if (!options.withenumValues.is_none()) {
    if (!options.withenumValues.is_dict()) BadDefinition(filename_, "the enumerations are not a dictionary");
    for (const formats::StreamEntry& entry : options.withenumValues.entries()) {
      if (!entry.key.is_string()) BadDefinition(filename_, "an enumeration name that is not text");
      if (!entry.value.is_tuple() && !entry.value.is_list()) {
        BadDefinition(StringData(entry.key), "the enumeration items are not a sequence");
      }
      std::vector<std::string> items;
      // Items are compared as text; the original sequence is also kept for the saywhy report.
      for (const StreamValue& item : entry.value.items()) items.push_back(TextForm(item));
      enums_.insert_or_assign(StringData(entry.key), std::move(items));
      enum_lists_.insert_or_assign(StringData(entry.key), entry.value);
    }
  }
  // Deprecated names are stored with blanks so that they match names as the reader produces them.
  for (const std::string& name : options.withdeprecated) deprecated_.push_back(Blanks(name));

  // Writing stays off while defaults and file values are loaded, so that loading never rewrites
  // the file. It comes on before the possible first write.
  storeOnChange = false;
  initializeDefaults();
  readValuesFromStorage();
  storeOnChange = true;
  // The defaults are written only when no defined name was read and the file was not one that
  // exists but could not be opened. A missing file is therefore created holding every default.
  if (!read_marker_ && !unreadable_) writeValuesToStorage();
}

const UserPrefs::Definition& UserPrefs::DefinitionOf(std::string_view name) const {
  const auto found = definitions_.find(name);
  if (found == definitions_.end()) {
    throw PrefsError(PrefsErrorKind::kUnknownPreference, "Unknown preference " + Quote(name));
  }
  return found->second;
}

std::string UserPrefs::TypeOf(std::string_view name) const {
  const auto found = definitions_.find(name);
  return found == definitions_.end() ? std::string() : found->second.type;
}

// Unlike DefinitionOf, these lookups do not throw on an unknown name; they answer empty text, no
// items or false.
bool UserPrefs::IsReadOnly(std::string_view name) const {
  const auto found = definitions_.find(name);
  return found != definitions_.end() && found->second.read_only;
}

std::string UserPrefs::CommentOf(std::string_view name) const {
  const auto found = definitions_.find(name);
  return found == definitions_.end() ? std::string() : found->second.comment;
}

std::vector<std::string> UserPrefs::EnumItemsOf(std::string_view name) const {
  const auto found = enums_.find(name);
  return found == enums_.end() ? std::vector<std::string>() : found->second;
}

const StreamValue& UserPrefs::Get(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) {
    throw PrefsError(PrefsErrorKind::kUnknownPreference, "Unknown preference " + Quote(name));
  }
  return found->second;
}

// The value changes in memory before the write, so a write that throws leaves it changed in memory
// but not on disk.
void UserPrefs::Set(std::string_view name, StreamValue value) {
  values_.insert_or_assign(std::string(name), std::move(value));
  if (storeOnChange) writeValuesToStorage();
}

void UserPrefs::initializeDefaults() {
  for (const auto& [name, definition] : definitions_) values_.insert_or_assign(name, definition.fallback);
}

void UserPrefs::readValuesFromStorage() {
  std::string text;
  try {
    text = platform::ReadTextCapped(filename_);
  } catch (const platform::FileError& error) {
    // Only a file that is really missing may be created; one that exists but
    // cannot be opened keeps its content for a later start.
    if (error.kind() != platform::FileErrorKind::kNotFound) unreadable_ = true;
    return;
  }
  // Each accepted line overrides the default loaded before it; when a name appears twice, the
  // later line wins. A conversion failure propagates out of the constructor.
  ForEachValueLine(text, [&](const std::string& name, const std::string& value) {
    values_.insert_or_assign(name, convert_on_read(name, value));
    read_marker_ = true;
  });
}

void UserPrefs::ForEachValueLine(std::string_view text,
                                 const std::function<void(const std::string& name, const std::string& value)>& take) const {
  for (const ValueFileLine& line : ReadValueFileText(text, filename_)) {
    // Deprecated names and names with no definition are dropped silently, both on a real read and
    // on the read-back check.
    if (std::find(deprecated_.begin(), deprecated_.end(), line.name) != deprecated_.end()) continue;
    if (definitions_.find(line.name) == definitions_.end()) continue;
    take(line.name, line.value);
  }
}

// Re-reads the rendered text exactly as a later start would and compares it both ways with what
// was meant. For example, a name "a=b" would be written as "a=b = 1" and read back as name "a"
// with value "b = 1", so the write is refused.
void UserPrefs::CheckReadsBack(const std::string& text, const std::map<std::string, std::string>& written) const {
  const auto refuse = [&](const std::string& why) {
    throw PrefsError(PrefsErrorKind::kWouldNotReadBack,
                     "The value file " + filename_ + " would not read back: " + why + "; it was not written");
  };
  std::map<std::string, std::string> read;
  try {
    // The file as a later start reads it: through the host's text mode.
    ForEachValueLine(platform::FromHostText(platform::ToHostText(text)),
                     [&](const std::string& name, const std::string& value) { read[name] = value; });
  } catch (const PrefsError& error) {
    refuse(error.what());
  }
  for (const auto& [name, value] : written) {
    const auto found = read.find(name);
    if (found == read.end()) refuse("the value name \"" + Quote(name) + "\" would not be found");
    if (found->second != value) refuse("the value of \"" + Quote(name) + "\" would read as another");
  }
  for (const auto& [name, value] : read) {
    if (written.find(name) == written.end()) refuse("a line would set \"" + Quote(name) + "\", which was not written");
  }
}

StreamValue UserPrefs::convert_on_read(std::string_view name, const std::string& text) {
  const Definition& definition = DefinitionOf(name);
  // A read-only value is checked only as plain text, whatever its declared type.
  const std::string type = definition.read_only ? "string" : definition.type;
  const auto converter = read_converters.find(type);
  if (converter == read_converters.end()) {
    throw PrefsError(PrefsErrorKind::kUnknownType, "Unknown type " + Quote(type) + " for " + Quote(name));
  }
  const auto cannot_convert = [&](const ConversionError& reason) {
    return PrefsError(PrefsErrorKind::kCannotConvert, "Could not convert \"" + Quote(text) + "\" to a " + type +
                                                          " for " + Quote(definition.comment) + ": " + reason.what());
  };
  try {
    // The converter mostly validates: the stored value is the raw text, so "+42" for an integer is
    // kept as "+42" until storageConverter_integer writes it as "42".
    StreamValue converted = (this->*converter->second)(name, StreamValue::Bytes(text));
    // A password is kept decoded, so that writing encodes it exactly once.
    return type == "password" ? converted : StreamValue::Bytes(text);
  } catch (const ConversionError& rejection) {
    if (!saywhy_) throw cannot_convert(rejection);
    // The report gets the enumeration's own item list for an enum with one, and the whole
    // definition tuple in every other case.
    const auto enum_list = enum_lists_.find(name);
    const StreamValue allowed = type == "enum" && enum_list != enum_lists_.end() ? enum_list->second : definition.tuple;
    saywhy_(text, definition.comment, allowed, type);
    // If the default itself fails its converter, the definition is broken, and that error is
    // thrown instead.
    try {
      (void)(this->*converter->second)(name, definition.fallback);
    } catch (const ConversionError& default_rejection) {
      throw cannot_convert(default_rejection);
    }
    return StreamValue::Bytes(text);
  }
}

std::string UserPrefs::StoredLine(const std::string& name) const {
  const Definition& definition = DefinitionOf(name);
  // A fixed value was read as plain text and is written back the same way.
  const std::string type = definition.read_only ? "string" : definition.type;
  const StreamValue& value = Get(name);
  const auto converter = storage_converters.find(type);
  std::string stored =
      converter == storage_converters.end() ? TextForm(value) : (this->*converter->second)(name, value);
  // Line breaks are turned into blanks so that a value cannot start a new file line. Only the line
  // feed that ends a password's encoding is kept.
  const bool line_break_after = type == "password" && !stored.empty() && stored.back() == '\n';
  if (line_break_after) stored.pop_back();
  for (char& c : stored) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (line_break_after) stored += '\n';
  return stored;
}

void UserPrefs::writeValuesToStorage(const std::vector<std::string>& names) {
  (void)names;  // the file always receives every name of the order
  std::string text = "#\n# Last updated: " + FormatTimestamp() + "\n#\n\n";
  std::map<std::string, std::string> written;  // name as a reader finds it -> the value it should read
  // Every name of the order is written, in order. A name of the order with no definition throws
  // from DefinitionOf before anything is written.
  for (const std::string& spelled : order_) {
    const std::string name = Blanks(spelled);
    const Definition& definition = DefinitionOf(name);
    std::string stored;
    try {
      stored = StoredLine(name);
    } catch (const ConversionError& rejection) {
      throw PrefsError(PrefsErrorKind::kCannotConvert, "Could not convert \"" + Quote(TextForm(Get(name))) +
                                                           "\" to a " + definition.type + " for " +
                                                           Quote(definition.comment) + ": " + rejection.what());
    }
    text += "#\n";
    size_t start = 0;
    // Each line of a multi-line comment becomes its own "# " line.
    while (true) {
      const size_t end = definition.comment.find('\n', start);
      text += "# " + definition.comment.substr(start, end - start) + "\n";
      if (end == std::string::npos) break;
      start = end + 1;
    }
    text += "#\n" + Underscores(name) + " = " + stored + "\n\n";
    // Deprecated names are left out of the comparison because the reader drops them.
    if (std::find(deprecated_.begin(), deprecated_.end(), name) == deprecated_.end()) {
      // The key and value are trimmed the way ReadValueFileText trims them, so the comparison
      // matches what a reader would actually find.
      written[Blanks(platform::TrimWhiteSpace(Underscores(name)))] = std::string(platform::TrimWhiteSpace(stored));
    }
  }
  // A name or value that would break the file's lines (a line feed or a
  // 0x1A in a name, a name holding "=" or starting with "#") must never
  // reach the disk: no later start could read the page again.
  CheckReadsBack(text, written);
  std::optional<platform::InstallLock> lock;
  if (!lock_file_.empty()) {
    // The lock is held only for the write and is released when `lock` goes out of scope. If it
    // cannot be taken within the wait, the error names the lock file's folder.
    lock = platform::InstallLock::Acquire(lock_file_, common::kInstallLockWait);
    if (!lock) throw common::InstallationBusy(platform::WinPath(lock_file_).Parent().str());
  }
  platform::WriteTextSafely(filename_, text);
}

// Read converters.

StreamValue UserPrefs::readConverter_string(std::string_view, const StreamValue& value) const {
  // String, color and hexcolor values are never refused; only their text form is kept.
  return StreamValue::Bytes(TextForm(value));
}

StreamValue UserPrefs::readConverter_password(std::string_view, const StreamValue& value) const {
  if (value.is_string()) {
    if (std::optional<std::string> decoded = DecodeBase64(value.AsStringData())) return StreamValue::Bytes(*decoded);
  }
  throw ConversionError("Invalid base64 value");
}

StreamValue UserPrefs::readConverter_text(std::string_view, const StreamValue& value) const {
  // In the file '|' stands for a line break: "a|b" reads as two lines, and the text storage
  // converter turns them back into "a|b".
  return StreamValue::Bytes(Replace(TextForm(value), '|', '\n'));
}

StreamValue UserPrefs::readConverter_integer(std::string_view, const StreamValue& value) const {
  if (value.is_int()) return value;
  if (value.is_bool()) return StreamValue::Int(value.AsBool() ? 1 : 0);
  // Floats are truncated toward zero (2.9 gives 2, -2.9 gives -2). The bound keeps the cast within
  // the 64-bit range.
  if (value.is_float() && std::isfinite(value.AsFloat()) && std::fabs(value.AsFloat()) < 9.2e18) {
    return StreamValue::Int(static_cast<std::int64_t>(value.AsFloat()));
  }
  if (value.is_string()) {
    if (const auto number = ParseDecimal(value.AsStringData())) return StreamValue::Int(*number);
  }
  throw ConversionError("Invalid integer value " + Quote(TextForm(value)));
}

StreamValue UserPrefs::readConverter_hex(std::string_view, const StreamValue& value) const {
  if (!value.is_string() || !IsHexNumber(value.AsStringData())) throw ConversionError("Invalid hex value");
  return value;
}

StreamValue UserPrefs::readConverter_float(std::string_view, const StreamValue& value) const {
  // "inf" or "nan" would be written and then refused on the next read.
  if (value.is_float() && !std::isfinite(value.AsFloat()))
    throw ConversionError("Invalid float value " + TextForm(value));
  if (value.is_float()) return value;
  if (value.is_int()) return StreamValue::Float(static_cast<double>(value.AsInt()));
  // A boolean becomes 1.0 or 0.0.
  if (value.is_bool()) return StreamValue::Float(value.AsBool() ? 1 : 0);
  if (value.is_string()) {
    if (const auto number = ParseFloat(value.AsStringData())) return StreamValue::Float(*number);
  }
  throw ConversionError("Invalid float value " + Quote(TextForm(value)));
}

// Booleans are held as the integer 0 or 1.
StreamValue UserPrefs::readConverter_boolean(std::string_view name, const StreamValue& value) const {
  return StreamValue::Int(valueToBoolean(name, value));
}

// Reading passes false, so a value outside the enumeration is refused rather than replaced.
StreamValue UserPrefs::readConverter_enum(std::string_view name, const StreamValue& value) const {
  return StreamValue::Bytes(valueToEnum(name, value, false));
}

StreamValue UserPrefs::readConverter_color(std::string_view, const StreamValue& value) const {
  return StreamValue::Bytes(TextForm(value));
}

StreamValue UserPrefs::readConverter_hexcolor(std::string_view, const StreamValue& value) const {
  return StreamValue::Bytes(TextForm(value));
}

StreamValue UserPrefs::readConverter_font(std::string_view, const StreamValue& value) const {
  // Text must already parse as a font literal and is kept as written; a sequence is rendered into
  // a literal.
  if (value.is_string() && IsFontLiteral(value.AsStringData())) return value;
  if (const auto literal = FontLiteral(value)) return StreamValue::Bytes(*literal);
  throw ConversionError("Invalid font " + Quote(TextForm(value)));
}

// Storage converters.

std::string UserPrefs::storageConverter_string(std::string_view, const StreamValue& value) const {
  return TextForm(value);
}

std::string UserPrefs::storageConverter_password(std::string_view, const StreamValue& value) const {
  const std::string encoded = EncodeBase64(TextForm(value));
  // The trailing line feed is added only to a non-empty encoding; StoredLine keeps it when it
  // turns line breaks into blanks.
  return encoded.empty() ? encoded : encoded + "\n";
}

std::string UserPrefs::storageConverter_text(std::string_view, const StreamValue& value) const {
  return Replace(Replace(TextForm(value), '\r', ' '), '\n', '|');
}

std::string UserPrefs::storageConverter_integer(std::string_view name, const StreamValue& value) const {
  // Normalizes through the read converter, so "+42" is written as "42" and "007" as "7".
  return std::to_string(readConverter_integer(name, value).AsInt());
}

std::string UserPrefs::storageConverter_hex(std::string_view name, const StreamValue& value) const {
  return StringData(readConverter_hex(name, value));
}

std::string UserPrefs::storageConverter_float(std::string_view name, const StreamValue& value) const {
  const double number = readConverter_float(name, value).AsFloat();
  char buffer[64];
  // Twelve significant digits, with ".0" added to whole numbers: 2 is written "2.0" and 0.1 is
  // written "0.1", while 1e20 becomes "1e+20" and is left as it is.
  std::snprintf(buffer, sizeof buffer, "%.12g", number);
  std::string text = buffer;
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::string UserPrefs::storageConverter_boolean(std::string_view name, const StreamValue& value) const {
  // The value is written as "0" or "1", so "yes" is stored as "1".
  return std::to_string(valueToBoolean(name, value));
}

std::string UserPrefs::storageConverter_enum(std::string_view name, const StreamValue& value) const {
  // Storing passes true, so a value outside the enumeration is written as the first item instead
  // of failing the write. A name with no items still throws.
  return valueToEnum(name, value, true);
}

std::string UserPrefs::storageConverter_color(std::string_view, const StreamValue& value) const {
  return TextForm(value);
}

std::string UserPrefs::storageConverter_hexcolor(std::string_view, const StreamValue& value) const {
  return TextForm(value);
}

std::string UserPrefs::storageConverter_font(std::string_view name, const StreamValue& value) const {
  return StringData(readConverter_font(name, value));
}

int UserPrefs::valueToBoolean(std::string_view, const StreamValue& value) const {
  // Text is matched case-insensitively against yes/true/no/false, then as a decimal number ("5"
  // gives 1). Other words, such as "on", are refused.
  if (value.is_string()) {
    std::string text(value.AsStringData());
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "yes" || text == "true") return 1;
    if (text == "no" || text == "false") return 0;
    if (const auto number = ParseDecimal(text)) return *number != 0 ? 1 : 0;
    throw ConversionError("Invalid boolean value " + Quote(value.AsStringData()));
  }
  switch (value.kind()) {
    case formats::StreamKind::kNone:
      return 0;
    case formats::StreamKind::kBool:
      return value.AsBool() ? 1 : 0;
    case formats::StreamKind::kInt:
      return value.AsInt() != 0 ? 1 : 0;
    case formats::StreamKind::kFloat:
      return value.AsFloat() != 0 ? 1 : 0;
    default:
      // Sequences and other remaining kinds count as true when they are not empty.
      return value.size() != 0 ? 1 : 0;
  }
}

std::string UserPrefs::valueToEnum(std::string_view name, const StreamValue& value, bool allow) const {
  const auto found = enums_.find(name);
  if (found == enums_.end()) throw ConversionError("No enumerations defined for " + Quote(name));
  const std::vector<std::string>& items = found->second;
  if (items.empty()) throw ConversionError("No enumerations defined for " + Quote(name));
  // An exact item match comes first, so for items {"1", "a"} the text "1" picks the item "1" and
  // not position 1.
  if (value.is_string()) {
    for (const std::string& item : items) {
      if (item == value.AsStringData()) return item;
    }
  }
  std::optional<std::int64_t> position;
  if (value.is_int()) position = value.AsInt();
  if (value.is_bool()) position = value.AsBool() ? 1 : 0;
  if (value.is_string()) position = ParseDecimal(value.AsStringData());
  if (!position) {
    if (allow) return items.front();
    throw ConversionError("Enum value " + Quote(TextForm(value)) + " must be one of " + Quote(EnumListText(items)));
  }
  const auto count = static_cast<std::int64_t>(items.size());
  // Negative positions count from the end: for items {a, b, c}, -1 gives c and -3 gives a.
  // Position 3 or -4 is refused on read, and becomes a when stored.
  if (*position < -count || *position >= count) {
    if (allow) return items.front();
    throw ConversionError("Enum Value " + Quote(TextForm(value)) + " must be one of " + Quote(EnumListText(items)));
  }
  return items[static_cast<size_t>(*position < 0 ? *position + count : *position)];
}

}  // namespace vantrel::prefs
