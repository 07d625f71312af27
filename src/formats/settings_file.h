#pragma once
// Sectioned settings files of the host: preset files, the sequence database
// and client identity files.
//
// A file is read into one flat ConfigDict keyed "section.option" (both in
// lower case) with trimmed values, indexed per section with MakesXdict, and
// written back either by updating the lines of the file it came from
// (WriteConfigFD) or afresh (WriteConfig). Nothing is kept between calls.
//
// Paths are Windows paths or host paths, as platform/files.h takes them.
// Files are read in the host's text mode (the data ends at the first byte
// 0x1A, CR LF arrives as LF). Bytes are never re-encoded.
//
// Reading rules, line by line, the first class that fits:
//   1. Empty or white-space-only lines, lines whose first character is "#" or
//      ";", and lines whose first blank-separated word is "rem" (any case,
//      starting in the first column) are comments.
//   2. A line starting with white space after an option line of the current
//      section (comments in between allowed) continues that option: its
//      trimmed text is appended after a line feed.
//   3. "[name]" starts or continues section `name` (taken exactly; anything
//      after the "]" is ignored). "[DEFAULT]" holds options offered to every
//      other section and yields no keys of its own.
//   4. Anything else before the first header fails the read at once.
//   5. "name = value" or "name : value": the name is lower-cased; the value
//      is trimmed, cut before the first ";" that follows white space, and the
//      text "" (two double quotes) stands for the empty value.
//   6. Any other line in a section is bad; all bad lines are reported at once.
// Values holding "%(" are expanded: "%(name)s" is replaced by that option of
// the same section or of [DEFAULT], "%%" becomes "%", at most ten rounds.
//
// Limits. Expansion and the [DEFAULT] options copied into every section can
// make the dictionary much larger than the text. A read counts the memory it
// really allocates (dictionaries, values, sections; see memory_budget.h) and
// fails with kTooLarge before holding more than 32 times the text's size
// plus 64 MiB. Of many bad lines only the first kKeptBadLines are kept.
//
// Memory. LoadConfig reads its file in pieces of 1 MiB, twice (first to size
// the dictionary), so a read holds the dictionary, one piece and the longest
// line, not the text. A file that needs the general way ([DEFAULT], a
// section opened again, a value holding "%(") is then read again whole,
// since its options keep their lines for the errors of expansion.

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/settings_dict.h"

namespace vantrel::formats {

enum class SettingsErrorKind {
  kNoConfigFile,       // the file is missing or cannot be read ("no config file")
  kLineBeforeSection,  // a line that is no comment stands before the first header
  kBadLines,           // lines inside sections that fit no class; all are listed
  kExpansion,          // a "%(name)s" names no option, a stray "%", or ten rounds were not enough
  kTooLarge,           // the read would hold more memory than the limit above
};

// How many bad lines a kBadLines error keeps; it counts them all.
inline constexpr size_t kKeptBadLines = 20;

// One line of the text, numbered from 1 as an editor shows it.
struct SettingsLine {
  size_t number = 0;
  std::string text;  // without its line end

  friend bool operator==(const SettingsLine&, const SettingsLine&) = default;
};

// Every failure to read a settings file. what() is a complete message naming
// the file (or "settings text" for a string), the line numbers and the lines.
class SettingsError : public std::runtime_error {
 public:
  // `line_count` is how many lines were at fault, when more than `lines`
  // holds; 0 means lines.size().
  SettingsError(SettingsErrorKind kind, std::string file, std::vector<SettingsLine> lines,
                std::string detail = {}, size_t line_count = 0);

  SettingsErrorKind kind() const { return kind_; }
  // The path given to the reader; empty for LoadConfigString.
  const std::string& file() const { return file_; }
  // The offending lines in file order: the one line for kLineBeforeSection,
  // kExpansion and kTooLarge, the first kKeptBadLines bad lines for
  // kBadLines, none for kNoConfigFile.
  const std::vector<SettingsLine>& lines() const { return lines_; }
  // How many lines were at fault: every bad line for kBadLines, else the
  // size of lines().
  size_t line_count() const { return line_count_; }
  // What went wrong with an expansion (kExpansion, kTooLarge); else empty.
  const std::string& detail() const { return detail_; }

