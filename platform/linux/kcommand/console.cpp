// kcommand's standard output, keys and screen size on Linux.
//
// A key wait on a terminal puts it in a raw mode of its own (no echo, no
// line editing, no signals from keys, so Ctrl-C arrives as byte 3) and puts
// back what it found afterwards, also when SIGINT, SIGTERM or SIGHUP arrive
// during the wait. The terminal's suspend character (Ctrl-Z) and SIGTSTP
// stop the whole process group with the terminal's settings put back, as
// the terminal itself would, and the wait goes on when continued. Output
// processing is left alone. kcommand writes no escape sequences of its own.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "common/ascii.h"
#include "platform/linux/locale_charset.h"
#include "platform/linux/posix_write.h"
#include "platform/vt/keys.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

using common::kEscape;
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};
constexpr size_t kSuspendSignal = 3;

struct termios savedTerminal;
struct termios rawTerminal;
volatile sig_atomic_t terminalIsRaw = 0;

void RestoreTerminal() {
  if (terminalIsRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalIsRaw = 0;
}

void OnSignal(int signalNumber) {
  RestoreTerminal();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void Handle(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

// Stops as SIGTSTP's default action would, after giving the terminal its
// settings back, and takes raw mode again when continued. The stop goes to
// the whole process group, so that a shell sees its job stop (the kernel
// drops it in an orphaned group).
void OnSuspend(int) {
  const int savedErrno = errno;
  const bool wasRaw = terminalIsRaw != 0;
  RestoreTerminal();
  std::signal(SIGTSTP, SIG_DFL);
  kill(0, SIGTSTP);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  // Continued.
  sigprocmask(SIG_BLOCK, &suspend, nullptr);
  Handle(SIGTSTP, OnSuspend);
  if (wasRaw && tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal) == 0) {
    terminalIsRaw = 1;
  }
  errno = savedErrno;
}

// Whether `byte` is the suspend character of the terminal as it was found.
bool IsSuspendKey(int byte) {
  const cc_t suspend = savedTerminal.c_cc[VSUSP];
  return (savedTerminal.c_lflag & ISIG) && suspend != _POSIX_VDISABLE &&
         byte == suspend;
}

// Raw input for the life of the object.
class RawTerminal {
 public:
  RawTerminal() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    installed_ = true;
    rawTerminal = savedTerminal;
    rawTerminal.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
    rawTerminal.c_iflag &= ~tcflag_t(IXON | ICRNL);
    rawTerminal.c_cc[VMIN] = 1;
    rawTerminal.c_cc[VTIME] = 0;
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      // A signal ignored since the start (nohup, a background job) stays
      // ignored.
      sigaction(kHandledSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler == SIG_IGN) continue;
      Handle(kHandledSignals[i], i == kSuspendSignal ? OnSuspend : OnSignal);
    }
    terminalIsRaw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal) != 0) terminalIsRaw = 0;
  }
  ~RawTerminal() {
    if (!installed_) return;
    RestoreTerminal();
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i], &previous_[i], nullptr);
    }
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  bool installed_ = false;
  struct sigaction previous_[std::size(kHandledSignals)];
};

// A byte read after a key that turned out to begin the next one.
int pushedBack = -1;

// One byte of standard input: 0 to 255, or -1 at its end.
int ReadByte() {
  if (pushedBack >= 0) {
    const int byte = pushedBack;
    pushedBack = -1;
    return byte;
  }
  unsigned char byte = 0;
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && errno == EINTR) continue;
    // A non-blocking descriptor that is empty for now: waited on.
    if (count < 0 && errno == EAGAIN) {
      struct pollfd input {
        STDIN_FILENO, POLLIN, 0
      };
      poll(&input, 1, -1);
      continue;
    }
    return -1;
  }
}

// A further byte of the same key, if one comes before a lone Esc would be
// decided.
int ReadFollowingByte() {
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  if (poll(&input, 1, platform_vt::kLoneEscapeMilliseconds) <= 0) return -1;
  return ReadByte();
}

// Takes the rest of a character in the locale's charset. A byte that
// cannot continue it is the start of the next key and is kept for it.
void TakeRestOfCharacter(uint8_t first) {
  const platform_vt::Charset& charset = platform_linux::LocaleCharset();
  uint8_t bytes[platform_vt::kLongestCharacter] = {first};
  for (size_t length = 1; length < sizeof bytes;) {
    if (charset.Decode(bytes, length, false).length != 0) return;
    const int byte = ReadFollowingByte();
    if (byte < 0) return;
    bytes[length++] = uint8_t(byte);
    if (charset.Decode(bytes, length, false).length == length - 1) {
      pushedBack = byte;
      return;
    }
  }
}

// Takes the rest of a key that arrives as several bytes: an escape
// sequence (CSI up to its final byte, SS3 and one byte, Alt and a key) or
// a character of the locale's charset. A sequence once begun is read to
// its end however slowly its bytes come, so that none of them is left to
// be typed into the next program; a byte that cannot belong to it begins
// the next key.
void TakeRestOfKey(uint8_t first) {
  if (first != kEscape) {
    TakeRestOfCharacter(first);
    return;
  }
  const int second = ReadFollowingByte();
  if (second == '[') {
    int byte = ReadByte();
    while (byte >= 0x20 && byte < 0x40) byte = ReadByte();
    if (byte >= 0 && (byte < 0x40 || byte > 0x7E)) pushedBack = byte;
  } else if (second == 'O') {
    (void)ReadByte();
  }
}

// A positive whole number from the environment, or 0.
unsigned EnvironmentNumber(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 10000) return 0;
  return unsigned(value);
}

struct winsize TerminalSize() {
  struct winsize size {};
  for (int descriptor : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
      return size;
    }
  }
  return {};
}

}  // namespace

WriteResult WriteOutput(ByteView bytes) {
  return platform_linux::WriteAll(STDOUT_FILENO, bytes.characters(), bytes.length())
             ? WriteResult::kWritten
             : platform_linux::WriteFailureOf(errno);
}

void WriteError(ByteView bytes) {
  (void)platform_linux::WriteAll(STDERR_FILENO, bytes.characters(), bytes.length());
}

int ReadKey() {
  if (!isatty(STDIN_FILENO)) {
    const int byte = ReadByte();
    return byte < 0 ? kEndOfInput : byte;
  }
  RawTerminal raw;
  int first = ReadByte();
  for (; IsSuspendKey(first); first = ReadByte()) std::raise(SIGTSTP);
  if (first < 0) return kEndOfInput;
  TakeRestOfKey(uint8_t(first));
  return first;
}

// A pipe or a file gets the listing whole, without prompts that nobody
// sees or keys that nobody types.
bool StandardOutputIsScreen() { return isatty(STDOUT_FILENO) != 0; }

unsigned ScreenRows() {
  const unsigned lines = EnvironmentNumber("LINES");
  return lines != 0 ? lines : TerminalSize().ws_row;
}

unsigned ScreenColumns() {
  const unsigned columns = EnvironmentNumber("COLUMNS");
  return columns != 0 ? columns : TerminalSize().ws_col;
}

}  // namespace shell
