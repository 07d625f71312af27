#include "platform/terminal.h"

#include <io.h>
#include <stdio.h>

namespace vantrel::platform {

// A console, or the NUL device, which _isatty counts as a character device
// too; only a console can answer a question.
bool StandardInputIsTerminal() {
  const int descriptor = _fileno(stdin);
  return descriptor >= 0 && _isatty(descriptor) != 0;
}

}  // namespace vantrel::platform
