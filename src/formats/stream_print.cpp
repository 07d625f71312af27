/*
 * Renders a StreamValue as text without recursion. Printer keeps a stack of Frames, one per open
 * container. Print alternates a size check with Step, which writes the next separator and hands
 * the next item to Emit. Emit writes a scalar at once; for a non-empty container it writes the
 * opening bracket and pushes a Frame, which Step closes once its position reaches its total.
 * on_path_ holds the open containers that have more than one reference, and this is how a cycle is
 * spotted.
 */
#include "formats/stream_print.h"

#include <charconv>
#include <limits>
#include <unordered_set>
#include <vector>

#include "formats/stream_literal.h"
#include "formats/stream_value_detail.h"

namespace vantrel::formats {

namespace {

struct Frame {
  const StreamValue* container;
  StreamKind kind;
  // The number of values to print: the item count, or twice the entry count for a dictionary.
  // Reaching it closes the container.
  std::size_t total;
  std::size_t position;  // values printed so far; a dictionary entry counts two
  bool watched;          // in on_path_ while open
};

char Opening(StreamKind kind) {
  return kind == StreamKind::kTuple ? '(' : kind == StreamKind::kList ? '[' : '{';
}
char Closing(StreamKind kind) {
  return kind == StreamKind::kTuple ? ')' : kind == StreamKind::kList ? ']' : '}';
}

class Printer {
 public:
  explicit Printer(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // The limit is checked only between steps, so one long scalar can carry the text past max_bytes
  // before the check sees it. The answer is then nothing, never a truncated text.
  std::optional<std::string> Print(const StreamValue& root) {
    Emit(root);
    while (!frames_.empty()) {
      if (out_.size() > max_bytes_) return std::nullopt;
      Step();
    }
    if (out_.size() > max_bytes_) return std::nullopt;
    return std::move(out_);
  }

 private:
  void Emit(const StreamValue& value) {
    switch (value.kind()) {
      case StreamKind::kNone:
        out_ += "None";
        return;
      case StreamKind::kBool:
        out_ += value.AsBool() ? "True" : "False";
        return;
      case StreamKind::kInt: {
        char buffer[24];
        // to_chars returns the end of what it wrote, so only the digits are appended.
        out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.AsInt()).ptr);
        return;
      }
      case StreamKind::kFloat: {
        char buffer[40];
        // 17 significant digits in general format, so 3.0 prints as 3 and 0.1 as
        // 0.10000000000000001.
        out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.AsFloat(),
                                          std::chars_format::general, 17)
                                .ptr);
        return;
      }
      case StreamKind::kBytes:
        detail::AppendQuotedLiteral(out_, value.AsBytes());
        return;
      case StreamKind::kText:
        out_.push_back('u');
        detail::AppendQuotedText(out_, value.AsText());
        return;
      case StreamKind::kTuple:
      case StreamKind::kList:
      case StreamKind::kDict:
        break;
    }
    const StreamKind kind = value.kind();
    const void* identity = detail::ValueAccess::PointerOf(value);
    // A container met again inside itself was first reached through another
    // reference, so it has more than one; only those need watching.
    const bool watched = detail::ValueAccess::Container(value)->refs > 1;
    // A watched container that is already open is its own ancestor, so it prints as its brackets
    // around "...". For example, a list that holds itself gives [[...]].
    if (watched && on_path_.contains(identity)) {
      out_.push_back(Opening(kind));
      out_ += "...";
      out_.push_back(Closing(kind));
      return;
    }
    out_.push_back(Opening(kind));
    const std::size_t size = value.size();
    // An empty container gets no frame and never enters on_path_, since it cannot hold itself.
    if (size == 0) {
      out_.push_back(Closing(kind));
      return;
    }
    // Erased again when the frame closes, so a container shared without a cycle prints in full at
    // each place it occurs.
    if (watched) on_path_.insert(identity);
    frames_.push_back({&value, kind, kind == StreamKind::kDict ? size * 2 : size, 0, watched});
  }

  void Step() {
    Frame& frame = frames_.back();
    if (frame.position == frame.total) {
      // A one-item tuple keeps a trailing comma, (a,), so that it is not read as a bracketed
      // value.
      if (frame.kind == StreamKind::kTuple && frame.total == 1) out_.push_back(',');
      out_.push_back(Closing(frame.kind));
      if (frame.watched) on_path_.erase(detail::ValueAccess::PointerOf(*frame.container));
      frames_.pop_back();
      return;
    }
    const StreamValue* item;
    if (frame.kind == StreamKind::kDict) {
      // Even positions are keys and odd ones are values: position 3 is the value of entry 1.
      const StreamEntry& entry = frame.container->entries()[frame.position / 2];
      if (frame.position % 2 == 0) {
        if (frame.position != 0) out_ += ", ";
        item = &entry.key;
      } else {
        out_ += ": ";
        item = &entry.value;
      }
    } else {
      if (frame.position != 0) out_ += ", ";
      item = &frame.container->items()[frame.position];
    }
    ++frame.position;
    Emit(*item);  // may push a frame; `frame` is not used after this
  }

  std::size_t max_bytes_;
  std::string out_;
  std::vector<Frame> frames_;
  std::unordered_set<const void*> on_path_;
};

}  // namespace

std::string PrintStreamValue(const StreamValue& value) {
  // With the largest size_t as the limit, Print can never answer nothing, so the optional is
  // dereferenced.
  return *Printer(std::numeric_limits<std::size_t>::max()).Print(value);
}

std::optional<std::string> PrintStreamValueWithin(const StreamValue& value, std::size_t max_bytes) {
  return Printer(max_bytes).Print(value);
}

}  // namespace vantrel::formats
