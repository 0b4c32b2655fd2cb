#include "shell/dir_command.h"

#include "shell/kcommand.h"
#include "shell/listing_layout.h"

namespace shell {
namespace {

using shell_platform::DirectoryEntry;
using shell_platform::kDirectory;
using shell_platform::kVolumeLabel;
using shell_platform::ListingHeader;
using shell_platform::Machine;
using shell_platform::NextResult;
using shell_platform::OpenResult;

// Why a listing could not start, each followed by " - " and the path.
struct OpenMessage {
  OpenResult result;
  const char* text;
};
constexpr OpenMessage kOpenMessages[] = {
    {OpenResult::kPathNotFound, "Path not found"},
    {OpenResult::kAccessDenied, "Access denied"},
    {OpenResult::kFailed, "Cannot list"},
};

void WriteOpenFailure(Output& output, OpenResult result,
                      const ParsedCommand& command) {
  const char* text = "Cannot list";
  for (const OpenMessage& row : kOpenMessages) {
    if (row.result == result) text = row.text;
  }
  size_t length = 0;
  while (text[length] != '\0') ++length;
  const char* path = command.pathLength > 0 ? command.path : ".";
  const size_t pathLength = command.pathLength > 0 ? command.pathLength : 1;
  output.BeginLine(length + 3 +
                   NameWidth(output.nameEncoding(), path, pathLength));
  output.Append(text, length);
  output.AppendText(" - ");
  output.AppendName(path, pathLength);
  output.EndLine();
}

void Count(Totals& totals, const DirectoryEntry& entry) {
  if (entry.attributes & kDirectory) {
    ++totals.directories;
  } else {
    ++totals.files;
    totals.bytes += entry.size;
  }
}

// Lists the entries that pass the filter as they come; nothing is kept but
// the totals. False when the directory could not be read to its end.
[[nodiscard]] bool ListEntries(const ParsedCommand& command, Output& output,
                               Machine machine, Totals& totals) {
  DirectoryEntry entry{};
  for (;;) {
    const NextResult next = shell_platform::NextEntry(entry);
    if (next != NextResult::kEntry) return next == NextResult::kEnd;
    if (entry.attributes & kVolumeLabel) continue;
    if (!Matches(command.filter, entry.attributes)) continue;
    WriteListingEntry(output, machine, entry);
    Count(totals, entry);
    if (output.stopped()) return true;
  }
}

}  // namespace

int RunDir(const ParsedCommand& command, Output& output) {
  const Machine machine = shell_platform::ThisMachine();
  ListingHeader header{};
  const OpenResult opened =
      shell_platform::OpenListing(command.path, command.pathLength, header);
  if (opened != OpenResult::kOpened) {
    shell_platform::CloseListing();
    WriteOpenFailure(output, opened, command);
    return output.Flush() ? kExitRan : kExitRefused;
  }
  WriteListingHeader(output, machine, header);
  Totals totals{};
  const bool readToEnd = ListEntries(command, output, machine, totals);
  if (!readToEnd) output.Line("Error reading directory");
  if (totals.files + totals.directories == 0) {
    if (readToEnd) WriteNothingFound(output, machine);
  } else {
    WriteListingTotals(output, machine, totals, header);
  }
  shell_platform::CloseListing();
  const bool written = output.Flush();
  return written && !output.stopped() && readToEnd ? kExitRan : kExitRefused;
}

}  // namespace shell
