#pragma once
// Object streams of realistic shape and size, generated for the tests and the
// benchmark so that neither needs data from outside the repository. The same
// seed gives the same value on every machine: the generator draws from its
// own fixed pseudo-random sequence, never from the system.
//
// Shapes:
// - client index (binary form): keys `cl00001`, `cl00002`, ... in order, each
//   mapping to the tuple (the key itself, a full name of about 15 characters,
//   a 26-character code of digits and capitals, the list of the class codes
//   `SMR` and `AT`); the key and the class codes are shared items, as the
//   host's writer shares them.
// - preset package payload (text form): TITLE a text string holding U+00E9
//   and U+03A9, PCLASS `SMR`, and 19 layout codes each mapping to a
//   dictionary of 2,000 `section.optionNNNN` values (numbers, paths with
//   backslashes, an apostrophe, quotes, a tab, the byte 0xB5, empty values);
//   about 1.8 MB as a stream. The recurring words and texts are shared items.
// - session plan payload (text form): TITLE, LAYOUT, PCLASS and a STAGE list
//   of 5,000 lines ending in LF except the last, with tabs, backslashes and
//   an apostrophe; the recurring note line is one shared item.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/object_stream.h"

namespace vantrel::testing {

enum class GeneratedSample {
  kClientIndex10k,
  kClientIndex100k,
  kPresetPackage,
  kSessionPlan,
};

inline constexpr GeneratedSample kGeneratedSamples[] = {
    GeneratedSample::kClientIndex10k,
    GeneratedSample::kClientIndex100k,
    GeneratedSample::kPresetPackage,
    GeneratedSample::kSessionPlan,
};

// A short name for test and benchmark names ("client_index_10k", ...).
std::string_view SampleName(GeneratedSample sample);
// The form the host writes this kind of stream in.
formats::StreamForm SampleForm(GeneratedSample sample);

// The sample's value, built afresh on every call.
formats::StreamValue GenerateSample(GeneratedSample sample, std::uint64_t seed = 1);
// The sample written in its form. Computed once per process and seed 1.
const std::string& SampleBytes(GeneratedSample sample);

// The generators behind GenerateSample, for other sizes.
formats::StreamValue GenerateClientIndex(std::size_t records, std::uint64_t seed);
formats::StreamValue GeneratePresetPackage(std::size_t layouts, std::size_t values_per_layout,
                                           std::uint64_t seed);
formats::StreamValue GenerateSessionPlan(std::size_t lines, std::uint64_t seed);

}  // namespace vantrel::testing
