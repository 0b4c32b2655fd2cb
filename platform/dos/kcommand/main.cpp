// KCOMMAND.COM: runs the command tail that DOS gives it and ends with the
// core's exit code.
#include "shell/kcommand.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

// The tail is read, and rewritten, where DOS put it: the listing's
// transfer area is its own, so nothing else writes at the PSP's end.
extern "C" [[noreturn]] void DosMain() {
  dos::Exit(uint8_t(shell::RunCommandTail(dos::CommandTailInPlace(),
                                          dos::CommandTailLength())));
}
