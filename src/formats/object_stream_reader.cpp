/*
 * Decodes an object stream by running a stack machine over its bytes. Reader::Run takes one opcode
 * at a time, pushes values onto stack_ and records the stack size at each `(` in marks_. It then
 * folds the values above a mark into tuples, lists and dictionaries built in one region. A memo
 * store keeps a region item by address in a paged dense table, or a copy of the value in a keyed
 * sparse map, and a memo fetch pushes it back. Growth of the stack, the marks and the memo is
 * charged to a MemoryBudget before it happens; the entry points turn Exceeded into kTooLarge.
 */
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/key_hash.h"
#include "formats/memory_budget.h"
#include "formats/object_stream.h"
#include "platform/utf8.h"
#include "formats/stream_value_detail.h"
#include "platform/files.h"

namespace vantrel::formats {

using detail::ValueAccess;

// Each kind maps to a fixed text. The trailing return covers a value outside the enum, which no
// case matches.
std::string_view StreamErrorKindText(StreamErrorKind kind) {
  switch (kind) {
    case StreamErrorKind::kUnknownOpcode: return "unknown opcode";
    case StreamErrorKind::kRefusedOpcode: return "refused opcode";
    case StreamErrorKind::kTruncated: return "truncated stream";
    case StreamErrorKind::kMalformedOperand: return "malformed operand";
    case StreamErrorKind::kStackUnderflow: return "stack or mark underflow";
    case StreamErrorKind::kWrongContainer: return "wrong container";
    case StreamErrorKind::kUnknownMemoIndex: return "unknown memo index";
    case StreamErrorKind::kUnsupportedVersion: return "unsupported version";
    case StreamErrorKind::kTooLarge: return "too large";
  }
  return "object stream error";
}

namespace {

// Builds "<kind text> at byte <offset>" and adds ": <detail>" only when detail is non-empty, for
// example "truncated stream at byte 12: line without LF".
std::string ErrorMessage(StreamErrorKind kind, std::size_t offset, const std::string& detail) {
  std::string message(StreamErrorKindText(kind));
  message += " at byte ";
  message += std::to_string(offset);
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  return message;
}

}  // namespace

ObjectStreamError::ObjectStreamError(StreamErrorKind kind, std::size_t offset,
                                     const std::string& detail)
    : std::runtime_error(ErrorMessage(kind, offset, detail)), kind_(kind), offset_(offset) {}

namespace {

using Kind = StreamErrorKind;
using Tag = ValueAccess::Tag;

// Memo indices and line-literal lengths are both capped at 2147483647, the largest signed 32-bit
// value.
constexpr std::uint64_t kMaxMemoIndex = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kMaxStringBytes = std::numeric_limits<std::int32_t>::max();

// Gives the value of a hexadecimal digit in either case, or -1. Callers also use it for decimal
// and octal digits, rejecting any value at or above their base.
int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Adds `digits` in `base` to a magnitude no larger than `limit`; false on a
// bad digit or overflow. Stops at the first problem, so a line of a million
// digits costs no more than its first twenty.
bool AccumulateDigits(std::string_view digits, unsigned base, std::uint64_t limit,
                      std::uint64_t& magnitude) {
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(static_cast<unsigned char>(c));
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
    // Checks for overflow before multiplying: value * base + digit stays within limit exactly when
    // value <= (limit - digit) / base in integer division. For example, with base 10, limit 127,
    // value 12 and digit 8, (127 - 8) / 10 = 11 < 12, so 128 is refused.
    if (value > (limit - static_cast<unsigned>(digit)) / base) return false;
    value = value * base + static_cast<unsigned>(digit);
  }
  magnitude = value;
  return true;
}

// A negative magnitude may be 2^63, which cannot be negated as int64, so it maps directly to the
// minimum. This function cannot fail; its bool return only lets it chain after AccumulateDigits.
bool ApplySign(bool negative, std::uint64_t magnitude, std::int64_t& out) {
  if (negative) {
    out = magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
  } else {
    out = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

// An optionally signed whole number in the C library's automatic base.
bool ParseAutoBaseInteger(std::string_view text, std::int64_t& out) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // "0x" or "0X" selects hexadecimal, and any other leading 0 followed by more characters selects
  // octal. For example, "-0x10" gives -16 and "017" gives 15. A lone "0" stays decimal 0, and "0x"
  // alone leaves no digits and fails.
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  // Negative numbers may reach 2^63 in magnitude and positive ones 2^63 - 1, which is exactly the
  // int64 range.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude;
  return AccumulateDigits(text, base, limit, magnitude) && ApplySign(negative, magnitude, out);
}

// An optionally signed decimal number with an optional trailing L.
bool ParseLongInteger(std::string_view text, std::int64_t& out) {
  // The L is stripped before the sign is read, so "-12L" gives -12. A line that is empty or just
  // "L" leaves no digits and fails.
  if (!text.empty() && text.back() == 'L') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude;
  return AccumulateDigits(text, 10, limit, magnitude) && ApplySign(negative, magnitude, out);
}

bool ParseFloat(std::string_view text, double& out) {
  // One leading '+' is dropped because from_chars does not accept it. A second sign is left in
  // place so that "+-1" fails, and a lone "+" also stays and fails.
  if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars in general format accepts "inf", "infinity" and "nan" in any case and reports a
  // literal beyond the double range as an error. The whole line must be consumed, so trailing
  // spaces fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out,
                                            std::chars_format::general);
  return error == std::errc() && end == text.data() + text.size();
}

// The dense part of the memo: entries in pages that come from (and go back
// to) the shared block cache, so that a table of half a million entries
// neither moves when it grows nor faults its pages in anew on every read.
// The first page is 256 KiB, enough for most streams; the next ones are
// 2 MiB, so that the memo of a large stream sits on huge pages (a fresh
// process otherwise takes a page fault for every 512 entries).
// Entries below size() are valid; 0 marks an empty one.
class MemoPages {
 public:
  static constexpr std::size_t kFirstPageEntries = 32768;
  static constexpr std::size_t kPageEntries = 262144;

