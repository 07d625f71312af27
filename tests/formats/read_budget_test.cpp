// What a read of outside input may hold: 32 times the input plus 64 MiB.
// Each row reads one input through the real reader and measures the heap's
// peak during the read through the allocator itself (malloc, free and the
// system's anonymous maps are wrapped below), then checks the outcome and that peak.

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "formats/memory_budget.h"
#include "formats/object_stream.h"
#include "formats/settings_file.h"
#include "support/temp_dir.h"

// The sanitizers bring their own allocator; there the rows check outcomes only.
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_HEAP_METER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VANTREL_HEAP_METER 0
#endif
#endif
#ifndef VANTREL_HEAP_METER
#define VANTREL_HEAP_METER 1
#endif

namespace {
std::atomic<std::int64_t> heap_live{0};
std::atomic<std::int64_t> heap_peak{0};

void Count(std::int64_t change) {
  const std::int64_t now = heap_live.fetch_add(change) + change;
  std::int64_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

#if VANTREL_HEAP_METER
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  void* memory = __libc_malloc(size);
  if (memory != nullptr) Count(static_cast<std::int64_t>(malloc_usable_size(memory)));
  return memory;
}
void* calloc(size_t count, size_t size) {
  void* memory = __libc_calloc(count, size);
  if (memory != nullptr) Count(static_cast<std::int64_t>(malloc_usable_size(memory)));
  return memory;
}
void* realloc(void* old, size_t size) {
  const auto before = static_cast<std::int64_t>(old != nullptr ? malloc_usable_size(old) : 0);
  void* memory = __libc_realloc(old, size);
  if (memory != nullptr) {
    Count(static_cast<std::int64_t>(malloc_usable_size(memory)) - before);
  } else if (size == 0) {
    Count(-before);
  }
  return memory;
}
void free(void* memory) {
  if (memory == nullptr) return;
  Count(-static_cast<std::int64_t>(malloc_usable_size(memory)));
  __libc_free(memory);
}

// Large arrays may come straight from the system (platform/memory.h); they
// count like the heap. The allocator's own maps do not pass through here.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  void* memory = reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
  if (memory != MAP_FAILED && (flags & MAP_ANONYMOUS) != 0) Count(static_cast<std::int64_t>(length));
  return memory;
}
int munmap(void* address, size_t length) {
  const int result = static_cast<int>(syscall(SYS_munmap, address, length));
  if (result == 0) Count(-static_cast<std::int64_t>(length));
  return result;
}
}
#endif

namespace vantrel::formats {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

size_t Limit(size_t input) { return kBudgetPerInputByte * input + kBudgetBaseBytes; }

// The heap's highest point while `read` runs, above where it started.
size_t PeakDuring(const std::function<void()>& read) {
  const std::int64_t start = heap_live.load();
  heap_peak.store(start);
  read();
  return static_cast<size_t>(std::max<std::int64_t>(0, heap_peak.load() - start));
}

std::string Repeat(const std::string& piece, size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::string Numbered(const char* format, size_t count) {
  std::string text;
  char line[64];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, format, i, i);
    text += line;
  }
  return text;
}

std::string Defaults() { return Numbered("o%zu=%zu\n", 10); }

// ---- Settings -----------------------------------------------------------------

struct SettingsRow {
  const char* name;
  std::function<std::string()> text;
  std::optional<SettingsErrorKind> error;  // none: the read succeeds
  size_t peak_bound = 0;                   // 0: the read's limit
};

// Rows print as their names in test output.
void PrintTo(const SettingsRow& row, std::ostream* out) { *out << row.name; }

