// Sample streams: the worked examples and 300 records of a client index as
// another writer and as ours write them, kept as fixtures, and generated
// streams of the host's sizes. Every stream decodes, ours are written back
// byte for byte (those of the other writer decode to our values), and every
// one fails as truncated when cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "formats/object_stream.h"
#include "support/sample_generator.h"
#include "support/temp_dir.h"

namespace vantrel::formats {
namespace {

using testing::GeneratedSample;

std::string Fixture(const std::string& name) {
  return testing::ReadFileBytes(std::string(VANTREL_TEST_DATA_DIR) + "/objectstream/" + name);
}

// Streams decoded once per test program; the big ones take a while.
const StreamValue& DecodedFixture(const std::string& name) {
  static std::map<std::string, StreamValue> cache;
  auto found = cache.find(name);
  if (found == cache.end()) found = cache.emplace(name, ReadObjectStream(Fixture(name))).first;
  return found->second;
}

const StreamValue& DecodedSample(GeneratedSample sample) {
  static std::map<GeneratedSample, StreamValue> cache;
  auto found = cache.find(sample);
  if (found == cache.end()) found = cache.emplace(sample, ReadObjectStream(testing::SampleBytes(sample))).first;
  return found->second;
}

// "client_index_300.other-writer.bin" gives "clientindex300otherwriter".
std::string RowName(std::string_view file) {
  std::string name(file.substr(0, file.rfind(".bin")));
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return name;
}

StreamForm OtherForm(StreamForm form) {
  return form == StreamForm::kText ? StreamForm::kBinary : StreamForm::kText;
}

// Every cut of a small stream, and a spread of cuts of a big one (every cut
// within `edge` bytes of either end and evenly spaced ones between), fails as
// truncated.
void ExpectEveryCutTruncated(const std::string& bytes, std::size_t spread, std::size_t edge) {
  std::vector<std::size_t> lengths;
  if (bytes.size() <= 4096) {
    for (std::size_t n = 0; n < bytes.size(); ++n) lengths.push_back(n);
  } else {
    for (std::size_t n = 0; n < edge; ++n) {
      lengths.push_back(n);
      lengths.push_back(bytes.size() - 1 - n);
    }
    for (std::size_t i = 1; i < spread; ++i) lengths.push_back(bytes.size() * i / spread);
  }
  for (const std::size_t length : lengths) {
    try {
      ReadObjectStream(std::string_view(bytes).substr(0, length));
      ADD_FAILURE() << "a cut at " << length << " decoded";
    } catch (const ObjectStreamError& error) {
      EXPECT_EQ(error.kind(), StreamErrorKind::kTruncated) << "cut at " << length << ": " << error.what();
    }
  }
}

// --- Fixtures --------------------------------------------------------------

struct FixtureRow {
  const char* file;
  StreamForm form;
  bool ours;  // written by a writer that follows our rules, so written back byte for byte
};

const FixtureRow kFixtures[] = {
    {"worked_text.bin", StreamForm::kText, true},
    {"worked_binary.bin", StreamForm::kBinary, true},
    {"worked_binary.other-writer.bin", StreamForm::kBinary, false},
    {"client_index_300.bin", StreamForm::kBinary, true},
    {"client_index_300.other-writer.bin", StreamForm::kBinary, false},
};

// Rows print as their names in test output.
void PrintTo(const FixtureRow& row, std::ostream* out) { *out << RowName(row.file); }

class FixtureStream : public ::testing::TestWithParam<FixtureRow> {};

TEST_P(FixtureStream, WrittenBackByteForByteWhenOurs) {
  const std::string bytes = Fixture(GetParam().file);
  const std::string written = WriteObjectStream(DecodedFixture(GetParam().file), GetParam().form);
  EXPECT_EQ(written == bytes, GetParam().ours);
}

TEST_P(FixtureStream, EitherFormReadsBackEqual) {
  const StreamValue& value = DecodedFixture(GetParam().file);
  for (const StreamForm form : {GetParam().form, OtherForm(GetParam().form)}) {
    EXPECT_TRUE(ReadObjectStream(WriteObjectStream(value, form)) == value);
  }
}

TEST_P(FixtureStream, FailsAsTruncatedAtEveryLength) {
  ExpectEveryCutTruncated(Fixture(GetParam().file), 400, 64);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureStream, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return RowName(info.param.file); });

TEST(WorkedExample, TextFormHoldsTheSessionPlanPayload) {
  StreamValue expected = StreamValue::Dict();
  expected.Set(StreamValue::Bytes("TITLE"), StreamValue::Bytes("Demo"));
  expected.Set(StreamValue::Bytes("LAYOUT"), StreamValue::Bytes("5"));
  expected.Set(StreamValue::Bytes("PCLASS"), StreamValue::Bytes("SMR"));
  expected.Set(StreamValue::Bytes("STAGE"),
               StreamValue::List({StreamValue::Bytes("first line\n"), StreamValue::Bytes("it's done\n")}));
  const StreamValue& decoded = DecodedFixture("worked_text.bin");
  EXPECT_EQ(decoded, expected);
  ASSERT_EQ(decoded.entries().size(), 4u);
  EXPECT_EQ(decoded.entries()[3].key.AsBytes(), "STAGE");  // insertion order kept
}

TEST(WorkedExample, BinaryFormHoldsTheTwoRecordIndex) {
  const StreamValue& index = DecodedFixture("worked_binary.bin");
  ASSERT_EQ(index.size(), 2u);
  const StreamValue* one = index.Find("cl01");
  const StreamValue* two = index.Find("cl02");
  ASSERT_TRUE(one != nullptr && two != nullptr);
  EXPECT_EQ((*one)[1].AsBytes(), "Client One");
  EXPECT_EQ((*one)[2].AsBytes(), "0H7K2M9P4R6T8V1X3Z5B7D9F2G");
  EXPECT_EQ((*two)[2].AsBytes(), "Q4W8E2R6T0Y3U7I1O5P9A2S6D0");
  // The second record's class list holds the first record's code string.
  EXPECT_EQ((*one)[3].size(), 2u);
  ASSERT_EQ((*two)[3].size(), 1u);
  EXPECT_TRUE(SameItem((*one)[3][0], (*two)[3][0]));
}

TEST(OtherWriter, WorkedBinaryDecodesToOurValue) {
  EXPECT_EQ(DecodedFixture("worked_binary.other-writer.bin"), DecodedFixture("worked_binary.bin"));
}

TEST(OtherWriter, ClientIndexDecodesToOurValue) {
  EXPECT_TRUE(DecodedFixture("client_index_300.other-writer.bin") == DecodedFixture("client_index_300.bin"));
}

TEST(OtherWriter, ClientIndexRecordsKeepTheirShape) {
  // Fewer memo stores, memo indices past 255, and a last run of dictionary
  // entries that is empty.
  const StreamValue& index = DecodedFixture("client_index_300.other-writer.bin");
  ASSERT_EQ(index.size(), 300u);
  const StreamValue& first = index.entries()[0].value;
  for (const StreamEntry& entry : index.entries()) {
    ASSERT_TRUE(entry.value.is_tuple());
    ASSERT_EQ(entry.value.size(), 4u);
    ASSERT_TRUE(SameItem(entry.key, entry.value[0])) << entry.key.AsBytes();
    EXPECT_EQ(entry.value[2].AsBytes().size(), 26u);
    ASSERT_TRUE(SameItem(entry.value[3][0], first[3][0])) << entry.key.AsBytes();
  }
  EXPECT_EQ(first[3][0].AsBytes(), "SMR");
}

// --- Generated streams -----------------------------------------------------

struct GeneratedRow {
  GeneratedSample sample;
  std::size_t spread;  // cuts between the edges
  std::size_t edge;    // every cut this close to either end
};

const GeneratedRow kGenerated[] = {
    {GeneratedSample::kClientIndex10k, 100, 64},
    {GeneratedSample::kClientIndex100k, 16, 6},
    {GeneratedSample::kPresetPackage, 100, 32},
    {GeneratedSample::kSessionPlan, 400, 64},
};

void PrintTo(const GeneratedRow& row, std::ostream* out) { *out << RowName(testing::SampleName(row.sample)); }

class GeneratedStream : public ::testing::TestWithParam<GeneratedRow> {};

TEST_P(GeneratedStream, DecodesToTheGeneratedValue) {
  EXPECT_TRUE(DecodedSample(GetParam().sample) == testing::GenerateSample(GetParam().sample));
}

TEST_P(GeneratedStream, WrittenBackByteForByte) {
  const GeneratedSample sample = GetParam().sample;
  EXPECT_TRUE(WriteObjectStream(DecodedSample(sample), testing::SampleForm(sample)) ==
              testing::SampleBytes(sample));
}

TEST_P(GeneratedStream, OtherFormReadsBackEqual) {
  const GeneratedSample sample = GetParam().sample;
  const StreamValue& value = DecodedSample(sample);
  EXPECT_TRUE(ReadObjectStream(WriteObjectStream(value, OtherForm(testing::SampleForm(sample)))) == value);
}

TEST_P(GeneratedStream, FailsAsTruncatedAtEveryLength) {
  ExpectEveryCutTruncated(testing::SampleBytes(GetParam().sample), GetParam().spread, GetParam().edge);
}

INSTANTIATE_TEST_SUITE_P(Generated, GeneratedStream, ::testing::ValuesIn(kGenerated),
                         [](const auto& info) { return RowName(testing::SampleName(info.param.sample)); });

TEST(Generated, ClientIndexHoldsTheRecordsItPromises) {
  const StreamValue& index = DecodedSample(GeneratedSample::kClientIndex100k);
  ASSERT_EQ(index.size(), 100000u);
  EXPECT_EQ(index.entries()[0].key.AsBytes(), "cl00001");
  const StreamValue* first = index.Find("cl00001");
  const StreamValue* last = index.Find("cl100000");
  ASSERT_TRUE(first != nullptr && last != nullptr);
  ASSERT_EQ(first->size(), 4u);
  EXPECT_EQ((*first)[2].AsBytes().size(), 26u);
  EXPECT_TRUE(SameItem(index.entries()[0].key, (*first)[0]));
  EXPECT_TRUE(SameItem((*first)[3][0], (*last)[3][0]));
  EXPECT_FALSE(SameItem((*first)[3], (*last)[3]));
}

TEST(Generated, StreamsAreAsLargeAsTheHostsOwn) {
  // Sizes within a tenth of what the host's own indexes take, so that the
  // benchmark measures comparable work.
  EXPECT_NEAR(static_cast<double>(testing::SampleBytes(GeneratedSample::kClientIndex10k).size()), 924699.0,
              92469.0);
  EXPECT_NEAR(static_cast<double>(testing::SampleBytes(GeneratedSample::kClientIndex100k).size()), 9254264.0,
              925426.0);
  EXPECT_NEAR(static_cast<double>(testing::SampleBytes(GeneratedSample::kPresetPackage).size()), 1816267.0,
              181626.0);
  EXPECT_NEAR(static_cast<double>(testing::SampleBytes(GeneratedSample::kSessionPlan).size()), 180877.0,
              18087.0);
}

TEST(Generated, PresetPackageTitleIsText) {
  const StreamValue& payload = DecodedSample(GeneratedSample::kPresetPackage);
  const StreamValue* title = payload.Find("TITLE");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->is_text());
  EXPECT_NE(title->AsText().find("\xc3\xa9"), std::string_view::npos);
  EXPECT_NE(title->AsText().find("\xce\xa9"), std::string_view::npos);
  ASSERT_EQ(payload.size(), 21u);
  const StreamValue* layout = payload.Find("10");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->size(), 2000u);
  EXPECT_EQ(layout->Find("channel2.option0008")->AsBytes(), "");
}

TEST(Generated, SessionPlanLastLineHasNoNewline) {
  const StreamValue& stage = *DecodedSample(GeneratedSample::kSessionPlan).Find("STAGE");
  ASSERT_EQ(stage.size(), 5000u);
  EXPECT_EQ(stage[0].AsBytes().back(), '\n');
  EXPECT_NE(stage[4999].AsBytes().back(), '\n');
  // The note line is one item, fetched from the memo after its first time.
  EXPECT_TRUE(SameItem(stage[3], stage[4987]));
  EXPECT_EQ(stage[3].AsBytes(), "  NOTE=client's choice\n");
}

TEST(Generated, SameSeedSameStreamOtherSeedOther) {
  const auto write = [](std::uint64_t seed) {
    return WriteObjectStream(testing::GenerateClientIndex(50, seed), StreamForm::kBinary);
  };
  EXPECT_EQ(write(7), write(7));
  EXPECT_NE(write(7), write(8));
}

}  // namespace
}  // namespace vantrel::formats
