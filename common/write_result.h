// How a write to standard output ended, in the terms that both programs
// report it in, on every machine.
#pragma once

#include <cstdint>

namespace common {

enum class WriteResult : uint8_t {
  kWritten,     // every byte
  kDiskFull,    // fewer bytes written (DOS), or the disk or quota is full
  kIoError,     // the device reported an input/output error
  kFailed,      // any other failure
  kPipeClosed,  // nobody reads it any more
};

}  // namespace common
