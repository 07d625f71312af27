#pragma once
// StreamValue: the one value type that object streams carry.
//
// Kinds: no-value, boolean, 64-bit integer, double, byte string, text string
// (held as UTF-8), tuple, list and dictionary.
//
// Sharing. Strings of two or more characters, tuples, lists and dictionaries
// live in reference-counted heap objects; copying a StreamValue shares the
// item, as a memo fetch in a stream does. The stream writer recognises such
// shared items by identity (SameItem) and writes them once. Short strings
// that a reader found without a memo entry are stored inline and are never
// shared; that is exactly how the stream described them.
//
// Everything one read decodes lives in one region that is freed as a whole
// once no handle outside it is left (a copy of any item inside keeps the
// whole region). Values decoded from a stream may hold themselves (a list
// appended to itself through the memo); freeing the region frees them too.
// Values built by code are freed item by item, without recursion.
//
// Mutation is copy-on-write: Append and Set change the item in place only
// while this handle is its sole owner and the item was built by code,
// otherwise they first give the handle a private copy. Element access is
// read-only. So code can never make a value hold itself, and every walk over
// a value (comparison, printing, writing) uses an explicit stack and stops at
// items it has already met.
//
// Dictionaries keep insertion order and hash their keys. A key may be any
// value except a list or a dictionary, or a tuple holding one (at any depth).
// Keys compare by kind and content: the byte string "a" and the text string
// "a" are different keys, as are True and 1, and 1 and 1.0. Floats compare
// numerically, except that every NaN equals every other NaN, so that a value
// always equals itself and a read-back copy of itself.
//
// Decisions, with what they were measured against:
// - A handle is 16 bytes: a tag, a pointer and room to hold a string of up
//   to 14 bytes inline, which covers the codes, keys and short values that
//   streams are full of without a heap object each, while a dictionary
//   entry stays at 32 bytes. Decoded, the 100,000-record client index takes
//   34 MiB for its 9.3 MB stream.
// - The items of one read live in one region, freed as a whole: freeing the
//   decoded client index takes 25 microseconds, against 20 ms for the same
//   value built by code and freed item by item. A region also frees values
//   that hold themselves, which counting references alone cannot.
//
// Threads: reference counts are not atomic. A value and every value that
// shares items with it must be used from one thread at a time.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::formats {

enum class StreamKind : std::uint8_t {
  kNone,
  kBool,
  kInt,
  kFloat,
  kBytes,
  kText,
  kTuple,
  kList,
  kDict,
};

// The kind's name in lower case ("no-value", "byte string", ...), for messages.
std::string_view StreamKindName(StreamKind kind);

// Thrown when a value is used as a kind it is not (AsInt on a list), when an
// index is out of range, or when a dictionary key is refused. These are
// mistakes of the calling code: check kind() first when the value came from
// outside.
class StreamValueError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct StreamEntry;

namespace detail {
struct ValueAccess;
}

class StreamValue {
 public:
  // No-value.
  StreamValue() noexcept { RawTag() = kTagNone; }
  StreamValue(const StreamValue& other) noexcept;
  StreamValue(StreamValue&& other) noexcept;
  StreamValue& operator=(const StreamValue& other) noexcept;
  StreamValue& operator=(StreamValue&& other) noexcept;
  ~StreamValue();

  static StreamValue Bool(bool value) noexcept;
  static StreamValue Int(std::int64_t value) noexcept;
  static StreamValue Float(double value) noexcept;
  // A byte string: the bytes, no encoding.
  static StreamValue Bytes(std::string_view bytes);
  // A text string from UTF-8. Throws StreamValueError when `utf8` is not
  // well-formed UTF-8 (overlong forms, surrogates and values above U+10FFFF
  // are refused).
  static StreamValue Text(std::string_view utf8);
  static StreamValue Tuple(std::vector<StreamValue> items);
  static StreamValue Tuple(std::initializer_list<StreamValue> items);
  static StreamValue List(std::vector<StreamValue> items = {});
  static StreamValue List(std::initializer_list<StreamValue> items);
  // An empty dictionary; fill it with Set.
  static StreamValue Dict();

