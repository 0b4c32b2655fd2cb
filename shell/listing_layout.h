// The lines of a DIR listing in the layout and with the volume lines that
// the machine's conventions ask for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/output.h"
#include "shell/shell_platform.h"

namespace shell {

struct Totals {
  uint64_t files;        // entries listed that are not directories
  uint64_t directories;  // directories listed
  uint64_t bytes;        // sum of the files' sizes
};

void WriteListingHeader(Output& output, const ListingHeader& header);
void WriteListingEntry(Output& output, const DirectoryEntry& entry);
void WriteListingTotals(Output& output, const Totals& totals,
                        const ListingHeader& header);
// In place of the totals when no entry was listed.
void WriteNothingFound(Output& output);

// Decimal digits of the largest uint64_t with a separator every three.
constexpr size_t kNumberCapacity = 26;
enum class Grouping : uint8_t { kPlain, kThousands };
// Writes `value` in decimal to `digits` (kNumberCapacity bytes) and returns
// its length. No division: the 16-bit build has no 64-bit divide.
[[nodiscard]] size_t FormatNumber(uint64_t value, Grouping grouping,
                                  char* digits);

}  // namespace shell
