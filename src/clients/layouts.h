#pragma once
// The layout catalogue: the display layouts the host knows, in the order they
// are offered, with the stages file name of each.
//
// The catalogue is module-wide state. It starts as the built-in table and is
// replaced at most once, at start-up, from the "layouts" section of the
// host's sequence database; afterwards it is only read. Single-threaded.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::clients {

// One string per layout: the code, one blank, the title. The first entry is
// the default layout that every fall-back returns.
const std::vector<std::string>& layout_list();
// "stages." + code, at the same positions as layout_list().
const std::vector<std::string>& stagefile_list();

// What became of a catalogue load.
enum class CatalogueLoad {
  kRead,        // the database was read (a file without a usable "layouts" section changes nothing)
  kUnreadable,  // missing, unreadable or not parseable: the catalogue stays as it was
};

// Loads the catalogue from the sequence database at `seqdb_path` (a Windows
// path), saying nothing either way.
CatalogueLoad LoadLayoutCatalogue(std::string_view seqdb_path);

// LoadLayoutCatalogue as the host's code: kSeqdbUnreadable for kUnreadable,
// otherwise no value.
inline constexpr int kSeqdbUnreadable = -3;
std::optional<int> fixup_lookups(std::string_view seqdb_path);

// Replaces the whole catalogue from (code, title) pairs, titles with "_" for
// blanks. The codes 5, 6i, 6r and 8 that are present come first, in that
// order; then every other code by its leading number, codes without one last
// and byte-wise among themselves. Codes of the same leading number keep the
// order they have in `ldict` (a stable sort). An empty `ldict` changes nothing.
void MakeLayoutLists(const std::vector<std::pair<std::string, std::string>>& ldict);

// Puts the built-in catalogue back (for tests; start-up never needs it).
void ResetLayoutCatalogue();

// The code at `position` (0 is the first; negative counts from the end, -1
// being the last); a position outside the catalogue gives the first code.
std::string GetLayoutCode(long long position);
// With the text "ALL": every code in catalogue order. Any other text names no
// position and gives the first code alone.
std::vector<std::string> GetLayoutCode(std::string_view position);

// For the entry whose code equals `layout` exactly: "first-word (code)", or
// with `entire` "(code) whole title". For a code not in the catalogue: "5???".
std::string GetLayoutTitle(std::string_view layout, bool entire = false);

// The three fields of a catalogue entry, split at its first two blanks: code,
// first word of the title, rest of the title (possibly empty).
struct LayoutFields {
  std::string code;
  std::string first_word;
  std::string rest;
  bool has_rest = false;
};
LayoutFields SplitLayoutEntry(std::string_view entry);

// The selection line of every catalogue entry, formatted so that the columns
// line up: "(", code right-aligned in 3, ") ", first word padded to 22, a
// blank, and the rest (padded to the longest rest + 2 when any entry has one).
std::vector<std::string> LayoutSelectionLines();

}  // namespace vantrel::clients
