#include <algorithm>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "formats/memory_budget.h"
#include "formats/settings_file.h"
#include "formats/settings_text.h"
#include "platform/files.h"

namespace vantrel::formats {

namespace {

using detail::AsciiLower;
using detail::IsWhiteSpace;
using detail::TrimWhiteSpace;

constexpr std::string_view kDefaultSection = "DEFAULT";
constexpr int kExpansionRounds = 10;
constexpr size_t kSingleConfigBytes = 100000;

// Appends `parts` to `text`, charging its growth to `budget` first.
template <class... Parts>
void AppendCharged(MemoryBudget& budget, std::string& text, const Parts&... parts) {
  const size_t needed = text.size() + (std::string_view(parts).size() + ...);
  if (needed > text.capacity()) {
    const size_t capacity = std::max(needed, text.capacity() * 2);
    const size_t before = StringHeapCost(text);
    budget.Take(HeapCost(capacity + 1));
    text.reserve(capacity);
    budget.Give(before);
  }
  (text.append(parts), ...);
}

// Charges `value`, about to replace `old`, to `budget`.
void ChargeReplacement(MemoryBudget& budget, const std::string& value, const std::string& old) {
  budget.Take(StringHeapCost(value));
  budget.Give(StringHeapCost(old));
}

struct RawOption {
  std::string value;  // trimmed; continuation lines joined with LF
  size_t number = 0;  // the line that set it last, for errors
  std::string_view line;
};

struct Section {
  std::string name;  // as written in its first header
  OrderedDict<RawOption> options;
};

struct ParsedText {
  // Sections in the order of their first header. In single-config mode the
  // first one is the leading part before any header.
  std::deque<Section> sections;
  Section defaults;
};

enum class LeadingPart { kRefused, kOwnSection };

// The name of a header line "[name]...", when `line` is one.
bool ParseHeader(std::string_view line, std::string_view& name) {
  if (line.size() < 3 || line[0] != '[') return false;
  const size_t close = line.find(']', 1);
  if (close == std::string_view::npos || close == 1) return false;
  name = line.substr(1, close - 1);
  return true;
}

// An option line "name = value" or "name : value".
bool ParseOption(std::string_view line, std::string& name, std::string& value) {
  const char first = line[0];
  if (IsWhiteSpace(first) || first == ':' || first == '=') return false;
  const size_t separator = line.find_first_of(":=");
  if (separator == std::string_view::npos) return false;
  name = AsciiLower(detail::TrimWhiteSpaceRight(line.substr(0, separator)));
  std::string_view rest = TrimWhiteSpace(line.substr(separator + 1));
  // ";" starts an inline comment only after white space, so "a;b" is a value.
  const size_t semicolon = rest.find(';');
  if (semicolon != std::string_view::npos && semicolon > 0 && IsWhiteSpace(rest[semicolon - 1])) {
    rest = TrimWhiteSpace(rest.substr(0, semicolon));
  }
  if (rest == "\"\"") rest = {};
  value.assign(rest);
  return true;
}

// The lines of text held in memory, for ScanLines.
auto LinesOf(std::string_view text) {
  return [text](auto&& visit) { detail::ForEachLine(text, visit); };
}

// The line classes, shared by both ways of building the dictionary below.
// `for_each_line(visit)` gives the text's lines as ForEachLine does, from
// memory or from a file. `sink` receives headers, options and continuation
// text; any of its calls may answer false to give up (the direct way meets
// something it does not handle), and then ScanLines answers false.
template <class ForEachLine, class Sink>
bool ScanLines(ForEachLine&& for_each_line, const std::string& file, LeadingPart leading, Sink& sink) {
  bool in_section = leading == LeadingPart::kOwnSection;
  bool after_option = false;  // continuation lines extend the last option
  bool gave_up = false;
  std::vector<SettingsLine> bad;  // the first kKeptBadLines
  size_t bad_count = 0;
  std::string name;
  std::string value;
  for_each_line([&](std::string_view line, size_t number) {
    if (detail::IsCommentOrBlank(line)) return true;
    try {
      if (IsWhiteSpace(line[0]) && in_section && after_option) {
        gave_up = !sink.Continue(TrimWhiteSpace(line));
        return !gave_up;
      }
      std::string_view header;
      if (ParseHeader(line, header)) {
        in_section = true;
        after_option = false;
        gave_up = !sink.Header(header);
        return !gave_up;
      }
      if (!in_section) {
        throw SettingsError(SettingsErrorKind::kLineBeforeSection, file, {SettingsLine{number, std::string(line)}});
      }
      if (ParseOption(line, name, value)) {
        after_option = true;
        gave_up = !sink.Option(std::move(name), std::move(value), number, line);
        return !gave_up;
      }
    } catch (const MemoryBudget::Exceeded& exceeded) {
      throw SettingsError(SettingsErrorKind::kTooLarge, file, {SettingsLine{number, std::string(line)}},
                          exceeded.what());
    }
    if (++bad_count <= kKeptBadLines) bad.push_back(SettingsLine{number, std::string(line)});
    return true;
  });
  if (gave_up) return false;
  if (bad_count != 0) {
    throw SettingsError(SettingsErrorKind::kBadLines, file, std::move(bad), {}, bad_count);
  }
  return true;
}

// Collects sections and raw values for defaults and expansion.
// Every allocation is charged to `budget`, which must outlive the sink.
class SectionSink {
 public:
  SectionSink(LeadingPart leading, MemoryBudget& budget) : budget_(budget) {
    parsed_.defaults.options.ChargeTo(&budget_);
    by_name_.ChargeTo(&budget_);
    if (leading == LeadingPart::kOwnSection) AddSection({});
  }

