// PollKey and the keystrokes it drops.
#include "services/keyboard.h"

#include "common/ascii.h"
#include "services/console.h"
#include "services/run_time_error.h"
#include "services/screen.h"
#include "services/session.h"

namespace services {

namespace {

// Scan codes of extended keystrokes that only an enhanced keyboard sends and
// that the poll ignores.
//   scan  key
constexpr uint8_t kEnhancedOnlyScanCodes[] = {
    0x8D,  // Ctrl+Up
    0x91,  // Ctrl+Down
};

}  // namespace

bool IsDroppedByPoll(platform::Keystroke keystroke) {
  if (keystroke == kBreakKeystroke) return true;
  if (!IsExtendedKey(keystroke)) return false;
  for (uint8_t scan : kEnhancedOnlyScanCodes) {
    if (ScanCode(keystroke) == scan) return true;
  }
  return false;
}

bool TakeKeystroke(platform::Keystroke& keystroke) {
  while (platform::PeekKeystroke(keystroke)) {
    keystroke = platform::ReadKeystroke();
    if (!IsDroppedByPoll(keystroke)) return true;
  }
  return false;
}

bool ReadRedirectedByte(uint8_t& byte) {
  platform::DeviceStatus status{};
  bool got = platform::ReadStandardInput(byte, status);
  CheckDevice(status);
  // A 00h byte ends redirected input as DOS's NUL device does: it is no
  // Ctrl-Break, which only the keyboard can give.
  return got && byte != common::kNul;
}

Text PollKey() {
  KESTROVA_SERVICE_CALL();
  if (!platform::StandardInputIsConsole()) {
    // Redirected input: the poll waits for one byte, and at the end of the
    // input the program ends at once.
    uint8_t byte = 0;
    if (!ReadRedirectedByte(byte)) EndSession(0);
    return Text(TextView(&byte, 1));
  }
  TakeOverScreen();
  HideCursor();
  platform::Keystroke keystroke = 0;
  if (!TakeKeystroke(keystroke)) return Text();
  if (IsExtendedKey(keystroke)) {
    const uint8_t bytes[2] = {0, ScanCode(keystroke)};
    return Text(TextView(bytes, 2));
  }
  uint8_t character = CharacterCode(keystroke);
  return Text(TextView(&character, 1));
}

}  // namespace services
