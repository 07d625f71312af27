/*
 * Builds object-stream values of three shapes for tests and benchmarks, and turns them into bytes
 * on request. Each generator seeds its own Sequence and draws from it in a fixed order, so the
 * same seed and size give the same value every time. GenerateSample picks a generator and fixed
 * sizes for each GeneratedSample. SampleForm picks the stream form. SampleBytes combines the two
 * and keeps the written result for the rest of the process.
 */
#include "support/sample_generator.h"

#include <array>
#include <map>
#include <stdexcept>
#include <vector>

namespace vantrel::testing {
namespace {

using formats::StreamValue;

// SplitMix64: tiny, fast, and fully defined by its seed (the standard
// library's distributions differ between implementations).
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // Each call moves the state on by a fixed step and mixes it, so the output depends only on the
    // seed and on how many numbers came before.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, bound); the slight bias of the modulo does not matter here.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& choices) {
    // Each pick uses up one number of the sequence, like any other draw.
    return choices[Below(N)];
  }

 private:
  std::uint64_t state_;
};

std::string Padded(std::size_t number, int width) {
  std::string digits = std::to_string(number);
  // Pads with leading zeros up to width but never cuts: Padded(7, 5) is "00007", while
  // Padded(100000, 5) stays "100000".
  if (digits.size() < static_cast<std::size_t>(width)) digits.insert(0, width - digits.size(), '0');
  return digits;
}

constexpr std::array<std::string_view, 16> kFirstNames = {
    "Anna", "Marta", "Karin", "Bernd", "Jonas", "Carla", "Dieter", "Frank",
    "Uwe",  "Tanja", "Sabine", "Lukas", "Petra", "Jan",   "Heike",  "Stefan"};
constexpr std::array<std::string_view, 12> kLastNames = {
    "Dressler", "Hoffmann", "Lorenz", "Neumann", "Albers", "Maier",
    "Engel",    "Peters",   "Richter", "Schulz", "Krause", "Vogel"};

}  // namespace

StreamValue GenerateClientIndex(std::size_t records, std::uint64_t seed) {
  Sequence random(seed);
  // Built once, outside the loop, and placed in every record's class list.
  const StreamValue smr = StreamValue::Bytes("SMR");
  const StreamValue at = StreamValue::Bytes("AT");
  StreamValue index = StreamValue::Dict();
  constexpr std::string_view kCodeAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Each record draws 29 numbers in a fixed order: first name, initial, last name, then 26 code
  // characters. Changing that order or count changes every later record for the same seed. Keys
  // run cl00001, cl00002 and so on, and past 99999 they gain a digit, as in cl100000.
  for (std::size_t n = 1; n <= records; ++n) {
    const StreamValue key = StreamValue::Bytes("cl" + Padded(n, 5));
    std::string name(random.Pick(kFirstNames));
    name += ' ';
    // Below(26) gives an initial from A to Z.
    name += static_cast<char>('A' + random.Below(26));
    name += ". ";
    name += random.Pick(kLastNames);
    std::string code(26, ' ');
    for (char& c : code) c = kCodeAlphabet[random.Below(kCodeAlphabet.size())];
    index.Set(key, StreamValue::Tuple({key, StreamValue::Bytes(name), StreamValue::Bytes(code),
                                       StreamValue::List({smr, at})}));
  }
  return index;
}

StreamValue GeneratePresetPackage(std::size_t layouts, std::size_t values_per_layout,
                                  std::uint64_t seed) {
  static constexpr std::array<std::string_view, 10> kSections = {
      "general", "display", "feedback", "threshold", "audio",
      "timing",  "reward",  "channel1", "channel2",  "channel3"};
  static constexpr std::array<std::string_view, 6> kSwitches = {"on", "off", "yes", "no", "0", "1"};
  static constexpr std::array<std::string_view, 4> kTexts = {
      "Client's own colour", "20 \xB5V", "tab\there", "say \"ready\""};
  static constexpr std::array<std::string_view, 19> kLayouts = {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "1z", "2z", "3z", "4z", "5z", "6z", "7z", "8z", "9z", "10"};
  // The recurring words and texts are shared items, written once and then
  // fetched from the memo, as the host writes them.
  std::vector<StreamValue> switches;
  std::vector<StreamValue> texts;
  for (const std::string_view word : kSwitches) switches.push_back(StreamValue::Bytes(word));
  for (const std::string_view text : kTexts) texts.push_back(StreamValue::Bytes(text));
  Sequence random(seed);
  StreamValue payload = StreamValue::Dict();
  payload.Set(StreamValue::Bytes("TITLE"), StreamValue::Text("R\xC3\xA9glages \xC3\xA9t\xC3\xA9 \xCE\xA9"));
  payload.Set(StreamValue::Bytes("PCLASS"), StreamValue::Bytes("SMR"));
  // Layout keys cycle through the 19 codes, so with more than 19 layouts the same key is set
  // again.
  for (std::size_t layout = 0; layout < layouts; ++layout) {
    StreamValue values = StreamValue::Dict();
    for (std::size_t n = 0; n < values_per_layout; ++n) {
      const std::string_view section = kSections[n % kSections.size()];
      std::string value;
      // Points into switches or texts, which do not change after they are filled.
      const StreamValue* shared = nullptr;
      // Section name and value kind both follow n % 10. For n = 13 the key is threshold.option0013
      // and the value takes two draws, such as "42.07". For n = 18 the key is channel2.option0018
      // with an empty value. Cases 8 and 9 draw nothing and case 6 draws three numbers, which
      // decides the sequence every later value sees.
      switch (n % kSections.size()) {
        case 0: case 1: case 2: value = std::to_string(random.Below(1000)); break;
        case 3: value = std::to_string(random.Below(100)) + "." + Padded(random.Below(100), 2); break;
        case 4: shared = &switches[random.Below(switches.size())]; break;
        case 5: value = "C:\\Arvel\\Media\\sound" + std::to_string(random.Below(1000)) + ".wav"; break;
        case 6:
          value = std::to_string(random.Below(256)) + "," + std::to_string(random.Below(256)) + "," +
                  std::to_string(random.Below(256));
          break;
        case 7: shared = &texts[random.Below(texts.size())]; break;
        case 8: break;  // empty
        default: value = "Line " + std::to_string(n) + " of the setting, plain text"; break;
      }
      values.Set(StreamValue::Bytes(std::string(section) + ".option" + Padded(n, 4)),
                 shared != nullptr ? *shared : StreamValue::Bytes(value));
    }
    payload.Set(StreamValue::Bytes(kLayouts[layout % kLayouts.size()]), values);
  }
  return payload;
}

