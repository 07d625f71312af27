#pragma once
// Object streams: reading and writing StreamValues in the text form, the
// binary form and (reading only) the extended binary form.
//
// Reading never recurses, never builds anything but StreamValues, checks every
// length against the bytes that remain before allocating, and keeps memo
// entries with large indices in a sparse table, so that what a read allocates
// grows at most linearly with the size of its input. It counts what it
// allocates (region chunks and blocks, its stack, marks and memo) and fails
// with kTooLarge before holding more than 32 times the input plus 64 MiB
// (memory_budget.h). A stream whose
// containers hold themselves is decoded; see stream_value.h for how such
// values are walked and freed.
//
// Nesting and counts have no fixed limit. The reader's stack and memo grow
// with what the input describes, and every level of nesting or element costs
// at least one byte of input, so memory stays linear in the input's size
// without refusing deep but honest streams: a chain of a million nested
// tuples (a 1 MB stream) decodes in about 0.1 s within 36 MiB.
//
// Memory: the large blocks that reads and writes use (region chunks, the
// memo, the writer's output and identity table) come from a cache shared by
// the process that keeps up to 48 MiB of freed blocks for the next call.
// 48 MiB holds every block of a decode of a 100,000-record client index
// (34 MiB) with room to spare; faulting fresh pages in cost more than the
// decode itself (measured on that index: 160 ms of processor time cold,
// 26 ms warm). Blocks from 64 KiB on come from the system directly, those of
// 2 MiB and more on huge pages where the system has them, which brought the
// cold decode down to about 60 ms (8,000 page faults down to 1,100).
//
// Decisions where the format leaves room:
// - Integers beyond the signed 64-bit range (`I`, `L`, 0x8A, 0x8B) fail the
//   read as a malformed operand, as do `X` operands that are not valid UTF-8
//   and `V` escapes that name a lone surrogate or a value above U+10FFFF.
// - Opcodes see only the values above the topmost mark: an opcode that pops,
//   peeks at or stores the top value fails with kStackUnderflow when a mark
//   sits on top, and so does the end opcode.
// - `u` with an odd number of values drops the unpaired last one, as `d` does.
// - `F` takes an optional sign, and "inf", "infinity" and "nan" (any case),
//   which the writer produces for such values; a literal out of the double
//   range fails.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/memory_budget.h"
#include "formats/stream_value.h"

namespace vantrel::formats {

enum class StreamForm {
  kText,    // printable operands ended by LF (package payloads)
  kBinary,  // length-prefixed and little-endian operands (the client index)
};

// Why a read failed. The texts are in StreamErrorKindText.
enum class StreamErrorKind {
  kUnknownOpcode,       // a byte that is no opcode of any form
  kRefusedOpcode,       // an opcode that would build objects of named classes or call functions
  kTruncated,           // the data ended inside an operand, a line had no LF, or `.` never came
  kMalformedOperand,    // an operand that does not parse, a negative length, a value out of range
  kStackUnderflow,      // too few values above the topmost mark, or no mark where one is needed
  kWrongContainer,      // append to a non-list, set on a non-dictionary, or an unhashable key
  kUnknownMemoIndex,    // a memo fetch of an index never stored
  kUnsupportedVersion,  // a form header with a version above 2
  kTooLarge,            // decoding would hold more memory than the limit above
};

std::string_view StreamErrorKindText(StreamErrorKind kind);

class ObjectStreamError : public std::runtime_error {
 public:
  // `offset` is the position of the opcode that failed, or the length of the
  // data when it ended where an opcode was due. `detail` may be empty.
  ObjectStreamError(StreamErrorKind kind, std::size_t offset, const std::string& detail);
  StreamErrorKind kind() const { return kind_; }
  std::size_t offset() const { return offset_; }

 private:
  StreamErrorKind kind_;
  std::size_t offset_;
};

// Decodes one stream of any form from exact bytes; bytes after the end opcode
// are not read. Throws ObjectStreamError; std::bad_alloc only when memory runs
// out for a value that the input really describes.
StreamValue ReadObjectStream(std::string_view bytes);

// As above, but what the read allocates is charged to `budget` in place of a
// budget of 32 times `bytes` plus 64 MiB, and stays charged to it after the
// call for as long as the result lives (the budget is not told when the
// value is freed). For a caller whose input is smaller than `bytes` (a
// deflated archive member), so that the cost follows its own input, and
// who goes on charging what it builds from the value. Throws as above;
// kTooLarge when the budget would be passed.
StreamValue ReadObjectStream(std::string_view bytes, MemoryBudget& budget);

// Reads the file at `path` (a Windows or host path) in the host's text mode
// (the data ends at the first 0x1A byte, each CR LF becomes LF), then decodes
// it as ReadObjectStream does; offsets refer to the translated data.
// A file that cannot be opened or read throws platform::FileError, as does one
// of more than platform::kSmallHostFileCap bytes (kTooLarge: the files read
// this way are definition files); a file that cannot be decoded throws
// ObjectStreamError.
StreamValue ReadObjectStreamTextFile(std::string_view path);

// Encodes `value` in the given form and returns the whole stream, ended by `.`
// and without a header. Memo entries are numbered from 1 for strings of two
// or more characters, non-empty tuples, lists and dictionaries; an item that
// occurs again (the same item, see SameItem) is written as a memo fetch.
// Never fails for a StreamValue, including one that holds itself.
std::string WriteObjectStream(const StreamValue& value, StreamForm form);

// Gives every block that the cache above keeps back to the system. Values
// still alive are not touched. For a caller that is done with streams for a
// long while, and for measuring a cold decode.
void ReleaseCachedBlocks();

}  // namespace vantrel::formats
