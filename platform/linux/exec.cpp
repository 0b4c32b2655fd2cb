// Running the command interpreter: on a pseudo-terminal whose output is
// drawn on the PC screen when we own the terminal, else on our own standard
// handles.
//
// Nothing here writes escape sequences; the child's are swallowed (see
// vt::ChildOutput).
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/linux/child.h"
#include "platform/linux/machine.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/pc/pc_model.h"
#include "platform/platform.h"
#include "platform/vt/child_output.h"

namespace platform {

namespace {

using platform_linux::TheTerminal;

// How long the child's output may stay quiet after it ended before we stop
// waiting for more (a program it left behind may hold the terminal open).
constexpr int kDrainMilliseconds = 200;
constexpr int kChildPollMilliseconds = 100;

// Relays between our terminal and the child until it has ended and its
// output is drained: its output drawn through the teletype, our keys
// passed to it as they come.
class Relay {
 public:
  Relay(int master, pid_t child) : master_(master), child_(child) {}

  void Run() {
    PassKeys(platform_linux::TakeTypeAhead());
    while (state_ != State::kFinished) Step();
  }

 private:
  enum class State {
    kRunning,       // the child runs, its pseudo-terminal open
    kOutputClosed,  // the child runs, every holder of its terminal closed it
    kDraining,      // the child ended; what it wrote is still read
    kFinished,
  };

  [[nodiscard]] bool ended() const {
    return state_ == State::kDraining || state_ == State::kFinished;
  }
  [[nodiscard]] bool outputOpen() const {
    return state_ == State::kRunning || state_ == State::kDraining;
  }

  void Step() {
    pollfd ready[2] = {{master_, short(outputOpen() ? POLLIN : 0), 0},
                       {TheTerminal().descriptor(), POLLIN, 0}};
    int timeout = ended() ? kDrainMilliseconds : kChildPollMilliseconds;
    int count = poll(ready, 2, timeout);
    if (count == 0 && state_ == State::kDraining) state_ = State::kFinished;
    if (ready[0].revents != 0) TakeOutput();
    if (ready[1].revents & POLLIN) TakeKeys();
    if (!ended() && waitpid(child_, nullptr, WNOHANG) == child_) {
      state_ = state_ == State::kRunning ? State::kDraining : State::kFinished;
      platform_linux::SetRunningChild(0);
    }
  }

  void TakeOutput() {
    char bytes[4096];
    ssize_t count = read(master_, bytes, sizeof bytes);
    if (count > 0) {
      output_.Feed(bytes, size_t(count));
      platform_linux::Flush();
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      // EIO: every holder of the child's terminal has closed it.
      state_ = ended() ? State::kFinished : State::kOutputClosed;
    }
  }

  void TakeKeys() { PassKeys(TheTerminal().Read(0)); }

  void PassKeys(const std::string& bytes) {
    if (!bytes.empty() && outputOpen()) {
      ssize_t ignored = write(master_, bytes.data(), bytes.size());
      (void)ignored;
    }
  }

  int master_;
  pid_t child_;
  vt::ChildOutput output_{pc::TheScreen()};
  State state_ = State::kRunning;
};

ProgramResult RunOnPseudoTerminal(const platform_linux::Command& command) {
  platform_linux::PseudoTerminal pty;
  if (!OpenPseudoTerminal(pty)) return platform_linux::ResultOfError(errno);
  ProgramResult result = ProgramResult::kEnded;
  pid_t child = StartChild(command, pty.slave, result);
  close(pty.slave);
  if (child > 0) {
    Relay(pty.master, child).Run();
    platform_linux::Reap(child);
  }
  close(pty.master);
  return result;
}

// The child shares our standard handles, and the terminal in its own
// settings.
ProgramResult RunInherited(const platform_linux::Command& command) {
  platform_linux::Terminal& terminal = TheTerminal();
  if (terminal.IsOpen()) terminal.LeaveRawMode();
  ProgramResult result = ProgramResult::kEnded;
  pid_t child = StartChild(command, -1, result);
  if (child > 0) platform_linux::Reap(child);
  if (!terminal.IsOpen()) return result;
  terminal.EnterRawMode();
  // What the child wrote on the terminal moved its cursor.
  platform::CursorPosition cursor{};
  std::string typedAhead;
  if (terminal.AskCursorPosition(cursor, typedAhead))
    pc::TheScreen().cursor = cursor;
  platform_linux::ForgetTerminalCursor();
  platform_linux::AddTerminalInput(typedAhead);
  return result;
}

}  // namespace

ProgramResult RunProgram(const char* program, const uint8_t* tail,
                         size_t length) {
  platform_linux::Flush();
  platform_linux::Command command =
      platform_linux::MakeCommand(program, tail, length);
  bool ownTerminal =
      TheTerminal().IsOpen() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  ProgramResult result =
      ownTerminal ? RunOnPseudoTerminal(command) : RunInherited(command);
  platform_linux::Flush();
  return result;
}

}  // namespace platform
