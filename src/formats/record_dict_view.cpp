#include "formats/record_dict_view.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "formats/key_hash.h"
#include "platform/host_text.h"

namespace vantrel::formats {

namespace {

// Not the plain shape: the caller decodes the stream instead.
struct NotPlain {};
// The stream fetches from its memo: read it again keeping the memo.
struct NeedsMemo {};

constexpr std::uint32_t kNotAString = std::numeric_limits<std::uint32_t>::max();
// Stores beyond this fail a decode, so they must not pass here.
constexpr std::uint64_t kMaxMemoIndex = std::numeric_limits<std::int32_t>::max();

class Parser {
 public:
  Parser(std::string_view bytes, bool keep_memo, std::vector<StreamRecordView>& records,
         std::vector<StreamStringRef>& items)
      : begin_(reinterpret_cast<const unsigned char*>(bytes.data())),
        at_(begin_),
        end_(begin_ + bytes.size()),
        keep_memo_(keep_memo),
        records_(records),
        items_(items) {}

  void Run() {
    if (Peek() == 0x80) {
      ++at_;
      if (Byte() > 2) throw NotPlain();
    }
    Expect('}');
    Store({kNotAString, 0});
    for (;;) {
      switch (Byte()) {
        case '.':
          return;
        case '(':
          while (!Take('u')) Entry();
          break;
        default:
          --at_;
          Entry();
          Expect('s');
      }
    }
  }

 private:
  void Entry() {
    StreamRecordView record;
    record.key = String();
    Expect('(');
    for (StreamStringRef& field : record.fields) field = String();
    record.first_item = static_cast<std::uint32_t>(items_.size());
    Sequence();
    record.item_count = static_cast<std::uint32_t>(items_.size() - record.first_item);
    if (!Take('t') && !Take('l')) throw NotPlain();
    Store({kNotAString, 0});
    records_.push_back(record);
  }

  // The class codes: a tuple or list on a mark, an empty tuple, or an empty
  // list that appends fill.
  void Sequence() {
    switch (Byte()) {
      case ')':
        break;
      case '(':
        while (!Take('t') && !Take('l')) items_.push_back(String());
        break;
      case ']':
        Store({kNotAString, 0});
        for (;;) {
          if (Take('(')) {
            while (!Take('e')) items_.push_back(String());
          } else if (StartsString()) {
            items_.push_back(String());
            Expect('a');
          } else {
            return;
          }
        }
      default:
        throw NotPlain();
    }
    Store({kNotAString, 0});
  }

  bool StartsString() const {
    if (at_ == end_) return false;
    return *at_ == 'U' || *at_ == 'T' || *at_ == 'h' || *at_ == 'j';
  }

  StreamStringRef String() {
    std::size_t length;
    switch (Byte()) {
      case 'U':
        length = Byte();
        break;
      case 'T': {
        const std::uint32_t raw = U32();
        if (raw > kMaxMemoIndex) throw NotPlain();  // negative to a decode
        length = raw;
        break;
      }
      case 'h':
        return Fetch(Byte());
      case 'j':
        return Fetch(U32());
      default:
        throw NotPlain();
    }
    if (length > static_cast<std::size_t>(end_ - at_)) throw NotPlain();
    const StreamStringRef ref{static_cast<std::uint32_t>(at_ - begin_), static_cast<std::uint32_t>(length)};
    at_ += length;
    Store(ref);
    return ref;
  }

  // A memo store, if one follows the item just read.
  void Store(StreamStringRef item) {
    std::uint64_t index;
    if (Take('q')) {
      index = Byte();
    } else if (Take('r')) {
      index = U32();
    } else {
      return;
    }
    if (index > kMaxMemoIndex) throw NotPlain();
    if (!keep_memo_) return;
    const std::size_t dense = memo_.size();
    if (index >= dense) {
      // Far beyond the stores so far, a decode keeps the entry aside; so
      // does this reader, by leaving the stream to it.
      if (index - dense >= std::max<std::size_t>(1024, dense)) throw NotPlain();
      memo_.resize(index + 1, StreamStringRef{kNotAString, 0});
    }
    memo_[index] = item;
  }

