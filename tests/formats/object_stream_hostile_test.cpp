// Streams made to hurt: each must be refused with a reason, or decoded,
// without crashing, hanging, deep recursion or allocation beyond what the
// bytes justify; and what decodes must survive printing, comparing, writing
// and freeing (the sanitizer build checks for leaks).

#include <gtest/gtest.h>

#include <string>

#include "formats/object_stream.h"
#include "formats/stream_print.h"

namespace vantrel::formats {
namespace {

using namespace std::string_literals;

// Returns the kind carried by the thrown ObjectStreamError. If the stream decodes instead, it
// records a failure and returns kUnknownOpcode, a kind no test here expects, so the caller's check
// fails as well.
StreamErrorKind FailureKind(std::string_view stream) {
  try {
    ReadObjectStream(stream);
  } catch (const ObjectStreamError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "decoded without error";
  return StreamErrorKind::kUnknownOpcode;
}

TEST(HostileStream, HugeLengthsAllocateNothing) {
  // 2 GiB announced, three bytes present: refused before anything is sized.
  EXPECT_EQ(FailureKind("T\xff\xff\xff\x7f" "abc"s), StreamErrorKind::kTruncated);
  // The four-byte-length text opcode X and the long opcode \x8b are cut in the same way, and so is
  // U with its one-byte length of 255.
  EXPECT_EQ(FailureKind("X\xff\xff\xff\x7f" "abc"s), StreamErrorKind::kTruncated);
  EXPECT_EQ(FailureKind("\x8b\xff\xff\xff\x7f" "abc"s), StreamErrorKind::kTruncated);
  EXPECT_EQ(FailureKind("U\xff" "abc"s), StreamErrorKind::kTruncated);
}

TEST(HostileStream, NegativeLengthsRefused) {
  // Four-byte lengths are little-endian and signed, so 0x80000000 and 0xffffffff (-1) are refused
  // as malformed rather than read as counts near 4 GiB.
  EXPECT_EQ(FailureKind("T\x00\x00\x00\x80."s), StreamErrorKind::kMalformedOperand);
  EXPECT_EQ(FailureKind("X\xff\xff\xff\xff."s), StreamErrorKind::kMalformedOperand);
  EXPECT_EQ(FailureKind("\x8b\xff\xff\xff\xff."s), StreamErrorKind::kMalformedOperand);
}

TEST(HostileStream, LargestMemoIndexNeedsNoTableOfThatSize) {
  // This builds fifteen pairs, for indices from 0x7fffffff down by 0x1111 while they stay above
  // 0x7fff0000. Each pair stores 'hi' under a four-byte little-endian index and fetches it back at
  // once.
  std::string stream = "(";
  // Scattered huge indices: each must cost one entry, not a dense table.
  for (std::uint32_t index = 0x7fffffff; index > 0x7fff0000; index -= 0x1111) {
    stream += "U\x02hir";
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
    stream += "j";
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
  }
  stream += "t.";
  const StreamValue value = ReadObjectStream(stream);
  ASSERT_TRUE(value.is_tuple());
  EXPECT_EQ(value.size() % 2, 0u);
  // Each fetch yields the stored item itself, so the tuple holds 30 items in pairs.
  EXPECT_TRUE(SameItem(value[0], value[1]));
}

TEST(HostileStream, UnknownMemoIndexRefused) {
  // Both streams fetch an index that was never stored: 0x7ffffffe after a store at 0x7fffffff, and
  // 6 after a store at 5.
  EXPECT_EQ(FailureKind("Nr\xff\xff\xff\x7fj\xfe\xff\xff\x7f."s), StreamErrorKind::kUnknownMemoIndex);
  EXPECT_EQ(FailureKind("Np5\ng6\n."s), StreamErrorKind::kUnknownMemoIndex);
}

TEST(HostileStream, SelfHoldingListIsPrintedComparedWrittenAndFreed) {
  // The list is stored at memo 1, fetched and appended to itself. Printing marks the repeat with
  // [...], and writing gives back the same bytes.
  const StreamValue list = ReadObjectStream("(lp1\ng1\na.");
  EXPECT_EQ(PrintStreamValue(list), "[[...]]");
  EXPECT_EQ(list, list);
  EXPECT_EQ(list, ReadObjectStream("(lp1\ng1\na."));
  EXPECT_EQ(WriteObjectStream(list, StreamForm::kText), "(lp1\ng1\na.");
}

TEST(HostileStream, CycleLeftOnlyInTheMemoIsFreed) {
  // The self-holding list is dropped from the stack; only the memo knew it.
  EXPECT_EQ(PrintStreamValue(ReadObjectStream("(lp1\ng1\na0N.")), "None");
  // Without the end opcode, the same cycle is built before the error is thrown and must still be
  // freed.
  EXPECT_EQ(FailureKind("(lp1\ng1\na0"), StreamErrorKind::kTruncated);
}

TEST(HostileStream, ItemOfACycleOutlivesTheValueItCameFrom) {
  StreamValue inner;
  {
    const StreamValue outer = ReadObjectStream("((lp1\ng1\natp2\n.");
    inner = outer[0];
  }
  ASSERT_TRUE(inner.is_list());
  EXPECT_TRUE(SameItem(inner, inner[0]));
}

TEST(HostileStream, MillionTupleOfOneChain) {
  // Each \x85 wraps the top value in a one-item tuple, giving a chain a million levels deep.
  const std::string stream = "N" + std::string(1'000'000, '\x85') + ".";
  const StreamValue value = ReadObjectStream(stream);
  const StreamValue* at = &value;
  std::size_t depth = 0;
  while (at->is_tuple()) {
    ASSERT_EQ(at->size(), 1u);
    at = &(*at)[0];
    ++depth;
  }
  EXPECT_EQ(depth, 1'000'000u);
  EXPECT_EQ(value, ReadObjectStream(stream));
  const std::string printed = PrintStreamValue(value);
  // The print is a million "(" then None then a million ",)", which is 4 + 3 × 1,000,000
  // characters. From offset 999,998 come the two innermost levels.
  EXPECT_EQ(printed.size(), 4 + 3 * 1'000'000u);
  EXPECT_EQ(printed.substr(999'998, 10), "((None,),)");
  const std::string written = WriteObjectStream(value, StreamForm::kBinary);
  EXPECT_EQ(ReadObjectStream(written), value);
}

TEST(HostileStream, DeepNestingOfLists) {
  // Each l closes the nearest mark into a list of what lies above it. This nests 300,000 lists,
  // printed as 600,000 brackets.
  const std::string stream = std::string(300'000, '(') + std::string(300'000, 'l') + ".";
  const StreamValue value = ReadObjectStream(stream);
  EXPECT_EQ(ReadObjectStream(WriteObjectStream(value, StreamForm::kText)), value);
  EXPECT_EQ(PrintStreamValue(value).size(), 600'000u);
}

TEST(HostileStream, DeepChainBuiltByCodeIsFreedWithoutRecursion) {
  StreamValue value;
  for (int i = 0; i < 1'000'000; ++i) value = StreamValue::Tuple({std::move(value)});
  StreamValue copy = value;
  // Once value is reset, only copy reaches the million levels, and they are freed as the test
  // ends.
  value = StreamValue();
  EXPECT_TRUE(copy.is_tuple());
}

TEST(HostileStream, TenMillionMarks) {
  const std::string marks(10'000'000, '(');
  // With only marks on the stack, the end opcode underflows. A value on top becomes the result.
  EXPECT_EQ(FailureKind(marks + "."), StreamErrorKind::kStackUnderflow);
  EXPECT_EQ(PrintStreamValue(ReadObjectStream(marks + "N.")), "None");
}

TEST(HostileStream, ExponentialSharingStaysLinear) {
  // Each level is a pair of the level below: 2^60 leaves if expanded.
  std::string stream = "Nq\x00"s;
  for (int level = 0; level < 60; ++level) {
    stream += "h\x00h\x00\x86q\x00"s;
  }
  stream += ".";
  const StreamValue value = ReadObjectStream(stream);
  EXPECT_EQ(value, ReadObjectStream(stream));
  const std::string written = WriteObjectStream(value, StreamForm::kText);
  // The writer keeps the sharing through the memo, so 60 levels fit in under 2000 bytes. A print
  // bounded to 1 << 20 characters returns no value.
  EXPECT_LT(written.size(), 2000u);
  EXPECT_EQ(ReadObjectStream(written), value);
  EXPECT_FALSE(PrintStreamValueWithin(value, 1 << 20).has_value());
}

TEST(HostileStream, DeepTupleKeysHashWithoutRecursion) {
  // Two equal keys, each a chain of 200,000 tuples, built separately.
  const std::string key = "N" + std::string(200'000, '\x85');
  // The second set replaces the value of the equal key, leaving one entry that holds 2.
  const StreamValue dict = ReadObjectStream("}" + key + "K\x01s" + key + "K\x02s.");
  ASSERT_EQ(dict.size(), 1u);
  EXPECT_EQ(dict.entries()[0].value, StreamValue::Int(2));
}

TEST(HostileStream, RefusedOpcodesWhateverFollows) {
  for (const char* stream : {"cos\nsystem\n.", "(S'ls'\nios\nsystem\n.", "N(o.", "NNR.", "NNb.",
                             "P1\n.", "NQ.", "\x81.", "\x82\x01.", "\x83\x01\x00.", "\x84\x01\x00\x00\x00."}) {
    EXPECT_EQ(FailureKind(stream), StreamErrorKind::kRefusedOpcode) << stream;
  }
}

TEST(HostileStream, VersionThreeHeader) {
  EXPECT_EQ(FailureKind("\x80\x03}q\x00."s), StreamErrorKind::kUnsupportedVersion);
  EXPECT_EQ(FailureKind("\x80\xff."s), StreamErrorKind::kUnsupportedVersion);
}

TEST(HostileStream, BadUtf8) {
  // The three streams hold a four-byte form past U+10FFFF, two lone continuation bytes, and an
  // overlong three-byte form.
  EXPECT_EQ(FailureKind("X\x04\x00\x00\x00\xf4\x90\x80\x80."s), StreamErrorKind::kMalformedOperand);
  EXPECT_EQ(FailureKind("X\x02\x00\x00\x00\x80\x80."s), StreamErrorKind::kMalformedOperand);
  EXPECT_EQ(FailureKind("X\x03\x00\x00\x00\xe0\x80\x80."s), StreamErrorKind::kMalformedOperand);
}

TEST(HostileStream, MillionDigitNumbersFailFast) {
  // A million digits overflow the 64-bit int and long and the memo index range, so all three are
  // refused. The float line is read and rounded to a double.
  EXPECT_EQ(FailureKind("I" + std::string(1'000'000, '9') + "\n."), StreamErrorKind::kMalformedOperand);
  EXPECT_EQ(FailureKind("L" + std::string(1'000'000, '9') + "L\n."), StreamErrorKind::kMalformedOperand);
  EXPECT_EQ(FailureKind("g" + std::string(1'000'000, '9') + "\n."), StreamErrorKind::kMalformedOperand);
  const StreamValue value = ReadObjectStream("F0." + std::string(1'000'000, '1') + "\n.");
  EXPECT_NEAR(value.AsFloat(), 0.11111111111111111, 1e-17);
}

}  // namespace
}  // namespace vantrel::formats
