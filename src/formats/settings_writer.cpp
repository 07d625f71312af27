#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "formats/key_hash.h"
#include "formats/settings_file.h"
#include "formats/settings_text.h"
#include "platform/files.h"
#include "platform/win_path.h"

namespace vantrel::formats {

namespace {

using detail::AsciiLower;
using detail::IsCommentOrBlank;

constexpr std::string_view kFilenameKey = "__filename";

// The writer recognises names made of these characters only (plus the blank
// inside headers); its rules are narrower than the reader's.
bool IsWriterNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '*' || c == ',' || c == '(' || c == ')' || c == '{' || c == '}';
}

std::optional<std::string_view> WriterHeaderName(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  size_t end = 1;
  while (end < line.size() && (IsWriterNameChar(line[end]) || line[end] == ' ')) ++end;
  if (end == 1 || end == line.size() || line[end] != ']') return std::nullopt;
  return line.substr(1, end - 1);
}

std::optional<std::string_view> WriterOptionName(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && IsWriterNameChar(line[end])) ++end;
  if (end == 0) return std::nullopt;
  size_t separator = end;
  while (separator < line.size() && (line[separator] == ' ' || line[separator] == '\t')) ++separator;
  if (separator == line.size() || (line[separator] != ':' && line[separator] != '=')) return std::nullopt;
  return line.substr(0, end);
}

