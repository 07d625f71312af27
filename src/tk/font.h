#pragma once
// Fonts by family and point size, with a fixed-width fall-back.
//
// Fixed-width columns (list lines, the layout dialog's buttons) are set in
// families such as "Lucida Console" that a Linux machine lacks; Tk would then
// silently pick a proportional family and the columns would no longer line
// up. A fixed-width family that is not installed is therefore replaced by the
// family of Tk's TkFixedFont (checked with `font metrics -fixed`), keeping
// the size.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tk/obj.h"

namespace vantrel::tk {

class Interp;

enum class Pitch {
  // Any font will do; a missing family is left to Tk's own substitution,
  // unless it is a well-known fixed-width family (see ResolveFamily).
  kAny,
  // The font must be fixed-width.
  kFixed,
};

// The family to ask Tk for in place of `family`:
// - an installed family (compared without regard to letter case) as it is,
//   unless `pitch` is kFixed and it is not fixed-width;
// - a missing family that is known to be fixed-width ("Lucida Console",
//   "Courier New", "Consolas", "Lucida Sans Typewriter", "Fixedsys",
//   "Terminal") or any family with kFixed: the family of TkFixedFont, or
//   "Courier" when even that is not fixed-width;
// - any other missing family as it is (Tk substitutes a similar one).
// Results are remembered for the life of the process.
std::string ResolveFamily(Interp& interp, std::string_view family, Pitch pitch = Pitch::kAny);

// A font description for a "-font" option: the list {family size styles...}
// with the family resolved as above. `size` is in points (negative: pixels);
// styles are Tk's words "bold", "italic", "underline", "overstrike".
List Font(Interp& interp, std::string_view family, int size, std::initializer_list<std::string_view> styles = {},
          Pitch pitch = Pitch::kAny);

// Whether Tk sets the font `font` with one width for every character.
bool IsFixedWidth(Interp& interp, const Arg& font);

}  // namespace vantrel::tk