  bool Header(std::string_view header) {
    if (header == kDefaultSection) {
      current_ = &parsed_.defaults;
    } else if (Section** known = by_name_.Find(header)) {
      current_ = *known;
    } else {
      AddSection(header);
      by_name_.Set(header, current_);
    }
    option_ = nullptr;
    return true;
  }

  bool Option(std::string&& name, std::string&& value, size_t number, std::string_view line) {
    option_ = &current_->options[std::move(name)];
    ChargeReplacement(budget_, value, option_->value);
    option_->value = std::move(value);
    option_->number = number;
    option_->line = line;
    return true;
  }

  bool Continue(std::string_view text) {
    AppendCharged(budget_, option_->value, "\n", text);
    return true;
  }

  ParsedText& parsed() { return parsed_; }

 private:
  void AddSection(std::string_view name) {
    // A deque stores its elements in blocks; each costs about its own size.
    budget_.Take(sizeof(Section) + (name.size() > 15 ? HeapCost(name.size() + 1) : 0));
    parsed_.sections.push_back(Section{std::string(name), {}});
    current_ = &parsed_.sections.back();
    current_->options.ChargeTo(&budget_);
  }

  MemoryBudget& budget_;
  ParsedText parsed_;
  OrderedDict<Section*> by_name_;
  Section* current_ = nullptr;
  RawOption* option_ = nullptr;  // the option that continuation lines extend
};

// Fills the dictionary straight from the lines, for the common text that
// needs neither defaults nor expansion and opens each section once. It gives
// up on "[DEFAULT]", on a section header met again (in any letter case) and
// on a value holding "%(": the text is then read again the general way.
// Where it does not give up, its dictionary equals the general way's.
class DirectSink {
 public:
  // `dict` and `seen_` are charged to `budget`.
  DirectSink(ConfigDict& dict, MemoryBudget& budget) : dict_(dict), budget_(budget) { seen_.ChargeTo(&budget_); }

  bool Header(std::string_view header) {
    if (header == kDefaultSection) return false;
    std::string lowered = AsciiLower(header);
    if (seen_.Contains(lowered)) return false;
    prefix_ = lowered + ".";
    seen_.Set(std::move(lowered), true);
    value_ = nullptr;
    return true;
  }

  bool Option(std::string&& name, std::string&& value, size_t, std::string_view) {
    if (value.find("%(") != std::string::npos) return false;
    // One buffer for every key: the dictionary copies the key's bytes.
    key_.assign(prefix_);
    key_ += name;
    value_ = &dict_[key_];
    ChargeReplacement(budget_, value, *value_);
    *value_ = std::move(value);
    return true;
  }

  bool Continue(std::string_view text) {
    if (text.find("%(") != std::string_view::npos) return false;
    // The general way trims the joined value, which only matters when the
    // option line's own value was empty.
    AppendCharged(budget_, *value_, value_->empty() ? "" : "\n", text);
    return true;
  }

 private:
  ConfigDict& dict_;
  MemoryBudget& budget_;
  OrderedDict<bool> seen_;
  std::string prefix_;
  std::string key_;
  std::string* value_ = nullptr;  // stays valid: nothing is added before the next option
};

// The read's memory budget, failing with the line of the option at hand.
class Budget {
 public:
  Budget(MemoryBudget& memory, const std::string& file) : memory_(memory), file_(file) {}

