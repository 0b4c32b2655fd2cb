// The controlling terminal, owned by one object: its descriptor, the
// settings it had and the raw mode we use, reading with a timeout, writing
// everything, the cursor report, and giving it back on every way out.
#pragma once

#include <termios.h>

#include <string>

#include "platform/linux/posix_write.h"
#include "platform/platform.h"
#include "platform/vt/terminal_checks.h"

namespace platform_linux {

class Terminal {
 public:
  // Opens /dev/tty; false when there is no terminal at all.
  [[nodiscard]] bool Open();
  [[nodiscard]] bool IsOpen() const { return descriptor_ >= 0; }
  [[nodiscard]] int descriptor() const { return descriptor_; }

  [[nodiscard]] bool ReadSize(platform_vt::TerminalSize& size) const;
  // Whether `descriptor` is open on this terminal, not redirected elsewhere.
  [[nodiscard]] bool IsOpenOn(int descriptor) const;

  // Raw mode: no echo, no signals from keys, no line editing, no flow
  // control, no output processing. The terminal's own settings are kept for
  // the way back and for a child's pseudo-terminal.
  void EnterRawMode();
  [[nodiscard]] const termios& originalSettings() const { return original_; }
  // The byte of the terminal's suspend character (Ctrl-Z); -1 for none.
  [[nodiscard]] int suspendCharacter() const;

  // What the terminal sent, waiting up to `milliseconds` for it; empty when
  // nothing came. The suspend character in it suspends the program. A
  // terminal that hung up ends the program: nobody is left to type or to
  // see.
  [[nodiscard]] std::string Read(int milliseconds);
  // Writes everything; a terminal that takes nothing more ends the program.
  void Write(const std::string& bytes);

  // Asks the terminal where its cursor is, waiting up to `milliseconds`
  // for the answer. Keys typed meanwhile are left in `typedAhead`. False
  // when it does not answer in time.
  [[nodiscard]] bool AskCursorPosition(platform::CursorPosition& position,
                                       std::string& typedAhead,
                                       int milliseconds);

  // Draws on the alternate screen from now on (terminfo's smcup and
  // rmcup): `enter` is written now and whenever the terminal is taken
  // back, `leave` whenever it is given back, so that the shell's own screen
  // comes back as it was. False, with nothing written, for sequences longer
  // than the terminal keeps.
  bool UseAlternateScreen(const std::string& enter, const std::string& leave);
  [[nodiscard]] bool onAlternateScreen() const { return leaveLength_ > 0; }

  // What the last drawing left in place: unknown after an interruption,
  // or the whole scrolling region, the terminal's colours and a visible
  // cursor after a finished final update.
  enum class Drawing { kUnknown, kInOrder };
  // The terminal's own settings, the scrolling region whole, colours reset
  // and the cursor visible, and the shell's screen back; and raw mode (and
  // the alternate screen) again after it was given back. Safe inside a
  // signal handler.
  void GiveBack(Drawing drawing = Drawing::kUnknown);
  void TakeBack();

 private:
  static constexpr size_t kLongestSequence = 64;

  int descriptor_ = -1;
  termios original_{};
  termios raw_{};
  bool originalSaved_ = false;
  char enter_[kLongestSequence] = {};
  size_t enterLength_ = 0;
  char leave_[kLongestSequence] = {};
  size_t leaveLength_ = 0;
};

[[nodiscard]] Terminal& TheTerminal();

// Writes everything to `descriptor`; false on a failure, with errno set.
[[nodiscard]] inline bool WriteAll(int descriptor, const std::string& bytes) {
  return platform_linux::WriteAll(descriptor, bytes.data(), bytes.size());
}

}  // namespace platform_linux
