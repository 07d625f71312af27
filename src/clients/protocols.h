#pragma once
// The protocol class table: codes and display names, both ways.
//
// The table's order is the order of the protocol class dialog's buttons and
// the order in which client folders are searched for class folders.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::clients {

// Codes and display names at the same positions.
inline constexpr std::array<std::string_view, 3> vals = {"SMR", "AT", "EXP"};
inline constexpr std::array<std::string_view, 3> choices = {"BetaSMR", "Alpha-Theta", "Experimental"};

// The pseudo value that stands for every class in both look-ups.
inline constexpr std::string_view kAllProtocols = "_ALL_";

// The display name of `code` (exact, case-sensitive); for "_ALL_" the three
// names joined by commas ("BetaSMR,Alpha-Theta,Experimental"); else no value.
std::optional<std::string> ProtocolName(std::string_view code);

// The code of display name `name` (exact); for "_ALL_" the codes joined by
// commas ("SMR,AT,EXP"); else no value.
std::optional<std::string> ProtocolCode(std::string_view name);

}  // namespace vantrel::clients