  // Throws kTooLarge unless `bytes` more would fit.
  void NeedRoom(size_t bytes, const RawOption& option, std::string_view what) {
    if (!memory_.Fits(bytes)) Fail(option, what);
  }

  // Runs `step`, turning a budget overrun inside it into kTooLarge.
  template <class Step>
  void Charged(const RawOption& option, std::string_view what, Step&& step) {
    try {
      step();
    } catch (const MemoryBudget::Exceeded&) {
      Fail(option, what);
    }
  }

 private:
  [[noreturn]] void Fail(const RawOption& option, std::string_view what) {
    throw SettingsError(SettingsErrorKind::kTooLarge, file_, {SettingsLine{option.number, std::string(option.line)}},
                        std::string(what));
  }

  MemoryBudget& memory_;
  const std::string& file_;
};

class Expander {
 public:
  Expander(const ParsedText& parsed, const std::string& file, Budget& budget)
      : parsed_(parsed), file_(file), budget_(budget) {}

  // The value of `option` in `section`, expanded and trimmed.
  std::string Expand(const RawOption& option, const Section& section, std::string_view name) {
    if (option.value.find("%(") == std::string::npos) return std::string(TrimWhiteSpace(option.value));
    std::string value = option.value;
    for (int round = 0; round < kExpansionRounds && value.find("%(") != std::string::npos; ++round) {
      value = ExpandOnce(value, option, section, name);
    }
    if (value.find("%(") != std::string::npos) {
      Fail(option, section, name, "references still unresolved after ten rounds");
    }
    return std::string(TrimWhiteSpace(value));
  }

 private:
  std::string ExpandOnce(const std::string& value, const RawOption& option, const Section& section,
                         std::string_view name) {
    std::string next;
    size_t position = 0;
    while (position < value.size()) {
      const size_t percent = value.find('%', position);
      if (percent == std::string::npos) {
        next.append(value, position);
        break;
      }
      next.append(value, position, percent - position);
      const char after = percent + 1 < value.size() ? value[percent + 1] : '\0';
      if (after == '%') {
        next += '%';
        position = percent + 2;
        continue;
      }
      if (after != '(') Fail(option, section, name, "\"%\" must be followed by \"%\" or \"(\"");
      const size_t close = value.find(')', percent + 2);
      if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != 's') {
        Fail(option, section, name, "a reference must have the form %(name)s");
      }
      const std::string reference = AsciiLower(std::string_view(value).substr(percent + 2, close - percent - 2));
      const RawOption* target = section.options.Find(reference);
      if (target == nullptr) target = parsed_.defaults.options.Find(reference);
      if (target == nullptr) Fail(option, section, name, "no option \"" + reference + "\"");
      const size_t needed = next.size() + target->value.size();
      if (needed > next.capacity()) {
        // While `next` moves to a larger buffer, both buffers and the value
        // being expanded are held.
        const size_t capacity = std::max(needed, next.capacity() * 2);
        budget_.NeedRoom(value.capacity() + next.capacity() + capacity, option,
                         "option \"" + std::string(name) + "\" of section \"" + section.name + "\"");
        next.reserve(capacity);
      }
      next += target->value;
      position = close + 2;
    }
    return next;
  }

  [[noreturn]] void Fail(const RawOption& option, const Section& section, std::string_view name,
                         const std::string& reason) {
    throw SettingsError(SettingsErrorKind::kExpansion, file_, {SettingsLine{option.number, std::string(option.line)}},
                        "option \"" + std::string(name) + "\" of section \"" + section.name + "\": " + reason);
  }

