// A child's output on the PC's screen: the locale's charset to CP437 cells
// through the teletype, as a DOS program's output goes through the BIOS.
#pragma once

#include <cstddef>

#include "platform/pc/pc_model.h"
#include "platform/vt/charset.h"

namespace platform_vt {

class ChildOutput {
 public:
  explicit ChildOutput(platform_pc::Screen& screen, Charset charset = Charset())
      : screen_(screen), decoder_(charset) {}

  // Takes the next bytes; characters and sequences may be cut anywhere.
  void Feed(const char* bytes, size_t count);

 private:
  // Escape sequences are swallowed whole: a PC's teletype draws none.
  enum class State {
    kText,
    kEscape,
    kEscapeTail,
    kControlSequence,
    kString,
    kStringEscape
  };

  void FeedByte(uint8_t byte);
  void FeedCharacter(char32_t character);
  void FeedEscape(uint8_t byte);
  void ExpandTab();
  void PutByte(uint8_t byte);

  platform_pc::Screen& screen_;
  CharacterStream decoder_;
  State state_ = State::kText;
};

}  // namespace platform_vt
