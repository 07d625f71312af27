/*
 * Routes file, message-box and colour requests through a replaceable NativeDialogs provider. The
 * default provider turns each request into a call to Tk's standard dialog commands. Current holds
 * the active provider, which starts as a Tk provider created once. ScopedNativeDialogs installs
 * another provider for its lifetime and then restores the previous one. The free Ask and Show
 * functions always go through whichever provider is current.
 */
#include "tk/native_dialogs.h"

namespace vantrel::tk {
namespace {

// Builds the words shared by the open and save dialogs. An empty string or an empty type list
// leaves its option out, so Tk's default applies.
std::vector<Arg> FileWords(const char* command, Window parent, const FileDialogRequest& request) {
  std::vector<Arg> words = {command, "-parent", parent};
  if (!request.title.empty()) words.insert(words.end(), {"-title", request.title});
  if (!request.file_types.empty()) {
    List types;
    // Each type becomes a two-element list of description and patterns, and -filetypes takes the
    // list of these lists.
    for (const FileType& type : request.file_types) types.Append(List{type.description, type.patterns});
    words.insert(words.end(), {"-filetypes", types});
  }
  if (!request.initial_dir.empty()) words.insert(words.end(), {"-initialdir", request.initial_dir});
  if (!request.initial_file.empty()) words.insert(words.end(), {"-initialfile", request.initial_file});
  if (!request.default_extension.empty()) {
    words.insert(words.end(), {"-defaultextension", request.default_extension});
  }
  return words;
}

// Tk's file and colour dialogs return an empty string when cancelled, and that becomes no value.
std::optional<std::string> PathOrNothing(const Obj& result) {
  std::string path = result.String();
  if (path.empty()) return std::nullopt;
  return path;
}

class TkNativeDialogs : public NativeDialogs {
 public:
  std::optional<std::string> OpenFile(Window parent, const FileDialogRequest& request) override {
    const std::vector<Arg> words = FileWords("tk_getOpenFile", parent, request);
    return PathOrNothing(parent.interp().Call(std::span<const Arg>(words)));
  }

  std::optional<std::string> SaveFile(Window parent, const FileDialogRequest& request) override {
    std::vector<Arg> words = FileWords("tk_getSaveFile", parent, request);
    // Only the save dialog takes this option, and it is always passed, whether true or false.
    words.insert(words.end(), {"-confirmoverwrite", request.confirm_overwrite});
    return PathOrNothing(parent.interp().Call(std::span<const Arg>(words)));
  }

  std::string ShowMessageBox(Window parent, const MessageBoxRequest& request) override {
    std::vector<Arg> words = {"tk_messageBox", "-parent", parent,        "-type",    TkName(request.type),
                              "-icon",         TkName(request.icon), "-title", request.title, "-message",
                              request.message};
    if (!request.detail.empty()) words.insert(words.end(), {"-detail", request.detail});
    if (request.default_button) words.insert(words.end(), {"-default", *request.default_button});
    // Tk returns the symbolic name of the pressed button, for example "yes" or "no" for the yesno
    // type.
    return parent.interp().Call(std::span<const Arg>(words)).String();
  }

  std::optional<std::string> ChooseColor(Window parent, const ColorRequest& request) override {
    std::vector<Arg> words = {"tk_chooseColor", "-parent", parent};
    if (!request.title.empty()) words.insert(words.end(), {"-title", request.title});
    if (!request.initial_color.empty()) words.insert(words.end(), {"-initialcolor", request.initial_color});
    return PathOrNothing(parent.interp().Call(std::span<const Arg>(words)));
  }
};

// Both statics are built on first use. The Tk provider is owned here, and the returned reference
// to the pointer lets ScopedNativeDialogs reassign it.
NativeDialogs*& Current() {
  static std::unique_ptr<NativeDialogs> tk_dialogs = MakeTkNativeDialogs();
  static NativeDialogs* current = tk_dialogs.get();
  return current;
}

}  // namespace

const char* TkName(MessageBoxType type) {
  switch (type) {
    case MessageBoxType::kOk:
      return "ok";
    case MessageBoxType::kOkCancel:
      return "okcancel";
    case MessageBoxType::kYesNo:
      return "yesno";
    case MessageBoxType::kYesNoCancel:
      return "yesnocancel";
    case MessageBoxType::kRetryCancel:
      return "retrycancel";
    case MessageBoxType::kAbortRetryIgnore:
      return "abortretryignore";
  }
  // Reached only for a value outside the enumerators.
  return "ok";
}

const char* TkName(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kError:
      return "error";
    case MessageBoxIcon::kInfo:
      return "info";
    case MessageBoxIcon::kQuestion:
      return "question";
    case MessageBoxIcon::kWarning:
      return "warning";
  }
  return "info";
}

std::unique_ptr<NativeDialogs> MakeTkNativeDialogs() { return std::make_unique<TkNativeDialogs>(); }

NativeDialogs& CurrentNativeDialogs() { return *Current(); }

// Only a pointer is stored, so `provider` must outlive this object. Nested scopes restore each
// earlier provider as they unwind in reverse order.
ScopedNativeDialogs::ScopedNativeDialogs(NativeDialogs& provider) : previous_(Current()) { Current() = &provider; }

ScopedNativeDialogs::~ScopedNativeDialogs() { Current() = previous_; }

// The provider is looked up at every call, so a scope installed later takes effect at once.
std::optional<std::string> AskOpenFile(Window parent, const FileDialogRequest& request) {
  return CurrentNativeDialogs().OpenFile(parent, request);
}

std::optional<std::string> AskSaveFile(Window parent, const FileDialogRequest& request) {
  return CurrentNativeDialogs().SaveFile(parent, request);
}

std::string ShowMessageBox(Window parent, const MessageBoxRequest& request) {
  return CurrentNativeDialogs().ShowMessageBox(parent, request);
}

std::optional<std::string> AskColor(Window parent, const ColorRequest& request) {
  return CurrentNativeDialogs().ChooseColor(parent, request);
}

}  // namespace vantrel::tk
