/*
 * Holds the layout catalogue as two parallel lists, layout strings and stages file names, in one
 * static Catalogue that starts as the built-in table. LoadLayoutCatalogue reads the sequence
 * database and hands the options of its layouts section to MakeLayoutLists, which orders them and
 * swaps in a whole new catalogue. The lookup functions only read the current catalogue.
 * MakeLayoutLists ignores an empty input, so the catalogue never becomes empty and index 0 always
 * exists for the fall-backs.
 */
#include "clients/layouts.h"

#include <algorithm>
#include <cstdio>

#include "formats/settings_file.h"
#include "platform/files.h"

namespace vantrel::clients {

namespace {

// Entry i of layouts and entry i of stagefiles describe the same layout; every writer fills both
// together.
struct Catalogue {
  std::vector<std::string> layouts;
  std::vector<std::string> stagefiles;
};

// Each pair becomes "code title" and "stages.code"; e.g. 6i with 6-trace,inhibit gives "6i
// 6-trace,inhibit" and "stages.6i".
Catalogue BuiltInCatalogue() {
  static constexpr std::pair<const char*, const char*> kBuiltIn[] = {
      {"5", "5-trace"},          {"6i", "6-trace,inhibit"},  {"6r", "6-trace,reward"},
      {"8", "8-trace"},          {"14", "14-trace"},         {"14m", "14-trace,monitor"},
      {"7", "7-trace,2monitor"}, {"14a", "ChanA,screen"},    {"14ab", "2-chan,screen"},
      {"14b", "ChanB,screen"},   {"5r", "Reward-only"},      {"8x", "Four-channel"},
      {"6m", "6-trace,monitor"}, {"7m", "7-trace,monitor"},  {"8z", "8-trace-4zcomp"},
      {"8p", "8-trace-2-rewards"}, {"8q", "8-trace-4ch"},    {"10c", "10-trace,coherences"},
      {"10r", "10-trace,ratios"},
  };
  Catalogue catalogue;
  for (const auto& [code, title] : kBuiltIn) {
    catalogue.layouts.push_back(std::string(code) + " " + title);
    catalogue.stagefiles.push_back(std::string("stages.") + code);
  }
  return catalogue;
}

// Built on first use, so every lookup works before, or without, any load.
Catalogue& Current() {
  static Catalogue catalogue = BuiltInCatalogue();
  return catalogue;
}

// The code is everything before the first blank, or the whole entry when it has no blank.
std::string CodeOf(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

}  // namespace

const std::vector<std::string>& layout_list() { return Current().layouts; }
const std::vector<std::string>& stagefile_list() { return Current().stagefiles; }

void ResetLayoutCatalogue() { Current() = BuiltInCatalogue(); }

CatalogueLoad LoadLayoutCatalogue(std::string_view seqdb_path) {
  formats::ConfigDict config;
  try {
    // The database is small by nature; a huge one is as unusable as a damaged one.
    config = formats::LoadConfigString(platform::ReadTextCapped(seqdb_path));
  } catch (const std::exception&) {
    // A damaged or missing database is not the user's concern here: the
    // built-in catalogue serves.
    return CatalogueLoad::kUnreadable;
  }
  // The entry naming the source file is not a setting and is dropped before the options are
  // grouped by section.
  config.erase("__filename");
  const formats::SectionIndex index = formats::MakesXdict(config);
  const auto section = index.find("layouts");
  // A database without a layouts section leaves the catalogue unchanged but still counts as read.
  if (section == index.end()) return CatalogueLoad::kRead;
  std::vector<std::pair<std::string, std::string>> ldict;
  // Options keep the order of the section index and an option without a value is skipped; if none
  // remain, MakeLayoutLists changes nothing.
  for (const std::string& option : section->second) {
    const auto value = config.find("layouts." + option);
    if (value != config.end()) ldict.emplace_back(option, value->second);
  }
  MakeLayoutLists(ldict);
  return CatalogueLoad::kRead;
}

std::optional<int> fixup_lookups(std::string_view seqdb_path) {
  if (LoadLayoutCatalogue(seqdb_path) == CatalogueLoad::kUnreadable) return kSeqdbUnreadable;
  return std::nullopt;
}

void MakeLayoutLists(const std::vector<std::pair<std::string, std::string>>& ldict) {
  if (ldict.empty()) return;
  std::vector<size_t> order(ldict.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A negative numsort result puts a first; the stable sort keeps ldict order among codes that
  // compare equal.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return formats::numsort(ldict[a].first, ldict[b].first) < 0;
  });

