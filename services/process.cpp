// Start, the command tail, running a command, and the end.
#include "common/ascii.h"
#include "common/interpreter_contract.h"
#include "services/console.h"
#include "services/run_time_error.h"
#include "services/screen.h"
#include "services/session.h"

namespace services {

namespace {

// A parent that fills all 127 bytes of a tail without its carriage return
// gets no more than DOS keeps.
using common::kCommandTailLimit;

}  // namespace

void StartServices() {
  platform::DosVersion version = platform::GetDosVersion();
  if (version.major < 2) platform::EndProcess(1);
  if (version.major == 2 && version.minor < 10) {
    FailOutsideLogic("Requires DOS 2.10 or later");
  }
  Session& session = TheSession();
  session = Session{};
  session.breakCheckingFound = platform::GetBreakChecking();
  session.cursorShapeFound = platform::GetCursorShape();
  session.videoModeFound = platform::GetVideoState().mode;
  platform::SetBreakChecking(false);
  platform::InstallHandlers();
  session.started = true;
}

Text CommandTail() {
  KESTROVA_SERVICE_CALL();
  uint8_t tail[platform::kCommandTailCapacity];
  size_t length = platform::GetCommandTail(tail);
  if (length > kCommandTailLimit) length = kCommandTailLimit;
  size_t start = 0;
  while (start < length && tail[start] == common::kSpace) ++start;
  size_t end = start;
  while (end < length && tail[end] != common::kCarriageReturn &&
         tail[end] != common::kNul) {
    ++end;
  }
  // Interpreters leave the blank before a redirection in the tail
  // ("KESTROVA /S > OUT"), so blanks and tabs after the text are dropped.
  while (end > start &&
         (tail[end - 1] == common::kSpace || tail[end - 1] == common::kTab)) {
    --end;
  }
  for (size_t i = start; i < end; ++i) tail[i] = common::ToUpper(tail[i]);
  return Text(TextView(tail + start, end - start));
}

namespace {

// The program named by COMSPEC, else the platform's own interpreter. A
// name too long to hold is refused rather than cut to a prefix, which could
// name another program.
const char* FindInterpreter() {
  platform::EnvironmentValue comspec = platform::FindEnvironment("COMSPEC");
  switch (comspec.found) {
    case platform::EnvironmentValue::kFound:
      return comspec.value;
    case platform::EnvironmentValue::kTooLong:
      RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
    case platform::EnvironmentValue::kAbsent:
      break;
  }
  return platform::DefaultInterpreter();
}

}  // namespace

Text InterpreterArgument(TextView text) {
  KESTROVA_SERVICE_CALL();
  if (platform::InterpreterLineRules().quoting ==
      platform::ArgumentQuoting::kAsItStands) {
    return Text(text);
  }
  size_t start = 0;
  size_t end = text.length();
  while (start < end && text[start] == common::kSpace) ++start;
  while (end > start && text[end - 1] == common::kSpace) --end;
  constexpr uint8_t kQuote = '"';
  constexpr uint8_t kPercent = '%';
  size_t length = 0;
  for (size_t i = start; i < end; ++i) {
    if (text[i] != kQuote) length += text[i] == kPercent ? 3 : 1;
  }
  if (length == 0) return Text();
  uint8_t* quoted = nullptr;
  Text argument = Text::OfLength(length + 2, quoted);
  *quoted++ = kQuote;
  for (size_t i = start; i < end; ++i) {
    if (text[i] == kQuote) continue;
    *quoted++ = text[i];
    // The quotation mark after a % closes the quotes and the next opens
    // them again, so that every %...% pair holds a name that begins with
    // two quotation marks, which no variable has.
    if (text[i] == kPercent) {
      *quoted++ = kQuote;
      *quoted++ = kQuote;
    }
  }
  *quoted = kQuote;
  return argument;
}

void RunCommand(TextView commandLine) {
  KESTROVA_SERVICE_CALL();
  if (commandLine.length() >
      platform::InterpreterLineRules().commandLineLimit) {
    RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
  }
  const char* program = FindInterpreter();

  TakeOverScreen();
  ShowCursor();
  Session& session = TheSession();
  platform::SetBreakChecking(session.breakCheckingFound);
  platform::RestoreHandlers();
  platform::ProgramResult result =
      platform::RunProgram(program, commandLine.bytes(), commandLine.length());
  platform::InstallHandlers();
  platform::SetBreakChecking(false);

  switch (result) {
    case platform::ProgramResult::kEnded:
      break;
    case platform::ProgramResult::kCannotStart:
      RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
    case platform::ProgramResult::kOutOfMemory:
      RaiseRunTimeError(RunTimeError::kOutOfMemory);
    case platform::ProgramResult::kArenaDamaged:
      FailOutsideLogic("DOS memory-arena error");
    case platform::ProgramResult::kHeapDamaged:
      FailOutsideLogic("Far heap corrupt");
  }
  // The command may have left the cursor anywhere; a new line from the last
  // row brings it back into the text view.
  ReadGeometry();
  if (platform::GetCursorPosition().row >= session.rows - 1) NewLine();
}

void EndProgram() { EndSession(0); }

}  // namespace services
