// KCOMMAND.COM: runs the command tail that DOS gives it and ends with the
// core's exit code.
#include "platform/dos/dos_calls.h"
#include "platform/dos/start.h"
#include "shell/kcommand.h"

namespace {

// The tail is at most 127 bytes up to the carriage return.
constexpr uint16_t kTailCapacity = 127;
constexpr uint8_t kCarriageReturn = 0x0D;

char tail[kTailCapacity];
uint16_t tailLength;

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  uint16_t segment = dos::CodeSegment();
  for (; tailLength < kTailCapacity; ++tailLength) {
    uint8_t byte =
        dos::PeekByte(segment, uint16_t(dos::kPspCommandTail + tailLength));
    if (byte == kCarriageReturn) break;
    tail[tailLength] = char(byte);
  }
  dos::Exit(uint8_t(shell::RunCommandTail(common::ByteView(tail, tailLength))));
}
