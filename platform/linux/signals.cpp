// Signals handled here:
//   SIGTERM SIGHUP SIGINT SIGQUIT    end the program: the command hung up,
//   SIGALRM SIGUSR1 SIGUSR2          the terminal given back, exit code 1
//   SIGVTALRM SIGPROF SIGXCPU
//   SIGPOLL SIGPWR
//   SIGSEGV SIGBUS SIGFPE SIGILL     the same, then the default action
//   SIGABRT SIGSYS
//   SIGTSTP                          suspend: the command stopped, the
//                                    terminal given back, our whole
//                                    process group stopped; on SIGCONT
//                                    the terminal taken again
//   SIGCHLD                          wakes the relay
//   SIGPIPE                          ignored: a closed pipe is a write error
//   SIGXFSZ                          ignored: so is a file past its size limit
//   SIGWINCH                         the terminal resized: repainted
// kestrova is the subreaper of what it starts (PR_SET_CHILD_SUBREAPER).
#include "platform/linux/signals.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/terminal.h"

namespace platform_linux {

namespace {

volatile sig_atomic_t interpreter = 0;
volatile sig_atomic_t interpreterGroup = 0;
volatile sig_atomic_t foregroundGroup = 0;
volatile sig_atomic_t commandMaster = -1;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};

// How long a hung-up command may take to end before it is killed.
constexpr int kGraceMilliseconds = 300;
constexpr int kGraceStepMilliseconds = 10;

// The signals whose default action would end us with the terminal raw.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGPOLL, SIGPWR};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,
                                 SIGILL,  SIGABRT, SIGSYS};

void Wake() {
  char byte = 0;
  ssize_t ignored = write(wakePipe[1], &byte, 1);
  (void)ignored;
}

bool GroupExists(pid_t group) {
  return group > 0 && (kill(-group, 0) == 0 || errno != ESRCH);
}

void SignalGroups(pid_t first, pid_t second, int signal) {
  if (first > 0) kill(-first, signal);
  if (second > 0 && second != first) kill(-second, signal);
}

void SleepBriefly() {
  timespec step{0, long(kGraceStepMilliseconds) * 1000000L};
  nanosleep(&step, nullptr);
}

// The pids in /proc/self/task/<pid>/children, read with plain calls so
// that a signal handler may use it; at most `capacity` of them.
size_t ReadChildren(pid_t* children, size_t capacity) {
  char path[64] = "/proc/self/task/";
  char digits[16];
  size_t length = 0;
  for (pid_t rest = getpid(); rest > 0; rest /= 10) {
    digits[length++] = char('0' + rest % 10);
  }
  size_t at = 16;
  while (length > 0) path[at++] = digits[--length];
  const char kTail[] = "/children";
  for (char each : kTail) path[at++] = each;
  int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[1024];
  ssize_t count;
  while ((count = read(file, text, sizeof text - 1)) < 0 && errno == EINTR) {
  }
  close(file);
  size_t found = 0;
  pid_t number = 0;
  for (ssize_t i = 0; i < (count > 0 ? count : 0); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      number = number * 10 + (text[i] - '0');
    } else if (number > 0 && found < capacity) {
      children[found++] = number;
      number = 0;
    }
  }
  return found;
}

// Sends `signal` to every child of ours, and reaps those that ended; the
// number still there.
size_t SignalChildren(int signal) {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  pid_t children[128];
  size_t count = ReadChildren(children, sizeof children / sizeof children[0]);
  for (size_t i = 0; signal != 0 && i < count; ++i) kill(children[i], signal);
  return count;
}

// What the command left behind outside its groups (a helper that made a
// session of its own) comes back to us, the subreaper, once its parent has
// ended: it is hung up and killed as the rest. Killing one may orphan its
// own children, so this goes round a few times.
void EndOrphans() {
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds && SignalChildren(0) > 0; ++round) {
    SignalChildren(SIGHUP);
    SignalChildren(SIGCONT);
    for (int waited = 0; waited < kGraceMilliseconds && SignalChildren(0) > 0;
         waited += kGraceStepMilliseconds) {
      SleepBriefly();
    }
    SignalChildren(SIGKILL);
    for (int waited = 0; waited < kGraceMilliseconds && SignalChildren(0) > 0;
         waited += kGraceStepMilliseconds) {
      SleepBriefly();
    }
  }
}

void OnEndingSignal(int) { EndAtOnce(); }

