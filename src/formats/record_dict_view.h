#pragma once
// The client index's shape, seen straight in the bytes of a binary-form
// object stream without decoding a value: a dictionary from byte strings to
// records of three byte strings and a sequence of byte strings. Every string
// stays where it is in the stream's bytes.
//
// Why: listing clients from the index is the commonest read of all, and a
// decoded value costs several times the stream's size in fresh memory (a
// tuple, a list, a dictionary entry and a copy of each string per client),
// which a short-lived process pays for in page faults more than in work.
//
// Only the plain encoding of that shape is taken: byte strings (`U`, `T`),
// a record as a tuple or list closed on a mark, its sequence as a tuple or
// list closed on a mark or as an empty list filled by appends, entries set
// one at a time or in runs, memo stores after any item, and memo fetches of
// strings. Anything else, however valid as a stream (text strings, the text
// form, a fetched record, a key that occurs twice, a memo index beyond what
// the reader would store densely), gives no view: the caller then decodes
// the stream with ReadObjectStream, whose answer decides. So a view never
// says anything that the decoded value would not.
//
// Time and memory are linear in the stream's size: 40 bytes a record and
// 8 bytes a sequence item, a duplicate-key table of 4 bytes per record, and,
// only for a stream that fetches from its memo, 8 bytes per memo index.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::formats {

// A string in the stream's bytes.
struct StreamStringRef {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

struct StreamRecordView {
  StreamStringRef key;
  StreamStringRef fields[3];
  std::uint32_t first_item = 0;  // into RecordDictView::Items
  std::uint32_t item_count = 0;
};

class RecordDictView {
 public:
  // The records in the order the stream sets them.
  std::span<const StreamRecordView> records() const { return records_; }
  std::span<StreamRecordView> records() { return records_; }
  std::span<const StreamStringRef> Items(const StreamRecordView& record) const {
    return std::span<const StreamStringRef>(items_).subspan(record.first_item, record.item_count);
  }
  std::string_view String(StreamStringRef ref) const { return bytes_.substr(ref.offset, ref.size); }

 private:
  friend std::optional<RecordDictView> ViewRecordDict(std::string_view bytes);

  std::string_view bytes_;
  std::vector<StreamRecordView> records_;
  std::vector<StreamStringRef> items_;
};

// The view of `bytes`, which must outlive it, or no value (see the top).
std::optional<RecordDictView> ViewRecordDict(std::string_view bytes);

}  // namespace vantrel::formats
