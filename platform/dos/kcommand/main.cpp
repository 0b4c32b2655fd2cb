// KCOMMAND.COM: runs the command tail that DOS gives it and ends with the
// core's exit code.
#include "shell/kcommand.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

namespace {

char tail[dos::kCommandTailRoom];

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  size_t length = dos::ReadCommandTail(tail);
  dos::Exit(uint8_t(shell::RunCommandTail(tail, length)));
}
