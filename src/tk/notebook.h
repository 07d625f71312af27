#pragma once
// A tabbed notebook (ttk::notebook) whose pages are named, with callbacks
// when a page is shown for the first time, shown, and left.
//
// When the shown page changes from Q to P (the user clicks a tab, or
// Select), `lower(Q)` runs first; when it throws, the change is undone (Q
// stays shown, no other callback runs) and the exception goes on: out of
// Select to its caller, out of a click to the failure report. Otherwise
// `create(P)` runs when P is shown for the first time, then `raise(P)`.
// Adding the first page shows it, with its callbacks.
//
// The notebook widget is not placed; the caller packs or grids widget().

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/window.h"

namespace vantrel::tk {

struct NotebookCallbacks {
  std::function<void(const std::string& page)> create{};
  std::function<void(const std::string& page)> raise{};
  std::function<void(const std::string& page)> lower{};
};

class Notebook {
 public:
  explicit Notebook(Window parent);

  Window widget() const { return notebook_; }

  // Callbacks for later changes; set them before adding the first page.
  void SetCallbacks(NotebookCallbacks callbacks);

  // Adds a page at the end (InsertPage: before position `position`) with the
  // tab text `title` and returns its frame, in which the caller builds the
  // content. A width or height above 0 fixes the page's requested size.
  // Throws std::invalid_argument when a page of that name exists.
  Window AddPage(const std::string& name, const std::string& title, int width = 0, int height = 0);
  Window InsertPage(int position, const std::string& name, const std::string& title, int width = 0,
                    int height = 0);
  // Removes the page and destroys its content. Removing the shown page runs
  // no lower callback. Throws std::out_of_range for an unknown name.
  void RemovePage(const std::string& name);

  // Shows the page, running the callbacks as described above.
  void Select(const std::string& name);
  // The page shown now.
  std::optional<std::string> Selected() const;
  std::vector<std::string> PageNames() const;
  // Position of the page's tab, from 0. Throws std::out_of_range.
  int Index(const std::string& name) const;
  Window Page(const std::string& name) const;

 private:
  struct State;
  Window notebook_;
  std::shared_ptr<State> state_;
};

}  // namespace vantrel::tk