  MemoPages() = default;
  MemoPages(const MemoPages&) = delete;
  MemoPages& operator=(const MemoPages&) = delete;
  ~MemoPages() {
    for (std::size_t page = 0; page < pages_.size(); ++page) {
      detail::GiveMemory(pages_[page], PageEntries(page) * sizeof(std::uintptr_t));
    }
  }

  std::size_t size() const { return size_; }
  std::uintptr_t Get(std::size_t index) const { return Entry(index); }
  void Set(std::size_t index, std::uintptr_t entry) { Entry(index) = entry; }
  // Makes the table `count` entries long, the new ones empty; new pages are
  // charged to `budget` first.
  void Resize(std::size_t count, MemoryBudget& budget) {
    // Pages are added until the capacity covers `count`. Each page is charged first, together with
    // one pointer for its slot in pages_. The reserve runs before TakeMemory, so a failing vector
    // growth cannot strand a block that was already taken.
    while (capacity_ < count) {
      const std::size_t entries = PageEntries(pages_.size());
      budget.Take(detail::GrantedSize(entries * sizeof(std::uintptr_t)) + sizeof(void*));
      pages_.reserve(pages_.size() + 1);
      std::size_t granted;
      pages_.push_back(static_cast<std::uintptr_t*>(detail::TakeMemory(entries * sizeof(std::uintptr_t), &granted)));
      capacity_ += entries;
    }
    // The new entries are cleared to 0 because pages come from the shared cache. A dense entry
    // therefore reads as set only after MemoStore has set it.
    for (std::size_t index = size_; index < count; ++index) Set(index, 0);
    size_ = count;
  }

 private:
  static std::size_t PageEntries(std::size_t page) { return page == 0 ? kFirstPageEntries : kPageEntries; }
  // Indices below 32768 are on page 0; any other index is on page 1 + (index - 32768) / 262144.
  // For example, index 300000 gives 267232, which is page 2, slot 5088.
  std::uintptr_t& Entry(std::size_t index) const {
    if (index < kFirstPageEntries) return pages_[0][index];
    index -= kFirstPageEntries;
    return pages_[1 + index / kPageEntries][index % kPageEntries];
  }

  std::vector<std::uintptr_t*> pages_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : Reader(bytes, nullptr) {}
  // Charges `budget` (which must outlive the reader) instead of a budget of
  // its own.
  Reader(std::string_view bytes, MemoryBudget* budget)
      : own_budget_(bytes.size()),
        budget_(budget != nullptr ? *budget : own_budget_),
        begin_(reinterpret_cast<const unsigned char*>(bytes.data())),
        at_(begin_),
        end_(begin_ + bytes.size()) {
    // The region learns which budget to charge. The destructor clears this again because that
    // budget may be own_budget_, which dies with the reader while the result lives on.
    region_->budget = &budget_;
    stack_.reserve(64);
  }
  // The region may outlive the reader (it holds the result).
  ~Reader() { region_->budget = nullptr; }

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  StreamValue Run();

  std::size_t opcode_offset() const { return opcode_offset_; }

 private:
  // Errors carry the offset of the opcode being run, not the cursor's position inside its operand.
  [[noreturn]] void Fail(Kind kind, const std::string& detail = {}) const {
    throw ObjectStreamError(kind, opcode_offset_, detail);
  }