bool StartsWithBlank(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

void WriteLine(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

// "option=value". Later lines of a value are indented by a tab, which makes
// the reader take them as continuation lines of the same option.
void WriteEntry(std::string& out, std::string_view option, std::string_view value) {
  out += option;
  out += '=';
  size_t position = 0;
  for (size_t feed = value.find('\n'); feed != std::string_view::npos; feed = value.find('\n', position)) {
    out.append(value.substr(position, feed + 1 - position));
    out += '\t';
    position = feed + 1;
  }
  out.append(value.substr(position));
  out += '\n';
}

// The dictionary's entries by position, with a mark for each one already
// written (the copy of the dictionary that the writer empties as it goes).
class Pending {
 public:
  explicit Pending(const ConfigDict& dict) {
    entries_.reserve(dict.size());
    for (const auto& [key, value] : dict) entries_.emplace_back(key, &value);
    written_.assign(entries_.size(), false);
    for (size_t index = 0; index < entries_.size(); ++index) {
      const std::string_view key = entries_[index].first;
      const size_t dot = key.find('.');
      if (dot != std::string_view::npos) groups_[key.substr(0, dot)].push_back(index);
    }
  }

  size_t size() const { return entries_.size(); }
  std::string_view Key(size_t index) const { return entries_[index].first; }
  const std::string& Value(size_t index) const { return *entries_[index].second; }
  bool Written(size_t index) const { return written_[index]; }
  void MarkWritten(size_t index) { written_[index] = true; }

  // Positions of the keys whose text before the FIRST full stop is `section`,
  // in dictionary order; nullptr when there are none.
  std::vector<size_t>* Group(std::string_view section) { return groups_.Find(section); }
  OrderedDict<std::vector<size_t>>& Groups() { return groups_; }

  // Writes every key of `section` not yet written, as "option=value" with
  // the option after the first full stop. Returns how many were written.
  size_t WriteGroup(std::string& out, std::string_view section) {
    std::vector<size_t>* group = Group(section);
    if (group == nullptr) return 0;
    size_t count = 0;
    for (size_t index : *group) {
      if (written_[index]) continue;
      written_[index] = true;
      WriteEntry(out, Key(index).substr(section.size() + 1), Value(index));
      ++count;
    }
    // Every member is written now; an old file that repeats the header many
    // times must not make each repetition walk the members again.
    group->clear();
    return count;
  }

 private:
  // Each key as a view into the dictionary, which outlives the writer's call.
  std::vector<std::pair<std::string_view, const std::string*>> entries_;
  std::vector<bool> written_;
  OrderedDict<std::vector<size_t>> groups_;
};

// Pass 1: copies the old file's lines, updating the options that the
// dictionary holds and dropping what it no longer holds.
void CopyOldLines(std::string& out, Pending& pending, std::string_view old_text) {
  // Sections as the SectionIndex has them (keys split at the LAST full stop).
  std::unordered_set<std::string_view, KeyedStringHash> sections;
  // Position of each key, for "does the copy still hold it".
  std::unordered_map<std::string_view, size_t, KeyedStringHash> positions;
  positions.reserve(pending.size());
  for (size_t index = 0; index < pending.size(); ++index) {
    const std::string_view key = pending.Key(index);
    positions.emplace(key, index);
    const size_t dot = key.rfind('.');
    if (dot != std::string_view::npos) sections.insert(key.substr(0, dot));
  }

  std::vector<std::string_view> lines;
  detail::ForEachLine(old_text, [&](std::string_view line, size_t) {
    lines.push_back(line);
    return true;
  });

  std::optional<std::string> current;  // as written in its header
  std::string current_lower;
  bool in_option = false;
  std::string key;
  size_t cursor = 0;
  while (cursor < lines.size()) {
    const std::string_view line = lines[cursor++];
    if (IsCommentOrBlank(line)) {
      in_option = false;
      WriteLine(out, line);
      continue;
    }
    if (const std::optional<std::string_view> header = WriterHeaderName(line)) {
      in_option = false;
      // New options of the section that ends here go before the next header.
      if (current && pending.WriteGroup(out, current_lower) != 0) out += '\n';
      std::string lowered = AsciiLower(*header);
      if (sections.count(lowered) != 0) {
        current = std::string(*header);
        current_lower = std::move(lowered);
        WriteLine(out, line);
      } else {
        while (cursor < lines.size() && !WriterHeaderName(lines[cursor])) ++cursor;
      }
      continue;
    }
    if (in_option && StartsWithBlank(line)) {
      WriteLine(out, line);
      continue;
    }
    if (!current) {
      WriteLine(out, line);
      continue;
    }
    if (const std::optional<std::string_view> name = WriterOptionName(line)) {
      in_option = true;
      while (cursor < lines.size() && !IsCommentOrBlank(lines[cursor]) && !WriterHeaderName(lines[cursor]) &&
             StartsWithBlank(lines[cursor])) {
        ++cursor;
      }
      // The option is in the SectionIndex list of the current section exactly
      // when the dictionary has the key "section.option" and the option holds
      // no full stop (the index splits keys at their last full stop).
      const std::string option = AsciiLower(*name);
      if (option.find('.') != std::string::npos) continue;
      key.assign(current_lower);
      key += '.';
      key += option;
      const auto found = positions.find(key);
      if (found == positions.end()) continue;
      if (pending.Written(found->second)) {
        WriteLine(out, line);
      } else {
        pending.MarkWritten(found->second);
        WriteEntry(out, *name, pending.Value(found->second));
      }
      continue;
    }
    // Any other line is dropped.
  }
}

// Pass 2: appends what is left, one header per section.
int AppendRemaining(std::string& out, Pending& pending, std::string_view sorted) {
  std::vector<size_t> order;
  order.reserve(pending.size());
  for (size_t index = 0; index < pending.size(); ++index) {
    if (!pending.Written(index)) order.push_back(index);
  }
  if (!sorted.empty()) {
    auto bytewise = [&](size_t a, size_t b) { return pending.Key(a) < pending.Key(b); };
    if (sorted[0] == 'n') {
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return numsort(pending.Key(a), pending.Key(b)) < 0; });
    } else {
      std::stable_sort(order.begin(), order.end(), bytewise);
    }
    for (const std::string& section : pending.Groups().Keys()) {
      std::vector<size_t>& members = *pending.Group(section);
      std::stable_sort(members.begin(), members.end(), bytewise);
    }
  }
  int without_full_stop = 0;
  for (size_t index : order) {
    if (pending.Written(index)) continue;
    pending.MarkWritten(index);
    const std::string_view key = pending.Key(index);
    if (key == kFilenameKey) continue;
    const size_t dot = key.find('.');
    if (dot == std::string_view::npos) {
      ++without_full_stop;
      continue;
    }
    const std::string_view section = key.substr(0, dot);
    out += "\n[";
    out += section;
    out += "]\n";
    WriteEntry(out, key.substr(dot + 1), pending.Value(index));
    pending.WriteGroup(out, section);
  }
  return without_full_stop;
}

