#pragma once
// Reading one member of a ZIP archive, for the archived-client list. Kept in
// one file so that it can give way to the package archive module.
//
// The archive is opened read-only with its consistency checked; members are
// found by their exact stored name (no encoding guessed); content is read in
// chunks up to a hard cap, never sized from what the archive declares, and
// every read and the close are checked (a bad CRC shows only there).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::clients {

// Members larger than this are refused.
inline constexpr std::size_t kArchiveMemberCap = std::size_t{64} << 20;

// The content of the first of `names` that the archive at `path` holds with
// a non-empty content, or no value: the archive cannot be opened or fails
// its consistency check, no such member has content, or a member cannot be
// read in full (damaged, or larger than kArchiveMemberCap). Never throws for
// a bad archive.
std::optional<std::string> ReadFirstArchiveMember(std::string_view path, const std::vector<std::string>& names);

}  // namespace vantrel::clients