  // Returns the stack index where the topmost mark sits, or 0 when there is no mark. Values below
  // it are out of reach of every opcode that pops or peeks.
  std::size_t Fence() const { return marks_.empty() ? 0 : marks_.back(); }
  void NeedValues(std::size_t count) const {
    if (stack_.size() - Fence() < count) {
      Fail(Kind::kStackUnderflow, marks_.empty() ? "too few values on the stack"
                                                 : "too few values above the topmost mark");
    }
  }
  std::size_t PopMark() {
    if (marks_.empty()) Fail(Kind::kStackUnderflow, "no mark on the stack");
    const std::size_t mark = marks_.back();
    marks_.pop_back();
    return mark;
  }
  void NeedBytes(std::size_t count) const {
    // Both pointers lie in the same input, so the difference is non-negative. For example, a
    // 4-byte read with 3 bytes left fails as truncated.
    if (static_cast<std::size_t>(end_ - at_) < count) Fail(Kind::kTruncated, "operand cut short");
  }
  std::uint32_t ReadU8() {
    NeedBytes(1);
    return *at_++;
  }
  std::uint32_t ReadU16() {
    NeedBytes(2);
    // The value is little-endian, so the bytes 0x34 0x12 give 0x1234.
    const std::uint32_t value = at_[0] | (std::uint32_t{at_[1]} << 8);
    at_ += 2;
    return value;
  }
  std::uint32_t ReadU32() {
    NeedBytes(4);
    const std::uint32_t value = at_[0] | (std::uint32_t{at_[1]} << 8) |
                                (std::uint32_t{at_[2]} << 16) | (std::uint32_t{at_[3]} << 24);
    at_ += 4;
    return value;
  }
  // A 4-byte signed length, checked against what remains.
  std::size_t ReadLength32() {
    // The operand is read as signed 32-bit, so lengths of 2^31 and more come out negative and are
    // refused. A valid length must also fit in what remains before anything is allocated for it.
    const auto length = static_cast<std::int32_t>(ReadU32());
    if (length < 0) Fail(Kind::kMalformedOperand, "negative length");
    NeedBytes(static_cast<std::size_t>(length));
    return static_cast<std::size_t>(length);
  }
  std::string_view ReadLine() {
    // The line runs up to the first LF and excludes it; a CR just before the LF stays part of the
    // line.
    const void* newline = std::memchr(at_, '\n', static_cast<std::size_t>(end_ - at_));
    if (newline == nullptr) Fail(Kind::kTruncated, "line without LF");
    const auto* stop = static_cast<const unsigned char*>(newline);
    const std::string_view line(reinterpret_cast<const char*>(at_),
                                static_cast<std::size_t>(stop - at_));
    at_ = stop + 1;
    return line;
  }

  void Push(StreamValue&& value) {
    // Capacity is checked first so that each growth is charged by GrowCharged, and push_back then
    // never reallocates on its own.
    if (stack_.size() == stack_.capacity()) GrowCharged(stack_);
    stack_.push_back(std::move(value));
  }
  void PushMark(std::uint32_t mark) {
    if (marks_.size() == marks_.capacity()) GrowCharged(marks_);
    marks_.push_back(mark);
  }
  // Doubles the room of `items`, charging the new array before it is taken.
  template <class Vector>
  void GrowCharged(Vector& items) {
    using Item = typename Vector::value_type;
    // The new array is charged before reserve and the old one is given back after, so both count
    // while both are held during the move. For example, growing marks_ from 64 to 128 entries
    // charges HeapCost(512) = 528 bytes, then gives back HeapCost(256) = 272.
    const std::size_t capacity = std::max<std::size_t>(64, items.capacity() * 2);
    budget_.Take(HeapCost(capacity * sizeof(Item)));
    const std::size_t old_bytes = HeapCost(items.capacity() * sizeof(Item));
    items.reserve(capacity);
    budget_.Give(old_bytes);
  }
  // A string followed by a memo store goes straight to the heap, where the
  // store would move it anyway.
  void PushString(std::string_view data, bool text) {
    // This is only a peek and does not move `at_`. At the end of the input nothing follows, so the
    // string is not marked as stored.
    const bool stored = at_ != end_ && (*at_ == 'q' || *at_ == 'r' || *at_ == 'p');
    Push(ValueAccess::MakeString(region_, data, text, stored));
  }
  StreamValue Pop() {
    // Callers check with NeedValues that enough values lie above the topmost mark before they pop.
    StreamValue value = std::move(stack_.back());
    stack_.pop_back();
    return value;
  }

  void CheckKey(const StreamValue& key) const {
    if (!ValueAccess::IsHashable(key)) {
      Fail(Kind::kWrongContainer,
           "a dictionary key may not be a list, a dictionary or a tuple holding one");
    }
  }

  void MemoStore(std::uint64_t index);
  void MemoFetch(std::uint64_t index);
  std::uint64_t LineIndex();

  void BuildTuple(std::size_t first);
  void BuildList(std::size_t first);
  void BuildDict(std::size_t first);
  void AppendRun(std::size_t first);
  void SetRun(std::size_t first);

  void PushByteLiteral(std::string_view line);
  void PushEscapedText(std::string_view line);
  void PushLittleEndianInteger(std::size_t length);

  // Everything this read builds lives in one region. The reader holds it
  // while it runs; a failed read leaves no other handle, so the region and
  // everything in it (cycles included) goes when the reader does.
  struct RegionHold {
    RegionHold() : region(new detail::Region) {
      // An address with any bit from 52 up set is refused before any handle exists, so the region
      // is deleted right here.
      if ((reinterpret_cast<std::uintptr_t>(region) >> 52) != 0) {
        delete region;
        throw std::bad_alloc();  // a handle keeps the region's address in 48 bits
      }
      region->handles = 1;
    }
    RegionHold(const RegionHold&) = delete;
    RegionHold& operator=(const RegionHold&) = delete;
    ~RegionHold() {
      // The region is freed only when this was the last handle, so a result that is still alive
      // keeps it.
      if (--region->handles == 0) delete region;
    }
    detail::Region* region;
  };
  // Declaration order matters: own_budget_ is built before budget_ may bind to it, and hold_ is
  // built before region_ copies its pointer.
  MemoryBudget own_budget_;
  MemoryBudget& budget_;
  RegionHold hold_;  // destroyed after every handle below
  detail::Region* const region_ = hold_.region;

