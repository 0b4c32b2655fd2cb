// Running the command interpreter: started directly with "/C" and the
// command line, on a pseudo-terminal of the screen's size when we own the
// terminal, else on our own standard handles.
//
// Nothing here writes escape sequences; the child's are swallowed (see
// ChildOutput).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/child_output.h"
#include "platform/host/cp437.h"
#include "platform/host/host.h"
#include "platform/platform.h"

extern char** environ;

namespace platform {

namespace {

// Signals whose handling a child must not inherit.
constexpr int kResetInChild[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGWINCH,
                                 SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU};

// How long the child's output may stay quiet after it ended before we stop
// waiting for more (a program it left behind may hold the terminal open).
constexpr int kDrainMilliseconds = 200;
constexpr int kChildPollMilliseconds = 100;

// The child's argument words and environment, made before fork() because
// the child may only make async-signal-safe calls.
struct Command {
  std::vector<std::string> words;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

std::string TailToUtf8(const uint8_t* bytes, size_t count) {
  std::string utf8;
  for (size_t i = 0; i < count; ++i) host::AppendGlyph(bytes[i], utf8);
  return utf8;
}

// The tail is "/C" and the command line, split at the first blank into
// exactly two words.
Command MakeCommand(const char* program, const uint8_t* tail, size_t length) {
  Command command;
  command.words.push_back(program);
  size_t blank = 0;
  while (blank < length && tail[blank] != ' ') ++blank;
  command.words.push_back(TailToUtf8(tail, blank));
  if (blank < length) {
    command.words.push_back(TailToUtf8(tail + blank + 1, length - blank - 1));
  }
  const pc::Screen& screen = pc::TheScreen();
  for (char** each = environ; *each != nullptr; ++each) {
    if (std::strncmp(*each, "LINES=", 6) != 0 &&
        std::strncmp(*each, "COLUMNS=", 8) != 0) {
      command.environment.emplace_back(*each);
    }
  }
  command.environment.push_back("LINES=" + std::to_string(screen.rows()));
  command.environment.push_back("COLUMNS=" + std::to_string(screen.columns()));
  for (std::string& word : command.words) command.argv.push_back(&word[0]);
  command.argv.push_back(nullptr);
  for (std::string& entry : command.environment) {
    command.envp.push_back(&entry[0]);
  }
  command.envp.push_back(nullptr);
  return command;
}

ProgramResult ResultOfError(int error) {
  return error == ENOMEM || error == EAGAIN ? ProgramResult::kOutOfMemory
                                            : ProgramResult::kCannotStart;
}

// In the child, between fork() and exec: default signal handling, then the
// program; on failure errno goes back through `report`.
[[noreturn]] void Execute(const Command& command, int report,
                          const sigset_t& mask) {
  for (int signal : kResetInChild) ::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  execve(command.argv[0], command.argv.data(), command.envp.data());
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Starts the child with `prepare` run in it first. Returns its pid, or -1
// with `result` set when it could not start.
template <typename Prepare>
pid_t Start(const Command& command, Prepare prepare, ProgramResult& result) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result = ResultOfError(errno);
    return -1;
  }
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    prepare();
    Execute(command, report[1], previous);
  }
  int forkError = errno;
  if (child > 0) host::SetRunningChild(child);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    result = ResultOfError(forkError);
    return -1;
  }
  // The report pipe closes on a successful exec, so an empty read means the
  // program runs.
  int error = 0;
  ssize_t count;
  while ((count = read(report[0], &error, sizeof error)) < 0 &&
         errno == EINTR) {
  }
  close(report[0]);
  if (count == sizeof error) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    host::SetRunningChild(0);
    result = ResultOfError(error);
    return -1;
  }
  return child;
}

void Reap(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  host::SetRunningChild(0);
}

// The pseudo-terminal a child runs on: the screen's size, and the settings
// our own terminal had before raw mode.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
};

