#pragma once
// Whether a person may be at the other end of standard input or standard
// error: a program that asks a question reads the answer only from a
// terminal, and refuses rather than waits when its input is a pipe, a file
// or nothing; a progress line is drawn only where someone watches it, never
// into a file or a pipe that a script reads.

namespace vantrel::platform {

bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace vantrel::platform
