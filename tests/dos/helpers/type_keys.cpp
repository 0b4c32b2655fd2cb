// TYPEKEYS: puts the keys of its command tail into the BIOS keyboard buffer,
// as if they had been typed ahead. "^" and a character give that control
// key (^M Enter, ^C Ctrl-C, ^[ Esc, ^^ a "^"); every other byte is typed as
// itself; ^@ is the keystroke Ctrl-Break leaves (0000h). Exit code 1 when
// the buffer (15 keys) is full.
//
// "TYPEKEYS /W" types nothing: its exit code is the number of keys waiting,
// to show what a program left in the buffer.
#include "common/ascii.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/keyboard.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

namespace {

// The BIOS keyboard buffer: head and tail offsets, and the buffer's bounds.
constexpr uint16_t kBiosBufferHead = 0x1A;
constexpr uint16_t kBiosBufferTail = 0x1C;
constexpr uint16_t kBiosBufferStart = 0x80;
constexpr uint16_t kBiosBufferEnd = 0x82;

[[nodiscard]] uint8_t KeysWaiting() {
  auto word = [](uint16_t offset) {
    return dos::PeekWord(dos::kBiosDataSegment, offset);
  };
  uint16_t size = uint16_t(word(kBiosBufferEnd) - word(kBiosBufferStart));
  uint16_t used =
      uint16_t(word(kBiosBufferTail) - word(kBiosBufferHead) + size) % size;
  return uint8_t(used / 2);
}

// Scan codes of the keys that the tests type, by rows of the keyboard.
//   characters      scan code of the first
struct KeyRow {
  const char* characters;
  uint8_t firstScanCode;
};
constexpr KeyRow kKeyRows[] = {
    {"1234567890", 0x02},
    {"qwertyuiop", 0x10},
    {"asdfghjkl", 0x1E},
    {"zxcvbnm", 0x2C},
};

[[nodiscard]] uint8_t ScanCode(char character) {
  if (character >= 'A' && character <= 'Z') character = char(character + 32);
  if (character == ' ') return 0x39;
  if (character == '\\') return 0x2B;
  if (character == ':') return 0x27;
  for (const KeyRow& row : kKeyRows) {
    for (uint8_t i = 0; row.characters[i] != 0; ++i) {
      if (row.characters[i] == character) return uint8_t(row.firstScanCode + i);
    }
  }
  return 0;
}

// A control character has the scan code of its letter, Enter and Esc
// their own.
[[nodiscard]] uint16_t ControlKey(char letter) {
  uint8_t character = uint8_t(letter) & 0x1F;
  if (character == common::kCarriageReturn) return 0x1C0D;
  if (character == common::kEscape) return 0x011B;
  return uint16_t(ScanCode(char(letter | 0x20)) << 8 | character);
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char tail[dos::kCommandTailRoom + 1];
  tail[dos::ReadCommandTail(tail)] = 0;
  // DOS passes the blank that separates the name from the tail.
  unsigned i = tail[0] == ' ' ? 1 : 0;
  if (tail[i] == '/' && common::ToUpper(tail[i + 1]) == 'W' &&
      tail[i + 2] == 0) {
    dos::Exit(KeysWaiting());
  }
  for (; tail[i] != 0; ++i) {
    uint16_t key;
    if (tail[i] == '^' && tail[i + 1] == '^') {
      key = uint16_t(0x0700 | '^');
      ++i;
    } else if (tail[i] == '^' && tail[i + 1] != 0) {
      key = ControlKey(tail[++i]);
    } else {
      key = uint16_t(ScanCode(tail[i]) << 8 | uint8_t(tail[i]));
    }
    if (!dos::StoreKeystroke(key)) dos::Exit(1);
  }
  dos::Exit(0);
}