 private:
  SettingsErrorKind kind_;
  std::string file_;
  std::vector<SettingsLine> lines_;
  std::string detail_;
  size_t line_count_;
};

// The fixed text of each kind ("no config file", ...).
std::string_view SettingsErrorText(SettingsErrorKind kind);

// Reads the settings file at `path`: a copy of `start`, then every option of
// the file in file order (an existing key keeps its place), then "__filename"
// set to `path`.
// Throws SettingsError: kNoConfigFile when the file is missing, no regular
// file or unreadable; kLineBeforeSection, kBadLines, kExpansion, kTooLarge
// when its text does not parse.
ConfigDict LoadConfig(std::string_view path, const ConfigDict& start = {});

// As LoadConfig, on text already in memory (LF line ends; a CR before a line
// end is trimmed like any white space), without "__filename".
// Throws SettingsError as LoadConfig, except kNoConfigFile.
ConfigDict LoadConfigString(std::string_view text, const ConfigDict& start = {});

// Reads a file of bare option lines: at most its first 100000 bytes, parsed
// as if a section of their own preceded the first line. Returns a copy of
// `start` updated with option name to value (no section part); options under
// real headers, [DEFAULT]'s included, are left out, though references to
// [DEFAULT] options expand. Returns `start` unchanged when the file cannot be
// opened. Throws SettingsError (kBadLines, kExpansion, kTooLarge) when the
// text does not parse.
ConfigDict LoadSingleConfig(std::string_view path, const ConfigDict& start = {});

// The SectionIndex of `dict`: every key holding a full stop is split at its
// LAST full stop into section and option ("a.b.c" files "c" under "a.b").
// Keys without a full stop ("__filename") are left out. Sections and option
// lists follow the dictionary's order.
SectionIndex MakesXdict(const ConfigDict& dict);

// Numeric-aware order: a string that starts with ASCII digits sorts by the
// value of that run (any length, leading zeros ignored) and before every
// string that does not; others compare byte-wise. Returns -1, 0 or 1; "6i"
// and "6r" compare equal, as do "007" and "7".
int numsort(std::string_view a, std::string_view b);

// The writers' force flag. It is accepted because callers pass it, and it
// changes nothing: keys without a full stop are never written.
enum class Force { kNo, kYes };

// Result codes of WriteConfig beside the count of unwritten keys.
inline constexpr int kWriteNoTarget = -1;      // no "__filename" and no `newname`
inline constexpr int kWriteCannotOpen = -3;    // the output could not be written

// Appends the settings text of `dict` to `out` (LF line ends; the caller
// turns them into CR LF when storing a file) and returns how many keys were
// left out for holding no full stop ("__filename" not counted).
//
// When `dict` holds "__filename", that file (the old file) is read first and
// its lines are copied and updated: comments and the header lines of sections
// still in `dict` are kept, options of `dict` replace their old lines, and
// sections and options no longer in `dict` are dropped. What is left of `dict`
// follows at the end, one header per section before its options. An old file
// that cannot be read counts as empty. `destination` names the file the
// caller will store the output in: when that is the old file itself (same
// host file), the old file counts as empty, since the host empties a file
// when it opens it for writing.
//
// `sorted` orders the sections and options added at the end: empty for the
// dictionary's own order, a code starting with "n" for numsort, any other
// code for byte-wise order.
//
// A value holding line feeds is written with each later line indented by a
// tab, so that reading gives the value back (empty lines and the indentation
// of later lines excepted). Values are otherwise written as they are: one
// ending in " ;..." or equal to "" (two double quotes) reads back differently.
//
// `dict` is not changed. Never throws on account of the keys or the old file.
int WriteConfigFD(std::string& out, const ConfigDict* dict, Force force,
                  std::string_view sorted = {}, std::string_view destination = {});
int WriteConfigFD(std::ostream& out, const ConfigDict* dict, Force force,
                  std::string_view sorted = {}, std::string_view destination = {});

// Writes `dict` afresh (its "__filename" entry is not used as an old file):
// to `newname` when given, else to the file named by "__filename".
//
// Without `newname` the text goes completely to the target path followed by
// "$$" first; then the target is renamed to the target path followed by "X"
// (a failure is ignored), "$$" is renamed to the target, and "X" is deleted
// (a failure is ignored). If the rename of "$$" fails, "X" is moved back to
// the target where possible, "$$" stays behind with the new text, and the
// platform::FileError is thrown.
//
// With `newname` the file is replaced through the safe write, so it holds
// either its old text or exactly the dictionary's entries.
//
// Returns the count of WriteConfigFD, kWriteNoTarget (nothing written), or
// kWriteCannotOpen when the output file could not be written (no file is
// changed then).
int WriteConfig(const ConfigDict& dict, Force force,
                const std::optional<std::string>& newname = std::nullopt,
                std::string_view sorted = {});

namespace detail {

// LoadConfig reads its file in pieces of 1 MiB, never holding the text whole
// unless it needs [DEFAULT] or expansion. A test sets a smaller size so that
// lines, CR LF pairs and multi-byte sequences fall across pieces. Answers the
// size it replaces; 0 restores 1 MiB.
size_t SetReadPieceBytes(size_t bytes);

// The writer's two passes over `old_text` (LF line ends) with `dict` as the
// dictionary: WriteConfigFD without file access, for WriteConfigFD itself,
// tests and the fuzz target. The "__filename" entry is skipped, not read.
int WriteSettingsText(std::string& out, const ConfigDict& dict, std::string_view old_text,
                      std::string_view sorted);

}  // namespace detail

}  // namespace vantrel::formats
