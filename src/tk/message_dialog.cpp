#include "tk/message_dialog.h"

#include <algorithm>
#include <stdexcept>

#include "tk/geometry.h"

namespace vantrel::tk {
namespace {

bool Vertical(ButtonBoxSide side) { return side == ButtonBoxSide::kEast || side == ButtonBoxSide::kWest; }

bool VerticalButtons(const MessageDialogOptions& options) {
  return options.button_orient == ButtonOrient::kVertical || Vertical(options.button_box_side);
}

const char* PackSide(ButtonBoxSide side) {
  switch (side) {
    case ButtonBoxSide::kNorth:
      return "top";
    case ButtonBoxSide::kSouth:
      return "bottom";
    case ButtonBoxSide::kEast:
      return "right";
    case ButtonBoxSide::kWest:
      return "left";
  }
  return "bottom";
}

// The options of `style` that are set, after those of `base` that `style`
// leaves unset, as words of the call that makes the button.
void AppendStyle(std::vector<Arg>& words, const ButtonStyle& base, const ButtonStyle& style) {
  if (const auto& font = style.font ? style.font : base.font) words.insert(words.end(), {"-font", *font});
  if (const auto& wrap = style.wraplength ? style.wraplength : base.wraplength) {
    words.insert(words.end(), {"-wraplength", *wrap});
  }
  if (const auto& pady = style.pady ? style.pady : base.pady) words.insert(words.end(), {"-pady", *pady});
}

}  // namespace

ButtonBoxSide ButtonBoxSideFromCode(std::string_view code) {
  if (code == "n") return ButtonBoxSide::kNorth;
  if (code == "s") return ButtonBoxSide::kSouth;
  if (code == "e") return ButtonBoxSide::kEast;
  if (code == "w") return ButtonBoxSide::kWest;
  throw std::invalid_argument("button box side must be n, s, e or w, not \"" + std::string(code) + "\"");
}

MessageDialog::MessageDialog(Window parent, MessageDialogOptions options)
    : parent_(parent),
      options_(std::move(options)),
      top_(parent.NewChild("dialog")),
      main_(top_.NewChild("main")),
      message_(main_.NewChild("message")),
      box_(top_.NewChild("buttons")) {
  for (std::size_t i = 0; i < options_.buttons.size(); ++i) {
    if (std::count(options_.buttons.begin(), options_.buttons.end(), options_.buttons[i]) > 1) {
      throw std::invalid_argument("two buttons are labelled \"" + options_.buttons[i] + "\"");
    }
  }
  if (options_.default_button &&
      std::find(options_.buttons.begin(), options_.buttons.end(), *options_.default_button) ==
          options_.buttons.end()) {
    throw std::invalid_argument("the default button \"" + *options_.default_button + "\" is not a button");
  }

  Interp& in = interp();
  end_command_ = in.CreateCommand(in.UniqueCommandName("dialog_end"), [this](const CommandArgs& args) {
    End(args.empty() ? std::string() : args[0]);
  });
  close_command_ =
      in.CreateCommand(in.UniqueCommandName("dialog_close"), [this](const CommandArgs&) { End(std::nullopt); });
  return_command_ = in.CreateCommand(in.UniqueCommandName("dialog_return"), [this](const CommandArgs&) {
    if (!default_ || answered_) return;
    const Window target = button(*default_);
    if (target.Cget("-state") != "disabled") target.Call({"invoke"});
  });

  in.Call({"toplevel", top_, "-class", "VantrelDialog"});
  if (options_.font) {
    // The pattern names this window alone (its name is unique in the
    // process). Tk cannot take an entry back, so each such dialog leaves one
    // small entry behind; the menu makes one per pass.
    const std::string& path = top_.path();
    in.Call({"option", "add", "*" + path.substr(path.rfind('.') + 1) + "*Font", *options_.font, "widgetDefault"});
  }
  // Built withdrawn: it appears, placed, only when activated.
  in.Call({"wm", "withdraw", top_});
  in.Call({"wm", "title", top_, options_.title});
  in.Call({"wm", "protocol", top_, "WM_DELETE_WINDOW", List{close_command_.name()}});
  in.Call({"frame", box_});
  in.Call({"frame", main_});
  in.Call({"label", message_, "-text", options_.text, "-justify", "left", "-padx", 20, "-pady", 20});
  in.Call({"pack", box_, "-side", PackSide(options_.button_box_side), "-fill",
           Vertical(options_.button_box_side) ? "y" : "x"});
  in.Call({"pack", main_, "-side", "top", "-fill", "both", "-expand", 1});
  in.Call({"pack", message_, "-side", "top"});
  in.Call({"bind", top_, "<Return>", List{return_command_.name()}});
  in.Call({"bind", top_, "<KP_Enter>", List{return_command_.name()}});

  const std::vector<std::string> labels = options_.buttons;
  for (const std::string& label : labels) AddButton(label);
  SetDefaultButton(options_.default_button);
}

MessageDialog::~MessageDialog() {
  try {
    top_.Destroy();
  } catch (const TclError&) {
    // The interpreter is on its way out and took the window with it.
  }
}

Window MessageDialog::AddButton(const std::string& label, const ButtonStyle& style) {
  if (std::find(labels_.begin(), labels_.end(), label) != labels_.end()) {
    throw std::invalid_argument("a button labelled \"" + label + "\" exists already");
  }
  const Window button = box_.NewChild(label);
  std::vector<Arg> words{"button", button, "-text", label, "-default", default_ ? "normal" : "disabled", "-command",
                         List{end_command_.name(), label}};
  AppendStyle(words, options_.button_style, style);
  interp().Call(words);
  labels_.push_back(label);
  buttons_.push_back(button);
  GridButtons();
  return button;
}

void MessageDialog::GridButtons() {
  // Buttons sit in cells with spacer cells between and around them that
  // share the free length. In a row the button cells form one uniform group,
  // so every button is as wide as the widest. In a column they share one
  // grid column, which already makes them as wide as the widest; their rows
  // keep each button's own height, since a uniform row taller than its
  // button would add its slack to the gaps beside that button only.
  const bool vertical = VerticalButtons(options_);
  const char* configure = vertical ? "rowconfigure" : "columnconfigure";
  Interp& in = interp();
  const auto count = static_cast<int>(buttons_.size());
  for (int i = 0; i <= count; ++i) in.Call({"grid", configure, box_, 2 * i, "-weight", 1});
  for (int i = 0; i < count; ++i) {
    const int cell = 2 * i + 1;
    in.Call({"grid", configure, box_, cell, "-weight", 0, "-uniform", vertical ? "" : "buttons"});
    in.Call({"grid", buttons_[static_cast<std::size_t>(i)], "-row", vertical ? cell : 0, "-column",
             vertical ? 0 : cell, "-sticky", vertical ? "ew" : "nsew", "-padx", 3, "-pady", 3});
  }
  // A column of buttons in a box along the top or bottom stands in the middle.
  in.Call({"grid", "anchor", box_, "center"});
}

Window MessageDialog::button(std::string_view label) const {
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (labels_[i] == label) return buttons_[i];
  }
  throw std::out_of_range("no button labelled \"" + std::string(label) + "\"");
}