class SettingsBudget : public ::testing::TestWithParam<SettingsRow> {};

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsBudget,
    ::testing::Values(
        SettingsRow{"OrdinaryOptions", [] { return "[Client]\n" + Numbered("option%06zu = value %zu\n", 60000); },
                    std::nullopt},
        SettingsRow{"DefaultsInEachOfManySections",
                    [] { return "[DEFAULT]\n" + Defaults() + Numbered("[s%06zu]\nown=%zu\n", 5000); },
                    std::nullopt},
        // Ten defaults for each of 300,000 empty sections: three million
        // entries from three megabytes.
        SettingsRow{"DefaultsTimesEmptySections",
                    [] { return "[DEFAULT]\n" + Defaults() + Numbered("[s%06zu]\n", 300000); },
                    SettingsErrorKind::kTooLarge},
        // Only the first bad lines are kept, so the error is small however
        // many there are.
        SettingsRow{"MillionBadLines", [] { return "[s]\n" + Repeat("x\n", 1000000); },
                    SettingsErrorKind::kBadLines, 12 * kMiB},
        SettingsRow{"ExpansionDoublingEachRound",
                    [] {
                      std::string text = "[s]\nl0=" + std::string(1000, 'x') + "\n";
                      for (int level = 1; level <= 9; ++level) {
                        text += "l" + std::to_string(level) + "=" +
                                Repeat("%(l" + std::to_string(level - 1) + ")s", 50) + "\n";
                      }
                      return text;
                    },
                    SettingsErrorKind::kTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SettingsBudget, OutcomeAndPeakHeap) {
  const SettingsRow& row = GetParam();
  const std::string text = row.text();
  std::optional<SettingsErrorKind> error;
  size_t kept_lines = 0;
  size_t counted_lines = 0;
  const size_t peak = PeakDuring([&] {
    try {
      LoadConfigString(text);
    } catch (const SettingsError& failure) {
      error = failure.kind();
      kept_lines = failure.lines().size();
      counted_lines = failure.line_count();
    }
  });
  EXPECT_EQ(error, row.error);
  if (error == SettingsErrorKind::kBadLines) {
    EXPECT_EQ(kept_lines, kKeptBadLines);
    EXPECT_EQ(counted_lines, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1);
  }
  if (VANTREL_HEAP_METER) {
    const size_t bound = row.peak_bound != 0 ? row.peak_bound : Limit(text.size());
    EXPECT_LE(peak, bound) << text.size() << " bytes of input";
    std::printf("%s: %zu bytes in, peak heap %.1f MiB, bound %.1f MiB\n", row.name, text.size(),
                static_cast<double>(peak) / kMiB, static_cast<double>(bound) / kMiB);
  }
}

// ---- Settings files -------------------------------------------------------------

// A file is read in pieces, so a read holds its dictionary, one piece and the
// longest line, never the whole text. Each row is a file and the most its
// read may hold beyond its dictionary's own arrays and values: a piece of
// 1 MiB and the slack of aligning the dictionary's large arrays.
struct SettingsFileRow {
  const char* name;
  std::function<std::string()> bytes;
  size_t held_bound;  // beyond the dictionary
};

void PrintTo(const SettingsFileRow& row, std::ostream* out) { *out << row.name; }

class SettingsFileHeap : public ::testing::TestWithParam<SettingsFileRow> {};

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFileHeap,
    ::testing::Values(
        // Nine megabytes of comments around a few options: the text would
        // be most of what a read holds.
        SettingsFileRow{"CommentsAroundFewOptions",
                        [] {
                          return "[Client]\r\n" + Numbered("; comment line %zu of a file, %zu\r\n", 250000) +
                                 Numbered("option%06zu = value %zu\r\n", 1000);
                        },
                        4 * kMiB},
        // The ordinary shape, in CR LF lines: the text costs more than the
        // entries' values.
        SettingsFileRow{"ManyShortOptions",
                        [] {
                          std::string text;
                          for (size_t section = 0; section < 6000; ++section) {
                            text += "[Section " + std::to_string(section) + "]\r\n";
                            text += Numbered("Option%zu=val %zu ; note\r\n", 50);
                          }
                          return text;
                        },
                        4 * kMiB},
        // One line of eight megabytes is gathered whole, in a buffer that
        // grows by doubling, beside the value made from it.
        SettingsFileRow{"OneLineOfEightMegabytes", [] { return "[s]\na=" + std::string(8 * kMiB, 'x'); },
                        28 * kMiB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SettingsFileHeap, ReadHoldsItsDictionaryAndAPieceNotTheText) {
  if (!VANTREL_HEAP_METER) GTEST_SKIP() << "the sanitizer's allocator is in use";
  const SettingsFileRow& row = GetParam();
  testing::TempDir folder;
  const std::string bytes = row.bytes();
  folder.Write("presets.8", bytes);
  const std::string path = (folder / "presets.8").string();
  std::optional<ConfigDict> dict;
  const size_t peak = PeakDuring([&] { dict = LoadConfig(path); });
  ASSERT_TRUE(dict.has_value());
  EXPECT_EQ(dict->size(), static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '=')) + 1);
  size_t dictionary = dict->MemoryBytes();
  for (const auto& [key, value] : *dict) dictionary += StringHeapCost(value);
  EXPECT_LE(peak, dictionary + row.held_bound) << bytes.size() << " bytes of file";
  std::printf("%s: %zu bytes in, dictionary %.2f MiB, peak heap %.2f MiB\n", row.name, bytes.size(),
              static_cast<double>(dictionary) / kMiB, static_cast<double>(peak) / kMiB);
}

