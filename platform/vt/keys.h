// Terminal input to BIOS keystrokes, and back for keys handed to a child.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vt {

// Turns the bytes a terminal sends into keystrokes (scan code << 8 |
// character code). Bytes arrive in pieces, so an unfinished sequence waits
// for the next ones.
class KeyDecoder {
 public:
  void Add(const char* bytes, size_t count) { pending_.append(bytes, count); }

  // Decodes every complete key. With `finished`, no more bytes of an
  // unfinished sequence are coming: a lone ESC is the Esc key, and anything
  // else left over is dropped.
  void Decode(bool finished, std::vector<platform::Keystroke>& keys);

  [[nodiscard]] bool HasUnfinished() const { return !pending_.empty(); }

  // Takes the bytes still waiting out of the decoder.
  [[nodiscard]] std::string TakePending();

 private:
  std::string pending_;
};

// The bytes a terminal sends for a keystroke; empty when none.
[[nodiscard]] std::string BytesOfKeystroke(platform::Keystroke keystroke);

}  // namespace vt
