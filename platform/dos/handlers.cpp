// Our own Ctrl-Break (int 1Bh), Ctrl-C (int 23h) and critical-error
// (int 24h) handlers, and the vectors the system had at start.
//
// The handlers are 16-bit stubs that reach only their own data, through
// CS: DS may be anything when they run.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_platform.h"

// The critical-error record; the int 24h stub writes it.
extern "C" {
volatile uint8_t kestrova_critical_failed;
volatile uint8_t kestrova_critical_code;
volatile uint8_t kestrova_critical_character_device;
// AL for DOS: 3 (fail the call) on DOS 3.1 and later, else 0 (ignore),
// since older DOS knows no "fail".
volatile uint8_t kestrova_critical_answer;
void kestrova_break_handler();
void kestrova_critical_error_handler();
}

asm(R"(
    .text
    .code16
    .globl kestrova_break_handler
kestrova_break_handler:         # int 1Bh and int 23h: nothing, so no break
    iret

    .globl kestrova_critical_error_handler
kestrova_critical_error_handler:
    # int 24h: AH bit 7 = not a disk error, DI low byte = error code,
    # BP:SI = device header, whose attribute word (offset 4) has bit 15
    # set for a character device.
    pushw %ds
    pushw %bx
    movb $1, %cs:kestrova_critical_failed
    movw %di, %bx
    movb %bl, %cs:kestrova_critical_code
    movb $0, %cs:kestrova_critical_character_device
    testb $0x80, %ah
    jz .Lanswer
    movw %bp, %ds
    testb $0x80, 5(%si)
    jz .Lanswer
    movb $1, %cs:kestrova_critical_character_device
.Lanswer:
    movb %cs:kestrova_critical_answer, %al
    popw %bx
    popw %ds
    iret
    .code16gcc
)");

namespace platform {

namespace {

struct HandlerRow {
  uint8_t vector;
  void (*handler)();
};
//   vector  our handler
constexpr HandlerRow kHandlers[] = {
    {0x1B, kestrova_break_handler},           // Ctrl-Break from the BIOS
    {0x23, kestrova_break_handler},           // Ctrl-C from DOS
    {0x24, kestrova_critical_error_handler},  // critical error
};
constexpr size_t kHandlerCount = sizeof(kHandlers) / sizeof(kHandlers[0]);

dos::FarPointer vectorsFound[kHandlerCount];
bool vectorsSaved = false;

// DOS answers "fail" from 3.10 on; the version comes as AL major, AH minor.
bool DosKnowsFail() {
  uint16_t version = dos::GetVersion();
  return ((version & 0xFF) << 8 | version >> 8) >= 0x030A;
}

}  // namespace

void InstallHandlers() {
  if (!vectorsSaved) {
    for (size_t i = 0; i < kHandlerCount; ++i) {
      vectorsFound[i] = dos::GetVector(kHandlers[i].vector);
    }
    kestrova_critical_answer = DosKnowsFail() ? 3 : 0;
    vectorsSaved = true;
  }
  for (const HandlerRow& row : kHandlers) {
    dos::SetVector(row.vector,
                   {dos::Near(reinterpret_cast<const void*>(row.handler)),
                    dos::CodeSegment()});
  }
}

void RestoreHandlers() {
  if (!vectorsSaved) return;
  for (size_t i = 0; i < kHandlerCount; ++i) {
    dos::SetVector(kHandlers[i].vector, vectorsFound[i]);
  }
}

namespace dos_platform {

void ClearCriticalError() { kestrova_critical_failed = 0; }

void TakeCriticalError(DeviceStatus& status) {
  status.failed = kestrova_critical_failed != 0;
  status.errorCode = kestrova_critical_code;
  status.characterDevice = kestrova_critical_character_device != 0;
  kestrova_critical_failed = 0;
}

}  // namespace dos_platform

}  // namespace platform
