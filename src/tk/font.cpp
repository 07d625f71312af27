/*
 * Maps a requested font family to one Tk can draw with the wanted pitch, using process-wide caches
 * filled by the first interpreter that asks, and builds Tk font lists from the result.
 */
#include "tk/font.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/host_text.h"
#include "tk/interp.h"

namespace vantrel::tk {
namespace {

bool KnownFixedFamily(std::string_view family) {
  static const std::set<std::string> known = {"lucida console",         "courier new", "consolas",
                                              "lucida sans typewriter", "fixedsys",    "terminal"};
  return known.count(platform::AsciiLower(family)) != 0;
}

bool Installed(Interp& interp, std::string_view family) {
  // Filled on first use and kept for the rest of the process.
  static std::set<std::string> families;
  if (families.empty()) {
    for (const std::string& name : interp.Call({"font", "families"}).Strings())
      families.insert(platform::AsciiLower(name));
  }
  return families.count(platform::AsciiLower(family)) != 0;
}

std::string FixedFallback(Interp& interp) {
  static std::string fallback;
  if (fallback.empty()) {
    fallback = interp.Call({"font", "actual", "TkFixedFont", "-family"}).String();
    // A TkFixedFont family that does not measure as fixed width at size 10 is replaced by Courier.
    if (!IsFixedWidth(interp, List{fallback, 10})) fallback = "Courier";
  }
  return fallback;
}

}  // namespace

bool IsFixedWidth(Interp& interp, const Arg& font) { return interp.Call({"font", "metrics", font, "-fixed"}).Bool(); }

std::string ResolveFamily(Interp& interp, std::string_view family, Pitch pitch) {
  static std::map<std::pair<std::string, Pitch>, std::string> cache;
  const auto key = std::make_pair(std::string(family), pitch);
  if (const auto found = cache.find(key); found != cache.end()) return found->second;

  std::string resolved(family);
  // An installed family is kept unless fixed pitch is wanted and it is proportional. A missing
  // family falls back when fixed pitch is wanted or when its name is a known fixed family, so a
  // missing Consolas falls back at any pitch; any other missing family is passed on unchanged.
  if (Installed(interp, family)) {
    if (pitch == Pitch::kFixed && !IsFixedWidth(interp, List{std::string(family), 10})) {
      resolved = FixedFallback(interp);
    }
  } else if (pitch == Pitch::kFixed || KnownFixedFamily(family)) {
    resolved = FixedFallback(interp);
  }
  cache.emplace(key, resolved);
  return resolved;
}

List Font(Interp& interp, std::string_view family, int size, std::initializer_list<std::string_view> styles,
          Pitch pitch) {
  List font{ResolveFamily(interp, family, pitch), size};
  for (std::string_view style : styles) font.Append(style);
  return font;
}

}  // namespace vantrel::tk