  const unsigned char* const begin_;
  const unsigned char* at_;
  const unsigned char* const end_;
  // The offset of the opcode being run. It stays readable after a failure so that the entry points
  // can report kTooLarge at the right place.
  std::size_t opcode_offset_ = 0;

  std::vector<StreamValue> stack_;
  std::vector<std::uint32_t> marks_;
  // Memo indices are dense from 0 or 1 in practice; an index far beyond the
  // dense part goes to the sparse table, so an index of 2^31-1 costs one
  // entry. A dense entry is the address of a region item with its tag code
  // (1 to 5) in the low bits, 0 when empty; it holds no reference, as the
  // region keeps every item until the read ends. Values that are not region
  // items (numbers, no-value) always go to the sparse table.
  MemoPages memo_dense_;
  // The map is hashed under the process key, so a stream cannot choose indices that all fall into
  // one bucket.
  std::unordered_map<std::uint32_t, StreamValue, KeyedWordHash> memo_sparse_;
  // The read's single empty tuple, made on first need and then shared by every `)` and every empty
  // `t`.
  StreamValue empty_tuple_;
  // A buffer reused for decoded literals, so once it has grown, escaped strings cost no new buffer
  // each.
  std::string scratch_;
};

// A text-form memo index must be a decimal line of at most 2147483647. A sign, a space or an empty
// line fails.
std::uint64_t Reader::LineIndex() {
  const std::string_view line = ReadLine();
  std::uint64_t index;
  if (!AccumulateDigits(line, 10, kMaxMemoIndex, index)) {
    Fail(Kind::kMalformedOperand, "memo index is not a decimal number below 2^31");
  }
  return index;
}

void Reader::MemoStore(std::uint64_t index) {
  // q reads at most 255 and p is capped by LineIndex, but r reads up to 2^32 - 1, which this check
  // refuses.
  if (index > kMaxMemoIndex) Fail(Kind::kMalformedOperand, "memo index not below 2^31");
  if (stack_.size() <= Fence()) Fail(Kind::kStackUnderflow, "memo store with no value on top");
  StreamValue& top = stack_.back();
  ValueAccess::Promote(region_, top);
  const auto key = static_cast<std::uint32_t>(index);
  const std::size_t dense = memo_dense_.size();
  // An index is near when it lies inside the dense table or less than max(1024, its size) past its
  // end. For example, with 100 dense entries, index 1000 is near and grows the table to 1001,
  // while index 1200 goes to the sparse map.
  const bool near = index <= dense || index - dense < std::max<std::size_t>(1024, dense);
  // Values that are not region items, and far indices, go to the sparse map. Only a key new to the
  // map is charged, so storing again at an index costs nothing more.
  if (!ValueAccess::IsHeap(top) || !near) {
    // A node and its share of the bucket array.
    if (!memo_sparse_.contains(key)) {
      budget_.Take(HeapCost(2 * sizeof(void*) + sizeof(StreamValue)) + sizeof(void*));
    }
    memo_sparse_.insert_or_assign(key, ValueAccess::CopyInternal(top));
    // Clears a dense entry at the same index, because MemoFetch looks in the dense table first and
    // would otherwise return the older value.
    if (index < dense) memo_dense_.Set(index, 0);
    return;
  }
  // The low 3 bits of a region item's address are free for the tag code: the heap-bytes tag
  // becomes 1 and the next four tags become 2 to 5. For example, an item at 0x1000 with the tag
  // one past kTagBytesHeap is stored as 0x1002.
  const std::uintptr_t entry = reinterpret_cast<std::uintptr_t>(ValueAccess::PointerOf(top)) |
                               (ValueAccess::TagOf(top) - Tag::kTagBytesHeap + 1u);
  if (index >= dense) memo_dense_.Resize(index + 1, budget_);
  memo_dense_.Set(index, entry);
  // Mirrors the dense clearing above for the sparse map. The emptiness check skips hashing in the
  // usual case where the map is empty.
  if (!memo_sparse_.empty()) memo_sparse_.erase(key);
}

void Reader::MemoFetch(std::uint64_t index) {
  // A non-zero dense entry is unpacked into an address and a tag, the inverse of MemoStore's
  // packing; for example, 0x1002 gives 0x1000 and kTagBytesHeap + 1.
  const std::uintptr_t entry = index < memo_dense_.size() ? memo_dense_.Get(index) : 0;
  if (entry != 0) {
    const auto tag = static_cast<std::uint8_t>(Tag::kTagBytesHeap + (entry & 7) - 1);
    Push(ValueAccess::FromPointer(region_, tag, reinterpret_cast<void*>(entry & ~std::uintptr_t{7})));
    return;
  }
  // An index above 2^31 - 1 cannot be in the map, and casting it to 32 bits would alias a smaller
  // key, so it goes straight to the failure.
  if (index <= kMaxMemoIndex && !memo_sparse_.empty()) {
    const auto found = memo_sparse_.find(static_cast<std::uint32_t>(index));
    if (found != memo_sparse_.end()) {
      Push(ValueAccess::CopyInternal(found->second));
      return;
    }
  }
  Fail(Kind::kUnknownMemoIndex, "memo index " + std::to_string(index) + " was never stored");
}

void Reader::BuildTuple(std::size_t first) {
  const std::size_t count = stack_.size() - first;
  // All empty tuples of the read are one shared value; the tag tells whether it has been made yet.
  if (count == 0) {
    if (ValueAccess::TagOf(empty_tuple_) != Tag::kTagTuple) {
      empty_tuple_ = ValueAccess::MakeTuple(region_, nullptr, 0);
    }
    Push(ValueAccess::CopyInternal(empty_tuple_));
    return;
  }
  // The values from `first` to the top become the tuple's items, read in place from the stack,
  // which is then cut back to `first`.
  StreamValue tuple = ValueAccess::MakeTuple(region_, stack_.data() + first, count);
  stack_.resize(first);
  Push(std::move(tuple));
}

void Reader::BuildList(std::size_t first) {
  const std::size_t count = stack_.size() - first;
  // Each value is moved out of its stack slot into the list before the slots are dropped.
  StreamValue list = ValueAccess::MakeList(region_, count);
  detail::ListObject* object = ValueAccess::List(list);
  for (std::size_t i = first; i < stack_.size(); ++i) {
    ValueAccess::ListAppend(region_, object, std::move(stack_[i]));
  }
  stack_.resize(first);
  Push(std::move(list));
}

void Reader::BuildDict(std::size_t first) {
  StreamValue dict = ValueAccess::MakeDict(region_);
  detail::DictObject* object = ValueAccess::Dict(dict);
  // An unpaired last value is dropped.
  for (std::size_t i = first; i + 1 < stack_.size(); i += 2) {
    // Each key is checked before its pair is set. After a failure, the pairs that were already
    // moved and the values still on the stack all go with the reader's region.
    CheckKey(stack_[i]);
    ValueAccess::DictSet(region_, object, std::move(stack_[i]), std::move(stack_[i + 1]));
  }
  stack_.resize(first);
  Push(std::move(dict));
}

void Reader::AppendRun(std::size_t first) {
  // The target lies just below the mark and must itself be above the next mark. For example, with
  // the stack list, 1, 2 and the mark at 1, first is 1 and the list is at index 0. When first is
  // 0, nothing lies below the mark.
  if (first == 0 || first - 1 < Fence()) Fail(Kind::kStackUnderflow, "no list below the mark");
  StreamValue& target = stack_[first - 1];
  if (ValueAccess::TagOf(target) != Tag::kTagList) {
    Fail(Kind::kWrongContainer, "appending to a " + std::string(StreamKindName(target.kind())));
  }
  detail::ListObject* list = ValueAccess::List(target);
  // Room for the whole run is reserved once, then the values are appended in stack order.
  ValueAccess::ListReserve(region_, list, stack_.size() - first);
  for (std::size_t i = first; i < stack_.size(); ++i) {
    ValueAccess::ListAppend(region_, list, std::move(stack_[i]));
  }
  stack_.resize(first);
}

void Reader::SetRun(std::size_t first) {
  if (first == 0 || first - 1 < Fence()) {
    Fail(Kind::kStackUnderflow, "no dictionary below the mark");
  }
  StreamValue& target = stack_[first - 1];
  if (ValueAccess::TagOf(target) != Tag::kTagDict) {
    Fail(Kind::kWrongContainer, "setting items of a " + std::string(StreamKindName(target.kind())));
  }
  detail::DictObject* dict = ValueAccess::Dict(target);
  // Pairs are taken from the bottom up, so a later duplicate key overwrites an earlier one, and an
  // unpaired last value is left to the resize.
  for (std::size_t i = first; i + 1 < stack_.size(); i += 2) {
    CheckKey(stack_[i]);
    ValueAccess::DictSet(region_, dict, std::move(stack_[i]), std::move(stack_[i + 1]));
  }
  stack_.resize(first);
}

void Reader::PushByteLiteral(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) line.remove_suffix(1);
  // Trailing bytes up to 0x20 (spaces, CR, tabs) are trimmed first. The literal must then open and
  // close with the same quote: 'ab' and "ab" pass, while 'ab" fails.
  if (line.size() < 2 || (line[0] != '\'' && line[0] != '"') || line.back() != line[0]) {
    Fail(Kind::kMalformedOperand, "byte string literal is not enclosed in matching quotes");
  }
  const std::string_view inner = line.substr(1, line.size() - 2);
  // With no backslash, the inner text is pushed as it is, skipping the copy into scratch_.
  if (inner.find('\\') == std::string_view::npos) {
    PushString(inner, false);
    return;
  }
  std::string& out = scratch_;
  out.clear();
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last inner character has nothing left to escape.
    if (i + 1 == inner.size()) Fail(Kind::kMalformedOperand, "backslash at the end of a literal");
    const char next = inner[++i];
    switch (next) {
      case '\\': case '\'': case '"': out.push_back(next); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      case '\n': break;  // an escaped line break is dropped
      case 'x': {
        // \x takes exactly two hexadecimal digits: \x41 gives 0x41, and \x4 at the end fails.
        if (i + 2 >= inner.size() || HexDigit(static_cast<unsigned char>(inner[i + 1])) < 0 ||
            HexDigit(static_cast<unsigned char>(inner[i + 2])) < 0) {
          Fail(Kind::kMalformedOperand, "\\x needs two hexadecimal digits");
        }
        out.push_back(static_cast<char>(HexDigit(static_cast<unsigned char>(inner[i + 1])) * 16 +
                                        HexDigit(static_cast<unsigned char>(inner[i + 2]))));
        i += 2;
        break;
      }
      default:
        // One to three octal digits are read and only the low byte is kept: \101 gives 65, and
        // \777 gives 511 & 0xFF = 255.
        if (next >= '0' && next <= '7') {
          unsigned value = static_cast<unsigned>(next - '0');
          for (int digits = 1; digits < 3 && i + 1 < inner.size() && inner[i + 1] >= '0' &&
                               inner[i + 1] <= '7';
               ++digits) {
            value = value * 8 + static_cast<unsigned>(inner[++i] - '0');
          }
          out.push_back(static_cast<char>(value & 0xFF));
        } else {
          // Any other escape keeps both the backslash and the character, so \q stays two bytes.
          out.push_back('\\');
          out.push_back(next);
        }
    }
  }
  PushString(out, false);
}