void MessageDialog::SetDefaultButton(const std::optional<std::string>& label) {
  if (label) (void)button(*label);  // throws for an unknown label
  default_ = label;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    // "normal" leaves room for the default ring, so the buttons stay aligned
    // when one of them is the default.
    const char* state = !default_ ? "disabled" : (labels_[i] == *default_ ? "active" : "normal");
    buttons_[i].Configure({"-default", state});
  }
}

Window MessageDialog::InitialFocus() const { return default_ ? button(*default_) : top_; }

std::optional<std::string> MessageDialog::Activate() {
  Interp& in = interp();
  if (!answered_ && top_.Exists()) {
    if (options_.transient && !IsWithdrawn(parent_)) {
      in.Call({"wm", "transient", top_, parent_.Toplevel()});
    }
    if (!shown_before_) {
      if (options_.geometry) {
        SetGeometry(top_, *options_.geometry);
      } else {
        PlaceCentredOnScreen(top_);
      }
      shown_before_ = true;
    }
    ShowNow(top_);
    {
      ScopedGrab grab(top_);
      const Window focus = InitialFocus();
      if (focus.Exists()) in.Call({"focus", focus});
      NotifyModalWaiting(Parts());
      WaitModally(top_, [this] { return answered_; });
    }
  }
  if (top_.Exists()) {
    if (options_.after_answer == AfterAnswer::kDestroy) {
      top_.Destroy();
    } else {
      in.Call({"wm", "withdraw", top_});
    }
  }
  return answer_;
}

void MessageDialog::End(std::optional<std::string> answer) {
  if (answered_) return;
  answered_ = true;
  answer_ = std::move(answer);
  OnAnswer();
}

DialogParts MessageDialog::Parts() const {
  DialogParts parts;
  parts.interp = &interp();
  parts.kind = kind_;
  parts.toplevel = top_.path();
  parts.main_area = main_.path();
  parts.message = message_.path();
  parts.button_box = box_.path();
  for (std::size_t i = 0; i < labels_.size(); ++i) parts.buttons.emplace_back(labels_[i], buttons_[i].path());
  parts.default_button = default_.value_or("");
  FillParts(parts);
  return parts;
}

}  // namespace vantrel::tk
