// Terminal input to BIOS keystrokes, and back for keys handed to a child.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/vt/charset.h"

namespace platform_vt {

// How long an Esc waits for a byte after it before it is the Esc key: an
// arrow key's bytes may come this far apart over a slow link and still be
// one key. Vim waits 100 ms, readline 500 ms; the Esc key feels prompt up
// to about 200 ms. Once an escape sequence has begun (ESC [, ESC O), it is
// collected until it ends, however far apart its bytes come.
inline constexpr int kLoneEscapeMilliseconds = 150;

// Turns the bytes a terminal sends into keystrokes (scan code << 8 |
// character code). Bytes arrive in pieces, so an unfinished sequence waits
// for the next ones. Characters come in the locale's charset; one without
// a printable CP437 form is refused, never a key. The terminal's reports
// are taken out whenever they come.
class KeyDecoder {
 public:
  explicit KeyDecoder(Charset charset = Charset()) : charset_(charset) {}

  void Add(const char* bytes, size_t count) { pending_.append(bytes, count); }

  // Decodes every complete key. With `finished`, no more bytes of an
  // unfinished sequence are coming: a lone ESC is the Esc key, and anything
  // else left over is dropped.
  void Decode(bool finished, std::vector<platform::Keystroke>& keys);

  [[nodiscard]] bool HasUnfinished() const { return !pending_.empty(); }
  // What waits is an ESC that is the Esc key unless more comes (or ESC ]
  // and ESC P, which are Alt with a key unless a report string follows):
  // the caller decides it with Decode(true) once kLoneEscapeMilliseconds
  // have passed without a byte. Anything else unfinished waits for its end.
  [[nodiscard]] bool AwaitsEscapeDecision() const;

  // Takes the bytes still waiting out of the decoder.
  [[nodiscard]] std::string TakePending();

  // How many characters were refused since the last call.
  [[nodiscard]] size_t TakeRefused();

  // A cursor position was asked for and has not been answered yet: its
  // answer, whenever it comes, is taken out.
  void ExpectCursorReport() { ++reportsDue_; }

 private:
  enum class Skipping { kNothing, kSequence, kString };
  size_t Skip(size_t at, bool finished);

  Charset charset_;
  std::string pending_;
  Skipping skipping_ = Skipping::kNothing;
  size_t refused_ = 0;
  int reportsDue_ = 0;
};

// The bytes a terminal sends for a keystroke, a character in `charset`;
// empty when none.
[[nodiscard]] std::string BytesOfKeystroke(platform::Keystroke keystroke,
                                           const Charset& charset = Charset());

}  // namespace platform_vt