void Reader::PushEscapedText(std::string_view line) {
  // Lines with neither a backslash nor a byte above 0x7F are pushed unchanged.
  bool plain = true;
  for (const char c : line) {
    if (c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) {
    PushString(line, true);
    return;
  }
  std::string& out = scratch_;
  out.clear();
  const auto read_escape = [&](std::size_t at, char32_t& code) -> std::size_t {
    // `at` is the position of 'u' or 'U'; returns the position after the digits.
    const std::size_t digits = line[at] == 'u' ? 4 : 8;
    // At least `digits` characters must follow: four for a u, eight for a U.
    if (line.size() - at - 1 < digits) Fail(Kind::kMalformedOperand, "\\u escape cut short");
    code = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const int digit = HexDigit(static_cast<unsigned char>(line[at + 1 + k]));
      if (digit < 0) Fail(Kind::kMalformedOperand, "\\u escape with too few hexadecimal digits");
      code = code * 16 + static_cast<char32_t>(digit);
    }
    return at + 1 + digits;
  };
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c != '\\') {
      // Each non-backslash byte goes to AppendUtf8 as a code point of its own, so byte 0xE9 stands
      // for U+00E9 rather than being part of a multi-byte sequence.
      platform::AppendUtf8(out, c);
      ++i;
      continue;
    }
    // Backslashes are counted as one run, and only an odd run followed by u or U ends in an
    // escape. Two backslashes before u0041 stay as written; three give two backslashes and then A.
    std::size_t run_end = i;
    while (run_end < line.size() && line[run_end] == '\\') ++run_end;
    const std::size_t run = run_end - i;
    const bool escape = run % 2 == 1 && run_end < line.size() &&
                        (line[run_end] == 'u' || line[run_end] == 'U');
    out.append(escape ? run - 1 : run, '\\');
    i = run_end;
    if (!escape) continue;
    char32_t code;
    i = read_escape(run_end, code);
    // A high surrogate joins a low one from the escape right after it. For example, D83D then DE00
    // give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF) {
      // Only an escape right after it can complete the pair.
      char32_t low = 0;
      if (i + 1 < line.size() && line[i] == '\\' && (line[i + 1] == 'u' || line[i + 1] == 'U')) {
        const std::size_t after = read_escape(i + 1, low);
        // When the next escape is not a low surrogate, `i` stays put. That escape is decoded again
        // on its own turn, and the lone high surrogate fails below.
        if (low >= 0xDC00 && low <= 0xDFFF) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          i = after;
        }
      }
    }
    // After pairing, any code still between D800 and DFFF was unpaired; for example, a lone DC00
    // fails here.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      Fail(Kind::kMalformedOperand, "escape names no Unicode character");
    }
    platform::AppendUtf8(out, code);
  }
  PushString(out, true);
}