  std::vector<size_t> final_order;
  // Only the first occurrence of each leading code is taken, and a leading code absent from ldict
  // is simply left out.
  for (const std::string_view leading : {"5", "6i", "6r", "8"}) {
    for (size_t i = 0; i < ldict.size(); ++i) {
      if (ldict[i].first == leading) {
        final_order.push_back(i);
        break;
      }
    }
  }
  // The sorted remainder follows, skipping indices already placed, so each pair appears exactly
  // once.
  for (const size_t i : order) {
    if (std::find(final_order.begin(), final_order.end(), i) == final_order.end()) {
      final_order.push_back(i);
    }
  }

  Catalogue replacement;
  for (const size_t i : final_order) {
    std::string title = ldict[i].second;
    // Underscores in database titles stand for blanks: Four_channel becomes Four channel, and its
    // first word is then Four.
    std::replace(title.begin(), title.end(), '_', ' ');
    replacement.layouts.push_back(ldict[i].first + " " + title);
    replacement.stagefiles.push_back("stages." + ldict[i].first);
  }
  // The whole catalogue is replaced in one assignment, so the two lists stay aligned.
  Current() = std::move(replacement);
}

std::string GetLayoutCode(long long position) {
  const auto& layouts = layout_list();
  const auto count = static_cast<long long>(layouts.size());
  // Example with 19 entries: -1 becomes 18, the last entry, while -20 becomes -1 and, like 19,
  // falls back to 0.
  if (position < 0) position += count;
  if (position < 0 || position >= count) position = 0;
  return CodeOf(layouts[static_cast<size_t>(position)]);
}

std::vector<std::string> GetLayoutCode(std::string_view position) {
  if (position != "ALL") return {GetLayoutCode(0LL)};
  std::vector<std::string> codes;
  for (const std::string& entry : layout_list()) codes.push_back(CodeOf(entry));
  return codes;
}

std::string GetLayoutTitle(std::string_view layout, bool entire) {
  for (const std::string& entry : layout_list()) {
    const LayoutFields fields = SplitLayoutEntry(entry);
    if (fields.code != layout) continue;
    if (entire) {
      // An entry without a blank has an empty title, giving "(code) ".
      const std::string title = entry.size() > fields.code.size() ? entry.substr(fields.code.size() + 1) : "";
      return "(" + fields.code + ") " + title;
    }
    // Example: "6i 6-trace,inhibit" gives "6-trace,inhibit (6i)".
    return fields.first_word + " (" + fields.code + ")";
  }
  return "5???";
}

LayoutFields SplitLayoutEntry(std::string_view entry) {
  LayoutFields fields;
  const auto first = entry.find(' ');
  fields.code = std::string(entry.substr(0, first));
  // Without a blank the entry is all code and both title fields stay empty.
  if (first == std::string_view::npos) return fields;
  const auto second = entry.find(' ', first + 1);
  // With one blank the whole title is the first word and has_rest stays false.
  if (second == std::string_view::npos) {
    fields.first_word = std::string(entry.substr(first + 1));
    return fields;
  }
  fields.first_word = std::string(entry.substr(first + 1, second - first - 1));
  fields.rest = std::string(entry.substr(second + 1));
  fields.has_rest = true;
  return fields;
}

std::vector<std::string> LayoutSelectionLines() {
  std::vector<LayoutFields> all;
  size_t rest_width = 0;
  for (const std::string& entry : layout_list()) {
    all.push_back(SplitLayoutEntry(entry));
    // Only entries with a third field widen the rest column; when no entry has one, rest_width
    // stays 0.
    if (all.back().has_rest) rest_width = std::max(rest_width, all.back().rest.size());
  }
  std::vector<std::string> lines;
  for (const LayoutFields& fields : all) {
    auto pad_right = [](std::string text, size_t width) {
      if (text.size() < width) text.append(width - text.size(), ' ');
      return text;
    };
    std::string code = fields.code;
    // Codes shorter than three characters are right-aligned ("5" becomes "  5"); longer codes are
    // kept whole and shift their line.
    if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
    // A first word longer than 22 is not cut, so it pushes the rest of its line to the right.
    std::string line = "(" + code + ") " + pad_right(fields.first_word, 22) + " ";
    // With no rests at all, each line ends in the blank after the padded first word; e.g. "(  5)
    // 5-trace" is followed by 16 blanks.
    line += rest_width == 0 ? fields.rest : pad_right(fields.rest, rest_width + 2);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vantrel::clients
