// The video and keyboard BIOS of the PC model, shared by the host and the
// simulated machine.
#include "platform/pc/pc_model.h"
#include "platform/platform.h"

namespace platform {

VideoState GetVideoState() {
  const platform_pc::Screen& screen = platform_pc::TheScreen();
  return {screen.mode(), screen.columns(), screen.rows()};
}

void SetVideoMode(uint8_t mode) { platform_pc::TheScreen().SetMode(mode); }

CursorPosition GetCursorPosition() { return platform_pc::TheScreen().cursor; }

// The position is stored unchecked. Teletype pulls it back onto the screen before it uses it.
void SetCursorPosition(CursorPosition position) {
  platform_pc::TheScreen().cursor = position;
}

uint16_t GetCursorShape() { return platform_pc::TheScreen().cursorShape; }

void SetCursorShape(uint16_t shape) { platform_pc::TheScreen().cursorShape = shape; }

void ScrollUp(uint8_t lines, Window window, uint8_t attribute) {
  platform_pc::TheScreen().ScrollUp(lines, window, attribute);
}

void WriteCharacters(CursorPosition position, const uint8_t* characters,
                     size_t count, uint8_t attribute) {
  platform_pc::TheScreen().Write(position, characters, count, attribute);
}

void SetBorderColor(uint8_t color) { platform_pc::TheScreen().border = color; }

// Gathers without waiting first, so a key that is already there is reported at once. Only an empty
// queue costs the brief wait, which keeps a caller that polls in a loop from spinning.
bool PeekKeystroke(Keystroke& keystroke) {
  platform_pc::GatherKeys(platform_pc::KeyWait::kNoWait);
  if (platform_pc::TheKeyboard().Peek(keystroke)) return true;
  platform_pc::GatherKeys(platform_pc::KeyWait::kWaitBriefly);
  return platform_pc::TheKeyboard().Peek(keystroke);
}

// Returns only with a key: the queue is tried first, and each time it is empty another brief wait
// follows, with no limit on how often.
Keystroke ReadKeystroke() {
  Keystroke keystroke = 0;
  while (!platform_pc::TheKeyboard().Take(keystroke)) {
    platform_pc::GatherKeys(platform_pc::KeyWait::kWaitBriefly);
  }
  return keystroke;
}

// Gathers before clearing, so that keys which have arrived but are not yet queued go too, instead
// of turning up at the next read.
void DiscardTypeAhead() {
  platform_pc::GatherKeys(platform_pc::KeyWait::kNoWait);
  platform_pc::TheKeyboard().Clear();
}

}  // namespace platform
