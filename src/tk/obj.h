#pragma once
// Tcl values on the C++ side: an owning reference to a Tcl object (Obj), the
// words of a call (Arg, List) and the error of a failed call (TclError).
//
// Every word handed to Tcl is its own object, built from typed C++ data, so
// data never becomes script text: a string such as "[exec rm -rf ~]" is one
// word and stays that string.

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct Tcl_Obj;

namespace vantrel::tk {

// A Tcl call that failed: what() is Tcl's message (UTF-8); error_info() the
// Tcl stack trace ($errorInfo), error_code() the machine-readable code
// ($errorCode), both possibly empty.
class TclError : public std::runtime_error {
 public:
  explicit TclError(const std::string& message, std::string error_info = {}, std::string error_code = {})
      : std::runtime_error(message), error_info_(std::move(error_info)), error_code_(std::move(error_code)) {}
  const std::string& error_info() const { return error_info_; }
  const std::string& error_code() const { return error_code_; }

 private:
  std::string error_info_;
  std::string error_code_;
};

// One reference to a Tcl object, released on destruction. A default Obj is
// empty (no object). Copies share the object. Use only on the GUI thread.
class Obj {
 public:
  Obj() = default;
  // Takes a new reference to `object` (which may have reference count 0).
  explicit Obj(Tcl_Obj* object);
  Obj(const Obj& other);
  Obj(Obj&& other) noexcept;
  Obj& operator=(Obj other) noexcept;
  ~Obj();

  Tcl_Obj* get() const { return object_; }
  bool empty() const { return object_ == nullptr; }

  // The value as UTF-8 text ("" for an empty Obj).
  std::string String() const;
  // The value read as a number or boolean as Tcl reads them ("0x1F", "yes").
  // Throw TclError naming the text when it is not one.
  std::int64_t Int() const;
  double Double() const;
  bool Bool() const;
  // The value read as a Tcl list. Throws TclError when it is not a list.
  std::vector<Obj> Elements() const;
  std::vector<std::string> Strings() const;

 private:
  Tcl_Obj* object_ = nullptr;
};

class Arg;

// A Tcl list built from words, e.g. a binding script
// List{command_name, "%x", "%y"} or a font List{"DejaVu Sans Mono", 10}.
struct List {
  std::vector<Arg> items;
  List() = default;
  List(std::initializer_list<Arg> words);
  explicit List(std::vector<Arg> words) : items(std::move(words)) {}
  List& Append(Arg word);
};

// One word of a Tcl call: a string (UTF-8), an integer, a floating-point
// number, a list or an existing Tcl object.
class Arg {
 public:
  Arg(const char* text) : value_(std::string(text)) {}
  Arg(std::string text) : value_(std::move(text)) {}
  Arg(std::string_view text) : value_(std::string(text)) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Arg(T number) : value_(static_cast<std::int64_t>(number)) {}
  // Only a real bool, never a pointer converted to one.
  template <std::same_as<bool> T>
  Arg(T flag) : value_(static_cast<std::int64_t>(flag ? 1 : 0)) {}
  Arg(double number) : value_(number) {}
  Arg(Obj object) : value_(std::move(object)) {}
  Arg(List list) : value_(std::move(list)) {}
  // A list of strings, one element each.
  Arg(const std::vector<std::string>& strings);

  // A new Tcl object (reference count 0) for this word.
  Tcl_Obj* ToTcl() const;
  // The word's text as Tcl would print it (lists in Tcl list syntax).
  std::string Text() const;

 private:
  std::variant<std::string, std::int64_t, double, Obj, List> value_;
};

}  // namespace vantrel::tk
