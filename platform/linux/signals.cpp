#include "platform/linux/signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/linux/terminal.h"

namespace platform_linux {

namespace {

volatile sig_atomic_t runningChild = 0;

// Signals that end the program from outside.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Faults of the program itself: the terminal is given back before the
// default action.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnEndingSignal(int) { EndAtOnce(); }

void OnFault(int signal) {
  TheTerminal().GiveBack();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  for (int signal : kEndingSignals) Handle(signal, OnEndingSignal);
  for (int signal : kFaultSignals) Handle(signal, OnFault);
  // The text mode is fixed at start, and a closed pipe is a write error.
  Handle(SIGWINCH, SIG_IGN);
  Handle(SIGPIPE, SIG_IGN);
}

void SetRunningChild(pid_t child) { runningChild = child; }

void EndAtOnce() {
  pid_t child = runningChild;
  if (child > 0) kill(child, SIGHUP);
  TheTerminal().GiveBack();
  _exit(1);
}

}  // namespace platform_linux
