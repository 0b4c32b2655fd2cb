// The console and process services that the viewer's logic stands on.
//
// No operation returns an error: each one succeeds or ends the program
// through the run-time error report. Rows and columns count from 1.
#pragma once

#include <cstdint>

#include "services/optional.h"
#include "services/text.h"

namespace services {

// Takes over the machine: checks the DOS version, notes the screen, cursor
// and break setting as found, and switches break checking off. Writes
// nothing and reads no key.
void StartServices();

// The command tail: leading blanks skipped, up to the first CR or NUL,
// trailing blanks and tabs dropped, the letters a to z upper-cased.
[[nodiscard]] Text CommandTail();

// Mode 0: the colour text mode of the current width; nothing changes when
// it is already in force.
void SetScreenMode(uint8_t mode);
void ClearScreen();
void Locate(Optional<int> row, Optional<int> column);
void PrintText(TextView text);
void PrintLine(TextView text);
// Never waits: the empty text, or one keystroke (one byte, or 0 and a scan
// code).
[[nodiscard]] Text PollKey();
void SetColor(Optional<int> foreground, Optional<int> background,
              Optional<int> border);

enum class LineEnd { kNewLine, kKeepLine };
// With `commandPrefix`, the line is text that a command line carries after
// a prefix of that many characters, and the machine's interpreter must
// take it as data: a character that it would read as its own syntax is
// refused with the bell, and a line too long for its command line is
// refused with a message that says so, and asked for again.
void InputLine(TextView prompt, Text& variable, LineEnd end,
               Optional<size_t> commandPrefix = kAbsent);

// `text` as one word of data in a command line for the interpreter: as it
// stands, or where the interpreter quotes (cmd.exe), without the blanks
// around it and the quotation marks typed in it (a Windows name holds none),
// in quotation marks, with "" after each % so that no %name% is expanded.
// Empty stays empty.
[[nodiscard]] Text InterpreterArgument(TextView text);

// Runs the command line through the command interpreter and waits for it.
void RunCommand(TextView commandLine);

[[noreturn]] void EndProgram();

}  // namespace services
