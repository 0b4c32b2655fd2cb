// KCOMMAND.COM's conventions: CR LF, code page 437 names, every "/" word a
// switch, 8.3 columns, and the drive's volume lines.
#pragma once

#include "shell/shell_platform.h"

namespace shell {

inline constexpr Conventions kDosConventions = {
    "\r\n",                              // lineEnding
    NameEncoding::kCodePage437,          // nameEncoding
    nullptr,                             // localeDecoder
    SlashWords::kAlwaysSwitches,         // slashWords
    ListingLayout::kShortNameColumns,    // layout
    VolumeLines::kDriveAndSerialNumber,  // volumeLines
    "File not found",                    // nothingFound
    nullptr,                             // quotingHint
    "Usage: KCOMMAND /C command-line",   // usageLine
    DirExitCode::kZeroOnceRun,           // dirExitCode
};

}  // namespace shell
