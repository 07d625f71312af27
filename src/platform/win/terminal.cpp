#include "platform/terminal.h"

#include <io.h>
#include <stdio.h>

#include "platform/win/windows_api.h"

namespace vantrel::platform {

// A console, or the NUL device, which _isatty counts as a character device
// too; only a console can answer a question.
bool StandardInputIsTerminal() {
  const int descriptor = _fileno(stdin);
  return descriptor >= 0 && _isatty(descriptor) != 0;
}

// Only a console has a console mode: the NUL device, a pipe and a file do
// not, so a progress line never lands in them.
bool StandardErrorIsTerminal() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace vantrel::platform