void OnFault(int signal) {
  HangUpCommand();
  TheTerminal().GiveBack();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void OnChild(int) {
  int saved = errno;
  Wake();
  errno = saved;
}

void Handle(int signal, void (*handler)(int));

// Stops as SIGTSTP's default action would, with the command and the
// terminal put in order before and after. The stop goes to our whole
// process group, as the terminal's own suspend character would send it:
// a wrapper script, `sh -c` or the rest of a pipeline stops with us, so
// that the shell sees its job stop. In an orphaned group the kernel drops
// the stop, and we go on at once.
void OnSuspend(int) {
  int saved = errno;
  pid_t group = interpreterGroup;
  pid_t foreground = foregroundGroup;
  SignalGroups(group, foreground, SIGSTOP);
  TheTerminal().GiveBack();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  kill(0, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  // Continued.
  sigprocmask(SIG_BLOCK, &suspend, nullptr);
  Handle(SIGTSTP, OnSuspend);
  // Continued in the background (bg), the terminal is the shell's: taking
  // it raises SIGTTOU, which stops us until we are in the foreground (fg).
  // Blocked, as in here, it would let us take the terminal all the same.
  sigset_t output;
  sigemptyset(&output);
  sigaddset(&output, SIGTTOU);
  sigprocmask(SIG_UNBLOCK, &output, nullptr);
  TheTerminal().TakeBack();
  sigprocmask(SIG_BLOCK, &output, nullptr);
  SignalGroups(group, foreground, SIGCONT);
  resumed = 1;
  Wake();
  errno = saved;
}

void OnResize(int) {
  int saved = errno;
  resized = 1;
  Wake();
  errno = saved;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  // No other handler runs inside one of these.
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  // Whatever a command leaves behind comes back to us when its parent
  // ends, also from another session or group, so that it ends with the
  // command.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  for (int signal : kEndingSignals) Handle(signal, OnEndingSignal);
  for (int signal : kFaultSignals) Handle(signal, OnFault);
  Handle(SIGTSTP, OnSuspend);
  Handle(SIGCHLD, OnChild);
  Handle(SIGWINCH, OnResize);
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGXFSZ, SIG_IGN);
}

void SetRunningCommand(pid_t child, int master) {
  interpreter = child;
  interpreterGroup = child;
  foregroundGroup = 0;
  commandMaster = master;
}

void NoteForegroundGroup(pid_t group) {
  if (group > 0) foregroundGroup = group;
}

void ForgetInterpreter() { interpreter = 0; }

void HangUpCommand() {
  pid_t child = interpreter;
  pid_t group = interpreterGroup;
  int master = commandMaster;
  if (master >= 0) NoteForegroundGroup(tcgetpgrp(master));
  pid_t foreground = foregroundGroup;
  if (group <= 0) return;
  SignalGroups(group, foreground, SIGHUP);
  SignalGroups(group, foreground, SIGCONT);
  for (int waited = 0; waited < kGraceMilliseconds;
       waited += kGraceStepMilliseconds) {
    // The interpreter is waited for first: until then its pid, and so its
    // group's number, cannot be taken by another process.
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) child = 0;
    if (child == 0 && !GroupExists(group) && !GroupExists(foreground)) break;
    SleepBriefly();
  }
  if (GroupExists(group)) kill(-group, SIGKILL);
  if (foreground != group && GroupExists(foreground))
    kill(-foreground, SIGKILL);
  // It may have left its group; it is ours to end all the same.
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  EndOrphans();
  SetRunningCommand(0, -1);
}

int WakeDescriptor() { return wakePipe[0]; }

bool TakeResumed() {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  bool taken = resumed != 0;
  resumed = 0;
  return taken;
}

bool TakeResized() {
  bool taken = resized != 0;
  resized = 0;
  return taken;
}

namespace {

// The process group and session of `pid` from /proc/<pid>/stat (fields 5
// and 6); false when it is gone.
bool GroupAndSession(pid_t pid, pid_t& parent, pid_t& group, pid_t& session) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return false;
  size_t name = stat.rfind(')');
  if (name == std::string::npos) return false;
  std::istringstream fields(stat.substr(name + 1));
  char state = 0;
  return bool(fields >> state >> parent >> group >> session);
}

// Whether our process group is orphaned, as the kernel decides it: no
// member has its parent in another group of our session. There the kernel
// lets no stop through, and nobody could continue us. False when /proc
// cannot tell.
bool GroupIsOrphaned() {
  const pid_t ourGroup = getpgrp();
  const pid_t ourSession = getsid(0);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool orphaned = true;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = pid_t(std::atoi(entry->d_name));
    pid_t parent = 0, group = 0, session = 0;
    if (pid <= 0 || !GroupAndSession(pid, parent, group, session) ||
        group != ourGroup) {
      continue;
    }
    pid_t parentsParent = 0, parentsGroup = 0, parentsSession = 0;
    if (GroupAndSession(parent, parentsParent, parentsGroup, parentsSession) &&
        parentsSession == ourSession && parentsGroup != ourGroup) {
      orphaned = false;
      break;
    }
  }
  closedir(proc);
  return orphaned;
}

}  // namespace

// In an orphaned group no stop is attempted: the terminal stays ours.
void Suspend() {
  if (!GroupIsOrphaned()) raise(SIGTSTP);
}

void EndAtOnce() {
  HangUpCommand();
  TheTerminal().GiveBack();
  _exit(1);
}

}  // namespace platform_linux
