#pragma once
// The two package files that carry session plans and presets between
// installations of the host:
//   - a session plan package (.SPX): a ZIP archive whose one member "Stages."
//     holds {"TITLE", "PCLASS", "LAYOUT", "STAGE"};
//   - a preset package (.PRX): a ZIP archive whose one member "Presets."
//     holds {"TITLE", "PCLASS", and one entry per layout code: the preset
//     file's ConfigDict}.
// The member is one dictionary in the text form of the object stream. The
// file name's extension plays no part: only the member name tells the kinds
// apart, matched exactly.
//
// Strings are the host's bytes (Windows-1252), written as byte strings; only
// a title with characters outside ASCII is written as a text string. Readers
// accept either kind wherever a string is expected; a text string that
// Windows-1252 cannot store where host bytes are needed is refused.
//
// Reading refuses, with nothing written anywhere:
//   "Invalid file format" (kInvalidFormat)
//     - the file cannot be read, or is no ZIP archive (or a damaged one);
//     - the archive lacks the member of the expected name (so a session plan
//       package is no preset package, and the reverse);
//     - the member is damaged (bad CRC, shorter than declared), larger than
//       64 MiB, or the archive holds more than 1024 entries;
//     - the member, or its decoding, would pass the read budget (below);
//     - the member does not decode as an object stream.
//   "Incorrect file format" (kIncorrectFormat)
//     - the payload is not a dictionary;
//     - a required key is missing: "TITLE", "PCLASS" (both kinds), "LAYOUT"
//       and "STAGE" (session plans);
//     - a required value is of the wrong kind: "TITLE", "PCLASS", "LAYOUT" not
//       strings, "STAGE" not a list of strings, a layout entry not a
//       dictionary of strings to strings, a layout code not a string;
//     - "LAYOUT" is no plain code (IsPlainLayoutCode);
//     - a preset entry that the host's settings files cannot hold
//       (PresetEntryFault): such a value could otherwise forge sections in
//       the preset files it is merged into;
//     - the typed package would pass the read budget: the stream may share
//       one value many times (a memo fetch costs a few bytes), but the
//       package built from it holds a copy for every place.
//
// The read budget. One read of a package of N bytes may hold at most
// PackageReadLimit(N) = 16 MiB + 32 * N bytes, counting the decompressed
// member, the decoded stream and the typed package together, each charged
// before it is allocated. Packages of the host are a few MB at most, so an
// honest one never comes near it, while a small file that inflates to the
// 64 MiB member cap, or whose shared values expand to gigabytes, is refused
// after a few MB of work. What is later built from a typed package (its
// printed form, the merged preset files, the stages text written) is
// linear in its size, so it stays within a small multiple of the budget.
//
// Which layout entries are checked. A preset package's entries other than
// "TITLE" and "PCLASS" are layout codes; the install merges only those of
// the local layout catalogue. An entry whose key is a code of the catalogue
// is checked strictly as above (refused as kIncorrectFormat); any other
// entry (an extra key such as "VERSION", a code of another installation's
// catalogue) that is no dictionary of storable strings is not refused but
// listed in `ignored` with its reason, and never installed.
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "formats/settings_dict.h"
#include "formats/stream_value.h"

namespace vantrel::transfer {

inline constexpr std::string_view kSessionPlanMember = "Stages.";
inline constexpr std::string_view kPresetMember = "Presets.";

enum class PackageErrorKind {
  kInvalidFormat,    // "Invalid file format"
  kIncorrectFormat,  // "Incorrect file format"
};

// The message the user is shown for each kind, exactly.
std::string_view PackageErrorText(PackageErrorKind kind);

// what() is the message text alone (PackageErrorText); reason() says in
// more detail what was found, for tools and logs.
class PackageError : public std::runtime_error {
 public:
  PackageError(PackageErrorKind kind, std::string reason);
  PackageErrorKind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }

 private:
  PackageErrorKind kind_;
  std::string reason_;
};

// A title as the package holds it: host bytes (a byte string), or UTF-8
// (a text string, for a title typed with characters outside ASCII).
struct PackageTitle {
  std::string data;
  bool unicode = false;
  friend bool operator==(const PackageTitle&, const PackageTitle&) = default;
};

// The title for text typed by the user (UTF-8): a byte string when it is
// plain ASCII, else a text string.
PackageTitle TitleFromTyped(std::string_view utf8);

struct SessionPlanPackage {
  PackageTitle title;
  std::string pclass;              // host bytes
  std::string layout;              // a plain code (IsPlainLayoutCode)
  std::vector<std::string> stage;  // lines of the stages file, each with its LF but maybe the last
  friend bool operator==(const SessionPlanPackage&, const SessionPlanPackage&) = default;
};

// An entry of a preset package that the install will not use, and why.
struct IgnoredEntry {
  std::string key;     // the entry's key as shown to a user (UTF-8, cut to 200 bytes)
  std::string reason;  // UTF-8
  friend bool operator==(const IgnoredEntry&, const IgnoredEntry&) = default;
};

