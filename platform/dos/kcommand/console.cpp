// KCOMMAND.COM's standard output and input and the screen size: output
// through a DOS handle, so that it follows redirection; keys from the BIOS
// when standard input is the console, else through the handle.
#include "common/ascii.h"
#include "shell/shell_platform.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/keyboard.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/video.h"

namespace shell {

namespace {

// The keystroke that Ctrl-Break leaves in the BIOS buffer. It may be gone
// before we look (DOSBox's device-information call drops it), so int 1Bh,
// which the BIOS calls for Ctrl-Break, is watched too.
constexpr uint16_t kControlBreakKey = 0x0000;
constexpr uint8_t kControlBreakVector = 0x1B;

}  // namespace
}  // namespace shell

// Set by our int 1Bh handler while a key is awaited: Ctrl-Break was pressed.
// The stub reaches it through CS; `used`, since link-time optimisation does
// not see the assembly.
extern "C" {
[[gnu::used]] volatile uint8_t kcommand_break_pressed;
void kcommand_break_handler();
}

asm(R"(
    .text
    .code16
    .globl kcommand_break_handler
kcommand_break_handler:         # int 1Bh: note Ctrl-Break, nothing else
    movb $1, %cs:kcommand_break_pressed
    iret
    .code16gcc
)");

namespace shell {
namespace {

// One key from the BIOS, never echoed, an extended key taken whole. While
// it waits, our own int 1Bh handler notes Ctrl-Break, which then counts as
// Ctrl-C, so that DOS never sees it and no key after it is lost. The 0000h
// key the BIOS leaves for it is taken with it.
[[nodiscard]] int ReadConsoleKey() {
  dos::FarPointer systemHandler = dos::GetVector(kControlBreakVector);
  kcommand_break_pressed = 0;
  dos::SetVector(
      kControlBreakVector,
      {dos::Near(reinterpret_cast<const void*>(&kcommand_break_handler)),
       dos::CodeSegment()});
  int key = -1;
  while (key < 0) {
    uint16_t waiting;
    bool ready = dos::PeekKey(false, waiting);
    bool breakKey = ready && waiting == kControlBreakKey;
    if (kcommand_break_pressed != 0 || breakKey) {
      if (breakKey) (void)dos::ReadKey(false);
      key = common::kControlC;
    } else if (ready) {
      key = uint8_t(dos::ReadKey(false));
    }
  }
  dos::SetVector(kControlBreakVector, systemHandler);
  return key;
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

// From the console, one BIOS keystroke, which never echoes and holds an
// extended key whole; Ctrl-Break counts as Ctrl-C. From a file or another
// device, one byte through the handle, which tells the end of the input.
int ReadKey() {
  if (dos::HandleIsConsole(dos::kStandardInput, dos::kDeviceIsConsoleInput)) {
    return ReadConsoleKey();
  }
  uint8_t byte;
  dos::DosResult read = dos::Read(dos::kStandardInput, &byte, 1);
  if (read.failed || read.registers.ax == 0) return kEndOfInput;
  return byte;
}

unsigned ScreenRows() { return dos::ScreenRows(); }

// DIR /P pauses whatever standard output is, as COMMAND.COM's does.
bool StandardOutputIsScreen() { return true; }

unsigned ScreenColumns() {
  return dos::PeekWord(dos::kBiosDataSegment, dos::kBiosColumns);
}

}  // namespace shell
