// The lines of a DIR listing in the layout and with the volume lines that
// the machine's conventions ask for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/output.h"
#include "shell/shell_platform.h"

namespace shell {

// A number of 128 bits, so that a sum of 64-bit sizes never wraps.
struct WideNumber {
  uint64_t high;
  uint64_t low;

  void Add(uint64_t value) {
    low += value;
    if (low < value) ++high;
  }
};

// Entries counted in one listing. A DOS directory holds at most 65,535,
// so KCOMMAND.COM counts in 32 bits (KCOMMAND_WIDE_COUNTS=0), which its
// 16-bit code adds and prints in fewer instructions.
#if defined(KCOMMAND_WIDE_COUNTS) && KCOMMAND_WIDE_COUNTS == 0
using EntryCount = uint32_t;
#else
using EntryCount = uint64_t;
#endif

struct Totals {
  EntryCount files;        // entries listed that are not directories
  EntryCount directories;  // directories listed
  WideNumber bytes;        // sum of the files' sizes
  bool bytesUnknown;       // some file's size was unknown
};

void WriteListingHeader(Output& output, const ListingHeader& header);
void WriteListingEntry(Output& output, const DirectoryEntry& entry);
void WriteListingTotals(Output& output, const Totals& totals,
                        const ListingHeader& header);
// In place of the totals when no entry was listed.
void WriteNothingFound(Output& output);

// Decimal digits of the largest WideNumber with a separator every three.
constexpr size_t kNumberCapacity = 39 + 12;
enum class Grouping : uint8_t { kPlain, kThousands };
// Writes `value` in decimal to `digits` (kNumberCapacity bytes) and returns
// its length. With kThousands, a separator goes between groups of three
// digits when the number then still fits in `width` columns. Only 32-bit
// divisions: the 16-bit build has no wider divide.
[[nodiscard]] size_t FormatNumber(const WideNumber& value, Grouping grouping,
                                  size_t width, char* digits);
[[nodiscard]] inline size_t FormatNumber(uint64_t value, Grouping grouping,
                                         char* digits) {
  const WideNumber wide{0, value};
  return FormatNumber(wide, grouping, kNumberCapacity, digits);
}

}  // namespace shell
