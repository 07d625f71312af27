#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "formats/stream_literal.h"
#include "platform/utf8.h"
#include "formats/stream_value_detail.h"

namespace vantrel::formats {

using detail::ValueAccess;

namespace {

using Tag = ValueAccess::Tag;

constexpr std::uint32_t kRunLength = 1000;  // elements or entries per run in the binary form

// The stream under construction, in blocks from the shared block cache: it
// grows without copying or clearing, and is joined into one string at the end.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    for (const Block& block : blocks_) detail::GiveMemory(block.data, block.granted);
  }

  char* Reserve(std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) < count) NewBlock(count);
    return at_;
  }
  void Advance(std::size_t count) { at_ += count; }
  void Put(char c) {
    *Reserve(1) = c;
    ++at_;
  }
  void Put(char a, char b) {
    char* at = Reserve(2);
    at[0] = a;
    at[1] = b;
    at_ += 2;
  }
  void PutU32(std::uint32_t value) {
    char* at = Reserve(4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    at_ += 4;
  }
  void PutDecimal(std::int64_t value) {
    char* at = Reserve(24);
    at_ = std::to_chars(at, at + 24, value).ptr;
  }
  std::string Take() {
    Seal();
    std::size_t total = 0;
    for (const Block& block : blocks_) total += block.used;
    std::string result;
    result.reserve(total);
    for (const Block& block : blocks_) result.append(block.data, block.used);
    return result;
  }

 private:
  struct Block {
    char* data;
    std::size_t granted;
    std::size_t used;
  };
  static constexpr std::size_t kFirstBlock = std::size_t{16} << 10;
  static constexpr std::size_t kLargestBlock = std::size_t{4} << 20;

  void Seal() {
    if (!blocks_.empty()) blocks_.back().used = static_cast<std::size_t>(at_ - blocks_.back().data);
  }
  void NewBlock(std::size_t count) {
    Seal();
    const std::size_t wanted = std::max(count, next_size_);
    next_size_ = std::min(next_size_ * 2, kLargestBlock);
    blocks_.reserve(blocks_.size() + 1);
    std::size_t granted;
    char* data = static_cast<char*>(detail::TakeMemory(wanted, &granted));
    blocks_.push_back({data, granted, 0});
    at_ = data;
    end_ = data + granted;
  }

  std::vector<Block> blocks_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_size_ = kFirstBlock;
};

// Memo indices of shared items, keyed by the address of the heap object.
// Only items with more than one reference go in: an item referenced once can
// occur only once in the value being written.
class IdentityMemo {
 public:
  IdentityMemo() = default;
  IdentityMemo(const IdentityMemo&) = delete;
  IdentityMemo& operator=(const IdentityMemo&) = delete;
  ~IdentityMemo() {
    if (slots_ != nullptr) detail::GiveMemory(slots_, granted_);
  }

  std::uint32_t Find(const void* object) const {
    if (count_ == 0) return 0;
    for (std::size_t at = Slot(object);; at = (at + 1) & mask_) {
      if (slots_[at].object == object) return slots_[at].index;
      if (slots_[at].object == nullptr) return 0;
    }
  }
  void Insert(const void* object, std::uint32_t index) {
    if ((count_ + 1) * 2 > mask_ + 1 || slots_ == nullptr) Grow();
    std::size_t at = Slot(object);
    while (slots_[at].object != nullptr) at = (at + 1) & mask_;
    slots_[at] = {object, index};
    ++count_;
  }

