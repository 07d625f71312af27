/*
 * Keeps a ttk::notebook's tabs in step with named pages and runs the create, raise and lower
 * callbacks when the shown tab changes. The widget and a Tcl command share one State: the
 * constructor binds <<NotebookTabChanged>> to that command, which calls State::Changed, while
 * Select and InsertPage call Changed directly so the callbacks have run before the queued event
 * arrives. That later event finds current already equal to the shown page and does nothing. State
 * maps each page name to its frame path and remembers which names have had create.
 */
#include "tk/notebook.h"

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace vantrel::tk {

struct Notebook::State {
  Interp* interp = nullptr;
  std::string notebook;
  std::map<std::string, std::string> page_of_name;  // name -> frame path
  // Names whose create callback has run. RemovePage erases a name here, so a page added again
  // under the same name gets create again.
  std::set<std::string> created;
  // The page the callbacks last saw as shown. It is nullopt before the first page and after the
  // shown page is removed.
  std::optional<std::string> current;
  NotebookCallbacks callbacks;
  CommandHandle on_change;
  // A tab event that arrives while callbacks run (a dialog inside one runs
  // the event loop) is handled once they are done, never in their middle.
  bool in_event = false;
  bool event_again = false;

  // Reverse lookup by linear search; a frame that the map does not hold gives nullopt.
  std::optional<std::string> NameOfFrame(const std::string& frame) const {
    for (const auto& [name, path] : page_of_name) {
      if (path == frame) return name;
    }
    return std::nullopt;
  }

  std::optional<std::string> ShownNow() const {
    // With no argument, ttk's select gives the shown tab's frame path, or "" when the notebook has
    // no tabs.
    const std::string frame = interp->Call({notebook, "select"}).String();
    if (frame.empty()) return std::nullopt;
    return NameOfFrame(frame);
  }

  // Brings the callbacks in line with the tab that ttk shows now.
  void Changed() {
    const std::optional<std::string> shown = ShownNow();
    // Returns early when the page is unchanged (a repeated or self-queued event) or when no page
    // is shown.
    if (shown == current || !shown) return;
    if (current && callbacks.lower) {
      try {
        callbacks.lower(*current);
      } catch (...) {
        // The old page stays: select it again without callbacks (the event
        // this queues finds nothing changed).
        interp->Call({notebook, "select", page_of_name.at(*current)});
        throw;
      }
    }
    // From here the change counts as done. If create or raise throws, current stays the new page,
    // and create is not retried because the name is already in created.
    current = shown;
    // insert(...).second is true only the first time a name is shown, which limits create to once
    // per page.
    if (created.insert(*shown).second && callbacks.create) callbacks.create(*shown);
    if (callbacks.raise) callbacks.raise(*shown);
  }
};

Notebook::Notebook(Window parent) : notebook_(parent.NewChild("notebook")), state_(std::make_shared<State>()) {
  Interp& in = parent.interp();
  state_->interp = &in;
  state_->notebook = notebook_.path();
  State* raw = state_.get();
  // The command captures a plain pointer. State's lifetime comes from the shared_ptr handed to
  // KeepWhileWindowExists below.
  state_->on_change =
      in.CreateCommand(in.UniqueCommandName("notebook_changed"), [raw](const CommandArgs&) {
        if (raw->in_event) {
          raw->event_again = true;
          return;
        }
        raw->in_event = true;
        try {
          // Loops until no tab event arrived during the last pass, so a tab change made inside a
          // callback is handled by one more Changed.
          do {
            raw->event_again = false;
            raw->Changed();
          } while (raw->event_again);
        } catch (...) {
          // in_event is cleared before rethrowing; otherwise every later tab event would be taken
          // as nested and only set event_again.
          raw->in_event = false;
          throw;
        }
        raw->in_event = false;
      });
  in.Call({"ttk::notebook", notebook_});
  in.Call({"bind", notebook_, "<<NotebookTabChanged>>", List{state_->on_change.name()}});
  in.KeepWhileWindowExists(notebook_.path(), state_);
}

void Notebook::SetCallbacks(NotebookCallbacks callbacks) { state_->callbacks = std::move(callbacks); }

Window Notebook::AddPage(const std::string& name, const std::string& title, int width, int height) {
  return InsertPage(-1, name, title, width, height);
}

Window Notebook::InsertPage(int position, const std::string& name, const std::string& title, int width,
                            int height) {
  // Checked before any widget is created, so a duplicate name leaves the notebook unchanged.
  if (state_->page_of_name.count(name)) throw std::invalid_argument("a page named \"" + name + "\" exists");
  Interp& in = notebook_.interp();
  const Window page = notebook_.NewChild(name);
  in.Call({"ttk::frame", page});
  if (width > 0) page.Configure({"-width", width});
  if (height > 0) page.Configure({"-height", height});
  state_->page_of_name[name] = page.path();
  // "index end" gives the tab count. For example, with 3 tabs, position 3 or -1 appends, and
  // position 1 inserts before the second tab.
  const auto count = in.Call({notebook_, "index", "end"}).Int();
  if (position < 0 || position >= count) {
    in.Call({notebook_, "add", page, "-text", title});
  } else {
    in.Call({notebook_, "insert", position, page, "-text", title});
  }
  // ttk shows the first page added at once; its callbacks run now rather
  // than whenever the queued event arrives.
  if (!state_->current) state_->Changed();
  return page;
}

void Notebook::RemovePage(const std::string& name) {
  const auto found = state_->page_of_name.find(name);
  if (found == state_->page_of_name.end()) throw std::out_of_range("no page named \"" + name + "\"");
  const std::string frame = found->second;
  // current is dropped without running lower, so the next Changed finds no current page and runs
  // only create and raise.
  if (state_->current == name) state_->current.reset();
  state_->page_of_name.erase(found);
  state_->created.erase(name);
  Interp& in = notebook_.interp();
  in.Call({notebook_, "forget", frame});
  // forget only takes the tab out of the notebook; destroy removes the frame and everything built
  // in it.
  in.Call({"destroy", frame});
}

void Notebook::Select(const std::string& name) {
  notebook_.Call({"select", Page(name)});
  // Called directly so the callbacks have run when Select returns; the tab event queued by select
  // then sees no change.
  state_->Changed();
}

std::optional<std::string> Notebook::Selected() const { return state_->ShownNow(); }

std::vector<std::string> Notebook::PageNames() const {
  std::vector<std::string> names;
  // Follows ttk's tab order, not the map's name order; frames with no known name are skipped.
  for (const std::string& frame : notebook_.Call({"tabs"}).Strings()) {
    if (auto name = state_->NameOfFrame(frame)) names.push_back(*name);
  }
  return names;
}

int Notebook::Index(const std::string& name) const {
  return static_cast<int>(notebook_.Call({"index", Page(name)}).Int());
}

Window Notebook::Page(const std::string& name) const {
  const auto found = state_->page_of_name.find(name);
  if (found == state_->page_of_name.end()) throw std::out_of_range("no page named \"" + name + "\"");
  return Window(notebook_.interp(), found->second);
}

}  // namespace vantrel::tk
