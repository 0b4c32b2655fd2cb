#include "shell/kcommand.h"

#include "shell/command_line.h"
#include "shell/dir_command.h"
#include "shell/output.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

using shell_platform::Machine;

constexpr char kPauseMessage[] = "Press any key to continue . . .";

// The message of each refusal; those with `namesPart` are followed by
// " - " and the part of the line at fault.
struct RefusalMessage {
  Refusal refusal;
  const char* text;
  bool namesPart;
};
constexpr RefusalMessage kRefusalMessages[] = {
    {Refusal::kBadCommand, "Bad command or file name", false},
    {Refusal::kRedirection, "Redirection is not supported", false},
    {Refusal::kPipe, "Pipes are not supported", false},
    {Refusal::kChaining, "Only one command per line is supported", false},
    {Refusal::kInvalidSwitch, "Invalid switch", true},
    {Refusal::kParameterFormat, "Parameter format not correct", true},
    {Refusal::kTooManyParameters, "Too many parameters", true},
    {Refusal::kPathTooLong, "Path too long", false},
};

constexpr const char* kUsageLines[] = {
    "Runs one command line: /C followed by the line.",
    "  PAUSE [> NUL]",
    "  DIR [path] [/A[[:]attributes]] [/P]",
    "    attributes: H hidden, S system, R read-only, D directory,",
    "    A archive; '-' before a letter means not.",
};

[[nodiscard]] Output& TheOutput() {
  static Output output;
  return output;
}

[[nodiscard]] char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

void WriteRefusal(Output& output, const ParsedCommand& parsed) {
  for (const RefusalMessage& row : kRefusalMessages) {
    if (row.refusal != parsed.refusal) continue;
    if (!row.namesPart) {
      output.Line(row.text);
      return;
    }
    size_t length = 0;
    while (row.text[length] != '\0') ++length;
    output.BeginLine(length + 3 +
                     NameWidth(output.nameEncoding(), parsed.offending,
                               parsed.offendingLength));
    output.Append(row.text, length);
    output.AppendText(" - ");
    output.AppendName(parsed.offending, parsed.offendingLength);
    output.EndLine();
  }
}

void WriteUsage(Output& output, Machine machine) {
  output.Line(machine == Machine::kDos ? "Usage: KCOMMAND /C command-line"
                                       : "Usage: kcommand /C command-line");
  for (const char* line : kUsageLines) output.Line(line);
}

// PAUSE: the message unless it goes to NUL, then one key, taken and not
// shown. Ctrl-C is a key like any other here.
[[nodiscard]] int RunPause(const ParsedCommand& parsed, Output& output) {
  if (!parsed.quiet) output.AppendText(kPauseMessage);
  (void)WaitForKey(output);
  if (!parsed.quiet) output.EndLine();
  return output.Flush() ? kExitRan : kExitRefused;
}

[[nodiscard]] int RunLine(const char* line, size_t length, Machine machine) {
  // Static: the path buffer is too large for a 16-bit stack.
  static ParsedCommand parsed;
  ParseCommandLine(line, length,
                   machine == Machine::kDos ? SlashWords::kAlwaysSwitches
                                            : SlashWords::kSwitchesOrPaths,
                   parsed);
  Output& output = TheOutput();
  output.Start(machine, parsed.pausePerScreen ? Paging::kPausePerScreen
                                              : Paging::kContinuous);
  switch (parsed.command) {
    case Command::kNothing:
      return kExitRan;
    case Command::kPause:
      return RunPause(parsed, output);
    case Command::kDir:
      return RunDir(parsed, output);
    case Command::kRefused:
      break;
  }
  WriteRefusal(output, parsed);
  output.Flush();
  return kExitRefused;
}

}  // namespace

int RunCommandTail(const char* tail, size_t length) {
  const Machine machine = shell_platform::ThisMachine();
  size_t at = 0;
  while (at < length && (tail[at] == ' ' || tail[at] == '\t')) ++at;
  if (length - at < 2 || tail[at] != '/' || Upper(tail[at + 1]) != 'C') {
    Output& output = TheOutput();
    output.Start(machine, Paging::kContinuous);
    WriteUsage(output, machine);
    output.Flush();
    return kExitUsage;
  }
  return RunLine(tail + at + 2, length - at - 2, machine);
}

}  // namespace shell
