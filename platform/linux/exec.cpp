// Running the command interpreter. With a terminal, it runs on a
// pseudo-terminal whose output is drawn on the PC screen: each of its
// standard handles that would be our terminal is that pseudo-terminal, and
// a redirected one is inherited as it is. Without a terminal it runs on our
// own standard handles.
//
// Nothing here writes escape sequences; the child's are swallowed (see
// platform_vt::ChildOutput).
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/linux/child.h"
#include "platform/linux/locale_charset.h"
#include "platform/linux/machine.h"
#include "platform/linux/program_folder.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/pc/pc_model.h"
#include "platform/platform.h"
#include "platform/vt/child_output.h"

namespace platform {

namespace {

using platform_linux::ChildState;
using platform_linux::TheTerminal;
using Clock = std::chrono::steady_clock;

// After the interpreter has ended, what it wrote is read for at most this
// long: a program it left behind may keep writing.
constexpr std::chrono::milliseconds kDrainTime{300};
// No wait in poll() is longer, so that a lost wake-up costs little.
constexpr int kLongestPollMilliseconds = 100;
// Keys typed ahead are held while they would be echoed, and looked at
// again this often.
constexpr int kHoldPollMilliseconds = 20;
// A command that has written nothing for this long and sleeps is waiting
// for a line: it gets the held keys, echo or not.
constexpr std::chrono::milliseconds kQuietTime{500};

// Whether `pid` sleeps in the kernel (state S of /proc/<pid>/stat); true
// where that cannot be read.
bool Sleeps(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return true;
  size_t name = stat.rfind(')');
  return name == std::string::npos || stat.compare(name, 3, ") S") == 0;
}

// Relays between our terminal and the child until it has ended and its
// output is drained: its output drawn through the teletype, our keys
// passed to it.
//
// On a PC, keys typed ahead wait in the BIOS until a program reads them,
// and a program echoes what it reads. A pseudo-terminal echoes keys as they
// arrive, so keys are held until the child's terminal stops echoing (it
// reads keys one by one), until an interrupt key comes, or until the
// command waits quietly for a line. Keys it never took are ours again.
class Relay {
 public:
  Relay(int master, pid_t child) : master_(master), child_(child) {}

  void Run() {
    Hold(platform_linux::TakeTypeAhead());
    while (state_ != State::kFinished) Step();
    // Those handed over but never read come before those still held.
    platform_linux::PutBackTypeAhead(platform_linux::TakeUnreadKeys(master_) +
                                     held_);
  }

 private:
  enum class State {
    kRunning,       // the child runs, its pseudo-terminal open
    kOutputClosed,  // the child runs, every holder of its terminal closed it
    kDraining,      // the child ended; what it wrote is still read
    kFinished,
  };

  [[nodiscard]] bool outputOpen() const {
    return state_ == State::kRunning || state_ == State::kDraining;
  }

  void Step() {
    pollfd ready[3] = {{outputOpen() ? master_ : -1, POLLIN, 0},
                       {TheTerminal().descriptor(), POLLIN, 0},
                       {platform_linux::WakeDescriptor(), POLLIN, 0}};
    if (poll(ready, 3, Timeout()) > 0) {
      if (ready[0].revents != 0) TakeOutput();
      if (ready[1].revents != 0) Pass(TheTerminal().Read(0));
      // A repaint after a suspend, and the wake-up emptied.
      if (ready[2].revents != 0) Draw();
    }
    if (state_ == State::kRunning || state_ == State::kOutputClosed) {
      WatchChild();
    }
    if (state_ == State::kDraining && Clock::now() >= drainEnd_) {
      state_ = State::kFinished;
    }
    if (holding_ && ShouldRelease()) Release();
  }

  int Timeout() const {
    if (state_ == State::kDraining) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          drainEnd_ - Clock::now());
      return left.count() > 0 ? int(left.count()) : 0;
    }
    bool waitsForEcho = holding_ && childReads() && !held_.empty();
    return waitsForEcho ? kHoldPollMilliseconds : kLongestPollMilliseconds;
  }

  // Draws what changed. The drawing waits while the terminal is too small;
  // keys typed meanwhile go on to the child as typed.
  void Draw() {
    platform_linux::Flush();
    std::string typed = platform_linux::TakeTypeAhead();
    if (!typed.empty()) Pass(typed);
  }

  void TakeOutput() {
    char bytes[4096];
    ssize_t count = read(master_, bytes, sizeof bytes);
    if (count > 0) {
      output_.Feed(bytes, size_t(count));
      Draw();
      lastOutput_ = Clock::now();
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      // EIO: every holder of the child's terminal has closed it.
      state_ =
          state_ == State::kDraining ? State::kFinished : State::kOutputClosed;
    }
  }

  void WatchChild() {
    platform_linux::NoteForegroundGroup(tcgetpgrp(master_));
    switch (platform_linux::WatchChild(child_, false)) {
      case ChildState::kRunning:
        return;
      case ChildState::kStopped:
        // Nobody here could continue it as a shell's fg would.
        kill(-child_, SIGCONT);
        return;
      case ChildState::kEnded:
        drainEnd_ = Clock::now() + kDrainTime;
        state_ =
            state_ == State::kRunning ? State::kDraining : State::kFinished;
        return;
    }
  }