// Whether `a` and `b` name the same host file: the same Windows path
// lexically, or the same host path once resolved.
bool SameFile(std::string_view a, std::string_view b) {
  if (platform::SamePath(a, b)) return true;
  try {
    return platform::ResolveHostPath(a) == platform::ResolveHostPath(b);
  } catch (const platform::FileError&) {
    return false;
  }
}

}  // namespace

namespace detail {

int WriteSettingsText(std::string& out, const ConfigDict& dict, std::string_view old_text, std::string_view sorted) {
  Pending pending(dict);
  if (!old_text.empty()) CopyOldLines(out, pending, old_text);
  return AppendRemaining(out, pending, sorted);
}

}  // namespace detail

int WriteConfigFD(std::string& out, const ConfigDict* dict, Force /*force*/, std::string_view sorted,
                  std::string_view destination) {
  if (dict == nullptr) return detail::WriteSettingsText(out, ConfigDict(), {}, sorted);
  std::string old_text;
  if (const std::string* filename = dict->Find(kFilenameKey)) {
    if (destination.empty() || !SameFile(*filename, destination)) {
      try {
        old_text = platform::ReadText(*filename);
      } catch (const platform::FileError&) {
        old_text.clear();
      }
    }
  }
  return detail::WriteSettingsText(out, *dict, old_text, sorted);
}

int WriteConfigFD(std::ostream& out, const ConfigDict* dict, Force force, std::string_view sorted,
                  std::string_view destination) {
  std::string text;
  const int count = WriteConfigFD(text, dict, force, sorted, destination);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return count;
}

int WriteConfig(const ConfigDict& dict, Force /*force*/, const std::optional<std::string>& newname,
                std::string_view sorted) {
  const std::string* filename = dict.Find(kFilenameKey);
  if (filename == nullptr && !newname) return kWriteNoTarget;
  const std::string target = filename != nullptr ? *filename : std::string();
  const std::string output = newname ? *newname : target + "$$";

  // The dictionary's "__filename" is no old file here: the output is the
  // dictionary alone. The text is complete before any file is touched.
  std::string text;
  const int count = detail::WriteSettingsText(text, dict, {}, sorted);
  try {
    // The "$$" file is ours alone: a link planted under its name is replaced,
    // never followed. A new name is a final target and follows links.
    platform::WriteBytesSafely(output, platform::ToHostText(text),
                               newname ? platform::TargetLinks::kFollow : platform::TargetLinks::kReplace);
  } catch (const platform::FileError&) {
    return kWriteCannotOpen;
  }
  if (newname) return count;

  const std::string backup = target + "X";
  bool backed_up = true;
  try {
    platform::RenamePath(target, backup);
  } catch (const platform::FileError&) {
    backed_up = false;
  }
  try {
    platform::RenamePath(output, target);
  } catch (const platform::FileError&) {
    // Put the old file back so that readers still find the target; the "$$"
    // file keeps the new text.
    if (backed_up) {
      try {
        platform::RenamePath(backup, target);
      } catch (const platform::FileError&) {
      }
    }
    throw;
  }
  try {
    platform::RemoveFile(backup);
  } catch (const platform::FileError&) {
  }
  return count;
}

}  // namespace vantrel::formats