 private:
  struct Entry {
    const void* object;
    std::uint32_t index;
  };
  std::size_t Slot(const void* object) const {
    auto h = reinterpret_cast<std::uintptr_t>(object);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return h & mask_;
  }
  // The table comes from the shared block cache: it is rebuilt for every
  // stream written, and fresh pages cost more than the writing.
  void Grow() {
    Entry* old = slots_;
    const std::size_t old_size = old == nullptr ? 0 : mask_ + 1;
    const std::size_t old_granted = granted_;
    const std::size_t size = old_size == 0 ? 1024 : old_size * 2;
    slots_ = static_cast<Entry*>(detail::TakeMemory(size * sizeof(Entry), &granted_));
    std::memset(static_cast<void*>(slots_), 0, size * sizeof(Entry));
    mask_ = size - 1;
    for (std::size_t i = 0; i < old_size; ++i) {
      if (old[i].object == nullptr) continue;
      std::size_t at = Slot(old[i].object);
      while (slots_[at].object != nullptr) at = (at + 1) & mask_;
      slots_[at] = old[i];
    }
    if (old != nullptr) detail::GiveMemory(old, old_granted);
  }
  Entry* slots_ = nullptr;
  std::size_t granted_ = 0;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

bool IsShared(const StreamValue& value) {
  if (!ValueAccess::IsHeap(value)) return false;
  const std::uint8_t tag = ValueAccess::TagOf(value);
  if (tag == Tag::kTagBytesHeap || tag == Tag::kTagTextHeap) return ValueAccess::String(value)->refs > 1;
  const detail::ContainerHeader* header = ValueAccess::Container(value);
  return header->refs > 1;
}

class Writer {
 public:
  explicit Writer(StreamForm form) : text_(form == StreamForm::kText) {}

  std::string Write(const StreamValue& root) {
    Emit(root);
    while (!frames_.empty()) Step();
    out_.Put('.');
    return out_.Take();
  }

 private:
  // A container whose elements are being written. `position` counts the
  // values written so far (a dictionary entry is two: key and value).
  struct Frame {
    std::uint8_t tag;
    const StreamValue* container;
    std::uint32_t total;
    std::uint32_t position;
    bool tracked;        // its identity goes into the memo table
    bool shared_tuple;   // counted in open_shared_tuples_
  };

  void Step();
  void BeforeItem(const Frame& frame);
  void AfterItem(const Frame& frame);
  void FinishTuple(const Frame& frame);
  const StreamValue& ItemAt(const Frame& frame) const;
  bool Emit(const StreamValue& value);  // true when it opened a frame
  void EmitInt(std::int64_t value);
  void EmitFloat(double value);
  void EmitString(const StreamValue& value, std::uint8_t tag);
  void Store(const StreamValue& value, bool record);
  void Fetch(std::uint32_t index);

  // Runs of the binary form: the size of the run that `index` (counted in
  // elements or entries) falls in, and whether it is the run's first or last.
  static std::uint32_t RunSize(std::uint32_t count, std::uint32_t index) {
    const std::uint32_t start = index - index % kRunLength;
    return std::min(kRunLength, count - start);
  }