  // Only a running child with its terminal open can read keys; those typed
  // otherwise are kept.
  [[nodiscard]] bool childReads() const { return state_ == State::kRunning; }

  void Pass(const std::string& keys) {
    if (holding_ || !childReads()) {
      Hold(keys);
      if (HasInterrupt(keys)) Release();
    } else {
      Write(keys);
    }
  }

  void Hold(const std::string& keys) {
    if (held_.empty()) heldSince_ = Clock::now();
    held_ += keys;
  }

  void Release() {
    if (!childReads()) return;
    holding_ = false;
    Write(held_);
    held_.clear();
  }

  void Write(const std::string& keys) {
    if (keys.empty()) return;
    ssize_t ignored = write(master_, keys.data(), keys.size());
    (void)ignored;
  }

  [[nodiscard]] bool ShouldRelease() const {
    if (held_.empty() || !childReads()) return false;
    termios settings{};
    if (tcgetattr(master_, &settings) != 0 || !(settings.c_lflag & ECHO)) {
      return true;
    }
    Clock::time_point since = std::max(heldSince_, lastOutput_);
    if (Clock::now() - since < kQuietTime) return false;
    pid_t foreground = tcgetpgrp(master_);
    return Sleeps(foreground > 0 ? foreground : child_);
  }

  // An interrupt or quit key the child's terminal turns into a signal.
  [[nodiscard]] bool HasInterrupt(const std::string& keys) const {
    termios settings{};
    if (tcgetattr(master_, &settings) != 0 || !(settings.c_lflag & ISIG)) {
      return false;
    }
    for (int key : {VINTR, VQUIT}) {
      cc_t byte = settings.c_cc[key];
      if (byte != _POSIX_VDISABLE && keys.find(char(byte)) != std::string::npos)
        return true;
    }
    return false;
  }

  int master_;
  pid_t child_;
  platform_vt::ChildOutput output_{platform_pc::TheScreen(),
                                   platform_linux::LocaleCharset()};
  State state_ = State::kRunning;
  Clock::time_point drainEnd_;
  bool holding_ = true;
  std::string held_;
  Clock::time_point heldSince_ = Clock::now();
  Clock::time_point lastOutput_ = Clock::now();
};

// Each runs the command and waits for its end; when it cannot start,
// `error` says why.
ProgramResult RunOnPseudoTerminal(const platform_linux::Command& command,
                                  int& error) {
  platform_linux::PseudoTerminal pty;
  if (!OpenPseudoTerminal(pty)) {
    error = errno;
    return platform_linux::ResultOfError(error);
  }
  platform_linux::ChildTerminal terminal{pty.master, pty.slave, {}};
  for (int handle = 0; handle < 3; ++handle) {
    terminal.handles[handle] = TheTerminal().IsOpenOn(handle);
  }
  ProgramResult result = ProgramResult::kEnded;
  pid_t child = StartChild(command, terminal, result);
  error = errno;
  close(pty.slave);
  if (child > 0) {
    Relay(pty.master, child).Run();
    // What it left behind is hung up, and read no more.
    platform_linux::HangUpCommand();
  }
  close(pty.master);
  return result;
}

// Without a terminal the child shares our standard handles.
ProgramResult RunInherited(const platform_linux::Command& command, int& error) {
  ProgramResult result = ProgramResult::kEnded;
  pid_t child = StartChild(command, platform_linux::ChildTerminal{}, result);
  error = errno;
  if (child <= 0) return result;
  while (platform_linux::WatchChild(child, true) != ChildState::kEnded) {
    kill(-child, SIGCONT);
  }
  platform_linux::HangUpCommand();
  return result;
}

// The interpreter as execve takes it: a name without a slash is looked for
// in the absolute folders of PATH, never in the current folder. Empty when
// it is nowhere.
std::string PathOfInterpreter(const char* program) {
  if (std::strchr(program, '/') != nullptr) return program;
  return platform_linux::FindOnPath(program);
}

// The run-time error report names no program, so one line on standard
// error says which could not start, and why.
void ReportCannotStart(const char* program, const char* reason) {
  std::string name = *program == 0 ? "the interpreter" : program;
  platform_linux::SayAtEnd("kestrova: cannot start " + name + ": " + reason);
}

}  // namespace

ProgramResult RunProgram(const char* program, const uint8_t* commandLine,
                         size_t length) {
  platform_linux::Flush();
  std::string path = PathOfInterpreter(program);
  if (path.empty()) {
    ReportCannotStart(program, *program == 0
                                   ? "its name is empty"
                                   : "not found in the absolute folders of "
                                     "PATH");
    return ProgramResult::kCannotStart;
  }
  platform_linux::Command command =
      platform_linux::MakeCommand(path.c_str(), commandLine, length);
  int error = 0;
  ProgramResult result = TheTerminal().IsOpen()
                             ? RunOnPseudoTerminal(command, error)
                             : RunInherited(command, error);
  if (result != ProgramResult::kEnded) {
    ReportCannotStart(program, std::strerror(error));
  }
  platform_linux::Flush();
  return result;
}

}  // namespace platform
