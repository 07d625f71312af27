#pragma once
// The platform's own dialogs: open and save file, message box, colour
// chooser. All go through one replaceable provider: Tk's dialogs
// (tk_getOpenFile, tk_getSaveFile, tk_messageBox, tk_chooseColor) by
// default, a scripted stand-in in tests.
//
//   auto path = tk::AskSaveFile(root, {.title = "Select a filename to write SPX to",
//       .file_types = {{"Installable Session Plan files", {".SPX"}}, {"All files", {"*"}}},
//       .initial_dir = host_folder, .default_extension = ".SPX"});
//
// Paths handed in and returned are host paths as UTF-8 text, as the toolkit
// takes and gives them. Make one of a Windows path with
// platform::ResolveHostPathUtf8; turn an answer into the host bytes that the
// file calls take with platform::HostPathFromUtf8 (once: the file calls
// convert each name to the disk's form themselves).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk/window.h"

namespace vantrel::tk {

struct FileType {
  std::string description{};            // "Installable Session Plan files"
  std::vector<std::string> patterns{};  // extensions such as ".SPX", or "*"
};

struct FileDialogRequest {
  std::string title{};
  std::vector<FileType> file_types{};   // the first is selected at first
  std::string initial_dir{};            // host path, UTF-8; "" leaves the choice to the platform
  std::string initial_file{};           // file name shown at first
  std::string default_extension{};      // ".SPX": added to a name typed without one
  bool confirm_overwrite = true;      // save dialog: ask before replacing a file
};

enum class MessageBoxType { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel, kAbortRetryIgnore };
enum class MessageBoxIcon { kError, kInfo, kQuestion, kWarning };

struct MessageBoxRequest {
  MessageBoxType type = MessageBoxType::kOk;
  MessageBoxIcon icon = MessageBoxIcon::kInfo;
  std::string title{};
  std::string message{};
  std::string detail{};                  // smaller text below the message; "" for none
  std::optional<std::string> default_button{};  // "ok", "cancel", "yes", ...
};

struct ColorRequest {
  std::string title{};
  std::string initial_color{};  // a Tk colour ("red", "#ff0000"); "" for none
};

// The provider. The parent is the window the dialog belongs to (the
// withdrawn root is fine: the dialogs then stand alone).
class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  // The chosen path, or no value when cancelled.
  virtual std::optional<std::string> OpenFile(Window parent, const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFile(Window parent, const FileDialogRequest& request) = 0;
  // The pressed button as Tk names it: "ok", "cancel", "yes", "no",
  // "abort", "retry" or "ignore".
  virtual std::string ShowMessageBox(Window parent, const MessageBoxRequest& request) = 0;
  // "#rrggbb", or no value when cancelled. Throws TclError when the initial
  // colour is not one Tk knows.
  virtual std::optional<std::string> ChooseColor(Window parent, const ColorRequest& request) = 0;
};

// Tk's dialogs, called as object lists.
std::unique_ptr<NativeDialogs> MakeTkNativeDialogs();

// The provider in force (Tk's unless replaced).
NativeDialogs& CurrentNativeDialogs();

// Replaces the provider for the life of the object (a test seam); restores
// the previous one on destruction. `provider` must outlive the object.
class ScopedNativeDialogs {
 public:
  explicit ScopedNativeDialogs(NativeDialogs& provider);
  ~ScopedNativeDialogs();
  ScopedNativeDialogs(const ScopedNativeDialogs&) = delete;
  ScopedNativeDialogs& operator=(const ScopedNativeDialogs&) = delete;

 private:
  NativeDialogs* previous_;
};

// Shorthands through the current provider.
std::optional<std::string> AskOpenFile(Window parent, const FileDialogRequest& request);
std::optional<std::string> AskSaveFile(Window parent, const FileDialogRequest& request);
std::string ShowMessageBox(Window parent, const MessageBoxRequest& request);
std::optional<std::string> AskColor(Window parent, const ColorRequest& request);

// Names as Tk spells them ("yesnocancel", "warning").
const char* TkName(MessageBoxType type);
const char* TkName(MessageBoxIcon icon);

}  // namespace vantrel::tk
