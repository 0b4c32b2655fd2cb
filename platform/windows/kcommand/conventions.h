// kcommand.exe's conventions: CR LF and every "/" word a switch, as on DOS,
// with the drive's volume lines; long names with ISO dates, since Windows
// names are long; names kept in UTF-8 on the core's side.
#pragma once

#include "shell/shell_platform.h"

namespace shell {

inline constexpr Conventions kWindowsConventions = {
    "\r\n",                              // lineEnding
    NameEncoding::kUtf8,                 // nameEncoding
    nullptr,                             // localeDecoder
    SlashWords::kAlwaysSwitches,         // slashWords
    ListingLayout::kLongNames,           // layout
    VolumeLines::kDriveAndSerialNumber,  // volumeLines
    "File Not Found",                    // nothingFound
    "A name with blanks goes in double quotes: DIR \"my files\"",  // quotingHint
    "Usage: kcommand /C command-line",                             // usageLine
    DirExitCode::kOneWhenNothingListed,  // dirExitCode
};

}  // namespace shell