void Reader::PushLittleEndianInteger(std::size_t length) {
  NeedBytes(length);
  const unsigned char* bytes = at_;
  at_ += length;
  if (length == 0) {
    Push(StreamValue::Int(0));
    return;
  }
  // Bytes beyond the eighth must only repeat the sign.
  const bool negative = (bytes[length - 1] & 0x80) != 0;
  for (std::size_t i = 8; i < length; ++i) {
    if (bytes[i] != (negative ? 0xFF : 0x00)) Fail(Kind::kMalformedOperand, "integer beyond 64 bits");
  }
  // Byte 7's top bit must agree with the sign, or the value needs its ninth byte. For example,
  // bytes 0 to 6 at zero, byte 7 at 0x80 and byte 8 at 0x00 give 2^63, which fails.
  if (length > 8 && ((bytes[7] & 0x80) != 0) != negative) {
    Fail(Kind::kMalformedOperand, "integer beyond 64 bits");
  }
  // A negative value starts from all ones so that fewer than 8 bytes sign-extend: the single byte
  // FF gives -1, and 80 gives -128.
  std::uint64_t value = negative ? ~std::uint64_t{0} : 0;
  const std::size_t used = std::min<std::size_t>(length, 8);
  for (std::size_t i = 0; i < used; ++i) {
    value &= ~(std::uint64_t{0xFF} << (8 * i));
    value |= std::uint64_t{bytes[i]} << (8 * i);
  }
  Push(StreamValue::Int(static_cast<std::int64_t>(value)));
}