  StreamStringRef Fetch(std::uint64_t index) {
    if (!keep_memo_) throw NeedsMemo();
    if (index >= memo_.size() || memo_[index].offset == kNotAString) throw NotPlain();
    const StreamStringRef item = memo_[index];
    Store(item);
    return item;
  }

  int Peek() const { return at_ == end_ ? -1 : *at_; }
  bool Take(unsigned char opcode) {
    if (at_ == end_ || *at_ != opcode) return false;
    ++at_;
    return true;
  }
  void Expect(unsigned char opcode) {
    if (!Take(opcode)) throw NotPlain();
  }
  unsigned char Byte() {
    if (at_ == end_) throw NotPlain();
    return *at_++;
  }
  std::uint32_t U32() {
    if (end_ - at_ < 4) throw NotPlain();
    const std::uint32_t value = std::uint32_t{at_[0]} | std::uint32_t{at_[1]} << 8 | std::uint32_t{at_[2]} << 16 |
                                std::uint32_t{at_[3]} << 24;
    at_ += 4;
    return value;
  }

  const unsigned char* begin_;
  const unsigned char* at_;
  const unsigned char* end_;
  bool keep_memo_;
  std::vector<StreamRecordView>& records_;
  std::vector<StreamStringRef>& items_;
  std::vector<StreamStringRef> memo_;
};

// Whether `a` sorts before `b` by their ASCII lower-cased bytes.
bool LowerCasedBefore(std::string_view a, std::string_view b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(platform::AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(platform::AsciiLower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Whether two records share a key. Keys that strictly rise in lower-cased
// order cannot (equal keys lower-case alike), and an index written from a
// scan is in that order: one pass tells. Otherwise open addressing over the
// keyed hash, so that no stream can make the check quadratic.
bool HasRepeatedKey(std::string_view bytes, std::span<const StreamRecordView> records) {
  const auto key = [&](std::uint32_t index) {
    const StreamStringRef ref = records[index].key;
    return bytes.substr(ref.offset, ref.size);
  };
  bool rising = true;
  for (std::uint32_t index = 1; rising && index < records.size(); ++index) {
    rising = LowerCasedBefore(key(index - 1), key(index));
  }
  if (rising) return false;
  const std::size_t size = std::bit_ceil(std::max<std::size_t>(records.size() * 2, 16));
  constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> table(size, kEmpty);
  for (std::uint32_t index = 0; index < records.size(); ++index) {
    const std::string_view text = key(index);
    std::size_t place = static_cast<std::size_t>(HashKeyBytes(text)) & (size - 1);
    while (table[place] != kEmpty) {
      if (key(table[place]) == text) return true;
      place = (place + 1) & (size - 1);
    }
    table[place] = index;
  }
  return false;
}

}  // namespace

std::optional<RecordDictView> ViewRecordDict(std::string_view bytes) {
  if (bytes.size() >= kNotAString) return std::nullopt;
  RecordDictView view;
  view.bytes_ = bytes;
  // Room for a typical index at once (about 120 bytes a record), so that the
  // tables do not move while they fill; pages not written are never touched.
  view.records_.reserve(bytes.size() / 64);
  view.items_.reserve(bytes.size() / 32);
  for (bool keep_memo : {false, true}) {
    view.records_.clear();
    view.items_.clear();
    try {
      Parser(bytes, keep_memo, view.records_, view.items_).Run();
    } catch (const NeedsMemo&) {
      continue;
    } catch (const NotPlain&) {
      return std::nullopt;
    }
    if (HasRepeatedKey(bytes, view.records_)) return std::nullopt;
    return view;
  }
  return std::nullopt;
}

}  // namespace vantrel::formats
