/*
 * Owns a uniquely named global Tcl variable. The first OnWrite registers a write trace whose
 * callback converts each new value to standard UTF-8 and passes it to the current observer. The
 * destructor removes the trace and then unsets the variable.
 */
#include "tk/variable.h"

#include <tcl.h>

#include "tk/report.h"
#include "tk/text.h"

namespace vantrel::tk {

struct Variable::Trace {
  Interp* interp;
  std::string name;
  std::function<void(const std::string&)> observer;
};

namespace {

// Always returns nullptr, so Tcl never sees the write fail; observer exceptions go to the report
// window instead of unwinding through Tcl's C frames.
char* TraceProc(ClientData client_data, Tcl_Interp* interp, const char*, const char*, int flags) {
  auto* trace = static_cast<Variable::Trace*>(client_data);
  // Nothing is read while the interpreter is being torn down.
  if (flags & TCL_INTERP_DESTROYED) return nullptr;
  if (!(flags & TCL_TRACE_WRITES) || !trace->observer) return nullptr;
  // The trace fires after the write, so reading the variable by its global name yields the new
  // value.
  Tcl_Obj* value = Tcl_GetVar2Ex(interp, trace->name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  const std::string text = value ? FromTclObj(value) : std::string();
  try {
    trace->observer(text);
  } catch (const std::exception& error) {
    ReportFailure(*trace->interp, {error.what(), "while observing the variable " + trace->name});
  } catch (...) {
    ReportFailure(*trace->interp, {"unknown failure", "while observing the variable " + trace->name});
  }
  return nullptr;
}

// Gives each Variable a distinct name: v1, v2, and so on.
unsigned long g_next_variable = 1;

}  // namespace

Variable::Variable(Interp& interp, const Arg& initial)
    : interp_(interp), name_("::vantrel::var::v" + std::to_string(g_next_variable++)) {
  Set(initial);
}

Variable::~Variable() {
  if (trace_) {
    // Removes the trace before trace_ is freed, so Tcl holds no pointer to the destroyed record.
    Tcl_UntraceVar2(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_TRACE_WRITES,
                    TraceProc, trace_.get());
  }
  Tcl_UnsetVar2(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

std::string Variable::Get() const { return GetObj().String(); }

Obj Variable::GetObj() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  // An unset or missing variable reads as an empty object rather than a null one.
  if (!value) return Obj(Tcl_NewObj());
  return Obj(value);
}

void Variable::Set(const Arg& value) { interp_.Call({"set", name_, value}); }

void Variable::OnWrite(std::function<void(const std::string& value)> observer) {
  if (!trace_) {
    // The trace is registered only once; later calls only replace the observer stored in the
    // record.
    trace_ = std::make_unique<Trace>(Trace{&interp_, name_, nullptr});
    Tcl_TraceVar2(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_TRACE_WRITES, TraceProc,
                  trace_.get());
  }
  trace_->observer = std::move(observer);
}

}  // namespace vantrel::tk
