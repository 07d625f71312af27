/*
 * Turns command-line path arguments into host paths. For a file to be made, it also refuses a new
 * name that the host cannot store under the name as it was typed.
 */
#include "path_arguments.h"

#include "platform/files.h"
#include "platform/terminal_text.h"
#include "platform/win_path.h"

namespace vantrel::tool {

std::string PathArgument(std::string_view argument) { return platform::HostPathFromArgument(argument); }

std::optional<std::string> OutputPathArgument(std::string_view argument, std::string& problem) {
  std::string path = PathArgument(argument);
  // The name is taken from the argument as typed, not from the converted path, so the check sees
  // the characters the user gave.
  const std::string name = platform::WinPath(std::string(argument)).Name();
  // Only a name that does not exist yet is refused; an existing path is found by its own bytes and
  // passes, even when its name has no host bytes.
  if (!platform::ArgumentNameHasHostBytes(name) && !platform::Exists(path)) {
    problem = "the name \"" + platform::EscapeControlCharacters(name) +
              "\" holds a character that Windows-1252 cannot store; nothing was written";
    return std::nullopt;
  }
  return path;
}

}  // namespace vantrel::tool
