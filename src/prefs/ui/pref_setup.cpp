/*
 * Loads page definitions into a PrefsEditor, shows one notebook tab per page and waits until the
 * editor is closed, returning a code. Raising a tab builds a PrefsNote over a fresh UserPrefs
 * store: one row per store key, its widget chosen by the key's type; show() fills the rows from
 * the store and Save() converts them back and writes the value file once. Leaving a tab saves it;
 * a failing save records the page and its store as pending and forces the notebook back to that
 * page. Reset rebuilds a page by removing and reinserting its tab, with reset_flag_ keeping
 * lowercmd from saving meanwhile.
 */
#include "prefs/ui/pref_setup.h"

#include <algorithm>

#include "common/ui/command.h"
#include "formats/object_stream.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "prefs/prefs_error.h"
#include "tk/counter.h"
#include "tk/entry_validation.h"
#include "tk/option_menu.h"
#include "tk/report.h"
#include "tk/text.h"

namespace vantrel::prefs {

namespace {

using formats::StreamValue;

// Turns a name as the order spells it into the store's key: each underscore becomes a blank, so
// "font_size" gives "font size".
std::string Blanks(std::string name) {
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// Converts widget text (UTF-8) to host bytes; a character the host code page lacks throws
// SaveError naming the row by its comment, so Save stops before the file is written.
std::string HostText(const std::string& utf8, const std::string& comment) {
  std::optional<std::string> host = tk::Utf8ToHost(utf8);
  if (!host) {
    throw SaveError("The value of \"" + tk::HostToUtf8(platform::CutForMessage(comment)) +
                    "\" holds a character that cannot be stored");
  }
  return *host;
}

// Always throws; the message names the row, the refused text (both cut for the message) and
// `what`, the form that was expected.
[[noreturn]] void CannotTake(const std::string& comment, const std::string& text, const char* what) {
  throw SaveError("The value of \"" + tk::HostToUtf8(platform::CutForMessage(comment)) + "\" cannot be taken: \"" +
                  platform::CutForMessage(text) + "\" is not " + what);
}

}  // namespace

// --- LabelWidget ------------------------------------------------------------

LabelWidget::LabelWidget(tk::Window parent, const std::string& label_text)
    : labeled_(parent, label_text), contents_(labeled_.interior().NewChild("contents")) {
  tk::Interp& in = parent.interp();
  // The contents label is left-anchored and fills the width; callers give it a text variable or a
  // relief.
  in.Call({"label", contents_, "-anchor", "w", "-justify", "left"});
  in.Call({"pack", contents_, "-side", "top", "-fill", "x"});
}

// --- PrefsNote --------------------------------------------------------------

struct PrefsNote::Row {
  // RowOf matches a row by this name or by key.
  std::string name;     // as the order spells it
  std::string key;      // with blanks: the store's name
  // Used both for the row's label and for naming the row in save errors.
  std::string comment;  // host bytes
  // Decides the widget built in Build and how show() and Save() convert the value.
  RowKind kind;
  // Every row gets one, starting empty; text rows read their widget instead.
  std::unique_ptr<tk::Variable> variable;
  // Kept for packing, label alignment and label().
  std::optional<tk::LabeledWidget> labeled;
  // Path of the row's input widget, used by show(), Save() and widget().
  std::string widget;
  // Only enum rows set menu, only colour rows set color, only font rows set font.
  std::unique_ptr<tk::OptionMenu> menu;
  std::unique_ptr<OptionColorButton> color;
  std::unique_ptr<OptionFontButton> font;
};

PrefsNote::PrefsNote(tk::Window page, std::shared_ptr<UserPrefs> store, PrefsNoteOptions options)
    : page_(page), store_(std::move(store)), options_(std::move(options)) {}

PrefsNote::~PrefsNote() = default;

std::shared_ptr<PrefsNote> PrefsNote::Create(tk::Window page, std::shared_ptr<UserPrefs> store,
                                             PrefsNoteOptions options) {
  // Build calls weak_from_this, which is empty until a shared_ptr owns the note, so construction
  // and building are kept apart here.
  std::shared_ptr<PrefsNote> note(new PrefsNote(page, std::move(store), std::move(options)));
  note->Build();
  return note;
}

namespace {

RowKind KindOf(const UserPrefs& store, const std::string& key) {
  const std::string type = store.TypeOf(key);
  if (store.IsReadOnly(key)) return type == "title" ? RowKind::kTitle : RowKind::kReadOnly;
  if (type == "boolean") return RowKind::kBoolean;
  if (type == "enum") return RowKind::kEnum;
  if (type == "integer") return RowKind::kInteger;
  if (type == "hex") return RowKind::kHex;
  if (type == "float") return RowKind::kFloat;
  if (type == "color") return RowKind::kColor;
  if (type == "hexcolor") return RowKind::kHexColor;
  if (type == "text") return RowKind::kText;
  if (type == "font") return RowKind::kFont;
  return RowKind::kEntry;
}

}  // namespace

void PrefsNote::Build() {
  // Creates the bottom button bar, the scrolled rows and one row per store key, then aligns all
  // the labels.
  tk::Interp& in = page_.interp();
  // An earlier build of this page goes first.
  for (const std::string& child : in.Call({"winfo", "children", page_}).Strings()) in.Call({"destroy", child});
  // The page keeps the size the notebook gave it; the rows scroll inside.
  in.Call({"pack", "propagate", page_, 0});

  const tk::Window bottom = page_.NewChild("buttons");
  in.Call({"frame", bottom});
  // Packed before the expanding scrolled frame, so pack gives the buttons their space first and
  // they stay visible on a short page.
  in.Call({"pack", bottom, "-side", "bottom", "-fill", "x", "-padx", 10, "-pady", 5});
  const tk::Window box = bottom.NewChild("box");
  in.Call({"frame", box});
  in.Call({"pack", box, "-side", "top", "-fill", "x"});
  const std::pair<const char*, const char*> buttons[] = {
      {kStoreButton, "Save"}, {kResetButton, "Cancel"}, {kCloseButton, "Exit"}};
  // The Tcl command holds only a weak pointer, so it does not keep the note alive; once the note
  // is gone, pressing does nothing.
  std::weak_ptr<PrefsNote> weak = weak_from_this();
  int column = 0;
  for (const auto& [label, action] : buttons) {
    const tk::Window button = box.NewChild(label);
    // The bound argument {action} arrives as args[0].
    common::Command press(in, "command",
                          [weak](const common::Command::Args& args, const common::Command::Keywords&) {
                            // The page may be rebuilt while its own button runs; keep it until done.
                            if (const std::shared_ptr<PrefsNote> self = weak.lock()) self->command(args.at(0));
                          },
                          {action});
    in.Call({"button", button, "-text", label, "-command", press.Word()});
    // Ties the Tcl command to the button widget, so it outlives the local `press`.
    press.KeepAliveWith(button);
    // One uniform group: every button as wide as the widest.
    in.Call({"grid", button, "-row", 0, "-column", column, "-sticky", "ew", "-padx", 3, "-pady", 3});
    in.Call({"grid", "columnconfigure", box, column, "-uniform", "buttons", "-weight", 1});
    ++column;
    buttons_[label] = button.path();
  }
  // Three columns as wide as the widest label, with their padding: a page
  // narrower than that would clip "Close preferences window".
  std::int64_t widest = 0;
  for (const auto& [label, path] : buttons_) {
    widest = std::max(widest, in.Call({"winfo", "reqwidth", path}).Int());
  }
  // Three buttons, each the widest width plus 3 pixels of padx on both sides, plus the bar's 10
  // pixels on both sides: a widest of 150 gives 3 * 156 + 20 = 488.
  const std::int64_t needed = 3 * (widest + 2 * 3) + 2 * 10;
  std::int64_t configured = 0;
  try {
    // cget returns the width as given; a form with units such as "5c" is not an integer and
    // throws.
    configured = in.Call({page_, "cget", "-width"}).Int();
  } catch (const tk::TclError&) {
    // A width in other units: leave it.
    configured = needed;
  }
  // Only widens the page; a larger configured width is kept.
  if (configured < needed) page_.Configure({"-width", needed});
  const tk::Window notice = bottom.NewChild("notice");
  in.Call({"label", notice, "-text", kSaveNotice});
  in.Call({"pack", notice, "-side", "top"});

  scrolled_ = std::make_unique<tk::ScrolledFrame>(page_, tk::ScrolledFrameOptions{.fill_width = false});
  in.Call({"pack", scrolled_->frame(), "-side", "top", "-fill", "both", "-expand", 1});
  const tk::Window interior = scrolled_->interior();

  // Collected so AlignLabels can give every row's comment the same width at the end.
  std::vector<tk::LabeledWidget> labels;
  for (const std::string& name : store_->keys()) {
    auto row = std::make_unique<Row>();
    row->name = name;
    row->key = Blanks(name);
    row->comment = store_->CommentOf(row->key);
    row->kind = KindOf(*store_, row->key);
    row->variable = std::make_unique<tk::Variable>(in, "");
    const std::string label = tk::HostToUtf8(row->comment);
    switch (row->kind) {
      case RowKind::kTitle:
      case RowKind::kReadOnly: {
        LabelWidget widget(interior, label);
        // A title shows only its comment; its contents label gets a ridge but no text.
        if (row->kind == RowKind::kTitle) {
          widget.contents().Configure({"-relief", "ridge", "-borderwidth", 2});
        } else {
          // A read-only value is shown through the row variable, which show() sets.
          widget.contents().Configure({"-textvariable", row->variable->name(), "-background", "gray90"});
        }
        row->labeled = widget.labeled();
        row->widget = widget.contents().path();
        break;
      }
      case RowKind::kBoolean: {
        OptionToggle toggle(interior, label);
        // show() writes "1" or "0" here; Save reads the variable back by Tcl's boolean rules.
        toggle.checkbutton().Configure({"-variable", row->variable->name(), "-anchor", "w"});
        row->labeled = toggle.labeled();
        row->widget = toggle.checkbutton().path();
        break;
      }
      case RowKind::kEnum: {
        row->menu = std::make_unique<tk::OptionMenu>(interior, label);
        std::vector<std::string> items;
        for (const std::string& item : store_->EnumItemsOf(row->key)) items.push_back(tk::HostToUtf8(item));
        row->menu->SetItems(items);
        tk::Variable* variable = row->variable.get();
        // Choosing an item writes its text into the row variable, which Save converts to host
        // bytes; the row owns both the menu and the variable.
        row->menu->SetCommand([variable](const std::string& item) { variable->Set(item); });
        row->labeled = row->menu->labeled();
        row->widget = row->menu->menubutton().path();
        break;
      }
      case RowKind::kInteger:
      case RowKind::kHex:
      case RowKind::kFloat: {
        // Integer rows count whole numbers, float rows real numbers in steps of 0.1, hex rows
        // hexadecimal numbers in steps of 1.
        const tk::CounterKind kind = row->kind == RowKind::kInteger ? tk::CounterKind::kInteger
                                     : row->kind == RowKind::kFloat ? tk::CounterKind::kReal
                                                                    : tk::CounterKind::kHex;
        tk::Counter counter(interior, label, {.kind = kind, .step = row->kind == RowKind::kFloat ? 0.1 : 1.0},
                            row->variable.get());
        row->labeled = counter.labeled();
        row->widget = counter.spinbox().path();
        break;
      }
      case RowKind::kColor:
      case RowKind::kHexColor:
        row->color = std::make_unique<OptionColorButton>(
            interior, label,
            OptionColorButtonOptions{.variable = row->variable.get(), .hex = row->kind == RowKind::kHexColor});
        row->labeled = row->color->labeled();
        row->widget = row->color->button().path();
        break;
      case RowKind::kText: {
        tk::LabeledWidget labeled(interior, label);
        const tk::Window text = labeled.interior().NewChild("text");
        const tk::Window bar = labeled.interior().NewChild("scrollbar");
        // The text and the scrollbar drive each other: the text reports its view to the bar, the
        // bar scrolls the text.
        in.Call({"text", text, "-width", 20, "-height", 5, "-wrap", "word", "-yscrollcommand",
                 tk::List{bar.path(), "set"}});
        in.Call({"scrollbar", bar, "-orient", "vertical", "-command", tk::List{text.path(), "yview"}});
        in.Call({"pack", bar, "-side", "right", "-fill", "y"});
        in.Call({"pack", text, "-side", "left", "-fill", "both", "-expand", 1});
        row->labeled = labeled;
        row->widget = text.path();
        break;
      }
      case RowKind::kFont:
        row->font = std::make_unique<OptionFontButton>(interior, label,
                                                       OptionFontButtonOptions{.variable = row->variable.get()});
        row->labeled = row->font->labeled();
        row->widget = row->font->button().path();
        break;
      case RowKind::kEntry: {
        tk::LabeledWidget labeled(interior, label);
        const tk::Window entry = labeled.interior().NewChild("entry");
        in.Call({"entry", entry, "-textvariable", row->variable->name()});
        // KindOf has no case for "password", so such keys arrive here as plain entries and are
        // masked with asterisks.
        if (store_->TypeOf(row->key) == "password") entry.Configure({"-show", "*"});
        // The value goes into a host file: a character the code page cannot
        // store is refused as it is typed, not found later by Save.
        tk::RestrictToHostCodePage(entry);
        in.Call({"pack", entry, "-side", "left", "-fill", "x", "-expand", 1});
        row->labeled = labeled;
        row->widget = entry.path();
        break;
      }
    }
    in.Call({"pack", row->labeled->frame(), "-side", "top", "-fill", "x", "-pady", 2});
    labels.push_back(*row->labeled);
    rows_.push_back(std::move(row));
  }
  tk::AlignLabels(labels);
}

void PrefsNote::show() {
  // Sets every row from the store's current value, the value's text form converted from host bytes
  // to UTF-8.
  tk::Interp& in = page_.interp();
  for (const std::unique_ptr<Row>& row : rows_) {
    const StreamValue& value = store_->Get(row->key);
    const std::string text = tk::HostToUtf8(TextForm(value));
    switch (row->kind) {
      case RowKind::kBoolean: {
        std::string shown = text;
        try {
          // A value the store takes as a boolean is shown as "1" or "0", the values the check
          // button uses.
          shown = std::to_string(store_->valueToBoolean(row->key, value));
        } catch (const ConversionError&) {
          // The store keeps a text it rejected; the check button shows it as off.
        }
        row->variable->Set(shown);
        break;
      }
      case RowKind::kEnum: {
        row->variable->Set(text);
        // The menu shows the item the value file will receive, by the
        // store's own rule (an item, or a position, negative ones from the
        // end); a value the store would replace leaves the menu as it is.
        std::optional<StreamValue> shown;
        try {
          // The converted item is wrapped as bytes, so ShowStoredValue matches it as text before
          // trying it as a position.
          shown = StreamValue::Bytes(store_->valueToEnum(row->key, value, false));
        } catch (const ConversionError&) {
        }
        if (shown) ShowStoredValue(*row->menu, *shown);
        break;
      }
      case RowKind::kColor:
      case RowKind::kHexColor:
        row->color->set(text);
        break;
      case RowKind::kText: {
        std::string lines = text;
        // The stored form separates lines with '|': "a|b" shows as two lines.
        std::replace(lines.begin(), lines.end(), '|', '\n');
        // Cleared first, so showing the page again does not append a second copy.
        in.Call({row->widget, "delete", "1.0", "end"});
        in.Call({row->widget, "insert", "end", lines});
        break;
      }
      default:
        row->variable->Set(text);
    }
  }
}

void PrefsNote::Save() {
  // Converts each row to a StreamValue, assigns it in the store, writes the file and then shows a
  // short notice.
  tk::Interp& in = page_.interp();
  UserPrefs& store = *store_;
  // Every row is assigned in memory first; the file is written once, and
  // only when every row was taken, so a failing row never leaves it half
  // updated.
  store.storeOnChange = false;
  try {
    for (const std::unique_ptr<Row>& row : rows_) {
      StreamValue value;
      // Text rows are read from their widget; the others keep the variable's Tcl object so a
      // boolean can be read by Tcl's rules, not as plain text.
      const tk::Obj held = row->kind == RowKind::kText ? tk::Obj() : row->variable->GetObj();
      const std::string text = held.String();
      switch (row->kind) {
        case RowKind::kText:
          value = StreamValue::Bytes(
              HostText(std::string(platform::TrimWhiteSpaceRight(in.Call({row->widget, "get", "1.0", "end"}).String())),
                       row->comment));
          break;
        case RowKind::kHex:
          // A hex value is read straight from the spinbox, trimmed at both ends and stored as
          // bytes without conversion.
          value = StreamValue::Bytes(
              HostText(std::string(platform::TrimWhiteSpace(in.Call({row->widget, "get"}).String())), row->comment));
          break;
        // Numbers are taken as the store reads them from the value file, not
        // by the toolkit's rules (octal "010", hexadecimal "0x10", "1e3" for a
        // whole number, "inf"), so what is saved reads back the same.
        case RowKind::kInteger:
          try {
            value = store.readConverter_integer(row->key, StreamValue::Bytes(HostText(text, row->comment)));
          } catch (const ConversionError&) {
            CannotTake(row->comment, text, "a whole number");
          }
          break;
        case RowKind::kFloat:
          try {
            value = store.readConverter_float(row->key, StreamValue::Bytes(HostText(text, row->comment)));
          } catch (const ConversionError&) {
            CannotTake(row->comment, text, "a number");
          }
          break;
        case RowKind::kBoolean:
          try {
            // Tcl's boolean forms ("1", "yes", "on", "true" and their opposites) are taken; any
            // other text throws TclError.
            value = StreamValue::Bool(held.Bool());
          } catch (const tk::TclError&) {
            CannotTake(row->comment, text, "true or false");
          }
          break;
        default:
          value = StreamValue::Bytes(HostText(text, row->comment));
      }
      // Rows assigned before a failing row stay assigned in memory, but the file is not written.
      store.Set(row->key, std::move(value));
    }
    store.store();
  } catch (...) {
    // Restored before rethrowing, so the caller (lowercmd records the page as pending) sees the
    // store in its usual mode.
    store.storeOnChange = true;
    throw;
  }
  store.storeOnChange = true;

  const tk::Window notice = in.Root().NewChild("datastored");
  in.Call({"toplevel", notice});
  // Without a title of its own the window manager would show the widget's name.
  in.Call({"wm", "title", notice, kStoredMessage});
  in.Call({"wm", "geometry", notice, "200x150+200+200"});
  const tk::Window message = notice.NewChild("message");
  in.Call({"message", message, "-text", kStoredMessage, "-relief", "groove", "-width", 100, "-padx", 10, "-pady", 10});
  in.Call({"pack", message});
  // The notice removes itself after 2000 ms.
  in.Call({"after", 2000, tk::List{"destroy", notice.path()}});
  // Called only after the file was written.
  if (options_.savecommand) options_.savecommand(store);
}

// "Save" saves; "Cancel" lets the editor rebuild the page, discarding edits; "Exit" goes through
// the editor when there is one and only saves otherwise. Other words do nothing.
void PrefsNote::command(const std::string& action) {
  if (action == "Save") {
    Save();
  } else if (action == "Cancel") {
    if (recall) recall->editor->Reset(recall->page);
  } else if (action == "Exit") {
    if (recall) {
      recall->editor->Exit(recall->page);
    } else {
      Save();
    }
  }
}

// buttons_.at throws std::out_of_range for an unknown label.
tk::Window PrefsNote::button(const std::string& label) const { return tk::Window(page_.interp(), buttons_.at(label)); }

// The first row whose name or key equals `name` wins; none throws std::out_of_range.
const PrefsNote::Row& PrefsNote::RowOf(const std::string& name) const {
  for (const std::unique_ptr<Row>& row : rows_) {
    if (row->name == name || row->key == name) return *row;
  }
  throw std::out_of_range("no row " + name);
}

RowKind PrefsNote::kind(const std::string& name) const { return RowOf(name).kind; }
tk::Window PrefsNote::widget(const std::string& name) const { return tk::Window(page_.interp(), RowOf(name).widget); }
tk::Window PrefsNote::label(const std::string& name) const { return RowOf(name).labeled->label(); }
std::string PrefsNote::variable_text(const std::string& name) const { return RowOf(name).variable->Get(); }

// --- PrefsEditor ------------------------------------------------------------

PrefsEditor::PrefsEditor(tk::Window window, std::string deffile, PrefsReporter& reporter, PrefSetupOptions options)
    : window_(window), deffile_(std::move(deffile)), reporter_(reporter), options_(std::move(options)) {}

PrefsEditor::~PrefsEditor() {
  // The note and its store go before the notebook whose page holds their widgets.
  pd_.reset();
  if (notebook_ && notebook_->widget().Exists()) notebook_->widget().Destroy();
}

int PrefsEditor::Load() {
  // Returns 0 when at least one page was prepared, else a failure code with load_failure_ set.
  const PrefsFolders folders = ResolvePrefsFolders(options_.basepath, options_.deffilebase);
  value_folder_ = folders.values;
  const std::string& definition_folder = folders.definitions;
  const std::string path = definition_folder + deffile_;
  const auto refuse = [&](int code, const std::string& why) {
    load_failure_ = "Cannot use the preference definitions " + path + ": " + why;
    return code;
  };
  StreamValue definitions;
  try {
    definitions = formats::ReadObjectStreamTextFile(path);
  } catch (const platform::FileError& error) {
    // The error names the file itself.
    load_failure_ = std::string("Cannot open the preference definitions ") + error.what();
    return kPrefSetupCannotOpen;
  } catch (const formats::ObjectStreamError& error) {
    return refuse(kPrefSetupCannotDecode, error.what());
  }
  if (!definitions.is_dict()) return refuse(kPrefSetupCannotDecode, "they are not a dictionary of pages");
  for (const formats::StreamEntry& entry : definitions.entries()) {
    const std::optional<std::string> page_key = PageKey(entry.key);
    // PageKey gives no value for a key the host code page cannot hold; the whole load then fails.
    if (!page_key) return refuse(kPrefSetupCannotDecode, "a page key is not text the host's code page can store");
    const std::string& key = *page_key;
    // The VERSION entry is no page and gets no tab.
    if (key == "VERSION") continue;
    try {
      // Two entries whose keys give the same text leave the later one.
      pages_.insert_or_assign(key, PreparePage(key, entry.value, options_.limitations, options_.allowextra));
    } catch (const PrefsError& error) {
      return refuse(kPrefSetupCannotDecode, error.what());
    }
  }
  // A notebook without pages could never be closed from inside.
  if (pages_.empty()) return refuse(kPrefSetupCannotDecode, "they hold no page");
  // kord_ fixes the tab order; raisecmd and Reset map a tab's position back to its page through
  // it.
  for (const auto& [key, page] : pages_) kord_.push_back(key);  // the map keeps byte order
  return 0;
}

void PrefsEditor::Show() {
  tk::Interp& in = window_.interp();
  const tk::Window top = window_.Toplevel();
  if (options_.geometry) in.Call({"wm", "geometry", top, *options_.geometry});
  notebook_ = std::make_unique<tk::Notebook>(window_);
  // Only when the editor fills its own toplevel does it take over the close button, keeping the
  // old handler for Wait to restore.
  if (top == window_) {
    previous_close_ = in.Call({"wm", "protocol", top, "WM_DELETE_WINDOW"}).String();
    auto close = std::make_shared<common::Command>(
        in, "waydown", [this](const common::Command::Args&, const common::Command::Keywords&) { waydown(); });
    in.Call({"wm", "protocol", top, "WM_DELETE_WINDOW", close->Word()});
    close_command_ = close;
  }
  notebook_->SetCallbacks({.create = [this](const std::string& page) { createcmd(page); },
                           .raise = [this](const std::string& page) { raisecmd(page); },
                           .lower = [this](const std::string& page) { lowercmd(page); }});
  for (const std::string& key : kord_) notebook_->AddPage(key, tk::HostToUtf8(pages_.at(key).tab), 600, 500);
  notebook_->Select(kord_.front());
  in.Call({"pack", notebook_->widget(), "-side", "top", "-fill", "y", "-expand", 1, "-padx", 40});
  if (top == window_) {
    // The window never gets narrower than the pages with their padding, so
    // the page's buttons always show their whole labels.
    in.UpdateIdleTasks();
    const std::vector<tk::Obj> previous = in.Call({"wm", "minsize", top}).Elements();
    previous_minsize_ = {previous.at(0).Int(), previous.at(1).Int()};
    const std::int64_t width = in.Call({"winfo", "reqwidth", notebook_->widget()}).Int() + 2 * 40;
    in.Call({"wm", "minsize", top, std::max(width, previous_minsize_->first), previous_minsize_->second});
  }
}

int PrefsEditor::Wait() {
  // Blocks until Exit or waydown sets waitvar_ or the window is destroyed, then undoes what Show
  // changed on the toplevel.
  tk::Interp& in = window_.interp();
  if (options_.on_waiting) options_.on_waiting(*this);
  in.WaitUntil([&] { return waitvar_.has_value() || !window_.Exists(); });
  // The note and store go before the notebook that holds their widgets.
  pd_.reset();
  px_value_.reset();
  if (notebook_ && notebook_->widget().Exists()) notebook_->widget().Destroy();
  // With the window gone it serves only for the Exists tests below.
  const tk::Window top = window_.Exists() ? window_.Toplevel() : window_;
  if (previous_close_ && top.Exists()) in.Call({"wm", "protocol", top, "WM_DELETE_WINDOW", *previous_close_});
  if (previous_minsize_ && top.Exists()) {
    in.Call({"wm", "minsize", top, previous_minsize_->first, previous_minsize_->second});
  }
  close_command_.reset();
  // A destroyed window without a set code counts as closed by the window.
  return waitvar_.value_or(kPrefSetupWindowClosed);
}

std::optional<std::string> PrefsEditor::errorpend() const {
  if (!errorpend_) return std::nullopt;
  return errorpend_->page;
}

void PrefsEditor::createcmd(const std::string&) {}

void PrefsEditor::raisecmd(const std::string& page) {
  // Any raise ends a Reset phase; Reset sets the flag again before its second selection.
  reset_flag_.reset();
  if (errorpend_ && errorpend_->page != page) {
    // Leaving this page saves nothing while the error is pending.
    notebook_->Select(errorpend_->page);
    return;
  }
  // Tabs were added in kord_ order, so the tab's position gives its page definition.
  const PageDefinition& definition = pages_.at(kord_.at(static_cast<std::size_t>(notebook_->Index(page))));
  std::shared_ptr<UserPrefs> store;
  if (errorpend_) {
    // The pending store still holds the rows Set before the failure, so show() redisplays the
    // edited values.
    store = errorpend_->store;
    errorpend_.reset();
  } else {
    UserPrefsOptions store_options = StoreOptions(definition, value_folder_ + definition.file, SaywhyCallback(reporter_));
    store_options.lock_file = options_.lock_file;
    store = std::make_shared<UserPrefs>(std::move(store_options));
  }
  // No save command is given, so Save only writes the file and shows its notice.
  std::shared_ptr<PrefsNote> note = PrefsNote::Create(notebook_->Page(page), store);
  // The vertical scrollbar is kept static.
  note->scrolled().SetVerticalMode(tk::ScrollbarMode::kStatic);
  note->show();
  note->recall = PrefsNote::Recall{this, page};
  px_value_ = std::move(store);
  pd_ = std::move(note);
}

void PrefsEditor::lowercmd(const std::string& page) {
  // Nothing is saved while Reset moves tabs, when no page is loaded, or while an error is pending.
  if (reset_flag_) return;
  if (!px_value_) return;
  if (errorpend_) return;
  try {
    pd_->Save();  // writes the value file when every row is taken
  } catch (...) {
    // Recorded before rethrowing, so the next raise forces the notebook back to this page and
    // reuses its store.
    errorpend_ = Pending{page, px_value_};
    throw;
  }
  px_value_.reset();
  pd_.reset();
}

void PrefsEditor::Reset(const std::string& page) {
  // Moves to a neighbour (the previous tab, or the next when this is the first), removes and
  // reinserts this tab at the same position, then selects it, so raisecmd builds it from a fresh
  // store. For page 2 of 3: select page 1, remove, insert at 2, select 2.
  reset_flag_ = ResetPhase::kLeavingPage;
  const std::vector<std::string> names = notebook_->PageNames();
  const int position = notebook_->Index(page);
  if (position > 0) {
    notebook_->Select(names[static_cast<std::size_t>(position - 1)]);
  } else if (names.size() > 1) {
    notebook_->Select(names[1]);
  }
  notebook_->RemovePage(page);
  notebook_->InsertPage(position, page, tk::HostToUtf8(pages_.at(kord_.at(static_cast<std::size_t>(position))).tab),
                        600, 500);
  reset_flag_ = ResetPhase::kReturningToPage;
  notebook_->Select(page);
  // With a single tab the page was raised by its insertion already.
  reset_flag_.reset();
}

void PrefsEditor::Exit(const std::string& page) {
  // A failing Save throws out of Exit and leaves the editor open.
  if (pd_) pd_->Save();
  if (errorpend_) {
    // A pending error rebuilds the page from its pending store instead of closing.
    raisecmd(page);
  } else {
    // Ends Wait with the closed code.
    waitvar_ = kPrefSetupClosed;
  }
}

void PrefsEditor::waydown() {
  // The close button: the shown page is saved through lowercmd; a failure is reported and the
  // window stays.
  const std::optional<std::string> shown = notebook_->Selected();
  if (shown) {
    try {
      lowercmd(*shown);
    } catch (const std::exception& failure) {
      tk::ReportFailure(window_.interp(), {.message = failure.what(), .details = ""});
      return;
    }
  }
  if (errorpend_) {
    // With an error pending, the shown page is raised again; raisecmd returns the notebook to the
    // pending page if it is another.
    if (shown) raisecmd(*shown);
    return;
  }
  waitvar_ = kPrefSetupWindowClosed;
}

int PrefSetup(tk::Window window, const std::string& deffile, PrefsReporter& reporter, PrefSetupOptions options) {
  // Taken before `options` is moved into the editor.
  std::string* const failure_reason = options.failure_reason;
  PrefsEditor editor(window, deffile, reporter, std::move(options));
  if (const int code = editor.Load(); code != 0) {
    if (failure_reason != nullptr) *failure_reason = editor.load_failure();
    return code;
  }
  editor.Show();
  // Only reached when Load returned 0, so the notebook always has a first page to select.
  return editor.Wait();
}

}  // namespace vantrel::prefs
