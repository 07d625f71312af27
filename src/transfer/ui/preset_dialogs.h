#pragma once
// The two questions that the preset export asks beside the protocol class,
// and that the session plan export shares: which layouts, and which title.

#include <optional>
#include <string>
#include <vector>

#include "tk/window.h"

namespace vantrel::transfer {

// Asks for layouts in a modal selection dialog "Selecting layouts" on
// `parent`: `label` above a list of the catalogue's names (first word of
// each title), extended selection, buttons "OK" and "Cancel", neither the
// default; a double-click accepts the selection held at that moment. Answers
// the codes of the chosen layouts in catalogue order, or no value when
// nothing was chosen, "Cancel" was pressed or the window closed.
std::optional<std::vector<std::string>> GetSelectedLayouts(
    tk::Window parent, const std::string& label = "Select layouts desired in output file");

// Asks for a title in a modal prompt "Title" on `parent`: the label is
// `base`, followed by " (for " + `extra` + ")" when `extra` is given, above an
// empty 60-character entry; "OK" (the default, so Return presses it) and
// "Cancel". The entry takes any character, also one that Windows-1252
// cannot store. Answers the text as typed (UTF-8, untrimmed, maybe empty), or
// no value for "Cancel" or a closed window.
std::optional<std::string> GetTitle(tk::Window parent, const std::string& base = "Title of session plan",
                                    const std::optional<std::string>& extra = std::nullopt);

}  // namespace vantrel::transfer
