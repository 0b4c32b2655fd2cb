// Search mode: the interpreter lists the typed directory four times, once per
// attribute, with a key wait before each listing.
#include "app/program.h"
#include "services/console.h"

namespace app {

namespace {

using services::TextView;

constexpr TextView kPrompt =
    "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): ";
constexpr TextView kKeyWait = "PAUSE > NUL";
constexpr TextView kClosing = "Press a key to continue...";

struct Listing {
  TextView announcement;
  TextView prefix;
};

// clang-format off
constexpr Listing kListings[] = {
    //  announcement                              prefix
    {"Press a key for hidden file list...",       "DIR/A:H/P "},
    {"Press a key for system file list...",       "DIR/A:S/P "},
    {"Press a key for read-only file list...",    "DIR/A:R/P "},
    {"Press a key for ALL files list...",         "DIR/A/P "},
};
// clang-format on

// The typed directory must fit the command line after the longest prefix.
constexpr size_t LongestPrefix() {
  size_t longest = 0;
  for (const Listing& listing : kListings) {
    if (listing.prefix.length() > longest) longest = listing.prefix.length();
  }
  return longest;
}

}  // namespace

void RunAttributeListings() {
  services::InputLine(kPrompt, searchDir, services::LineEnd::kNewLine,
                      LongestPrefix());
  // The folder is data for the interpreter, never commands of its own.
  const services::Text folder = services::InterpreterArgument(searchDir);
  for (const Listing& listing : kListings) {
    services::PrintLine(listing.announcement);
    services::RunCommand(kKeyWait);
    listCommand = services::JoinText(listing.prefix, folder);
    services::RunCommand(listCommand);
  }
  services::PrintLine(kClosing);
  services::RunCommand(kKeyWait);
  services::ClearScreen();
}

}  // namespace app