  const ParsedText& parsed_;
  const std::string& file_;
  Budget& budget_;
};

// Adds every section's options, its own and then the defaults it does not
// override, to `dict` under "section.option".
// `dict` must be charged to `memory` already.
void AddSections(const ParsedText& parsed, const std::string& file, MemoryBudget& memory, ConfigDict& dict) {
  Budget budget(memory, file);
  Expander expander(parsed, file, budget);
  std::string key;  // one buffer for every key: the dictionary copies the key's bytes
  auto add = [&](const Section& section, const std::string& prefix, std::string_view name, const RawOption& option) {
    std::string value = expander.Expand(option, section, name);
    key.assign(prefix);
    key += name;
    budget.Charged(option, "the dictionary", [&] {
      std::string& stored = dict[key];
      ChargeReplacement(memory, value, stored);
      stored = std::move(value);
    });
  };
  // Room for every entry at once; the defaults' share is capped because the
  // budget, not this guess, decides how large a hostile text may grow.
  size_t entries = dict.size() + std::min<size_t>(parsed.sections.size() * parsed.defaults.options.size(), 1 << 16);
  for (const Section& section : parsed.sections) entries += section.options.size();
  try {
    dict.Reserve(entries);
  } catch (const MemoryBudget::Exceeded& exceeded) {
    throw SettingsError(SettingsErrorKind::kTooLarge, file, {}, exceeded.what());
  }
  for (const Section& section : parsed.sections) {
    const std::string prefix = AsciiLower(section.name) + ".";
    for (const auto& [name, option] : section.options) add(section, prefix, name, option);
    for (const auto& [name, option] : parsed.defaults.options) {
      if (!section.options.Contains(name)) add(section, prefix, name, option);
    }
  }
}

// At most how many options a text sets, and about how many bytes their keys
// take, counted line by line: each option sits on a line of its own that
// holds a "=" or ":", and its key is the section's name, a full stop and a
// name shorter than its line. Counting costs a small part of the parse, and a
// dictionary reserved once is filled without moving its arrays again and
// again, which in a fresh process means page faults on every copy. Room
// counted for lines that are no options is never touched in a large array.
class OptionRoom {
 public:
  void Count(std::string_view line) {
    if (!line.empty() && line[0] == '[') {
      header_ = line.size();
    } else if (line.find_first_of("=:") != std::string_view::npos) {
      ++options_;
      // The key's length, and bytes for its length in the arena.
      key_bytes_ += header_ + line.size() + 2;
    }
  }
  size_t options() const { return options_; }
  size_t key_bytes() const { return key_bytes_; }

 private:
  size_t options_ = 0;
  size_t key_bytes_ = 0;
  size_t header_ = 0;  // the length of the last header line met
};

// How many bytes of a file are read at a time: large enough that reading
// costs few calls, small enough that the file's text is never held whole.
constexpr size_t kDefaultPieceBytes = size_t{1} << 20;
size_t piece_bytes = kDefaultPieceBytes;

// Reads the file at `path` in the host's text mode, a piece at a time, and
// gives its lines to `visit` as ForEachLine would give them from the whole
// text. Answers the text's size. Throws platform::FileError.
template <class Visit>
size_t ReadFileLines(const std::string& path, Visit&& visit) {
  detail::LineSplitter splitter(visit);
  size_t text_bytes = 0;
  platform::ReadTextInPieces(path, piece_bytes, [&](std::span<char> piece) {
    text_bytes += piece.size();
    return splitter.Take(std::string_view(piece.data(), piece.size()));
  });
  splitter.Finish();
  return text_bytes;
}

// The dictionary built straight from the lines (DirectSink), or nothing when
// the text needs the general way. `room` is what OptionRoom counted over the
// same lines; `later_entries` is how many entries the caller adds after the read.
template <class ForEachLine>
std::optional<ConfigDict> LoadDirect(ForEachLine&& for_each_line, size_t text_bytes, const OptionRoom& room,
                                     const std::string& file, const ConfigDict& start, size_t later_entries) {
  MemoryBudget budget(text_bytes);
  ConfigDict dict = start;
  dict.ChargeTo(&budget);
  try {
    dict.Reserve(dict.size() + room.options() + later_entries, room.key_bytes() + 16 * later_entries);
  } catch (const MemoryBudget::Exceeded&) {
    // The estimate only counts separators, so a text full of them may ask
    // for more than fits; the dictionary then grows as entries come and
    // the budget judges what they really hold.
  }
  DirectSink direct(dict, budget);
  if (!ScanLines(for_each_line, file, LeadingPart::kRefused, direct)) return std::nullopt;
  dict.ChargeTo(nullptr);
  return dict;
}

// The general way, over the whole text: sections and raw values first, for
// [DEFAULT] and expansion, whose errors name lines the text still holds.
ConfigDict LoadGeneral(std::string_view text, const std::string& file, const ConfigDict& start) {
  MemoryBudget budget(text.size());
  SectionSink sink(LeadingPart::kRefused, budget);
  ScanLines(LinesOf(text), file, LeadingPart::kRefused, sink);
  ConfigDict dict = start;
  dict.ChargeTo(&budget);
  AddSections(sink.parsed(), file, budget, dict);
  dict.ChargeTo(nullptr);
  return dict;
}

}  // namespace

