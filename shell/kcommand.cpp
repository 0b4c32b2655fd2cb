#include "shell/kcommand.h"

#include "common/ascii.h"
#include "common/interpreter_contract.h"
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
    {"Bad command or file name", true},                 // kBadCommand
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

// What a failed standard output is reported as, in the order of
// WriteResult; a closed pipe ends the command quietly.
constexpr const char* kWriteFailures[] = {
    nullptr,             // kWritten
    "Disk full",         // kDiskFull
    "Device I/O error",  // kIoError
    "Device fault",      // kFailed
    nullptr,             // kPipeClosed
};
static_assert(sizeof(kWriteFailures) / sizeof(kWriteFailures[0]) ==
              size_t(WriteResult::kPipeClosed) + 1);

constexpr const char* kUsageLines[] = {
    "Runs one command line: /C followed by the line.",
    "  PAUSE [> NUL]",
    "  DIR [path] [/A[[:]attributes]] [/P]",
    "    attributes: H hidden, S system, R read-only, D directory,",
    "    A archive; '-' before a letter means not.",
};

[[nodiscard]] bool IsBlank(uint8_t byte) {
  return byte == ' ' || byte == common::kTab;
}

// In static storage: it is too large for a 16-bit stack.
Output theOutput;

[[nodiscard]] Output& TheOutput() { return theOutput; }

void WriteRefusal(Output& output, const ParsedCommand& parsed) {
  const RefusalMessage& message = kRefusalMessages[size_t(parsed.refusal)];
  if (!message.namesPart) {
    output.Line(message.text);
    return;
  }
  WriteNamingLine(output, ByteView::OfString(message.text), parsed.offending);
  const char* const hint = output.conventions().quotingHint;
  if (parsed.refusal == Refusal::kTooManyParameters && hint != nullptr) {
    output.Line(hint);
  }
}

void WriteUsage(Output& output) {
  output.Line(output.conventions().usageLine);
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

[[nodiscard]] int RunParsed(const ParsedCommand& parsed, Output& output) {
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
  return kExitRefused;
}

[[nodiscard]] int RunLine(ByteView line, const Conventions& conventions) {
  // Static: the path buffer is too large for a 16-bit stack.
  static ParsedCommand parsed;
  ParseCommandLine(line, conventions.slashWords, parsed);
  Output& output = TheOutput();
  output.Start(conventions, parsed.pausePerScreen ? Paging::kPausePerScreen
                                                  : Paging::kContinuous);
  return RunParsed(parsed, output);
}

// "/?" or "--help" alone, after blanks.
[[nodiscard]] bool AsksForHelp(ByteView rest) {
  size_t length = rest.length();
  while (length > 0 && IsBlank(rest[length - 1])) --length;
  const ByteView word(rest.characters(), length);
  return word == ByteView("/?") || word == ByteView("--help");
}

// The line after /C as cmd.exe reads it when it begins with a quotation
// mark (blanks before it skipped): that mark and the line's last one are
// dropped, and what follows the last is kept, so that a command line given
// as one quoted argument is that command line. The new length.
[[nodiscard]] size_t DropOuterQuotes(char* line, size_t length) {
  size_t first = 0;
  while (first < length && IsBlank(uint8_t(line[first]))) ++first;
  if (first == length || line[first] != '"') return length;
  size_t last = length - 1;
  while (line[last] != '"') --last;
  size_t kept = first;
  for (size_t i = first + 1; i < length; ++i) {
    if (i != last) line[kept++] = line[i];
  }
  return kept;
}

[[nodiscard]] int RunTail(char* tail, size_t length,
                          const Conventions& conventions) {
  const ByteView whole(tail, length);
  size_t at = 0;
  while (at < length && IsBlank(whole[at])) ++at;
  const ByteView rest = whole.From(at);
  Output& output = TheOutput();
  if (AsksForHelp(rest)) {
    output.Start(conventions, Paging::kContinuous);
    WriteUsage(output);
    return kExitRan;
  }
  if (rest.length() < 2 || rest[0] != common::kRunSwitch[0] ||
      common::ToUpper(rest[1]) != common::kRunSwitch[1]) {
    output.Start(conventions, Paging::kContinuous, Stream::kStandardError);
    WriteUsage(output);
    return kExitUsage;
  }
  char* const line = tail + at + 2;
  return RunLine(ByteView(line, DropOuterQuotes(line, length - at - 2)),
                 conventions);
}

}  // namespace

int ReportOutOfMemory() {
  Output& output = TheOutput();
  output.Flush();
  output.Start(TheConventions(), Paging::kContinuous, Stream::kStandardError);
  output.Line("Out of memory");
  output.Flush();
  return kExitRefused;
}

int RunCommandTail(char* tail, size_t length) {
  const Conventions& conventions = TheConventions();
  Output& output = TheOutput();
  const int exitCode = RunTail(tail, length, conventions);
  output.Flush();
  const WriteResult written = output.writeResult();
  if (written == WriteResult::kWritten) return exitCode;
  // Standard output is what failed, so the report goes to standard error.
  if (const char* report = kWriteFailures[size_t(written)]) {
    output.Start(conventions, Paging::kContinuous, Stream::kStandardError);
    output.Line(report);
    output.Flush();
  }
  return kExitRefused;
}

}  // namespace shell
