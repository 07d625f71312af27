#pragma once
// UserPrefs: the typed preference store of one preference page, kept in a
// small text file of its own (the value file).
//
// Definitions (from the page's definition, see my_prefs.h):
// - allowed values: name -> (type name, default, comment[, read-only flag]).
//   Names have blanks between words; the value file spells them with
//   underscores. Type names are those of the converter table below; an entry
//   whose read-only flag reads as a non-zero whole number is read as plain
//   text and may carry any type name.
// - order: the names written to the value file, in file order (underscores
//   allowed); it is what keys() returns.
// - enumerations: name -> its items, for "enum" values.
// - deprecated: names whose lines are skipped when reading.
//
// Values are StreamValues: a value read from the value file is the trimmed
// byte string read (a password's is the decoded text, see below); a value
// never read holds its default as the definition gives it; a value set by a
// caller is what was set.
//
// Construction performs the whole load: every value at its default, the value
// file read and each value checked, and then, when the file exists (or is
// missing) but supplied no value of a defined name, the file written with
// the defaults. A file that exists but cannot be opened is left alone, so a
// locked page never loses its settings.
//
// The value file: host text mode (CR LF), written through the safe write,
//
//   #
//   # Last updated: Mon Dec  7 09:05:03 2009
//   #
//   <empty line>
//   then per name of order:  #, "# " + each comment line, #,
//                            Name_with_underscores = stored value, empty line
//
// Every stored value is one line: a CR or LF left in a converted value is
// written as a blank, so no value can break the next read. Passwords are held
// decoded and written as base64 on one line (followed by the line break the
// host's encoder also puts there, hence two empty lines after it).
//
// Failures (see prefs_error.h): a line without "=" (kUnparsableLine); a value
// that its converter rejects when there is no callback, or whose default is
// rejected too (kCannotConvert); a name without a definition
// (kUnknownPreference); a type without a converter (kUnknownType); a file
// that would not read back as written (kWouldNotReadBack: a name holding a
// line feed, "=" or 0x1A, or starting with "#"; nothing is written then). A
// value file that cannot be written throws platform::FileError and leaves the
// previous file intact. Messages quote input cut to a bounded length. During construction each of these ends it.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/stream_value.h"

namespace vantrel::prefs {

using formats::StreamValue;

// Called with (text read, the value's comment, allowed, type name) for every
// value whose text its converter rejects; `allowed` is the enumeration items
// (a list) for "enum" values, else the value's definition tuple.
using ValidationCallback = std::function<void(const std::string& text, const std::string& comment,
                                              const StreamValue& allowed, const std::string& type)>;

struct UserPrefsOptions {
  std::string filename{};               // the value file (Windows or host path)
  std::vector<std::string> withorder{}; // order
  StreamValue withallowedValues = StreamValue::Dict();
  StreamValue withenumValues = StreamValue::Dict();
  std::vector<std::string> withdeprecated{};
  ValidationCallback saywhy{};          // may be empty
  // The installation's lock (common/installation_lock.h), held while the
  // value file is written, so that a STORE never interleaves with an
  // install; empty: none. A lock that stays taken makes the write throw
  // common::InstallationBusy, and nothing is written.
  std::string lock_file{};
};

class UserPrefs {
 public:
  // Loads the page; may write its value file. Throws PrefsError (also for an
  // allowed-values table of the wrong shape, kBadDefinition) or
  // platform::FileError.
  explicit UserPrefs(UserPrefsOptions options);

  // Dictionary operations over the values, by name with blanks.
  const StreamValue& Get(std::string_view name) const;  // throws PrefsError(kUnknownPreference) when absent
  // Sets the value and, with store-on-change on, writes the value file.
  void Set(std::string_view name, StreamValue value);
  bool Contains(std::string_view name) const { return values_.find(name) != values_.end(); }
  const std::map<std::string, StreamValue, std::less<>>& items() const { return values_; }
  // The order, not the names of all values.
  const std::vector<std::string>& keys() const { return order_; }

  bool storeOnChange = true;

  // Writes the value file with every name of the order; `names` does not
  // narrow what is written. Throws platform::FileError, PrefsError.
  void writeValuesToStorage(const std::vector<std::string>& names = {});
  void store(const std::vector<std::string>& names = {}) { writeValuesToStorage(names); }
  // Reads the value file into the store (see the top of this file).
  void readValuesFromStorage();
  // Every value to its default, without writing.
  void initializeDefaults();
  // Checks `text` read for `name`; gives the text to keep (the text itself,
  // or a password's decoded text).
  StreamValue convert_on_read(std::string_view name, const std::string& text);

  // Whether the value file supplied at least one defined value.
  bool read_marker() const { return read_marker_; }
  const std::string& storage_name() const { return filename_; }
  // The type of a value as its definition gives it ("" when unknown).
  std::string TypeOf(std::string_view name) const;
  // Whether the definition's read-only flag is set (false when unknown).
  bool IsReadOnly(std::string_view name) const;
  // The definition's comment ("" when unknown).
  std::string CommentOf(std::string_view name) const;
  // The enumeration items of a name (none when it has none).
  std::vector<std::string> EnumItemsOf(std::string_view name) const;

