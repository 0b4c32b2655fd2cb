// DOS of the Linux machine: the command tail from the arguments, the
// environment, standard input and output, and the end of the process.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "platform/linux/locale_charset.h"
#include "platform/linux/machine.h"
#include "platform/linux/posix_write.h"
#include "platform/linux/program_folder.h"
#include "platform/linux/terminal.h"
#include "platform/pc/pc_model.h"
#include "platform/platform.h"
#include "platform/vt/command_tail.h"
#include "platform/vt/cp437.h"
#include "platform/vt/standard_input.h"

// The start of the executable's image, placed by the GNU linker.
extern "C" char __executable_start;

namespace platform {

namespace {

// The DOS that the services see: new enough for everything they use.
constexpr DosVersion kReportedVersion{common::kReportedDosMajor,
                                       common::kReportedDosMinor};
// DOS critical-error codes for the write failures of a host.
constexpr uint8_t kWriteProtected = 0x00;
constexpr uint8_t kUnknownUnit = 0x01;
constexpr uint8_t kReadFault = 0x0B;

bool breakChecking = true;

void Fail(DeviceStatus& status, uint8_t code) {
  status.failed = true;
  status.errorCode = code;
  status.characterDevice = false;
}

uint8_t WriteFailureCode(int error) {
  return error == ENXIO || error == ENODEV ? kUnknownUnit : kWriteProtected;
}

// Failures that DOS would report as critical errors become them; the rest
// are told apart by what the caller must do.
WriteResult WriteOut(int descriptor, const std::string& bytes,
                     DeviceStatus& status) {
  status = {};
  if (platform_linux::WriteAll(descriptor, bytes)) return WriteResult::kWritten;
  switch (errno) {
    case EROFS:
    case EACCES:
    case EPERM:
    case ENXIO:
    case ENODEV:
      Fail(status, WriteFailureCode(errno));
      return WriteResult::kWritten;
    default:
      return platform_linux::WriteFailureOf(errno);
  }
}

// Text for a file or a pipe ends its lines as Linux does, in LF alone, as
// the interpreter's own output does: the CR of each CR LF is dropped. A CR
// is held until the next byte shows whether an LF follows.
class LineFeedEnds {
 public:
  std::string Convert(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      if (heldReturn_ && bytes[i] != '\n') text += '\r';
      heldReturn_ = bytes[i] == '\r';
      if (!heldReturn_) text += char(bytes[i]);
    }
    return platform_vt::TextToUtf8(
        reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  std::string Finish() {
    std::string rest = heldReturn_ ? "\r" : "";
    heldReturn_ = false;
    return rest;
  }

 private:
  bool heldReturn_ = false;
};

LineFeedEnds standardOutputEnds;
LineFeedEnds standardErrorEnds;

// Standard input in UTF-8.
class Utf8Input {
 public:
  bool ReadByte(uint8_t& raw, DeviceStatus& status) {
    for (;;) {
      ssize_t count = read(STDIN_FILENO, &raw, 1);
      if (count < 0 && errno == EINTR) continue;
      // A non-blocking descriptor that is empty for now: waited on.
      if (count < 0 && errno == EAGAIN) {
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        poll(&ready, 1, -1);
        continue;
      }
      if (count < 0) Fail(status, kReadFault);
      return count > 0;
    }
  }
  void Decode(uint8_t raw, std::deque<uint8_t>& ready) {
    converter_.Feed(raw, ready);
  }

 private:
  platform_vt::InputConverter converter_;
};

}  // namespace

DosVersion GetDosVersion() { return kReportedVersion; }

size_t GetCommandTail(uint8_t* bytes) {
  return platform_vt::CommandTailOf(platform_linux::Arguments(), bytes,
                                    platform_linux::LocaleCharset());
}

// Linux holds a value of any length, so nothing is ever too long here.
EnvironmentValue FindEnvironment(const char* name) {
  const char* found = std::getenv(name);
  if (found == nullptr) return {EnvironmentValue::kAbsent, nullptr};
  return {EnvironmentValue::kFound, found};
}

// Without a folder of our own there is no default: an empty name cannot be
// started, and is reported as such.
const char* DefaultInterpreter() {
  static const std::string interpreter = [] {
    std::string folder =
        platform_linux::ProgramFolder(platform_linux::InvokedAs());
    return folder.empty() ? folder : folder + "/kcommand";
  }();
  return interpreter.c_str();
}

// kcommand takes the command line as one argument word, never through a
// shell, so any text is data; the line keeps DOS's length.
// kcommand gets the command line as one argument, and takes a path of
// PATH_MAX: any folder that can be typed is handed on in full.
InterpreterLine InterpreterLineRules() {
  return {common::kHostPathCapacity, "", ArgumentQuoting::kAsItStands};
}

// Only the setting is kept: Ctrl-C reaches us as a key in raw mode, and the
// signals that end us are always handled, so that the terminal is given
// back on every way out.
bool GetBreakChecking() { return breakChecking; }
void SetBreakChecking(bool on) { breakChecking = on; }
void InstallHandlers() {}
void RestoreHandlers() {}

bool StandardInputIsConsole() {
  return platform_linux::TheTerminal().IsOpen() && isatty(STDIN_FILENO);
}
bool StandardOutputIsConsole() {
  return platform_linux::TheTerminal().IsOpenOn(STDOUT_FILENO);
}
// With a terminal the PC screen is drawn on it, wherever standard output
// goes; without one, printing is all there is to see.
bool PrintingFollowsRedirection() {
  return !platform_linux::TheTerminal().IsOpen();
}

bool ReadStandardInput(uint8_t& byte, DeviceStatus& status) {
  static platform_vt::StandardInput<Utf8Input> input;
  return input.Read(byte, status);
}

WriteResult WriteStandardOutput(const uint8_t* bytes, size_t count,
                                DeviceStatus& status) {
  return WriteOut(STDOUT_FILENO, standardOutputEnds.Convert(bytes, count),
                  status);
}

// A report for the terminal goes on the PC screen, so that the drawing
// never covers it.
WriteResult WriteConsoleCharacter(uint8_t character, DeviceStatus& status) {
  if (StandardOutputIsConsole()) {
    status = {};
    platform_linux::ShowReport(&character, 1);
    return WriteResult::kWritten;
  }
  return WriteOut(STDOUT_FILENO, standardOutputEnds.Convert(&character, 1),
                  status);
}

void WriteStandardError(const uint8_t* bytes, size_t count) {
  if (platform_linux::TheTerminal().IsOpenOn(STDERR_FILENO)) {
    platform_linux::ShowReport(bytes, count);
    return;
  }
  DeviceStatus ignored{};
  (void)WriteOut(STDERR_FILENO, standardErrorEnds.Convert(bytes, count),
                 ignored);
}

void Pause(unsigned milliseconds) {
  platform_linux::Flush();
  timespec pause{time_t(milliseconds / 1000),
                 long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

uint16_t CodeSegment() { return 0; }

uint16_t CodeOffset(const void* address) {
  auto offset = reinterpret_cast<uintptr_t>(address) -
                reinterpret_cast<uintptr_t>(&__executable_start);
  return uint16_t(offset & 0xFFFF);
}

void EndProcess(uint8_t exitCode) {
  (void)platform_linux::WriteAll(STDOUT_FILENO, standardOutputEnds.Finish());
  (void)platform_linux::WriteAll(STDERR_FILENO, standardErrorEnds.Finish());
  platform_linux::EndMachine(exitCode);
}

}  // namespace platform
