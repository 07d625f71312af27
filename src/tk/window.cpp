/*
 * Turns a Window's path into Tcl command words: each method builds a word list with the path first
 * and passes it to the interpreter, so every query reflects Tk's current state. ChildPath produces
 * the unique names that Tk accepts, and NewChild uses them.
 */
#include "tk/window.h"

#include <vector>

namespace vantrel::tk {

bool Window::Exists() const { return interp_->Call({"winfo", "exists", path_}).Bool(); }

Obj Window::Call(std::initializer_list<Arg> words_after_path) const {
  std::vector<Arg> words;
  // One extra slot is reserved for the path word in front of the caller's words.
  words.reserve(words_after_path.size() + 1);
  words.emplace_back(path_);
  words.insert(words.end(), words_after_path.begin(), words_after_path.end());
  return interp_->Call(std::span<const Arg>(words));
}

void Window::Configure(std::initializer_list<Arg> option_value_pairs) const {
  std::vector<Arg> words;
  words.reserve(option_value_pairs.size() + 2);
  words.emplace_back(path_);
  words.emplace_back("configure");
  words.insert(words.end(), option_value_pairs.begin(), option_value_pairs.end());
  interp_->Call(std::span<const Arg>(words));
}

std::string Window::Cget(std::string_view option) const { return Call({"cget", option}).String(); }

Window Window::Toplevel() const { return Window(*interp_, interp_->Call({"winfo", "toplevel", path_}).String()); }

Window Window::NewChild(std::string_view stem) const { return Window(*interp_, ChildPath(path_, stem)); }

void Window::Destroy() const {
  // Checking existence first makes a repeated Destroy do nothing.
  if (Exists()) interp_->Call({"destroy", path_});
}

std::string ChildPath(std::string_view parent, std::string_view stem) {
  static unsigned long counter = 0;
  std::string name;
  for (const char c : stem) {
    if (c >= 'A' && c <= 'Z') {
      name.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      name.push_back(c);
    }
    // The kept stem is capped at 24 characters.
    if (name.size() >= 24) break;
  }
  // For example, "OK Button!" reduces to "okbutton" and becomes "okbutton7" when the counter
  // reaches 7; "3D" becomes "w3d", and an empty stem becomes "w" plus the number.
  if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z')) name = "w" + name;
  name += std::to_string(++counter);
  std::string path(parent);
  // No dot is added after the root ".", so that a child of the root is ".name" rather than
  // "..name".
  if (path != ".") path += ".";
  return path + name;
}

}  // namespace vantrel::tk
