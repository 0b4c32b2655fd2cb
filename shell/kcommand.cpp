#include "shell/kcommand.h"

#include "common/ascii.h"
#include "shell/command_line.h"
#include "shell/dir_command.h"
#include "shell/output.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

constexpr char kPauseMessage[] = "Press any key to continue . . .";

// The message of each refusal, in the order of Refusal; those with
// `namesPart` are followed by " - " and the part of the line at fault.
struct RefusalMessage {
  const char* text;
  bool namesPart;
};
constexpr RefusalMessage kRefusalMessages[] = {
    {"", false},                                        // kNone
    {"Bad command or file name", false},                // kBadCommand
    {"Redirection is not supported", false},            // kRedirection
    {"Pipes are not supported", false},                 // kPipe
    {"Only one command per line is supported", false},  // kChaining
    {"Invalid switch", true},                           // kInvalidSwitch
    {"Parameter format not correct", true},             // kParameterFormat
    {"Too many parameters", true},                      // kTooManyParameters
    {"Path too long", false},                           // kPathTooLong
};
static_assert(sizeof(kRefusalMessages) / sizeof(kRefusalMessages[0]) ==
              size_t(Refusal::kPathTooLong) + 1);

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

void WriteRefusal(Output& output, const ParsedCommand& parsed) {
  const RefusalMessage& message = kRefusalMessages[size_t(parsed.refusal)];
  if (!message.namesPart) {
    output.Line(message.text);
    return;
  }
  WriteNamingLine(output, ByteView::OfString(message.text), parsed.offending);
}

void WriteUsage(Output& output) {
  const char* const programName = output.conventions().programName;
  const size_t length = common::Length(programName);
  output.BeginLine(length + 23);
  output.AppendText("Usage: ");
  output.Append(ByteView(programName, length));
  output.AppendText(" /C command-line");
  output.EndLine();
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

[[nodiscard]] int RunLine(ByteView line, const Conventions& conventions) {
  // Static: the path buffer is too large for a 16-bit stack.
  static ParsedCommand parsed;
  ParseCommandLine(line, conventions.slashWords, parsed);
  Output& output = TheOutput();
  output.Start(conventions, parsed.pausePerScreen ? Paging::kPausePerScreen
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

int RunCommandTail(ByteView tail) {
  const Conventions& conventions = TheConventions();
  size_t at = 0;
  while (at < tail.length() && (tail[at] == ' ' || tail[at] == common::kTab)) {
    ++at;
  }
  if (tail.length() - at < 2 || tail[at] != '/' ||
      common::ToUpper(tail[at + 1]) != 'C') {
    Output& output = TheOutput();
    output.Start(conventions, Paging::kContinuous);
    WriteUsage(output);
    output.Flush();
    return kExitUsage;
  }
  return RunLine(tail.From(at + 2), conventions);
}

}  // namespace shell
