#include "platform/linux/child.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/linux/locale_charset.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/pc/pc_model.h"
#include "platform/vt/command_tail.h"

extern char** environ;

namespace platform_linux {

namespace {

using platform::ProgramResult;

// Signals whose handling a child must not inherit.
constexpr int kResetInChild[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGWINCH,
    SIGPIPE,   SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGSYS,
    SIGCHLD,   SIGTSTP, SIGTTIN, SIGTTOU};

// In the child, between fork() and exec: its terminal and process group,
// default signal handling, then the program; on failure errno goes back
// through `report`.
[[noreturn]] void Execute(const Command& command, const ChildTerminal& terminal,
                          int report, const sigset_t& mask, pid_t parent) {
  if (terminal.slave >= 0) {
    setsid();
    ioctl(terminal.slave, TIOCSCTTY, 0);
    for (int handle = 0; handle < 3; ++handle) {
      if (terminal.handles[handle]) dup2(terminal.slave, handle);
    }
  } else {
    setpgid(0, 0);
  }
  // If we are killed outright, the child hears of it as from a terminal
  // that closed.
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (getppid() != parent) _exit(127);
  for (int signal : kResetInChild) ::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  execve(command.argv[0], command.argv.data(), command.envp.data());
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Waits for the ended child and forgets it with every signal blocked, so
// that no handler signals a pid that is no longer ours.
void Forget(pid_t child) {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  ForgetInterpreter();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

Command MakeCommand(const char* program, const uint8_t* commandLine,
                    size_t length) {
  Command command;
  command.words.push_back(program);
  for (std::string& word :
       platform_vt::ArgumentWordsOf(commandLine, length, LocaleCharset())) {
    command.words.push_back(std::move(word));
  }
  const platform_pc::Screen& screen = platform_pc::TheScreen();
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
  const platform_pc::Screen& screen = platform_pc::TheScreen();
  winsize size{};
  size.ws_row = screen.rows();
  size.ws_col = screen.columns();
  ioctl(pty.slave, TIOCSWINSZ, &size);
  tcsetattr(pty.slave, TCSANOW, &TheTerminal().originalSettings());
  fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  return true;
}

std::string TakeUnreadKeys(int master) {
  const char* name = ptsname(master);
  if (name == nullptr) return "";
  int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return "";
  // Out of canonical mode every byte can be read, a line finished or not.
  termios settings{};
  if (tcgetattr(slave, &settings) == 0) {
    settings.c_lflag &= ~tcflag_t(ICANON | ECHO);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &settings);
  }
  std::string keys;
  char bytes[4096];
  for (ssize_t count; (count = read(slave, bytes, sizeof bytes)) > 0;) {
    keys.append(bytes, size_t(count));
  }
  close(slave);
  return keys;
}

ProgramResult ResultOfError(int error) {
  return error == ENOMEM || error == EAGAIN ? ProgramResult::kOutOfMemory
                                            : ProgramResult::kCannotStart;
}

pid_t StartChild(const Command& command, const ChildTerminal& terminal,
                 ProgramResult& result) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result = ResultOfError(errno);
    return -1;
  }
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    Execute(command, terminal, report[1], previous, parent);
  }
  int forkError = errno;
  // Here too, so that the group is there before anyone signals it.
  if (child > 0 && terminal.slave < 0) setpgid(child, child);
  if (child > 0) SetRunningCommand(child, terminal.master);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    result = ResultOfError(forkError);
    errno = forkError;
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
    Forget(child);
    SetRunningCommand(0, -1);
    result = ResultOfError(error);
    errno = error;
    return -1;
  }
  return child;
}

ChildState WatchChild(pid_t child, bool wait) {
  siginfo_t info{};
  int flags = WEXITED | WSTOPPED | WNOWAIT | (wait ? 0 : WNOHANG);
  while (waitid(P_PID, id_t(child), &info, flags) != 0) {
    if (errno != EINTR) return ChildState::kEnded;
  }
  if (info.si_pid == 0) return ChildState::kRunning;
  if (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED) {
    // Taken, so that the same stop is not reported again.
    (void)waitid(P_PID, id_t(child), &info, WSTOPPED | WNOHANG);
    return ChildState::kStopped;
  }
  Forget(child);
  return ChildState::kEnded;
}

}  // namespace platform_linux
