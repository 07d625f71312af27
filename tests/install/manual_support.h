#pragma once
// Reading a program's --help and a manual page's roff source as their readers
// do, so that a test can say which commands and options of the one the other
// leaves out.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::testing {

// The terms that a --help text names, read line by line:
// - a usage line (its first word, after an optional "usage:", is `program`)
//   names its command path, the program and the lower-case words right after
//   it (only when there are such words), and every option in it (a word that
//   starts with '-', once brackets and '|' are taken off); the line's
//   description, after the first gap of two blanks, is not read;
// - an indented line whose first word is followed by a gap of two blanks
//   names that word (an argument such as IN_ARVEL, or an option);
// - every other line is prose.
// In order of appearance, each term once.
std::vector<std::string> TermsOfHelp(std::string_view program, std::string_view help);

// The text of a roff page as the reader sees its words: comments dropped,
// request names dropped and their arguments kept (run together for the
// alternating-font requests such as .BR, with blanks for the others), font
// and special-character escapes dropped, "\-" as '-' and "\e" as '\', every
// run of white space as one blank.
std::string ManualText(std::string_view roff);

// Whether `text` holds `phrase` with no letter, digit, '_' or '-' right
// before or after it: "--form" is not found in "--format".
bool HoldsPhrase(std::string_view text, std::string_view phrase);

// The terms of `help` (see TermsOfHelp) that the page `roff` does not hold.
std::vector<std::string> MissingFromManual(std::string_view program, std::string_view help, std::string_view roff);

}  // namespace vantrel::testing