bool OpenPseudoTerminal(PseudoTerminal& pty) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0) return false;
  if (grantpt(pty.master) == 0 && unlockpt(pty.master) == 0) {
    const char* name = ptsname(pty.master);
    if (name != nullptr) pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  if (pty.slave < 0) {
    close(pty.master);
    return false;
  }
  const pc::Screen& screen = pc::TheScreen();
  winsize size{};
  size.ws_row = screen.rows();
  size.ws_col = screen.columns();
  ioctl(pty.slave, TIOCSWINSZ, &size);
  tcsetattr(pty.slave, TCSANOW, &host::OriginalSettings());
  fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  return true;
}

// Relays between our terminal and the child until it has ended and its
// output is drained: its output drawn through the teletype, our keys
// passed to it as they come.
class Relay {
 public:
  Relay(int master, pid_t child) : master_(master), child_(child) {}

  void Run() {
    PassKeys(host::TakeTypeAhead());
    while (!(ended_ && (drained_ || quiet_))) Step();
  }

 private:
  void Step() {
    pollfd ready[2] = {{master_, short(drained_ ? 0 : POLLIN), 0},
                       {host::TerminalDescriptor(), POLLIN, 0}};
    int timeout = ended_ ? kDrainMilliseconds : kChildPollMilliseconds;
    int count = poll(ready, 2, timeout);
    quiet_ = count == 0;
    if (ready[0].revents != 0) TakeOutput();
    if (ready[1].revents & POLLIN) TakeKeys();
    if (!ended_ && waitpid(child_, nullptr, WNOHANG) == child_) {
      ended_ = true;
      quiet_ = false;
      host::SetRunningChild(0);
    }
  }

  void TakeOutput() {
    char bytes[4096];
    ssize_t count = read(master_, bytes, sizeof bytes);
    if (count > 0) {
      output_.Feed(bytes, size_t(count));
      host::Flush();
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      // EIO: every holder of the child's terminal has closed it.
      drained_ = true;
    }
  }

  void TakeKeys() {
    char bytes[1024];
    ssize_t count = read(host::TerminalDescriptor(), bytes, sizeof bytes);
    if (count <= 0) {
      kill(child_, SIGHUP);
      host::GiveTerminalBack();
      _exit(1);
    }
    PassKeys(std::string(bytes, size_t(count)));
  }

  void PassKeys(const std::string& bytes) {
    if (!bytes.empty() && !drained_) {
      ssize_t ignored = write(master_, bytes.data(), bytes.size());
      (void)ignored;
    }
  }

  int master_;
  pid_t child_;
  host::ChildOutput output_{pc::TheScreen()};
  bool ended_ = false;
  bool drained_ = false;
  bool quiet_ = false;
};

ProgramResult RunOnPseudoTerminal(const Command& command) {
  PseudoTerminal pty;
  if (!OpenPseudoTerminal(pty)) return ResultOfError(errno);
  ProgramResult result = ProgramResult::kEnded;
  pid_t child = Start(
      command,
      [&pty] {
        setsid();
        ioctl(pty.slave, TIOCSCTTY, 0);
        for (int handle = 0; handle < 3; ++handle) dup2(pty.slave, handle);
      },
      result);
  close(pty.slave);
  if (child > 0) {
    Relay(pty.master, child).Run();
    Reap(child);
  }
  close(pty.master);
  return result;
}

// The child shares our standard handles, and the terminal in its own
// settings.
ProgramResult RunInherited(const Command& command) {
  if (host::HasTerminal()) host::LeaveRawMode();
  ProgramResult result = ProgramResult::kEnded;
  pid_t child = Start(
      command, [] {}, result);
  if (child > 0) Reap(child);
  if (!host::HasTerminal()) return result;
  host::EnterRawMode();
  // What the child wrote on the terminal moved its cursor.
  platform::CursorPosition cursor{};
  std::string typedAhead;
  if (host::AskCursorPosition(cursor, typedAhead))
    pc::TheScreen().cursor = cursor;
  host::ForgetTerminalCursor();
  host::AddTerminalInput(typedAhead);
  return result;
}

}  // namespace

ProgramResult RunProgram(const char* program, const uint8_t* tail,
                         size_t length) {
  host::Flush();
  Command command = MakeCommand(program, tail, length);
  bool ownTerminal =
      host::HasTerminal() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  ProgramResult result =
      ownTerminal ? RunOnPseudoTerminal(command) : RunInherited(command);
  host::Flush();
  return result;
}

}  // namespace platform
