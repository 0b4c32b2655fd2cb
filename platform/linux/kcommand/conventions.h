// kcommand's conventions on Linux: LF, UTF-8 names (in a UTF-8 locale; in
// others TheConventions takes the locale's encoding), "/home" a path, long
// names with ISO dates, no drives and so no volume lines.
#pragma once

#include "shell/shell_platform.h"

namespace shell {

inline constexpr Conventions kLinuxConventions = {
    "\n",                          // lineEnding
    NameEncoding::kUtf8,           // nameEncoding
    nullptr,                       // localeDecoder
    SlashWords::kSwitchesOrPaths,  // slashWords
    ListingLayout::kLongNames,     // layout
    VolumeLines::kNone,            // volumeLines
    "File Not Found",              // nothingFound
    "A name with blanks goes in double quotes: DIR \"my files\"",  // quotingHint
    "Usage: kcommand /C command-line",                             // usageLine
    DirExitCode::kOneWhenNothingListed,  // dirExitCode
};

}  // namespace shell
