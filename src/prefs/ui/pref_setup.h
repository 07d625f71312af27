#pragma once
// The preferences editor: the pages of a definition file (my_prefs.h) as
// the tabs of a notebook, in ascending byte order of the page keys, each
// page a scrolled column of rows, one per preference, chosen by type. A
// page's values come from its value file through a UserPrefs store made
// when the page is raised; leaving the page saves it. A page whose values
// cannot all be taken holds the user: the change of page is refused and the
// error stays pending until that page is raised again.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "prefs/my_prefs.h"
#include "prefs/reporter.h"
#include "prefs/ui/option_widgets.h"
#include "prefs/user_prefs.h"
#include "tk/labeled_widget.h"
#include "tk/notebook.h"
#include "tk/scrolled_frame.h"
#include "tk/variable.h"
#include "tk/window.h"

namespace vantrel::prefs {

// The answers of PrefSetup.
enum PrefSetupCode : int {
  kPrefSetupWindowClosed = -1,  // the window's close control ended the editor
  kPrefSetupClosed = 0,         // "Close preferences window" ended it
  kPrefSetupCannotOpen = 4,     // the definition file cannot be opened
  kPrefSetupCannotDecode = 5,   // it cannot be decoded, holds a page of the wrong shape, or no page at all
};

inline constexpr const char* kStoreButton = "STORE settings";
inline constexpr const char* kResetButton = "Reset to stored";
inline constexpr const char* kCloseButton = "Close preferences window";
inline constexpr const char* kSaveNotice = "Values are only saved if the STORE button is pressed";
inline constexpr const char* kStoredMessage = "Data STORED";

// A value of a row that cannot be taken (a word in a number field, a
// character the host's code page cannot store).
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A labelled widget whose content is one plain label (component contents,
// packed at the top, filling the width): the read-only rows.
class LabelWidget {
 public:
  LabelWidget(tk::Window parent, const std::string& label_text);
  tk::Window frame() const { return labeled_.frame(); }
  tk::Window contents() const { return contents_; }
  const tk::LabeledWidget& labeled() const { return labeled_; }

 private:
  tk::LabeledWidget labeled_;
  tk::Window contents_;
};

class PrefsEditor;

// The kind of widget a row is.
enum class RowKind { kTitle, kReadOnly, kBoolean, kEnum, kInteger, kHex, kFloat, kColor, kHexColor, kText, kFont, kEntry };

struct PrefsNoteOptions {
  // Called with the store after every Save in which every row was taken.
  std::function<void(UserPrefs& store)> savecommand{};
};

// One page of the editor, built inside a notebook page over one store.
class PrefsNote : public std::enable_shared_from_this<PrefsNote> {
 public:
  // Empties `page` and builds the rows, the buttons and the notice.
  static std::shared_ptr<PrefsNote> Create(tk::Window page, std::shared_ptr<UserPrefs> store,
                                           PrefsNoteOptions options = {});

  // Loads the store's values into the rows.
  void show();
  // "Save", "Cancel" (reset to stored) or "Exit" (close), as the buttons
  // send them. "Save" throws SaveError at the first row that cannot be
  // taken: the rows before it are assigned in memory and the value file is
  // not written; when every row is taken the file is written once and the
  // "Data STORED" window shows for two seconds.
  void command(const std::string& action);
  void Save();

  // The raise procedure's target: the editor and this page's name. Without
  // it, "Cancel" and "Exit" only save.
  struct Recall {
    PrefsEditor* editor = nullptr;
    std::string page;
  };
  std::optional<Recall> recall;

  UserPrefs& store() const { return *store_; }
  tk::ScrolledFrame& scrolled() { return *scrolled_; }
  tk::Window button(const std::string& label) const;

  // For tests and the report: each row's kind, its input widget (entry,
  // spinbox, text, menu button, check button, colour or font button, or the
  // contents label) and its variable, by value name as the order spells it.
  RowKind kind(const std::string& name) const;
  tk::Window widget(const std::string& name) const;
  tk::Window label(const std::string& name) const;
  std::string variable_text(const std::string& name) const;

  struct Row;
  ~PrefsNote();

 private:
  PrefsNote(tk::Window page, std::shared_ptr<UserPrefs> store, PrefsNoteOptions options);
  void Build();
  const Row& RowOf(const std::string& name) const;

  tk::Window page_;
  std::shared_ptr<UserPrefs> store_;
  PrefsNoteOptions options_;
  std::unique_ptr<tk::ScrolledFrame> scrolled_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::map<std::string, std::string> buttons_;
};

struct PrefSetupOptions {
  std::string basepath{};                   // value folder; "\" added when missing
  std::optional<std::string> geometry{};    // applied to the window first
  Limitations limitations{};                // page name -> values shown read-only
  std::optional<std::string> deffilebase{}; // definition folder; none or "": the value folder
  bool allowextra = false;                  // append the pages' extra enumeration items
  // Out, when given: why the definitions cannot be used (codes 4 and 5).
  std::string* failure_reason = nullptr;
  // Test seam: called once the editor shows and is about to wait.
  std::function<void(PrefsEditor& editor)> on_waiting{};
  // The installation's lock, held while a page is stored (UserPrefsOptions).
  std::string lock_file{};
};

// The editor's state and procedures.
class PrefsEditor {
 public:
  PrefsEditor(tk::Window window, std::string deffile, PrefsReporter& reporter, PrefSetupOptions options = {});
  ~PrefsEditor();
  PrefsEditor(const PrefsEditor&) = delete;
  PrefsEditor& operator=(const PrefsEditor&) = delete;

  // Reads the definitions: 0, or kPrefSetupCannotOpen / kPrefSetupCannotDecode
  // (load_failure() then says why).
  int Load();
  const std::string& load_failure() const { return load_failure_; }
  // Builds the notebook in the window (after a successful Load) and raises
  // the first page; the window's close control calls waydown.
  void Show();
  // Waits until the editor ends, removes the notebook, gives the window its
  // previous close handler back and returns the code.
  int Wait();
  // The code once written (the editor has ended), else none.
  std::optional<int> result() const { return waitvar_; }

  // The notebook callbacks and the close control.
  void createcmd(const std::string& page);
  void raisecmd(const std::string& page);
  void lowercmd(const std::string& page);
  void waydown();
  // The buttons' actions that need the editor.
  void Reset(const std::string& page);
  void Exit(const std::string& page);

  tk::Notebook& notebook() { return *notebook_; }
  const std::vector<std::string>& kord() const { return kord_; }
  const PageDefinition& page(const std::string& key) const { return pages_.at(key); }
  std::shared_ptr<PrefsNote> pd() const { return pd_; }
  std::shared_ptr<UserPrefs> px_value() const { return px_value_; }
  std::optional<std::string> errorpend() const;
  // Set only while "Reset to stored" switches pages, so that leaving a page
  // then saves nothing: first the page is left for a neighbour, then raised
  // again. Clear at every other time.
  enum class ResetPhase { kLeavingPage, kReturningToPage };
  std::optional<ResetPhase> reset_flag() const { return reset_flag_; }
  tk::Window window() const { return window_; }

 private:
  tk::Window window_;
  std::string deffile_;
  PrefsReporter& reporter_;
  PrefSetupOptions options_;
  std::string value_folder_;
  std::string load_failure_;
  std::map<std::string, PageDefinition> pages_;
  std::vector<std::string> kord_;
  std::unique_ptr<tk::Notebook> notebook_;
  std::shared_ptr<UserPrefs> px_value_;
  std::shared_ptr<PrefsNote> pd_;
  struct Pending {
    std::string page;
    std::shared_ptr<UserPrefs> store;
  };
  std::optional<Pending> errorpend_;
  std::optional<ResetPhase> reset_flag_;
  std::optional<int> waitvar_;
  std::optional<std::string> previous_close_;
  std::optional<std::pair<std::int64_t, std::int64_t>> previous_minsize_;
  std::shared_ptr<void> close_command_;
};

// Opens the editor in `window` for definition file `deffile` and waits until
// it ends; the answers are those of PrefSetupCode. Messages of the stores
// go through `reporter` ("Configuration Error").
int PrefSetup(tk::Window window, const std::string& deffile, PrefsReporter& reporter,
              PrefSetupOptions options = {});

}  // namespace vantrel::prefs
