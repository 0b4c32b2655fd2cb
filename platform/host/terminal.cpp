// The controlling terminal: raw mode, its size, the cursor report, and the
// way back on every exit.
//
// Escape sequences written here:
//   ESC [ 6 n     ask for the cursor position (DSR); the answer is
//                 ESC [ row ; column R
//   ESC 7         save the cursor (DECSC)
//   ESC [ r       scrolling region back to the whole screen (DECSTBM)
//   ESC 8         restore the cursor (DECRC)
//   ESC [ 0 m     colours and attributes reset (SGR 0)
//   ESC [ ? 25 h  cursor visible (DECTCEM)
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/host.h"

namespace host {

namespace {

int terminal = -1;
termios original{};
bool originalSaved = false;
volatile sig_atomic_t runningChild = 0;

// Long enough for a terminal across a slow link, short enough not to be
// felt when nothing answers.
constexpr int kCursorReportTimeout = 300;

// The whole region back, with the cursor where it was; colours reset;
// cursor visible.
constexpr char kGiveBack[] =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?25h";

// Signals that end the program from outside.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Faults of the program itself: the terminal is given back before the
// default action.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnEndingSignal(int signal) {
  pid_t child = runningChild;
  if (child > 0) kill(child, signal);
  GiveTerminalBack();
  _exit(1);
}

void OnFault(int signal) {
  GiveTerminalBack();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Finds ESC [ row ; column R in `bytes`, and takes it out of them.
bool TakeCursorReport(std::string& bytes, platform::CursorPosition& position) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    int row = 0, column = 0, length = 0;
    if (std::sscanf(bytes.c_str() + start, "\x1b[%d;%dR%n", &row, &column,
                    &length) == 2 &&
        length > 0) {
      bytes.erase(start, size_t(length));
      position = {uint8_t(row < 1     ? 0
                          : row > 255 ? 254
                                      : row - 1),
                  uint8_t(column < 1     ? 0
                          : column > 255 ? 254
                                         : column - 1)};
      return true;
    }
  }
  return false;
}

}  // namespace

bool OpenTerminal() {
  terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return terminal >= 0;
}

bool HasTerminal() { return terminal >= 0; }
int TerminalDescriptor() { return terminal; }

bool ReadTerminalSize(TerminalSize& size) {
  winsize window{};
  if (ioctl(terminal, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 ||
      window.ws_row == 0) {
    return false;
  }
  size = {window.ws_col, window.ws_row};
  return true;
}

void EnterRawMode() {
  if (!originalSaved) {
    if (tcgetattr(terminal, &original) != 0) return;
    originalSaved = true;
  }
  termios raw = original;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSADRAIN, not TCSAFLUSH: keys typed ahead are kept.
  tcsetattr(terminal, TCSADRAIN, &raw);
}

void LeaveRawMode() {
  if (originalSaved) tcsetattr(terminal, TCSADRAIN, &original);
}

const termios& OriginalSettings() { return original; }

void InstallSignalHandlers() {
  for (int signal : kEndingSignals) Handle(signal, OnEndingSignal);
  for (int signal : kFaultSignals) Handle(signal, OnFault);
  // The text mode is fixed at start, and a closed pipe is a write error.
  Handle(SIGWINCH, SIG_IGN);
  Handle(SIGPIPE, SIG_IGN);
}

void SetRunningChild(pid_t child) { runningChild = child; }

void GiveTerminalBack() {
  if (terminal < 0) return;
  ssize_t ignored = write(terminal, kGiveBack, sizeof kGiveBack - 1);
  (void)ignored;
  if (originalSaved) tcsetattr(terminal, TCSADRAIN, &original);
}

bool AskCursorPosition(platform::CursorPosition& position,
                       std::string& typedAhead) {
  if (!WriteAll(terminal, "\x1b[6n")) return false;
  std::string received;
  for (int waited = 0; waited < kCursorReportTimeout; waited += 10) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) continue;
    char bytes[256];
    ssize_t count = read(terminal, bytes, sizeof bytes);
    if (count <= 0) break;
    received.append(bytes, size_t(count));
    if (TakeCursorReport(received, position)) {
      typedAhead += received;
      return true;
    }
  }
  typedAhead += received;
  return false;
}

bool WriteAll(int descriptor, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count =
        write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) {
      pollfd ready{descriptor, POLLOUT, 0};
      poll(&ready, 1, 100);
      continue;
    }
    if (count <= 0) return false;
    written += size_t(count);
  }
  return true;
}

}  // namespace host
