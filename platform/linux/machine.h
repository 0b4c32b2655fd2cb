// The Linux machine: the PC model drawn on the controlling terminal, or kept
// in memory when there is none, and the arguments it was started with.
#pragma once

#include <string>
#include <vector>

#include "platform/vt/display.h"

namespace platform_linux {

void RecordArguments(int count, char** arguments);
// The arguments after the program's name, and the name it was started by.
[[nodiscard]] const std::vector<std::string>& Arguments();
[[nodiscard]] const std::string& InvokedAs();

// Sets the machine up on the terminal found, or in memory without one. A
// terminal too small for the title screen ends the process here.
void StartMachine();

// Draws on the terminal what changed in the PC's screen since last time;
// everything, after the terminal was given away and taken back.
// When ending, a screen left blank is cleared in the terminal's own colours.
void Flush(platform_vt::Display::Stage stage = platform_vt::Display::Stage::kRunning);
// Takes the keys typed but not yet used, as the bytes a terminal sends;
// and gives back those that a command did not take.
[[nodiscard]] std::string TakeTypeAhead();
void PutBackTypeAhead(const std::string& bytes);

// A line for standard error, written at the end once the terminal is given
// back, so that it stays readable below what the program left there.
// Anything but printable ASCII is shown as '?', so that no byte of a name
// in it can act on the terminal.
void SayAtEnd(const std::string& line);

// A report for the terminal (the run-time error report, "*Break*"): drawn
// on the PC screen through the teletype, and written again on the shell's
// screen once the terminal is given back, where the alternate screen hid
// the PC screen.
void ShowReport(const uint8_t* bytes, size_t count);

[[noreturn]] void EndMachine(int exitCode);

// Ends the run when memory ran out: the command hung up, the terminal
// given back and "Out of memory" reported, as a failure before the logic
// starts is, all without taking memory; exit code 1.
[[noreturn]] void EndOutOfMemory();

}  // namespace platform_linux
