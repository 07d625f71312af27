/*
 * Maps protocol class codes to display names and back, by position in the two parallel tables of
 * protocols.h. The pseudo value kAllProtocols answers the whole target table joined by commas
 * instead of one entry.
 */
#include "clients/protocols.h"

namespace vantrel::clients {

namespace {

template <size_t N>
std::string JoinWithCommas(const std::array<std::string_view, N>& items) {
  std::string joined;
  for (const auto item : items) {
    if (!joined.empty()) joined += ',';
    joined += item;
  }
  return joined;
}

template <size_t N>
std::optional<std::string> LookUp(std::string_view key, const std::array<std::string_view, N>& from,
                                  const std::array<std::string_view, N>& to) {
  // Checked before the table, so "_ALL_" is answered as the joined list and never compared with a
  // table entry.
  if (key == kAllProtocols) return JoinWithCommas(to);
  for (size_t i = 0; i < N; ++i) {
    if (from[i] == key) return std::string(to[i]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProtocolName(std::string_view code) { return LookUp(code, vals, choices); }

std::optional<std::string> ProtocolCode(std::string_view name) { return LookUp(name, choices, vals); }

}  // namespace vantrel::clients
