// The command line that kcommand runs: which command, its switches and its
// path, or why it is refused. Nothing here touches the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/interpreter_contract.h"
#include "shell/shell_platform.h"

namespace shell {

// The longest DIR path, after its quotation marks are removed.
#if KCOMMAND_TAIL_PATHS
constexpr size_t kPathCapacity = common::kTailPathCapacity;
#else
constexpr size_t kPathCapacity = common::kHostPathCapacity;
#endif

enum class Command : uint8_t { kNothing, kPause, kDir, kRefused };

// Why a command line is refused; each has its message in kcommand.cpp.
enum class Refusal : uint8_t {
  kNone,
  kBadCommand,         // not PAUSE or DIR; names the command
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
constexpr AttributeFilter kFilterWithoutA = {0, kHidden | kSystem};
constexpr AttributeFilter kFilterEverything = {0, 0};

[[nodiscard]] inline bool Matches(AttributeFilter filter, uint8_t attributes) {
  return (attributes & filter.required) == filter.required &&
         (attributes & filter.excluded) == 0;
}

// Kept in static storage and reset for each line: the path buffer is too
// large for a 16-bit stack, and without member initialisers the object is
// zero-filled at start rather than stored in the program file.
struct ParsedCommand {
  Command command;
  Refusal refusal;
  ByteView offending;  // the part of the line that the refusal names

  bool quiet;  // PAUSE > NUL

  AttributeFilter filter;        // DIR
  bool pausePerScreen;           // DIR /P
  char path[kPathCapacity + 1];  // NUL-terminated, quotes removed
  size_t pathLength;

  // The defaults: nothing to run, and DIR's without switches or path.
  void Reset() {
    command = Command::kNothing;
    refusal = Refusal::kNone;
    offending = ByteView();
    quiet = false;
    filter = kFilterWithoutA;
    pausePerScreen = false;
    path[0] = '\0';
    pathLength = 0;
  }
};

// Reads `line` into `parsed`, every field of which it sets.
void ParseCommandLine(ByteView line, SlashWords slashWords,
                      ParsedCommand& parsed);

}  // namespace shell