StreamValue Reader::Run() {
  for (;;) {
    // The offset is recorded before the opcode is read, so any failure inside this iteration,
    // including a budget overrun, names this opcode.
    opcode_offset_ = static_cast<std::size_t>(at_ - begin_);
    if (at_ == end_) Fail(Kind::kTruncated, "the data ended before the end opcode");
    const unsigned char opcode = *at_++;
    switch (opcode) {
      // ---- values
      case 'N':
        Push(StreamValue());
        break;
      case 0x88:
        Push(StreamValue::Bool(true));
        break;
      case 0x89:
        Push(StreamValue::Bool(false));
        break;
      case 'I': {
        const std::string_view line = ReadLine();
        // "00" and "01" are the text form's false and true; any other line is read as a number, so
        // "0" and "1" stay integers.
        if (line == "00" || line == "01") {
          Push(StreamValue::Bool(line[1] == '1'));
          break;
        }
        std::int64_t value;
        if (!ParseAutoBaseInteger(line, value)) {
          Fail(Kind::kMalformedOperand, "not a whole number in the signed 64-bit range");
        }
        Push(StreamValue::Int(value));
        break;
      }
      case 'L': {
        std::int64_t value;
        if (!ParseLongInteger(ReadLine(), value)) {
          Fail(Kind::kMalformedOperand, "not a decimal number in the signed 64-bit range");
        }
        Push(StreamValue::Int(value));
        break;
      }
      case 'K':
        Push(StreamValue::Int(ReadU8()));
        break;
      case 'M':
        Push(StreamValue::Int(ReadU16()));
        break;
      case 'J':
        // J is signed, so FF FF FF FF gives -1, while K and M are unsigned.
        Push(StreamValue::Int(static_cast<std::int32_t>(ReadU32())));
        break;
      case 0x8A:
        // 0x8A takes a one-byte length and 0x8B a four-byte signed one; PushLittleEndianInteger
        // checks either against what remains.
        PushLittleEndianInteger(ReadU8());
        break;
      case 0x8B:
        PushLittleEndianInteger(ReadLength32());
        break;
      case 'F': {
        double value;
        if (!ParseFloat(ReadLine(), value)) {
          Fail(Kind::kMalformedOperand, "not a decimal floating-point literal");
        }
        Push(StreamValue::Float(value));
        break;
      }
      case 'G': {
        NeedBytes(8);
        std::uint64_t bits = 0;
        // G is big-endian: the eight bytes are the IEEE double's bits from the most significant
        // byte on, so 3F F0 followed by six zero bytes is 1.0.
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | at_[i];
        at_ += 8;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        Push(StreamValue::Float(value));
        break;
      }
      case 'S': {
        const std::string_view line = ReadLine();
        // The length cap applies to the raw line, before any decoding.
        if (line.size() > kMaxStringBytes) Fail(Kind::kMalformedOperand, "string too long");
        PushByteLiteral(line);
        break;
      }
      case 'V': {
        const std::string_view line = ReadLine();
        if (line.size() > kMaxStringBytes) Fail(Kind::kMalformedOperand, "string too long");
        PushEscapedText(line);
        break;
      }
      case 'U': {
        const std::size_t length = ReadU8();
        // U has a one-byte length, so at most 255 bytes; T and X take a checked four-byte length.
        NeedBytes(length);
        PushString({reinterpret_cast<const char*>(at_), length}, false);
        at_ += length;
        break;
      }
      case 'T': {
        const std::size_t length = ReadLength32();
        PushString({reinterpret_cast<const char*>(at_), length}, false);
        at_ += length;
        break;
      }
      case 'X': {
        const std::size_t length = ReadLength32();
        const std::string_view utf8(reinterpret_cast<const char*>(at_), length);
        // Only X is text and must be valid UTF-8; T and U are byte strings and are taken as they
        // are.
        if (!platform::IsValidUtf8(utf8)) Fail(Kind::kMalformedOperand, "text is not valid UTF-8");
        at_ += length;
        PushString(utf8, true);
        break;
      }
      case ')':
        // Here first equals the stack size, so the count is 0 and the shared empty tuple is
        // pushed.
        BuildTuple(stack_.size());
        break;
      case ']':
        Push(ValueAccess::MakeList(region_, 0));
        break;
      case '}':
        Push(ValueAccess::MakeDict(region_));
        break;

      // ---- building containers
      case '(':
        // Marks are stored as 32-bit stack sizes, so a deeper stack is refused rather than
        // truncated.
        if (stack_.size() > std::numeric_limits<std::uint32_t>::max()) {
          Fail(Kind::kMalformedOperand, "stack too deep");
        }
        PushMark(static_cast<std::uint32_t>(stack_.size()));
        break;
      case 't':
        BuildTuple(PopMark());
        break;
      case 0x85:
      case 0x86:
      case 0x87: {
        // 0x85, 0x86 and 0x87 build tuples of 1, 2 and 3 top values without a mark.
        const std::size_t count = opcode - 0x84u;
        NeedValues(count);
        BuildTuple(stack_.size() - count);
        break;
      }
      case 'l':
        BuildList(PopMark());
        break;
      case 'd':
        BuildDict(PopMark());
        break;
      case 'a': {
        NeedValues(2);
        // For a, the list is the value just below the top, and both values must lie above the
        // topmost mark.
        StreamValue& target = stack_[stack_.size() - 2];
        if (ValueAccess::TagOf(target) != Tag::kTagList) {
          Fail(Kind::kWrongContainer, "appending to a " + std::string(StreamKindName(target.kind())));
        }
        ValueAccess::ListAppend(region_, ValueAccess::List(target), Pop());
        break;
      }
      case 'e':
        AppendRun(PopMark());
        break;
      case 's': {
        NeedValues(3);
        // For s, the dictionary sits under a key and a value. The key is checked before anything
        // is popped, so a failure leaves the stack as it was.
        StreamValue& target = stack_[stack_.size() - 3];
        if (ValueAccess::TagOf(target) != Tag::kTagDict) {
          Fail(Kind::kWrongContainer,
               "setting an item of a " + std::string(StreamKindName(target.kind())));
        }
        CheckKey(stack_[stack_.size() - 2]);
        StreamValue value = Pop();
        StreamValue key = Pop();
        ValueAccess::DictSet(region_, ValueAccess::Dict(target), std::move(key), std::move(value));
        break;
      }
      case 'u':
        SetRun(PopMark());
        break;

      // ---- stack
      case '0':
        // When the topmost mark is at the top of the stack, 0 drops that mark instead of a value.
        if (!marks_.empty() && marks_.back() == stack_.size()) {
          marks_.pop_back();
        } else {
          NeedValues(1);
          stack_.pop_back();
        }
        break;
      case '1':
        // Drops the topmost mark together with every value above it.
        stack_.resize(PopMark());
        break;
      case '2':
        NeedValues(1);
        Push(ValueAccess::CopyInternal(stack_.back()));
        break;

      // ---- memo
      case 'p':
        // p reads its index from a decimal line, q from one byte and r from four little-endian
        // bytes; g, h and j fetch in the same three ways.
        MemoStore(LineIndex());
        break;
      case 'q':
        MemoStore(ReadU8());
        break;
      case 'r':
        MemoStore(ReadU32());
        break;
      case 'g':
        MemoFetch(LineIndex());
        break;
      case 'h':
        MemoFetch(ReadU8());
        break;
      case 'j':
        MemoFetch(ReadU32());
        break;

      // ---- frame
      case 0x80: {
        // The version is only checked: versions 0 to 2 pass and change nothing about how later
        // opcodes are read.
        const std::uint32_t version = ReadU8();
        if (version > 2) {
          Fail(Kind::kUnsupportedVersion, "form version " + std::to_string(version));
        }
        break;
      }
      case '.': {
        // Returns the top value, which must lie above the topmost mark. Values below it and any
        // marks left go with the reader, and bytes after `.` are never read.
        NeedValues(1);
        StreamValue result = Pop();
        ValueAccess::MakeExternal(result);
        return result;
      }

      case 'c': case 'i': case 'o': case 'R': case 'b': case 'P': case 'Q':
      case 0x81: case 0x82: case 0x83: case 0x84:
        // The byte is shown as two hexadecimal digits looked up by its high and low halves; for
        // example, c appears as 0x63.
        Fail(Kind::kRefusedOpcode, "opcode 0x" + std::string(1, "0123456789abcdef"[opcode >> 4]) +
                                       "0123456789abcdef"[opcode & 15] +
                                       " would build or call outside objects");
      default:
        Fail(Kind::kUnknownOpcode, "byte 0x" + std::string(1, "0123456789abcdef"[opcode >> 4]) +
                                       "0123456789abcdef"[opcode & 15]);
    }
  }
}

}  // namespace

StreamValue ReadObjectStream(std::string_view bytes) {
  // Budget overruns surface from anywhere in Run as MemoryBudget::Exceeded and become kTooLarge at
  // the opcode being run. Every ObjectStreamError passes through unchanged.
  Reader reader(bytes, nullptr);
  try {
    return reader.Run();
  } catch (const MemoryBudget::Exceeded& exceeded) {
    throw ObjectStreamError(StreamErrorKind::kTooLarge, reader.opcode_offset(), exceeded.what());
  }
}

StreamValue ReadObjectStream(std::string_view bytes, MemoryBudget& budget) {
  // Works as above, but every charge lands on the caller's budget and stays there after the result
  // is returned.
  Reader reader(bytes, &budget);
  try {
    return reader.Run();
  } catch (const MemoryBudget::Exceeded& exceeded) {
    throw ObjectStreamError(StreamErrorKind::kTooLarge, reader.opcode_offset(), exceeded.what());
  }
}

StreamValue ReadObjectStreamTextFile(std::string_view path) {
  // The budget of the decode is sized on the translated text, not on the file's size on disk.
  const std::string text = platform::ReadTextCapped(path);
  return ReadObjectStream(text);
}

}  // namespace vantrel::formats