StreamValue GenerateSessionPlan(std::size_t lines, std::uint64_t seed) {
  Sequence random(seed);
  const StreamValue note = StreamValue::Bytes("  NOTE=client's choice\n");  // one shared item
  StreamValue stage = StreamValue::List();
  std::size_t block = 0;
  for (std::size_t n = 1; n <= lines; ++n) {
    std::string line;
    // The lines repeat a cycle of seven kinds, chosen by (n - 1) % 7: base stage, frequency stage,
    // media, note, reward, end stage and a numbered block comment.
    switch ((n - 1) % 7) {
      case 0: line = "STAGE " + std::to_string(n) + " TYPE=BASE DUR=" + std::to_string(30 + random.Below(400)); break;
      case 1: {
        const std::size_t low = 1 + random.Below(20);
        // The upper band edge is low + 1 + Below(20), so it always lies above low; with low = 5 it
        // is 6 to 25.
        line = "STAGE " + std::to_string(n) + " TYPE=FREQ BAND=" + std::to_string(low) + "-" +
               std::to_string(low + 1 + random.Below(20)) + " THR=" + std::to_string(random.Below(10)) + "." +
               std::to_string(random.Below(10));
        break;
      }
      case 2: line = "  MEDIA=C:\\Arvel\\Media\\clip" + Padded(random.Below(10000), 4) + ".avi"; break;
      case 3:
        // Every note line except the last reuses the one note value, which already ends in LF. A
        // note that falls on the last line, as with lines = 4, is built afresh without the LF.
        if (n != lines) {
          stage.Append(note);
          continue;
        }
        line = "  NOTE=client's choice";
        break;
      case 4: line = "  REWARD=tone\tVOL=" + std::to_string(random.Below(100)); break;
      case 5: line = "STAGE " + std::to_string(n) + " TYPE=END"; break;
      // block counts the comment lines, so n = 7 gives "; block 1" and n = 14 gives "; block 2".
      default: line = "; block " + std::to_string(++block) + ": rest and review"; break;
    }
    if (n != lines) line += '\n';
    stage.Append(StreamValue::Bytes(line));
  }
  StreamValue payload = StreamValue::Dict();
  payload.Set(StreamValue::Bytes("TITLE"), StreamValue::Bytes("Evening plan, week 12"));
  payload.Set(StreamValue::Bytes("LAYOUT"), StreamValue::Bytes("8z"));
  payload.Set(StreamValue::Bytes("PCLASS"), StreamValue::Bytes("SMR"));
  payload.Set(StreamValue::Bytes("STAGE"), stage);
  return payload;
}

std::string_view SampleName(GeneratedSample sample) {
  switch (sample) {
    case GeneratedSample::kClientIndex10k: return "client_index_10k";
    case GeneratedSample::kClientIndex100k: return "client_index_100k";
    case GeneratedSample::kPresetPackage: return "preset_package";
    case GeneratedSample::kSessionPlan: return "session_plan";
  }
  // Reached only for a value outside the enumerators, since every case returns.
  throw std::invalid_argument("unknown sample");
}

formats::StreamForm SampleForm(GeneratedSample sample) {
  // Only the preset package and the session plan are written as text; both client indexes are
  // binary.
  return sample == GeneratedSample::kPresetPackage || sample == GeneratedSample::kSessionPlan
             ? formats::StreamForm::kText
             : formats::StreamForm::kBinary;
}

StreamValue GenerateSample(GeneratedSample sample, std::uint64_t seed) {
  switch (sample) {
    // The fixed sizes are 10,000 or 100,000 client records, 19 layouts of 2,000 values each, and
    // 5,000 plan lines.
    case GeneratedSample::kClientIndex10k: return GenerateClientIndex(10000, seed);
    case GeneratedSample::kClientIndex100k: return GenerateClientIndex(100000, seed);
    case GeneratedSample::kPresetPackage: return GeneratePresetPackage(19, 2000, seed);
    case GeneratedSample::kSessionPlan: return GenerateSessionPlan(5000, seed);
  }
  throw std::invalid_argument("unknown sample");
}

const std::string& SampleBytes(GeneratedSample sample) {
  // Holds each sample's written bytes after its first request, built with GenerateSample's default
  // seed. Inserting into a std::map does not move existing elements, so references returned
  // earlier stay valid.
  static std::map<GeneratedSample, std::string> cache;
  auto found = cache.find(sample);
  if (found == cache.end()) {
    found = cache.emplace(sample, formats::WriteObjectStream(GenerateSample(sample), SampleForm(sample))).first;
  }
  return found->second;
}

}  // namespace vantrel::testing