// ---- Object streams -----------------------------------------------------------

struct StreamRow {
  const char* name;
  std::function<std::string()> bytes;
  std::optional<StreamErrorKind> error;  // none: the read succeeds
};

void PrintTo(const StreamRow& row, std::ostream* out) { *out << row.name; }

class StreamBudget : public ::testing::TestWithParam<StreamRow> {};

INSTANTIATE_TEST_SUITE_P(
    Rows, StreamBudget,
    ::testing::Values(
        StreamRow{"ListOfSmallIntegers", [] { return "](" + Repeat("K\x01", 1000000) + "e."; }, std::nullopt},
        StreamRow{"LongByteString",
                  [] { return std::string("T\x00\x00\x80\x00", 5) + std::string(8 * kMiB, 'b') + "."; },
                  std::nullopt},
        StreamRow{"NumbersInTheSparseMemo", [] { return "N" + Numbered("p%zu\n", 500000) + "."; },
                  std::nullopt},
        StreamRow{"FourMillionMarks", [] { return std::string(4000000, '('); }, StreamErrorKind::kTruncated},
        // Each byte builds a dictionary of 40 bytes and a stack entry of 16.
        StreamRow{"ThreeMillionEmptyDictionaries", [] { return std::string(3000000, '}') + "."; },
                  StreamErrorKind::kTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StreamBudget, OutcomeAndPeakHeap) {
  const StreamRow& row = GetParam();
  const std::string bytes = row.bytes();
  std::optional<StreamErrorKind> error;
  const size_t peak = PeakDuring([&] {
    try {
      ReadObjectStream(bytes);
    } catch (const ObjectStreamError& failure) {
      error = failure.kind();
    }
  });
  EXPECT_EQ(error, row.error);
  if (VANTREL_HEAP_METER) {
    EXPECT_LE(peak, Limit(bytes.size())) << bytes.size() << " bytes of input";
    std::printf("%s: %zu bytes in, peak heap %.1f MiB, bound %.1f MiB\n", row.name, bytes.size(),
                static_cast<double>(peak) / kMiB, static_cast<double>(Limit(bytes.size())) / kMiB);
  }
}

TEST(HeapMeterTest, SeesAllocationsOfTheReaders) {
  if (!VANTREL_HEAP_METER) GTEST_SKIP() << "the sanitizer's allocator is in use";
  const size_t peak = PeakDuring([] {
    std::string block(4 * kMiB, 'b');
    EXPECT_EQ(block.back(), 'b');
  });
  EXPECT_GE(peak, 4 * kMiB);
  EXPECT_LT(peak, 5 * kMiB);
}

}  // namespace
}  // namespace vantrel::formats
