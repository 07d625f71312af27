#pragma once
// The two questions of the client registry's vocabulary: which protocol
// class, and which layout of a protocol class. Both are modal dialogs on
// `root`, the main window.

#include <optional>
#include <string>

#include "common/edict.h"
#include "tk/window.h"

namespace vantrel::clients {

// Asks for one layout of protocol class `pcode` among those that have a
// default plan ("stages." + code) in the class's folder under the program's
// Preferences folder (edict "PROGRAMPATH"). One button per offered layout in
// catalogue order, each showing the layout's aligned selection line, and
// `canx` as a last button when given. Answers the chosen code, or no value
// when `canx` was pressed or the window closed. When no layout is offered,
// answers the first catalogue code without asking.
std::optional<std::string> GetLayoutSelection(tk::Window root, const std::string& pcode, const common::Edict& edict,
                                              const std::optional<std::string>& canx = std::nullopt);

// Asks for a protocol class: one button per display name, in table order,
// and `canx` after them when given. Answers the class code, or no value when
// `canx` was pressed or the window closed.
std::optional<std::string> SelectProtocol(tk::Window root,
                                          const std::string& text = "Choose protocol class for this client",
                                          const std::optional<std::string>& canx = std::nullopt);

}  // namespace vantrel::clients
