// What kestrova and kcommand agree on when one starts the other, on every
// machine: the shape of the command tail, the switch before the command
// line, the longest path, and the DOS version that the hosted machines
// report.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// DOS keeps at most 126 characters of a command tail before its carriage
// return; 127 bytes hold a tail and the carriage return.
constexpr size_t kCommandTailLimit = 126;
constexpr size_t kCommandTailCapacity = kCommandTailLimit + 1;

// The interpreter runs the command line that follows this switch and a
// blank; kcommand takes the switch in either case.
constexpr char kRunSwitch[] = "/C ";
constexpr size_t kRunSwitchLength = sizeof(kRunSwitch) - 1;

// The longest command line: the switch and the line fill the 127 bytes.
constexpr size_t kCommandLineLimit = kCommandTailCapacity - kRunSwitchLength;

// The longest DIR path after its quotation marks are removed: within a DOS
// command tail on DOS (KCOMMAND.COM is built with KCOMMAND_TAIL_PATHS), a
// path of the host's PATH_MAX elsewhere.
constexpr size_t kTailPathCapacity = 128;
constexpr size_t kHostPathCapacity = 4096;

// The DOS version that the Linux and Windows machines report: that of the
// DOS whose COMMAND.COM has every DIR switch kcommand takes.
constexpr uint8_t kReportedDosMajor = 7;
constexpr uint8_t kReportedDosMinor = 10;

}  // namespace common