ConfigDict LoadConfig(std::string_view path, const ConfigDict& start) {
  std::string file(path);
  try {
    if (!platform::IsReadable(path)) throw SettingsError(SettingsErrorKind::kNoConfigFile, file, {});
    // The file is read twice in pieces, first to size the dictionary, rather
    // than held whole: the second read comes from the system's cache, while
    // the text held whole would cost as many fresh pages as it has bytes.
    OptionRoom room;
    const size_t text_bytes = ReadFileLines(file, [&](std::string_view line, size_t) {
      room.Count(line);
      return true;
    });
    auto lines = [&](auto&& visit) { ReadFileLines(file, visit); };
    if (std::optional<ConfigDict> dict = LoadDirect(lines, text_bytes, room, file, start, 1)) {
      dict->Set("__filename", std::move(file));
      return std::move(*dict);
    }
    const std::string text = platform::ReadText(path);
    ConfigDict dict = LoadGeneral(text, file, start);
    dict.Set("__filename", std::move(file));
    return dict;
  } catch (const platform::FileError&) {
    throw SettingsError(SettingsErrorKind::kNoConfigFile, std::string(path), {});
  }
}

ConfigDict LoadConfigString(std::string_view text, const ConfigDict& start) {
  const std::string file;
  OptionRoom room;
  detail::ForEachLine(text, [&](std::string_view line, size_t) {
    room.Count(line);
    return true;
  });
  if (std::optional<ConfigDict> dict = LoadDirect(LinesOf(text), text.size(), room, file, start, 0)) {
    return std::move(*dict);
  }
  return LoadGeneral(text, file, start);
}

ConfigDict LoadSingleConfig(std::string_view path, const ConfigDict& start) {
  std::string file(path);
  std::string text;
  try {
    text = platform::FromHostText(platform::ReadBytesPrefix(path, kSingleConfigBytes));
  } catch (const platform::FileError&) {
    return start;
  }
  MemoryBudget memory(text.size());
  SectionSink sink(LeadingPart::kOwnSection, memory);
  ScanLines(LinesOf(text), file, LeadingPart::kOwnSection, sink);
  const ParsedText& parsed = sink.parsed();
  Budget budget(memory, file);
  Expander expander(parsed, file, budget);
  ConfigDict dict = start;
  dict.ChargeTo(&memory);
  const Section& leading = parsed.sections.front();
  for (const auto& entry : leading.options) {
    // Named references, not a structured binding: clang before 16 does not
    // let a lambda capture a structured binding (the fuzz build uses clang).
    const auto& name = entry.first;
    const auto& option = entry.second;
    std::string value = expander.Expand(option, leading, name);
    budget.Charged(option, "the dictionary", [&] {
      std::string& stored = dict[name];
      ChargeReplacement(memory, value, stored);
      stored = std::move(value);
    });
  }
  dict.ChargeTo(nullptr);
  return dict;
}

size_t detail::SetReadPieceBytes(size_t bytes) {
  const size_t before = piece_bytes;
  piece_bytes = bytes == 0 ? kDefaultPieceBytes : bytes;
  return before;
}

SectionIndex MakesXdict(const ConfigDict& dict) {
  SectionIndex index;
  for (const auto& [key, value] : dict) {
    const size_t dot = key.rfind('.');
    if (dot == std::string::npos) continue;
    index[key.substr(0, dot)].emplace_back(key.substr(dot + 1));
  }
  return index;
}

int numsort(std::string_view a, std::string_view b) {
  auto leading_digits = [](std::string_view text) {
    size_t count = 0;
    while (count < text.size() && detail::IsDigit(text[count])) ++count;
    return count;
  };
  const size_t digits_a = leading_digits(a);
  const size_t digits_b = leading_digits(b);
  if (digits_a != 0 && digits_b != 0) {
    // Compare the runs as whole numbers of any length: without leading
    // zeros, the longer run is the larger number.
    std::string_view number_a = a.substr(0, digits_a);
    std::string_view number_b = b.substr(0, digits_b);
    number_a.remove_prefix(std::min(number_a.find_first_not_of('0'), number_a.size()));
    number_b.remove_prefix(std::min(number_b.find_first_not_of('0'), number_b.size()));
    if (number_a.size() != number_b.size()) return number_a.size() < number_b.size() ? -1 : 1;
    const int order = number_a.compare(number_b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  if (digits_a != 0) return -1;
  if (digits_b != 0) return 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace vantrel::formats
