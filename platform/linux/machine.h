// The Linux machine: the PC model drawn on the controlling terminal, or kept
// in memory when there is none, and the arguments it was started with.
#pragma once

#include <string>
#include <vector>

namespace platform_linux {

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

}  // namespace platform_linux