  // Read converters: accept the value (giving its converted form) or throw
  // ConversionError.
  StreamValue readConverter_string(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_password(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_text(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_integer(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_hex(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_float(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_boolean(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_enum(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_color(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_hexcolor(std::string_view name, const StreamValue& value) const;
  StreamValue readConverter_font(std::string_view name, const StreamValue& value) const;

  // Storage converters: the text the value file receives, or ConversionError.
  std::string storageConverter_string(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_password(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_text(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_integer(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_hex(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_float(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_boolean(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_enum(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_color(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_hexcolor(std::string_view name, const StreamValue& value) const;
  std::string storageConverter_font(std::string_view name, const StreamValue& value) const;

  // 0 or 1: "yes"/"true" and "no"/"false" (any case), else a decimal whole
  // number, non-zero meaning 1; a value that is not text is 1 when non-zero
  // or non-empty. Throws ConversionError for other text.
  int valueToBoolean(std::string_view name, const StreamValue& value) const;
  // One of the name's items: the value itself when it is one, else the item
  // at the position it gives (negative counts from the end). With `allow`, a
  // value that is neither gives the first item; without, ConversionError.
  std::string valueToEnum(std::string_view name, const StreamValue& value, bool allow) const;

  using ReadConverter = StreamValue (UserPrefs::*)(std::string_view, const StreamValue&) const;
  using StorageConverter = std::string (UserPrefs::*)(std::string_view, const StreamValue&) const;
  const std::map<std::string, ReadConverter, std::less<>> read_converters;
  const std::map<std::string, StorageConverter, std::less<>> storage_converters;

 private:
  struct Definition {
    std::string type;
    StreamValue fallback;
    std::string comment;
    bool read_only = false;
    StreamValue tuple;  // as given, for the callback
  };
  const Definition& DefinitionOf(std::string_view name) const;
  // Calls `take` with the name (blanks for underscores) and trimmed value of
  // every line of `text` that sets a defined, non-deprecated name. Throws
  // PrefsError(kUnparsableLine) at a line without "=", before any call.
  void ForEachValueLine(std::string_view text,
                        const std::function<void(const std::string& name, const std::string& value)>& take) const;
  // Throws PrefsError(kWouldNotReadBack) unless `text`, read back as a later
  // start reads the file, gives exactly the names and values of `written`.
  void CheckReadsBack(const std::string& text, const std::map<std::string, std::string>& written) const;
  std::string StoredLine(const std::string& name) const;

  std::string filename_;
  std::string lock_file_;
  std::vector<std::string> order_;
  std::map<std::string, Definition, std::less<>> definitions_;
  std::map<std::string, std::vector<std::string>, std::less<>> enums_;
  std::map<std::string, StreamValue, std::less<>> enum_lists_;
  std::vector<std::string> deprecated_;
  ValidationCallback saywhy_;
  std::map<std::string, StreamValue, std::less<>> values_;
  bool read_marker_ = false;
  // The value file existed but could not be opened: never replace it.
  bool unreadable_ = false;
};

// One "name = value" line of a value file.
struct ValueFileLine {
  std::string name;   // trimmed, underscores read as blanks
  std::string value;  // trimmed
  friend bool operator==(const ValueFileLine&, const ValueFileLine&) = default;
};

// The "name = value" lines of value-file text, in file order, with every
// name (the store then skips deprecated and undefined names). `text` is the
// file as host text mode reads it (platform::FromHostText): LF line ends,
// nothing past 0x1A. Empty lines and lines starting with "#" (after blanks)
// are skipped; a line splits at its first "=". Throws
// PrefsError(kUnparsableLine) at the first other line without "=", naming
// `filename`; nothing is returned then.
std::vector<ValueFileLine> ReadValueFileText(std::string_view text, std::string_view filename);

// A copy of `dict` with every blank in every key replaced by an underscore.
// Keys that become equal collapse into one; the later entry wins.
StreamValue BridgeWords(const StreamValue& dict);

// The ordinary text of a value: a string's bytes, an integer in decimal, a
// float in its shortest exact form, anything else as it prints.
std::string TextForm(const StreamValue& value);

// Whether `text` is a font value (font_value.h): 'Courier', 10,
// ("Courier",), ('Courier', 10, 'bold'), or such a tuple paired with its
// attribute dictionary.
bool IsFontLiteral(std::string_view text);
// The font literal of a sequence of strings and whole numbers, or of a pair
// of such a sequence and an attribute dictionary; no value for anything
// else.
std::optional<std::string> FontLiteral(const StreamValue& sequence);

// "Mon Dec  7 09:05:03 2009" for the current local time.
std::string FormatTimestamp();

}  // namespace vantrel::prefs
