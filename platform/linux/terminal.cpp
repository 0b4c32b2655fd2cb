// Escape sequences written here:
//   ESC [ 6 n     ask for the cursor position (DSR); the answer is
//                 ESC [ row ; column R
//   ESC 7         save the cursor (DECSC)
//   ESC [ r       scrolling region back to the whole screen (DECSTBM)
//   ESC 8         restore the cursor (DECRC)
//   ESC [ 0 m     colours and attributes reset (SGR 0)
//   ESC [ ? 25 h  cursor visible (DECTCEM)
//   terminfo's smcup and rmcup   into and out of the alternate screen
#include "platform/linux/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "platform/linux/signals.h"

namespace platform_linux {

namespace {

// Constant-initialised, so that a signal handler may use it at any time.
Terminal theTerminal;

constexpr int kCursorReportPoll = 10;

// The whole region back, with the cursor where it was; colours reset;
// cursor visible.
constexpr char kGiveBack[] =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?25h";

}  // namespace

Terminal& TheTerminal() { return theTerminal; }

bool Terminal::Open() {
  descriptor_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return descriptor_ >= 0;
}

bool Terminal::ReadSize(platform_vt::TerminalSize& size) const {
  winsize window{};
  if (ioctl(descriptor_, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 ||
      window.ws_row == 0) {
    return false;
  }
  size = {window.ws_col, window.ws_row};
  return true;
}

// Only the controlling terminal, which /dev/tty is, answers with its
// session.
bool Terminal::IsOpenOn(int descriptor) const {
  return descriptor_ >= 0 && tcgetsid(descriptor) != -1;
}

void Terminal::EnterRawMode() {
  if (!originalSaved_) {
    if (tcgetattr(descriptor_, &original_) != 0) return;
    originalSaved_ = true;
  }
  raw_ = original_;
  cfmakeraw(&raw_);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(descriptor_, TCSADRAIN, &raw_);
}

bool Terminal::UseAlternateScreen(const std::string& enter,
                                  const std::string& leave) {
  if (enter.empty() || leave.empty() || enter.size() > kLongestSequence ||
      leave.size() > kLongestSequence) {
    return false;
  }
  enter.copy(enter_, enter.size());
  enterLength_ = enter.size();
  leave.copy(leave_, leave.size());
  leaveLength_ = leave.size();
  Write(enter);
  return true;
}

int Terminal::suspendCharacter() const {
  cc_t suspend = original_.c_cc[VSUSP];
  bool enabled = (original_.c_lflag & ISIG) && suspend != _POSIX_VDISABLE;
  return originalSaved_ && enabled ? suspend : -1;
}

std::string Terminal::Read(int milliseconds) {
  pollfd ready{descriptor_, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return "";
  char bytes[4096];
  ssize_t count = read(descriptor_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return "";
  if (count <= 0) EndAtOnce();
  std::string keys(bytes, size_t(count));
  // The suspend character is no key: it stops us, and the keys around it
  // are used when we go on.
  int suspend = suspendCharacter();
  for (size_t at;
       suspend >= 0 && (at = keys.find(char(suspend))) != std::string::npos;) {
    keys.erase(at, 1);
    Suspend();
  }
  return keys;
}

void Terminal::Write(const std::string& bytes) {
  if (!WriteAll(descriptor_, bytes)) EndAtOnce();
}

bool Terminal::AskCursorPosition(platform::CursorPosition& position,
                                 std::string& typedAhead, int milliseconds) {
  if (!WriteAll(descriptor_, platform_vt::kCursorQuery)) return false;
  std::string received;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end =
      Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    // Read as keys are, so that the suspend character suspends here too.
    received += Read(kCursorReportPoll);
    if (platform_vt::TakeCursorReport(received, position)) {
      typedAhead += received;
      return true;
    }
  }
  typedAhead += received;
  return false;
}

// Writes that go on after an interruption or a short write, so that the
// way back is never cut in half. The shell's screen comes back first: the
// settings are put in order on it, whatever a terminal keeps per screen.
void Terminal::GiveBack(Drawing drawing) {
  if (descriptor_ < 0) return;
  (void)WriteAll(descriptor_, leave_, leaveLength_);
  if (drawing == Drawing::kUnknown) {
    (void)WriteAll(descriptor_, kGiveBack, sizeof kGiveBack - 1);
  }
  if (originalSaved_) tcsetattr(descriptor_, TCSADRAIN, &original_);
}

// TCSADRAIN, not TCSAFLUSH: keys typed ahead are kept.
void Terminal::TakeBack() {
  if (originalSaved_) tcsetattr(descriptor_, TCSADRAIN, &raw_);
  (void)WriteAll(descriptor_, enter_, enterLength_);
}

}  // namespace platform_linux
