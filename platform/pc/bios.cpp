// The video and keyboard BIOS of the PC model, shared by the host and the
// simulated machine.
#include "platform/pc/pc_model.h"
#include "platform/platform.h"

namespace platform {

VideoState GetVideoState() {
  const pc::Screen& screen = pc::TheScreen();
  return {screen.mode(), screen.columns(), screen.rows()};
}

void SetVideoMode(uint8_t mode) { pc::TheScreen().SetMode(mode); }

CursorPosition GetCursorPosition() { return pc::TheScreen().cursor; }

// The position is stored unchecked. Teletype pulls a cursor outside the screen back to the last
// row or column before it uses it.
void SetCursorPosition(CursorPosition position) {
  pc::TheScreen().cursor = position;
}

uint16_t GetCursorShape() { return pc::TheScreen().cursorShape; }

void SetCursorShape(uint16_t shape) { pc::TheScreen().cursorShape = shape; }

void ScrollUp(uint8_t lines, Window window, uint8_t attribute) {
  pc::TheScreen().ScrollUp(lines, window, attribute);
}

void WriteCharacters(CursorPosition position, const uint8_t* characters,
                     size_t count, uint8_t attribute) {
  pc::TheScreen().Write(position, characters, count, attribute);
}

void SetBorderColor(uint8_t color) { pc::TheScreen().border = color; }

// Looks without waiting first, so a key already there is reported at once. Only an empty queue
// costs the brief wait, which keeps a polling caller from spinning. The key stays queued; on
// false, `keystroke` is left as it was.
bool PeekKeystroke(Keystroke& keystroke) {
  pc::GatherKeys(pc::KeyWait::kNoWait);
  if (pc::TheKeyboard().Peek(keystroke)) return true;
  pc::GatherKeys(pc::KeyWait::kWaitBriefly);
  return pc::TheKeyboard().Peek(keystroke);
}

// Blocks until a key comes. The queue is tried before each wait, so keys typed ahead return at
// once, oldest first.
Keystroke ReadKeystroke() {
  Keystroke keystroke = 0;
  while (!pc::TheKeyboard().Take(keystroke)) {
    pc::GatherKeys(pc::KeyWait::kWaitBriefly);
  }
  return keystroke;
}

void DiscardTypeAhead() {
  // Keys that have arrived but are not yet queued must be gathered first, or they would turn up
  // after the clear.
  pc::GatherKeys(pc::KeyWait::kNoWait);
  pc::TheKeyboard().Clear();
}

}  // namespace platform
