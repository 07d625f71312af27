/*
 * Implements the reference-counted handle to a Tcl object and turns typed call words into new Tcl
 * objects. Obj holds one reference for its lifetime: copying adds one, moving hands it over, and
 * assignment swaps with a by-value parameter, so the old reference is released when that parameter
 * dies. Each read goes through Tcl's own parser and reports failure as a TclError that carries the
 * text and the error code "TCL VALUE".
 */
#include "tk/obj.h"

#include <tcl.h>

#include "tk/text.h"

namespace vantrel::tk {
namespace {

[[noreturn]] void ThrowNot(const char* what, Tcl_Obj* object) {
  // A null object reads as "", so the message shows empty quotes.
  const std::string text = object ? FromTclObj(object) : std::string();
  throw TclError("expected " + std::string(what) + " but got \"" + text + "\"", {}, "TCL VALUE");
}

}  // namespace

Obj::Obj(Tcl_Obj* object) : object_(object) {
  if (object_) Tcl_IncrRefCount(object_);
}

Obj::Obj(const Obj& other) : object_(other.object_) {
  if (object_) Tcl_IncrRefCount(object_);
}

Obj::Obj(Obj&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }

// Copy-and-swap: the parameter is already a copy or a moved-from value, and its destructor drops
// the reference this object held before.
Obj& Obj::operator=(Obj other) noexcept {
  std::swap(object_, other.object_);
  return *this;
}

Obj::~Obj() {
  if (object_) Tcl_DecrRefCount(object_);
}

std::string Obj::String() const { return object_ ? FromTclObj(object_) : std::string(); }

std::int64_t Obj::Int() const {
  Tcl_WideInt value = 0;
  // With a null interpreter Tcl leaves no error result; the message comes from ThrowNot instead.
  if (!object_ || Tcl_GetWideIntFromObj(nullptr, object_, &value) != TCL_OK) {
    ThrowNot("integer", object_);
  }
  return value;
}

double Obj::Double() const {
  double value = 0;
  if (!object_ || Tcl_GetDoubleFromObj(nullptr, object_, &value) != TCL_OK) {
    ThrowNot("floating-point number", object_);
  }
  return value;
}

bool Obj::Bool() const {
  int value = 0;
  if (!object_ || Tcl_GetBooleanFromObj(nullptr, object_, &value) != TCL_OK) {
    ThrowNot("boolean", object_);
  }
  return value != 0;
}

std::vector<Obj> Obj::Elements() const {
  std::vector<Obj> out;
  if (!object_) return out;
  int count = 0;
  Tcl_Obj** items = nullptr;
  // items points into the list's own storage; each element gets its own reference through Obj's
  // constructor.
  if (Tcl_ListObjGetElements(nullptr, object_, &count, &items) != TCL_OK) ThrowNot("list", object_);
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.emplace_back(items[i]);
  return out;
}

std::vector<std::string> Obj::Strings() const {
  std::vector<std::string> out;
  for (const Obj& item : Elements()) out.push_back(item.String());
  return out;
}

List::List(std::initializer_list<Arg> words) : items(words) {}

List& List::Append(Arg word) {
  items.push_back(std::move(word));
  return *this;
}

Arg::Arg(const std::vector<std::string>& strings) {
  List list;
  list.items.reserve(strings.size());
  for (const std::string& s : strings) list.items.emplace_back(s);
  value_ = std::move(list);
}

Tcl_Obj* Arg::ToTcl() const {
  struct Visitor {
    Tcl_Obj* operator()(const std::string& s) const { return ToTclObj(s); }
    Tcl_Obj* operator()(std::int64_t n) const { return Tcl_NewWideIntObj(n); }
    Tcl_Obj* operator()(double d) const { return Tcl_NewDoubleObj(d); }
    // An existing object is passed as itself; an empty Obj becomes a new empty object.
    Tcl_Obj* operator()(const Obj& o) const { return o.empty() ? Tcl_NewObj() : o.get(); }
    Tcl_Obj* operator()(const List& l) const {
      Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
      // Appending takes a reference to each new element, so the list owns the count-0 objects
      // built for its words.
      for (const Arg& item : l.items) Tcl_ListObjAppendElement(nullptr, list, item.ToTcl());
      return list;
    }
  };
  return std::visit(Visitor{}, value_);
}

std::string Arg::Text() const {
  // Wrapping the result in Obj takes a reference and releases it afterwards, so a newly built
  // object is freed once its text is read.
  Obj holder(ToTcl());
  return holder.String();
}

}  // namespace vantrel::tk
