#include "shell/dir_command.h"

#include "shell/kcommand.h"
#include "shell/listing_layout.h"

namespace shell {
namespace {

// A missing drive is said alone, as DOS says it, and fails the command.
constexpr char kInvalidDrive[] = "Invalid drive specification";

// Why a listing could not start, in the order of OpenResult, each followed
// by " - " and the path.
constexpr ByteView kOpenMessages[] = {
    "",                // kOpened
    "Path not found",  // kPathNotFound
    "Access denied",   // kAccessDenied
    "Cannot list",     // kFailed
    kInvalidDrive,     // kInvalidDrive
};
static_assert(sizeof(kOpenMessages) / sizeof(kOpenMessages[0]) ==
              size_t(OpenResult::kInvalidDrive) + 1);

void WriteOpenFailure(Output& output, OpenResult result,
                      const ParsedCommand& command) {
  const ByteView path = command.pathLength > 0
                            ? ByteView(command.path, command.pathLength)
                            : ByteView(".");
  WriteNamingLine(output, kOpenMessages[size_t(result)], path);
}

// The listings that would show hidden entries: DIR/A:H and DIR/A.
[[nodiscard]] bool ShowsHidden(AttributeFilter filter) {
  return (filter.required & kHidden) != 0 ||
         (filter.required == 0 && filter.excluded == 0);
}

// The exit code of a DIR that ran: kExitRan, unless this machine's
// interpreter says 1 when nothing was listed.
[[nodiscard]] int ExitCodeOfNothingListed(const Output& output) {
  return output.conventions().dirExitCode == DirExitCode::kZeroOnceRun
             ? kExitRan
             : kExitRefused;
}

void Count(Totals& totals, const DirectoryEntry& entry) {
  if (entry.attributes & kDirectory) {
    ++totals.directories;
  } else {
    ++totals.files;
    totals.bytes.Add(entry.size);
    if (entry.sizeUnknown) totals.bytesUnknown = true;
  }
}

// Lists the entries that pass the filter as they come; nothing is kept but
// the totals. False when the directory could not be read to its end.
[[nodiscard]] bool ListEntries(const ParsedCommand& command, Output& output,
                               Totals& totals) {
  DirectoryEntry entry{};
  for (;;) {
    const NextResult next = NextEntry(entry);
    if (next != NextResult::kEntry) return next == NextResult::kEnd;
    if (entry.attributes & kVolumeLabel) continue;
    if (!Matches(command.filter, entry.attributes)) continue;
    WriteListingEntry(output, entry);
    Count(totals, entry);
    if (output.stopped()) return true;
  }
}

}  // namespace

int RunDir(const ParsedCommand& command, Output& output) {
  ListingHeader header{};
  const OpenResult opened =
      OpenListing(ByteView(command.path, command.pathLength),
                  command.filter.required | command.filter.excluded, header);
  if (opened == OpenResult::kInvalidDrive) {
    CloseListing();
    output.Line(kInvalidDrive);
    (void)output.Flush();
    return kExitRefused;
  }
  if (opened != OpenResult::kOpened) {
    CloseListing();
    WriteOpenFailure(output, opened, command);
    return output.Flush() ? ExitCodeOfNothingListed(output) : kExitRefused;
  }
  WriteListingHeader(output, header);
  if (header.hiddenLeftOut != nullptr && ShowsHidden(command.filter)) {
    output.Line(header.hiddenLeftOut);
  }
  Totals totals{};
  const bool readToEnd = ListEntries(command, output, totals);
  if (!readToEnd) output.Line("Error reading directory");
  const bool listed = totals.files + totals.directories > 0;
  if (!listed) {
    if (readToEnd) WriteNothingFound(output);
  } else {
    WriteListingTotals(output, totals, header);
  }
  CloseListing();
  const bool written = output.Flush();
  if (!written || output.stopped() || !readToEnd) return kExitRefused;
  return listed ? kExitRan : ExitCodeOfNothingListed(output);
}

}  // namespace shell
