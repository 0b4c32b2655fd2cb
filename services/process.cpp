// Start, the command tail, running a command, and the end.
#include "services/console.h"
#include "services/run_time_error.h"
#include "services/session.h"

namespace services {

namespace {

constexpr size_t kCommandLineLimit = 124;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kCarriageReturn = 0x0D;

constexpr TextView kInterpreterSwitch = "/C ";

// Long enough for any path DOS allows in COMSPEC, and for a host's.
constexpr size_t kProgramNameCapacity = 256;

bool servicesStarted = false;

}  // namespace

Session& TheSession() {
  static Session session;
  return session;
}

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
  servicesStarted = true;
}

Text CommandTail() {
  uint8_t tail[platform::kCommandTailCapacity];
  size_t length = platform::GetCommandTail(tail);
  size_t start = 0;
  while (start < length && tail[start] == kBlank) ++start;
  size_t end = start;
  while (end < length && tail[end] != kCarriageReturn && tail[end] != 0) ++end;
  for (size_t i = start; i < end; ++i) {
    if (tail[i] >= 'a' && tail[i] <= 'z') tail[i] = uint8_t(tail[i] - 0x20);
  }
  return Text(TextView(tail + start, end - start));
}

namespace {

// The program named by COMSPEC, else the platform's own interpreter.
void FindInterpreter(char (&program)[kProgramNameCapacity]) {
  if (platform::GetEnvironment("COMSPEC", program, sizeof program)) return;
  const char* fallback = platform::DefaultInterpreter();
  size_t i = 0;
  for (; fallback[i] != 0 && i + 1 < sizeof program; ++i) {
    program[i] = fallback[i];
  }
  program[i] = 0;
}

}  // namespace

void RunCommand(TextView commandLine) {
  const void* caller = KESTROVA_CALLER();
  if (commandLine.length() > kCommandLineLimit) {
    RaiseRunTimeError(RunTimeError::kIllegalFunctionCall, caller);
  }
  char program[kProgramNameCapacity];
  FindInterpreter(program);
  // "/C", a blank and the command line: 127 bytes at the most.
  uint8_t tail[platform::kCommandTailCapacity];
  size_t length = 0;
  for (size_t i = 0; i < kInterpreterSwitch.length(); ++i) {
    tail[length++] = kInterpreterSwitch[i];
  }
  for (size_t i = 0; i < commandLine.length(); ++i) {
    tail[length++] = commandLine[i];
  }

  TakeOverScreen();
  ShowCursor();
  Session& session = TheSession();
  platform::SetBreakChecking(session.breakCheckingFound);
  platform::RestoreHandlers();
  platform::ProgramResult result = platform::RunProgram(program, tail, length);
  platform::InstallHandlers();
  platform::SetBreakChecking(false);

  switch (result) {
    case platform::ProgramResult::kEnded:
      break;
    case platform::ProgramResult::kCannotStart:
      RaiseRunTimeError(RunTimeError::kIllegalFunctionCall, caller);
    case platform::ProgramResult::kOutOfMemory:
      RaiseRunTimeError(RunTimeError::kOutOfMemory, caller);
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

void EndSession(uint8_t exitCode) {
  if (servicesStarted) {
    Session& session = TheSession();
    if (platform::GetVideoState().mode != session.videoModeFound) {
      platform::SetVideoMode(session.videoModeFound);
    }
    ShowCursor();
    platform::SetBreakChecking(session.breakCheckingFound);
    platform::RestoreHandlers();
  }
  platform::EndProcess(exitCode);
}

}  // namespace services
