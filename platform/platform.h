// The machine under the services, as BIOS- and DOS-level primitives.
//
// Exactly one of platform/dos, platform/linux, platform/windows and
// platform/sim defines these functions; the build picks one at link time.
// A platform only does what the BIOS or DOS call it stands for does: every
// rule about wrapping, scrolling the text view, hiding the cursor, editing
// a line or reporting an error lives in services/.
//
// Rows and columns here are BIOS coordinates, counted from 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/interpreter_contract.h"
#include "common/write_result.h"

namespace platform {

// ---- Video BIOS (interrupt 10h) and text video memory ----------------------

struct VideoState {
  uint8_t mode;     // BIOS video mode number
  uint8_t columns;  // characters per row
  uint8_t rows;     // rows on the screen
};

struct CursorPosition {
  uint8_t row;
  uint8_t column;
};

// A rectangle of the screen, inclusive on all sides.
struct Window {
  uint8_t top;
  uint8_t left;
  uint8_t bottom;
  uint8_t right;
};

[[nodiscard]] VideoState GetVideoState();
void SetVideoMode(uint8_t mode);

[[nodiscard]] CursorPosition GetCursorPosition();
void SetCursorPosition(CursorPosition position);

// The BIOS cursor shape: start scan line in the high byte, end in the low
// byte. Bit 5 of the start line (0x2000) hides the cursor.
[[nodiscard]] uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);
constexpr uint16_t kCursorHiddenBit = 0x2000;

// Scrolls the window up by `lines`, filling with blanks in `attribute`;
// 0 lines blanks the whole window.
void ScrollUp(uint8_t lines, Window window, uint8_t attribute);

// Writes `count` characters in one attribute from `position` along its row.
// The caller keeps the run inside the row. The cursor does not move.
void WriteCharacters(CursorPosition position, const uint8_t* characters,
                     size_t count, uint8_t attribute);

void SetBorderColor(uint8_t color);

// The short beep that the BIOS teletype gives for BEL (07h).
void RingBell();

// ---- Keyboard BIOS (interrupt 16h) -----------------------------------------

// A keystroke as the BIOS keeps it: scan code in the high byte, character
// code in the low byte (0 or E0h for keys without one).
using Keystroke = uint16_t;

// Looks at the next keystroke without taking it. Never waits long.
[[nodiscard]] bool PeekKeystroke(Keystroke& keystroke);
// Takes the next keystroke, waiting for one.
[[nodiscard]] Keystroke ReadKeystroke();
void DiscardTypeAhead();

// ---- DOS -------------------------------------------------------------------

struct DosVersion {
  uint8_t major;
  uint8_t minor;
};
[[nodiscard]] DosVersion GetDosVersion();

// The raw command tail: on DOS the bytes from PSP offset 81h on, on a host
// made from the arguments. At most kCommandTailCapacity bytes are copied.
using common::kCommandTailCapacity;
[[nodiscard]] size_t GetCommandTail(uint8_t* bytes);

// The value of the environment entry that begins exactly with `name` and
// "=", NUL-terminated, held by the platform until the next call.
struct EnvironmentValue {
  enum Found : uint8_t {
    kAbsent,
    kFound,
    kTooLong,  // longer than this machine can hold or hand to a program
  } found;
  const char* value;  // when found
};
[[nodiscard]] EnvironmentValue FindEnvironment(const char* name);
// The command interpreter to use when the environment names none.
[[nodiscard]] const char* DefaultInterpreter();
// How the interpreter takes a word of its command line as data: as it
// stands (DOS, where COMMAND.COM has no quoting; Linux, where the
// interpreter gets the line as one argument), or in quotation marks as
// cmd.exe reads them, where & | < > ^ ( ) are data but %...% is still
// expanded.
enum class ArgumentQuoting : uint8_t { kAsItStands, kCmd };

// What this machine's command interpreter takes after "/C ": the longest
// command line (what a DOS command tail holds, common::kCommandLineLimit,
// on DOS; more where the host's interpreter takes more), the characters
// that it would read as its own syntax in text handed to it (NUL-terminated;
// empty when it takes any text as data), and how a word goes in as data.
struct InterpreterLine {
  size_t commandLineLimit;
  const char* syntaxCharacters;
  ArgumentQuoting quoting;
};
[[nodiscard]] InterpreterLine InterpreterLineRules();

[[nodiscard]] bool GetBreakChecking();
void SetBreakChecking(bool on);

// Our own Ctrl-Break, Ctrl-C and critical-error handlers, and the ones the
// system had at start.
void InstallHandlers();
void RestoreHandlers();

// A critical error that DOS reported while the last call ran, as the
// critical-error handler saw it.
struct DeviceStatus {
  bool failed;
  uint8_t errorCode;     // DOS critical-error code (low byte of DI)
  bool characterDevice;  // the failing device is a character device
};

[[nodiscard]] bool StandardInputIsConsole();
[[nodiscard]] bool StandardOutputIsConsole();
// Whether printing goes to a redirected standard output, as DOS console
// output does; false where the screen is drawn wherever standard output
// goes, as a program writing through the BIOS draws it.
[[nodiscard]] bool PrintingFollowsRedirection();

// Reads one byte of standard input; false at its end.
[[nodiscard]] bool ReadStandardInput(uint8_t& byte, DeviceStatus& status);

// How a write ended when no critical error stopped it.
using common::WriteResult;
// Writes bytes to standard output (DOS handle 1).
[[nodiscard]] WriteResult WriteStandardOutput(const uint8_t* bytes,
                                              size_t count,
                                              DeviceStatus& status);
// One character through DOS console output, which follows redirection.
[[nodiscard]] WriteResult WriteConsoleCharacter(uint8_t character,
                                                DeviceStatus& status);
// Writes bytes to standard error (DOS handle 2, the console), for a report
// that a failing standard output cannot take. Failures are not reported.
void WriteStandardError(const uint8_t* bytes, size_t count);

enum class ProgramResult {
  kEnded,         // the program ran; its outcome is not examined
  kCannotStart,   // missing or unusable
  kOutOfMemory,   // DOS had too little memory for it
  kArenaDamaged,  // the memory chain was found damaged around the run
  kHeapDamaged,   // our own heap was found damaged around the run
};

// Runs `program` with the run switch (common::kRunSwitch) and
// `commandLine` after it, and waits for its end. Gives back the memory not
// in use for the run and takes it again afterwards; `commandLine` is copied
// before, so it may lie in memory given back.
[[nodiscard]] ProgramResult RunProgram(const char* program,
                                       const uint8_t* commandLine,
                                       size_t length);

// Waits about `milliseconds`, without burning a core where the host allows.
void Pause(unsigned milliseconds);

// The segment at which the code was loaded, and an offset in that code.
[[nodiscard]] uint16_t CodeSegment();
[[nodiscard]] uint16_t CodeOffset(const void* address);

[[noreturn]] void EndProcess(uint8_t exitCode);

// ---- Memory ----------------------------------------------------------------

// Null when there is no room. Release takes null.
[[nodiscard]] void* AllocateMemory(size_t size);
void ReleaseMemory(void* block);

}  // namespace platform