struct PresetPackage {
  PackageTitle title;
  std::string pclass;
  // Layout code to that layout's presets ("section.option" to value), in the
  // package's order. Each entry is a dictionary of its own; no code is
  // given twice.
  std::vector<std::pair<std::string, formats::ConfigDict>> layouts;
  // Entries outside the local catalogue that are no layout presets; empty
  // for a package made by this system.
  std::vector<IgnoredEntry> ignored = {};

  // The presets of layout `code`, or nullptr when the package has none.
  const formats::ConfigDict* Find(std::string_view code) const;
  friend bool operator==(const PresetPackage&, const PresetPackage&) = default;
};

// Whether `code` can follow "stages." in a file name of one folder: not
// empty, not "." or "..", and no "\", "/", ":", NUL, control character, or
// any of * ? " < > |.
bool IsPlainLayoutCode(std::string_view code);

// Why the settings files of the host cannot hold the entry `key` = `value`
// as written by WriteConfig (split at the first full stop), or no value when
// they can. Refused: no full stop; CR, LF or NUL in the key; an empty section
// or one holding "]"; an empty option, one holding ":" or "=", or starting
// with a blank, a tab, "#", ";" or "["; CR or NUL in the value.
std::optional<std::string> PresetEntryFault(std::string_view key, std::string_view value);

// The archive bytes of a package, its member stamped with `modified`.
// Throws formats::ArchiveError (formats/zip_archive.h) only when memory runs out.
std::string EncodeSessionPlanPackage(const SessionPlanPackage& package, std::time_t modified);
std::string EncodePresetPackage(const PresetPackage& package, std::time_t modified);

// Encodes with the time of now (the clock of platform/clock.h, so tests can
// fix it) and stores the bytes at `path` with the safe write: the file is
// the complete package or what it was before. Throws platform::FileError or
// formats::ArchiveError.
void WriteSessionPlanPackage(std::string_view path, const SessionPlanPackage& package);
void WritePresetPackage(std::string_view path, const PresetPackage& package);

// 16 MiB + 32 * `package_bytes`: what one read of a package of that size
// may hold (see the top).
std::size_t PackageReadLimit(std::size_t package_bytes);

// Reads a package from archive bytes or from the file at `path`. Throws
// PackageError as listed at the top. A preset package's layout entries are
// checked strictly for the codes of the local layout catalogue
// (clients::layout_list), or, with DecodePresetPackageFor, for `strict_codes`.
SessionPlanPackage DecodeSessionPlanPackage(std::string_view archive_bytes);
PresetPackage DecodePresetPackage(std::string_view archive_bytes);
PresetPackage DecodePresetPackageFor(std::string_view archive_bytes, const std::vector<std::string>& strict_codes);
SessionPlanPackage ReadSessionPlanPackage(std::string_view path);
PresetPackage ReadPresetPackage(std::string_view path);

// Either kind, told apart by the member the archive holds (for tools). An
// archive with neither member is kInvalidFormat.
using AnyPackage = std::variant<SessionPlanPackage, PresetPackage>;
AnyPackage ReadAnyPackage(std::string_view path);

// A preset package read with the checks and refusals of DecodePresetPackage,
// whose presets stay in the decoded payload instead of being copied: for
// showing a large package. header() holds the title, protocol class and
// ignored entries (its layouts are empty).
class PresetPackageView {
 public:
  // Throws PackageError as DecodePresetPackage does.
  static PresetPackageView Decode(std::string_view archive_bytes);

  const PresetPackage& header() const { return header_; }

  // Calls `layout` with each layout's code and count of presets, in the
  // package's order, each followed by `preset` for its presets in order
  // (host bytes; the views hold only during the call), exactly as the
  // layouts of DecodePresetPackage would give them.
  using LayoutVisit = std::function<void(std::string_view code, std::size_t count)>;
  using PresetVisit = std::function<void(std::string_view key, std::string_view value)>;
  void ForEachLayout(const LayoutVisit& layout, const PresetVisit& preset) const;

 private:
  class Collector;
  struct Layout {
    std::string code;
    const formats::StreamValue* presets = nullptr;  // inside payload_
    std::optional<formats::ConfigDict> merged;      // for a layout with text string keys
  };
  formats::StreamValue payload_;
  PresetPackage header_;
  std::vector<Layout> layouts_;
};

// ReadAnyPackage with a preset package's presets left in place.
using AnyPackageView = std::variant<SessionPlanPackage, PresetPackageView>;
AnyPackageView ReadAnyPackageView(std::string_view path);

namespace detail {

// A count of the steps taken over package entries (each entry visited, each
// code compared or looked up) by the decoders, PresetPackage::Find and the
// preset install, since the program started: for tests that check that the
// work grows linearly with the package.
std::size_t PackageSteps();
void CountPackageSteps(std::size_t steps);

}  // namespace detail

}  // namespace vantrel::transfer
