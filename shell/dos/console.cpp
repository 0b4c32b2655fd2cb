// KCOMMAND.COM's standard output and input and the screen size, through
// DOS handles so that both follow redirection.
#include "shell/shell_platform.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/video.h"

namespace shell {

namespace {

[[nodiscard]] bool InputIsDevice() {
  dos::DosResult information = dos::GetDeviceInformation(dos::kStandardInput);
  return !information.failed &&
         (information.registers.dx & dos::kHandleIsDevice) != 0;
}

}  // namespace

WriteResult WriteOutput(ByteView view) {
  const char* bytes = view.characters();
  size_t count = view.length();
  while (count > 0) {
    uint16_t chunk = count > 0x8000 ? 0x8000 : uint16_t(count);
    dos::DosResult written = dos::Write(dos::kStandardOutput, bytes, chunk);
    if (written.failed) return WriteResult::kFailed;
    // Fewer bytes than asked means a full disk.
    if (written.registers.ax != chunk) return WriteResult::kDiskFull;
    bytes += chunk;
    count -= chunk;
  }
  return WriteResult::kWritten;
}

void WriteError(ByteView bytes) {
  (void)dos::Write(dos::kStandardError, bytes.characters(),
                   uint16_t(bytes.length()));
}

// From a device (the console) DOS's key read, which never echoes; from a
// file one byte through the handle, which tells the end of the input.
int ReadKey() {
  if (InputIsDevice()) {
    uint8_t key = dos::ReadInputByte();
    if (key == 0) (void)dos::ReadInputByte();  // the scan code
    return key;
  }
  uint8_t byte;
  dos::DosResult read = dos::Read(dos::kStandardInput, &byte, 1);
  if (read.failed || read.registers.ax == 0) return kEndOfInput;
  return byte;
}

unsigned ScreenRows() { return dos::ScreenRows(); }

unsigned ScreenColumns() {
  return dos::PeekWord(dos::kBiosDataSegment, dos::kBiosColumns);
}

}  // namespace shell
