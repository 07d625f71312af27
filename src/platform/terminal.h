#pragma once
// Whether a person may be at the other end of standard input: a program that
// asks a question reads the answer only from a terminal, and refuses rather
// than waits when its input is a pipe, a file or nothing.

namespace vantrel::platform {

bool StandardInputIsTerminal();

}  // namespace vantrel::platform