  bool text_;
  Output out_;
  IdentityMemo memo_;
  std::uint32_t next_index_ = 1;
  std::vector<Frame> frames_;
  // Shared tuples whose elements are being written. While there is one, the
  // value may lead back into it (a tuple can only hold itself through a list
  // or dictionary), and then its elements are written a second time; every
  // container opened meanwhile is recorded, so that the second pass fetches
  // it instead of writing it forever.
  std::uint32_t open_shared_tuples_ = 0;
};

void Writer::Store(const StreamValue& value, bool record) {
  const std::uint32_t index = next_index_++;
  if (text_) {
    out_.Put('p');
    out_.PutDecimal(index);
    out_.Put('\n');
  } else if (index < 256) {
    out_.Put('q', static_cast<char>(index));
  } else {
    out_.Put('r');
    out_.PutU32(index);
  }
  if (record) memo_.Insert(ValueAccess::PointerOf(value), index);
}

void Writer::Fetch(std::uint32_t index) {
  if (text_) {
    out_.Put('g');
    out_.PutDecimal(index);
    out_.Put('\n');
  } else if (index < 256) {
    out_.Put('h', static_cast<char>(index));
  } else {
    out_.Put('j');
    out_.PutU32(index);
  }
}

void Writer::EmitInt(std::int64_t value) {
  const bool fits32 = value >= std::numeric_limits<std::int32_t>::min() &&
                      value <= std::numeric_limits<std::int32_t>::max();
  if (!fits32) {
    out_.Put('L');
    out_.PutDecimal(value);
    out_.Put('L', '\n');
  } else if (text_) {
    out_.Put('I');
    out_.PutDecimal(value);
    out_.Put('\n');
  } else if (value >= 0 && value < 256) {
    out_.Put('K', static_cast<char>(value));
  } else if (value >= 0 && value < 65536) {
    char* at = out_.Reserve(3);
    at[0] = 'M';
    at[1] = static_cast<char>(value & 0xFF);
    at[2] = static_cast<char>(value >> 8);
    out_.Advance(3);
  } else {
    out_.Put('J');
    out_.PutU32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
  }
}

void Writer::EmitFloat(double value) {
  if (text_) {
    char* at = out_.Reserve(40);
    at[0] = 'F';
    char* end = std::to_chars(at + 1, at + 39, value, std::chars_format::general, 17).ptr;
    *end++ = '\n';
    out_.Advance(static_cast<std::size_t>(end - at));
    return;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char* at = out_.Reserve(9);
  at[0] = 'G';
  for (int i = 0; i < 8; ++i) at[1 + i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  out_.Advance(9);
}

void Writer::EmitString(const StreamValue& value, std::uint8_t tag) {
  const bool heap = tag == Tag::kTagBytesHeap || tag == Tag::kTagTextHeap;
  if (heap && ValueAccess::String(value)->refs > 1) {
    if (const std::uint32_t index = memo_.Find(ValueAccess::PointerOf(value))) {
      Fetch(index);
      return;
    }
  }
  const std::string_view data = value.AsStringData();
  const bool text = tag == Tag::kTagTextHeap || tag == Tag::kTagTextInline;
  if (text_) {
    thread_local std::string scratch;
    scratch.clear();
    if (text) {
      detail::AppendEscapedText(scratch, data);
    } else {
      detail::AppendQuotedLiteral(scratch, data);
    }
    char* at = out_.Reserve(scratch.size() + 2);
    at[0] = text ? 'V' : 'S';
    std::memcpy(at + 1, scratch.data(), scratch.size());
    at[1 + scratch.size()] = '\n';
    out_.Advance(scratch.size() + 2);
  } else {
    const std::size_t size = data.size();
    char* at = out_.Reserve(size + 5);
    std::size_t header;
    if (!text && size < 256) {
      at[0] = 'U';
      at[1] = static_cast<char>(size);
      header = 2;
    } else {
      at[0] = text ? 'X' : 'T';
      for (int i = 0; i < 4; ++i) at[1 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
      header = 5;
    }
    if (size != 0) std::memcpy(at + header, data.data(), size);
    out_.Advance(header + size);
  }
  const bool memoised = text ? platform::CountCodePoints(data, 2) >= 2 : data.size() >= 2;
  if (memoised) Store(value, heap && ValueAccess::String(value)->refs > 1);
}

bool Writer::Emit(const StreamValue& value) {
  const std::uint8_t tag = ValueAccess::TagOf(value);
  switch (tag) {
    case Tag::kTagNone:
      out_.Put('N');
      return false;
    case Tag::kTagBool: {
      char* at = out_.Reserve(4);
      std::memcpy(at, value.AsBool() ? "I01\n" : "I00\n", 4);
      out_.Advance(4);
      return false;
    }
    case Tag::kTagInt:
      EmitInt(value.AsInt());
      return false;
    case Tag::kTagFloat:
      EmitFloat(value.AsFloat());
      return false;
    case Tag::kTagBytesHeap:
    case Tag::kTagBytesInline:
    case Tag::kTagTextHeap:
    case Tag::kTagTextInline:
      EmitString(value, tag);
      return false;
    default:
      break;
  }
  const bool shared = IsShared(value);
  const bool tracked = shared || open_shared_tuples_ != 0;
  if (tracked) {
    if (const std::uint32_t index = memo_.Find(ValueAccess::PointerOf(value))) {
      Fetch(index);
      return false;
    }
  }
  const auto size = static_cast<std::uint32_t>(value.size());
  if (tag == Tag::kTagTuple) {
    if (size == 0) {
      if (text_) {
        out_.Put('(', 't');
      } else {
        out_.Put(')');
      }
      return false;
    }
    out_.Put('(');
    frames_.push_back({tag, &value, size, 0, tracked, shared});
    if (shared) ++open_shared_tuples_;
    return true;
  }
  // A list or dictionary takes its memo entry before its elements, so an
  // element that is the container itself becomes a fetch.
  if (text_) {
    out_.Put('(', tag == Tag::kTagList ? 'l' : 'd');
  } else {
    out_.Put(tag == Tag::kTagList ? ']' : '}');
  }
  Store(value, tracked);
  if (size == 0) return false;
  frames_.push_back({tag, &value, tag == Tag::kTagDict ? size * 2 : size, 0, tracked, false});
  return true;
}

const StreamValue& Writer::ItemAt(const Frame& frame) const {
  if (frame.tag == Tag::kTagDict) {
    const StreamEntry& entry = frame.container->entries()[frame.position / 2];
    return frame.position % 2 == 0 ? entry.key : entry.value;
  }
  return frame.container->items()[frame.position];
}

void Writer::BeforeItem(const Frame& frame) {
  if (text_ || frame.tag == Tag::kTagTuple) return;
  const std::uint32_t per_element = frame.tag == Tag::kTagDict ? 2 : 1;
  if (frame.position % per_element != 0) return;
  const std::uint32_t index = frame.position / per_element;
  if (index % kRunLength == 0 && RunSize(frame.total / per_element, index) >= 2) out_.Put('(');
}

void Writer::AfterItem(const Frame& frame) {
  // `position` already counts the value just written.
  if (frame.tag == Tag::kTagTuple) return;
  const std::uint32_t per_element = frame.tag == Tag::kTagDict ? 2 : 1;
  if (frame.position % per_element != 0) return;  // a key: its value follows
  const char single = frame.tag == Tag::kTagDict ? 's' : 'a';
  if (text_) {
    out_.Put(single);
    return;
  }
  const std::uint32_t count = frame.total / per_element;
  const std::uint32_t index = frame.position / per_element - 1;
  const bool run_ends = (index + 1) % kRunLength == 0 || index + 1 == count;
  if (!run_ends) return;
  if (RunSize(count, index) >= 2) {
    out_.Put(frame.tag == Tag::kTagDict ? 'u' : 'e');
  } else {
    out_.Put(single);
  }
}

// A tuple can meet itself only through a list or dictionary inside it, which
// then writes the tuple a second time, in full, and stores it. The outer copy
// is then dropped with its mark and replaced by a fetch of that entry, so the
// stream still rebuilds one tuple.
void Writer::FinishTuple(const Frame& frame) {
  if (frame.shared_tuple) --open_shared_tuples_;
  if (frame.tracked) {
    if (const std::uint32_t index = memo_.Find(ValueAccess::PointerOf(*frame.container))) {
      out_.Put('1');
      Fetch(index);
      return;
    }
  }
  out_.Put('t');
  Store(*frame.container, frame.tracked);
}

void Writer::Step() {
  Frame& frame = frames_.back();
  if (frame.position == frame.total) {
    if (frame.tag == Tag::kTagTuple) FinishTuple(frame);
    frames_.pop_back();
    if (!frames_.empty()) AfterItem(frames_.back());
    return;
  }
  BeforeItem(frame);
  const StreamValue& item = ItemAt(frame);
  ++frame.position;
  if (!Emit(item)) AfterItem(frames_.back());  // Emit pushed nothing, so back() is still `frame`
}

}  // namespace

std::string WriteObjectStream(const StreamValue& value, StreamForm form) {
  Writer writer(form);
  return writer.Write(value);
}

}  // namespace vantrel::formats