  StreamKind kind() const noexcept;
  bool is_none() const noexcept { return kind() == StreamKind::kNone; }
  bool is_bool() const noexcept { return kind() == StreamKind::kBool; }
  bool is_int() const noexcept { return kind() == StreamKind::kInt; }
  bool is_float() const noexcept { return kind() == StreamKind::kFloat; }
  bool is_bytes() const noexcept { return kind() == StreamKind::kBytes; }
  bool is_text() const noexcept { return kind() == StreamKind::kText; }
  bool is_string() const noexcept { return is_bytes() || is_text(); }
  bool is_tuple() const noexcept { return kind() == StreamKind::kTuple; }
  bool is_list() const noexcept { return kind() == StreamKind::kList; }
  bool is_dict() const noexcept { return kind() == StreamKind::kDict; }

  // Scalar content; each throws StreamValueError for another kind.
  bool AsBool() const;
  std::int64_t AsInt() const;
  double AsFloat() const;
  // The bytes of a byte string.
  std::string_view AsBytes() const;
  // The UTF-8 of a text string.
  std::string_view AsText() const;
  // The stored bytes of either string kind (UTF-8 for a text string).
  std::string_view AsStringData() const;

  // Containers. size() is the element count of a tuple or list, or the entry
  // count of a dictionary; it throws for other kinds.
  std::size_t size() const;
  // The elements of a tuple or list, valid until this value is changed or
  // destroyed.
  std::span<const StreamValue> items() const;
  const StreamValue& operator[](std::size_t index) const;  // throws when out of range
  // The entries of a dictionary in insertion order.
  std::span<const StreamEntry> entries() const;
  // The value stored under `key`, or nullptr when there is none (also for a
  // key that could never be stored, such as a list).
  const StreamValue* Find(const StreamValue& key) const;
  // Find with a byte-string key, the common case, without building a value.
  const StreamValue* Find(std::string_view byte_key) const;

  // Appends to a list. Throws StreamValueError for another kind.
  void Append(StreamValue item);
  // Sets an entry of a dictionary: a new key goes last, an existing (equal)
  // key keeps its place and takes the new value. Throws StreamValueError for
  // another kind, or for a key that is a list, a dictionary or a tuple
  // holding one.
  void Set(StreamValue key, StreamValue value);

  // Deep equality of content (see the top of this file). Terminates on
  // values that hold themselves, and takes time linear in the number of
  // distinct pairs of items compared.
  friend bool operator==(const StreamValue& a, const StreamValue& b);

  // True when both name the very same heap item (a memo fetch of the other,
  // or a copy of it). Scalars, and short strings stored inline, are never the
  // same item as anything.
  friend bool SameItem(const StreamValue& a, const StreamValue& b) noexcept;

 private:
  friend struct detail::ValueAccess;

  // Representation (16 bytes): byte 15 is the tag. Scalars and heap pointers
  // sit in bytes 0 to 7. An inline string holds up to 14 bytes in bytes 0 to
  // 13 with its length in byte 14. A heap item decoded by a read has its
  // region's address (shifted right by 4) in bytes 8 to 13, and byte 14 marks
  // a handle inside that region (an element of a decoded container, or a
  // value on the reader's stack) rather than one held by code.
  enum Tag : std::uint8_t {
    kTagNone,
    kTagBool,
    kTagInt,
    kTagFloat,
    kTagBytesHeap,
    kTagTextHeap,
    kTagTuple,
    kTagList,
    kTagDict,
    kTagBytesInline,
    kTagTextInline,
  };
  static constexpr std::size_t kInlineCapacity = 14;
  static constexpr std::uint8_t kInternalHandle = 1;

  std::uint8_t& RawTag() noexcept { return raw_[15]; }
  std::uint8_t RawTag() const noexcept { return raw_[15]; }
  bool IsHeap() const noexcept {
    return static_cast<std::uint8_t>(RawTag() - kTagBytesHeap) <= kTagDict - kTagBytesHeap;
  }
  void* Pointer() const noexcept;
  void* RegionBits() const noexcept;
  void SetPointer(std::uint8_t tag, void* object) noexcept;
  void Retain() noexcept;
  void Release() noexcept;

  alignas(8) std::uint8_t raw_[16];
};

struct StreamEntry {
  StreamValue key;
  StreamValue value;
};

}  // namespace vantrel::formats
