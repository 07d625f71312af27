/*
 * Checks a roff manual page against a program's --help text. TermsOfHelp reads the help for terms:
 * command paths made of the program name and the lowercase words after it, options in each
 * synopsis, and indented argument names. ManualText turns the roff into one line of the text a
 * reader sees. It drops comment lines, joins request arguments and resolves escapes. HoldsPhrase
 * looks for a term with no word character on either side, and MissingFromManual returns, in help
 * order, each term the page text lacks.
 */
#include "manual_support.h"

#include <algorithm>
#include <cctype>

namespace vantrel::testing {

namespace {

// Splits on '\n' into views of `text`, so `text` must outlive them. A trailing newline adds no
// empty last line, but blank lines inside are kept: "a\n\nb" gives "a", "", "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Runs of any whitespace separate words, so no word is empty and blank input gives none.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}

// '-' and '_' count as word characters, so HoldsPhrase will not accept "--form" inside "--format"
// or "IN_ARVEL" inside "IN_ARVELX".
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// A subcommand word starts with a lowercase letter and holds only lowercase letters, digits and
// hyphens, so "FILE", "CODE" and "[--x]" end a command path.
bool IsCommandWord(std::string_view word) {
  if (word.empty() || !std::islower(static_cast<unsigned char>(word.front()))) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

// One or two leading hyphens, then a name that starts with a letter or digit: "-h" and
// "--text-mode" pass, while "-", "--" and "---x" do not.
bool IsOption(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  const std::string_view name = word.substr(word.starts_with("--") ? 2 : 1);
  return !name.empty() && std::isalnum(static_cast<unsigned char>(name.front())) &&
         std::all_of(name.begin(), name.end(), IsWordCharacter);
}

// Keeps the first-seen order and drops repeats, such as an option named on several usage lines.
void AddOnce(std::vector<std::string>& terms, std::string term) {
  if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(std::move(term));
}

// Splits the arguments of a roff request, honouring double quotes.
std::vector<std::string> RequestArguments(std::string_view text) {
  // Quoted arguments keep their blanks: `"prog guid encode " CODE` gives "prog guid encode " and
  // "CODE". A quote with no closing quote runs to the end of the line.
  std::vector<std::string> arguments;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string argument;
    if (text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') argument += text[i++];
      ++i;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t') argument += text[i++];
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

// Resolves the escapes of one line of text.
std::string Unescape(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char kind = text[++i];
    switch (kind) {
      case '-':
        plain += '-';
        break;
      case 'e':
      case '\\':
        plain += '\\';
        break;
      case '&':
        break;
      case ' ':
        plain += ' ';
        break;
      // Here `i` is on the 'f' or '('. Each branch leaves `i` on the last character of the escape,
      // and the loop's ++i steps past it: "\(bu" skips 2, "\f(CW" skips 3, "\f[BI]" jumps to ']',
      // and "\fB" skips 1.
      case 'f':  // \fB, \f(CW, \f[BI]
      case '(':  // \(bu, \(em: special characters, read as a blank
        if (kind == '(') {
          plain += ' ';
          i += 2;
        } else if (i + 1 < text.size() && text[i + 1] == '(') {
          i += 3;
        } else if (i + 1 < text.size() && text[i + 1] == '[') {
          const auto close = text.find(']', i);
          i = close == std::string_view::npos ? text.size() : close;
        } else {
          ++i;
        }
        break;
      default:
        plain += kind;
    }
  }
  return plain;
}

}  // namespace

// Per line: drop leading blanks and "usage:", then keep the synopsis up to the first double blank.
// The description after it is never read. Example: "usage: prog sub cmd [-h] X  text --not" yields
// "prog sub cmd" and "-h", but not "--not".
std::vector<std::string> TermsOfHelp(std::string_view program, std::string_view help) {
  std::vector<std::string> terms;
  for (const std::string_view line : Lines(help)) {
    std::string_view rest = TrimLeft(line);
    if (rest.starts_with("usage:")) rest = TrimLeft(rest.substr(6));
    const std::string_view synopsis = rest.substr(0, rest.find("  "));
    const std::vector<std::string> words = Words(synopsis);
    if (words.empty()) continue;
    if (words[0] == program) {
      std::string path(program);
      size_t i = 1;
      for (; i < words.size() && IsCommandWord(words[i]); ++i) path += " " + words[i];
      if (i > 1) AddOnce(terms, path);
      for (; i < words.size(); ++i) {
        std::string word = words[i];
        // Brackets and bars become blanks so "[--sham]" and "--version|--help" split into bare
        // options.
        std::replace_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']' || c == '|'; }, ' ');
        for (const std::string& part : Words(word)) {
          if (IsOption(part)) AddOnce(terms, part);
        }
      }
    } else if (rest.size() < line.size() && rest.substr(words[0].size()).starts_with("  ")) {
      AddOnce(terms, words[0]);
    }
  }
  return terms;
}

// Each line becomes plain text followed by a blank. Request names are dropped but their arguments
// are kept, so ".TH X 1" gives "X 1" and ".SH NAME" gives "NAME". All whitespace runs then
// collapse to one blank, with none at either end.
std::string ManualText(std::string_view roff) {
  std::string text;
  for (const std::string_view line : Lines(roff)) {
    std::string plain;
    // Comment lines are skipped before the request branch, so an option named only in a comment
    // does not count.
    if (line.starts_with(".\\\"") || line.starts_with("'\\\"")) continue;
    if (line.starts_with('.') || line.starts_with('\'')) {
      const auto gap = line.find_first_of(" \t");
      const std::string_view request = line.substr(1, gap == std::string_view::npos ? line.size() : gap - 1);
      const std::vector<std::string> arguments =
          RequestArguments(gap == std::string_view::npos ? std::string_view() : line.substr(gap));
      // .BR, .IR, .RB and the like alternate fonts with no blank between
      // their arguments.
      const bool alternating = request.size() == 2 && std::string_view("BIR").find(request[0]) != std::string_view::npos &&
                               std::string_view("BIR").find(request[1]) != std::string_view::npos;
      for (size_t i = 0; i < arguments.size(); ++i) {
        // `.BR prog " clients" " list"` reads "prog clients list", while `.BR prog clients list`
        // reads "progclientslist", as troff would print them.
        if (i > 0 && !alternating) plain += ' ';
        plain += arguments[i];
      }
    } else {
      plain = line;
    }
    text += Unescape(plain);
    text += ' ';
  }
  std::string collapsed;
  for (const char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c));
    if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed += blank ? ' ' : c;
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

// An empty phrase is never held. A match counts only if the character on each side is absent or is
// not a word character.
bool HoldsPhrase(std::string_view text, std::string_view phrase) {
  if (phrase.empty()) return false;
  // Restarting at at + 1 also tries overlapping matches, so a bounded occurrence after an
  // unbounded one is still found.
  for (auto at = text.find(phrase); at != std::string_view::npos; at = text.find(phrase, at + 1)) {
    const bool clear_before = at == 0 || !IsWordCharacter(text[at - 1]);
    const size_t end = at + phrase.size();
    const bool clear_after = end == text.size() || !IsWordCharacter(text[end]);
    if (clear_before && clear_after) return true;
  }
  return false;
}

// An empty result means the page names every term of the help.
std::vector<std::string> MissingFromManual(std::string_view program, std::string_view help, std::string_view roff) {
  const std::string text = ManualText(roff);
  std::vector<std::string> missing;
  for (std::string& term : TermsOfHelp(program, help)) {
    if (!HoldsPhrase(text, term)) missing.push_back(std::move(term));
  }
  return missing;
}

}  // namespace vantrel::testing
