// The lines of a DIR listing in the two layouts: the classic DOS one (8.3
// names in columns, volume lines) and the Linux one suited to long names.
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

void WriteListingHeader(Output& output, shell_platform::Machine machine,
                        const shell_platform::ListingHeader& header);
void WriteListingEntry(Output& output, shell_platform::Machine machine,
                       const shell_platform::DirectoryEntry& entry);
void WriteListingTotals(Output& output, shell_platform::Machine machine,
                        const Totals& totals,
                        const shell_platform::ListingHeader& header);
// In place of the totals when no entry was listed.
void WriteNothingFound(Output& output, shell_platform::Machine machine);

// Decimal digits of the largest uint64_t with a separator every three.
constexpr size_t kNumberCapacity = 26;
enum class Grouping : uint8_t { kPlain, kThousands };
// Writes `value` in decimal to `digits` (kNumberCapacity bytes) and returns
// its length. No division: the 16-bit build has no 64-bit divide.
[[nodiscard]] size_t FormatNumber(uint64_t value, Grouping grouping,
                                  char* digits);

}  // namespace shell
