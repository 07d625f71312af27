// The yardstick of the start-up benchmark: the least a Tk program does to
// show the menu's window. One top-level window with the menu's title, size,
// background and four buttons with the menu's first four labels, in the
// menu's font and wrap length, made straight through Tcl's C API (one object
// per word). It ends when its window is closed.
//
//   vantrel-bare-tk-window TITLE

#include <tcl.h>
#include <tk.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

Tcl_Obj* Word(const char* text) { return Tcl_NewStringObj(text, -1); }

Tcl_Obj* Word(int number) { return Tcl_NewIntObj(number); }

Tcl_Obj* FontWord() {
  Tcl_Obj* pair[] = {Word("Lucida Console"), Word(10)};
  return Tcl_NewListObj(2, pair);
}

// Evaluates one command whose words are given; exits on an error.
void Call(Tcl_Interp* interp, std::initializer_list<Tcl_Obj*> words) {
  std::vector<Tcl_Obj*> objv(words);
  for (Tcl_Obj* word : objv) Tcl_IncrRefCount(word);
  const int code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* word : objv) Tcl_DecrRefCount(word);
  if (code != TCL_OK) {
    std::fprintf(stderr, "vantrel-bare-tk-window: %s\n", Tcl_GetStringResult(interp));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-bare-tk-window TITLE\n");
    return 2;
  }
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) {
    std::fprintf(stderr, "vantrel-bare-tk-window: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  Call(interp, {Word("wm"), Word("withdraw"), Word(".")});
  Call(interp, {Word("toplevel"), Word(".menu"), Word("-background"), Word("#d9c9ff")});
  Call(interp, {Word("wm"), Word("title"), Word(".menu"), Word(argv[1])});
  Call(interp, {Word("wm"), Word("geometry"), Word(".menu"), Word("800x600+0+0")});
  // Closing the window ends the program, as "Done" ends the menu.
  Call(interp, {Word("wm"), Word("protocol"), Word(".menu"), Word("WM_DELETE_WINDOW"), Word("exit")});
  const char* labels[] = {"Create Installable Session Plan from Existing Client\n", "Install Session Plan ",
                          "Create Installable Presets from Existing Presets",
                          "Install Presets\n (You select protocol class)"};
  int number = 0;
  for (const char* label : labels) {
    char name[32];
    std::snprintf(name, sizeof name, ".menu.b%d", number++);
    Call(interp, {Word("button"), Word(name), Word("-text"), Word(label), Word("-font"), FontWord(),
                  Word("-wraplength"), Word(160), Word("-padx"), Word(0), Word("-pady"), Word(0)});
    Call(interp, {Word("pack"), Word(name), Word("-side"), Word("top"), Word("-anchor"), Word("e"),
                  Word("-padx"), Word(3), Word("-pady"), Word(3)});
  }
  Tk_MainLoop();
  Tcl_DeleteInterp(interp);
  return 0;
}
