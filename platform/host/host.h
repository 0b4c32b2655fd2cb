// What the parts of the Linux machine share: the terminal, the screen drawn
// on it, and the arguments the program was started with.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/pc/pc_model.h"

namespace host {

// ---- The terminal (terminal.cpp) -------------------------------------------

// Opens /dev/tty; false when there is no terminal at all.
[[nodiscard]] bool OpenTerminal();
[[nodiscard]] bool HasTerminal();
[[nodiscard]] int TerminalDescriptor();

struct TerminalSize {
  int columns;
  int rows;
};
[[nodiscard]] bool ReadTerminalSize(TerminalSize& size);

// Raw mode: no echo, no signals from keys, no line editing, no flow control,
// no output processing. The terminal's own settings are kept for the way
// back and for a child's pseudo-terminal.
void EnterRawMode();
void LeaveRawMode();
[[nodiscard]] const termios& OriginalSettings();

// Every way out that a signal takes gives the terminal back first.
void InstallSignalHandlers();
// Signals that end us end the running child too.
void SetRunningChild(pid_t child);

// The terminal's own settings, colours reset and the cursor visible. Safe
// inside a signal handler.
void GiveTerminalBack();

// Asks the terminal where its cursor is. Keys typed meanwhile are left in
// `typedAhead`. False when it does not answer in time.
[[nodiscard]] bool AskCursorPosition(platform::CursorPosition& position,
                                     std::string& typedAhead);

// Writes everything, resuming after interruptions; false on a failure, with
// errno set.
[[nodiscard]] bool WriteAll(int descriptor, const std::string& bytes);

// ---- The machine (machine.cpp) ---------------------------------------------

void RecordArguments(int count, char** arguments);
[[nodiscard]] const std::vector<std::string>& Arguments();

// Sets the machine up on the terminal found, or in memory without one. A
// terminal too small for the title screen ends the process here.
void StartMachine();

// Draws on the terminal what changed in the PC's screen since last time.
void Flush();
// The terminal's cursor went somewhere the screen does not know about.
void ForgetTerminalCursor();
// Takes the keys typed but not yet used, as the bytes a terminal sends.
[[nodiscard]] std::string TakeTypeAhead();
// Hands bytes read from the terminal to the key decoder.
void AddTerminalInput(const std::string& bytes);

[[noreturn]] void EndMachine(int exitCode);

}  // namespace host
