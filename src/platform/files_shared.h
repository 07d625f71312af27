#pragma once
// What the portable part of files.h gives both platform halves. Private to
// src/platform.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform::detail {

// ".<name>.vtmp-XXXXXX" for a safe write of `name`: hidden on the host, never
// matched by the host's own patterns ("Stages.*", "presets.*"), and kept
// within the 255-byte name limit.
std::string TemporaryName(std::string_view name);

// Calls the hook of SetWritePauseHook, if any: once the temporary file of a
// safe write holds every byte, before it is flushed.
void CallWritePauseHook();

// The names that match the DOS wildcard `pattern`, "." and ".." left out,
// sorted byte-wise: what ListFolder answers from a folder's raw listing.
std::vector<std::string> MatchingSorted(std::vector<std::string> names, std::string_view pattern);

// `name` inside the Windows folder path `folder`, joined with "\\" unless
// the folder already ends in a separator.
std::string JoinWindows(const std::string& folder, std::string_view name);

}  // namespace vantrel::platform::detail
