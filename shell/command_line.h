// The command line that kcommand runs: which command, its switches and its
// path, or why it is refused. Nothing here touches the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/shell_platform.h"

namespace shell {

// The longest DIR path, after its quotation marks are removed.
constexpr size_t kPathCapacity = 4096;

enum class Command : uint8_t { kNothing, kPause, kDir, kRefused };

// Why a command line is refused; each has its message in kcommand.cpp.
enum class Refusal : uint8_t {
  kNone,
  kBadCommand,         // not PAUSE or DIR
  kRedirection,        // <, >> or > other than "PAUSE > NUL"
  kPipe,               // |
  kChaining,           // & or ;
  kInvalidSwitch,      // "/X"
  kParameterFormat,    // "/A:X"
  kTooManyParameters,  // a second path, or words after PAUSE
  kPathTooLong,        // over kPathCapacity
};

// The entries DIR lists: those with every `required` bit and none of the
// `excluded` bits. Without /A, hidden and system entries are left out.
struct AttributeFilter {
  uint8_t required;
  uint8_t excluded;
};
constexpr AttributeFilter kFilterWithoutA = {
    0, shell_platform::kHidden | shell_platform::kSystem};
constexpr AttributeFilter kFilterEverything = {0, 0};

[[nodiscard]] inline bool Matches(AttributeFilter filter, uint8_t attributes) {
  return (attributes & filter.required) == filter.required &&
         (attributes & filter.excluded) == 0;
}

// How a word that begins with "/" is read. On DOS it is always switches. On
// Linux it is switches only when every part between slashes looks like one
// ("/P", "/X", "/A:H", "/ahs", "/A:H/P"), and otherwise a path ("/home",
// "/tmp/x", "/"); a quoted word is always a path.
enum class SlashWords : uint8_t { kAlwaysSwitches, kSwitchesOrPaths };

struct ParsedCommand {
  Command command = Command::kNothing;
  Refusal refusal = Refusal::kNone;
  // The part of the line that the refusal message names.
  const char* offending = nullptr;
  size_t offendingLength = 0;

  bool quiet = false;  // PAUSE > NUL

  AttributeFilter filter = kFilterWithoutA;  // DIR
  bool pausePerScreen = false;               // DIR /P
  char path[kPathCapacity + 1] = {};         // NUL-terminated, quotes removed
  size_t pathLength = 0;
};

// Reads `line` (`length` bytes) into `parsed`, every field of which it sets.
void ParseCommandLine(const char* line, size_t length, SlashWords slashWords,
                      ParsedCommand& parsed);

}  // namespace shell
