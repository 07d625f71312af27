/*
 * Two modal questions built on tk::MessageDialog: one asks for a layout of a protocol class, the
 * other for a protocol class. The layout question offers only the layouts whose default plan file
 * exists in the installation that the edict names. The protocol question offers the protocol
 * table's display names. Both put the optional cancel label after the other buttons, and both turn
 * a pressed cancel or a closed window into no value. The layout question maps the pressed label
 * back to its code through two vectors kept in step.
 */
#include "clients/ui/layout_dialogs.h"

#include <vector>

#include "clients/layouts.h"
#include "clients/protocols.h"
#include "common/installation.h"
#include "platform/files.h"
#include "tk/font.h"
#include "tk/message_dialog.h"

namespace vantrel::clients {

namespace {

// Splits at every comma and keeps empty pieces, with no trimming: "a,,b" gives "a", "", "b", and
// "" gives one empty string. On the last piece find returns npos, so npos - start makes substr
// take the rest of the text.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::optional<std::string> GetLayoutSelection(tk::Window root, const std::string& pcode, const common::Edict& edict,
                                              const std::optional<std::string>& canx) {
  // The loop reads lines[i] for each code index, so there must be at least as many selection lines
  // as catalogue codes, in the same order.
  const std::vector<std::string> lines = LayoutSelectionLines();
  const std::vector<std::string> codes = GetLayoutCode("ALL");
  const common::Installation installation = common::Installation::FromEdict(edict);

  std::vector<std::string> offered_lines;
  std::vector<std::string> offered_codes;
  for (size_t i = 0; i < codes.size(); ++i) {
    // A layout is offered only when its default plan exists: for pcode "X" and code "A" that is
    // <program>\Preferences\X\stages.A. The two offered vectors grow together, so one index names
    // a line and its code.
    if (platform::IsRegularFile(installation.DefaultPlan(pcode, codes[i]).str())) {
      offered_lines.push_back(lines[i]);
      offered_codes.push_back(codes[i]);
    }
  }
  // With no plan on disk no dialog is shown, and the first catalogue code is answered.
  if (offered_codes.empty()) return GetLayoutCode(0LL);

  std::vector<std::string> buttons = offered_lines;
  // The cancel label comes after the layout buttons, so a layout line equal to it is taken as
  // cancel by the check below.
  if (canx) buttons.push_back(*canx);
  tk::MessageDialog dialog(root, {.title = "Choose layout",
                                  .text = "Select layout",
                                  .buttons = buttons,
                                  .button_box_side = tk::ButtonBoxSide::kSouth,
                                  .button_orient = tk::ButtonOrient::kVertical,
                                  .button_style = {.font = tk::Font(root.interp(), "Lucida Console", 12, {},
                                                                    tk::Pitch::kFixed)},
                                  .geometry = "+50+50"});
  const std::optional<std::string> answer = dialog.Activate();
  // An empty answer means the window was closed rather than a button pressed.
  if (!answer || (canx && *answer == *canx)) return std::nullopt;
  // The pressed button's position names the layout; reading the code back
  // out of the label would misread codes that hold ")" or blanks.
  for (size_t i = 0; i < offered_lines.size(); ++i) {
    if (offered_lines[i] == *answer) return offered_codes[i];
  }
  // Reached when the answer matches no offered line; the first catalogue code is then the
  // fallback.
  return GetLayoutCode(0LL);
}

std::optional<std::string> SelectProtocol(tk::Window root, const std::string& text,
                                          const std::optional<std::string>& canx) {
  // ProtocolName(kAllProtocols) gives every display name joined by commas, and each piece becomes
  // one button in that order.
  std::vector<std::string> buttons = SplitAtCommas(ProtocolName(kAllProtocols).value_or(""));
  if (canx) buttons.push_back(*canx);
  tk::MessageDialog dialog(root, {.title = "Choosing protocol class",
                                  .text = text,
                                  .buttons = buttons,
                                  .button_box_side = tk::ButtonBoxSide::kSouth,
                                  .geometry = "+0+60"});
  const std::optional<std::string> answer = dialog.Activate();
  if (!answer || (canx && *answer == *canx)) return std::nullopt;
  // The pressed label is a display name, and ProtocolCode maps it back to the class code.
  return ProtocolCode(*answer);
}

}  // namespace vantrel::clients
