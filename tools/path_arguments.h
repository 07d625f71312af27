#pragma once
// Paths given on the command line, as the platform's calls take them: a
// terminal types names in its own encoding, the host's files are named in
// Windows-1252 (platform::HostPathFromArgument converts once, here).

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::tool {

// The host path of a path argument that names something to read or look in
// (a package, a folder, a settings file).
std::string PathArgument(std::string_view argument);

// The host path of a path argument that names a file (or folder) to make. No
// value, with `problem` saying why, when it does not exist yet and its name has no
// host bytes (a character outside Windows-1252): it would be created under
// another name than the one given. An existing file of that name is found by
// its own bytes and may be replaced.
std::optional<std::string> OutputPathArgument(std::string_view argument, std::string& problem);

}  // namespace vantrel::tool
