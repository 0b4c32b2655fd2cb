/*
 * Runs a program on the slave side of a pseudo-terminal and feeds what it writes, read from the
 * master, into libvterm, whose screen the tests then inspect. Start or StartAsJob has to come
 * first, since they open the master. Output is read only in Pump, so the screen stands still
 * unless a wait or ReadAll is running. An exitCode_ of -2 means that the child has not been reaped
 * yet, which the waits and the destructor rely on. RunDetached and RunWithoutTerminal use
 * temporary files in place of a terminal.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace host_test {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsSince(Clock::time_point start) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                 Clock::now() - start)
                 .count());
}

// Two bytes from 0x80, three from 0x800: U+00E9 becomes C3 A9, and U+2500 becomes E2 94 80.
void AppendUtf8(uint32_t character, std::string& text) {
  if (character < 0x80) {
    text += char(character);
  } else if (character < 0x800) {
    text += char(0xC0 | (character >> 6));
    text += char(0x80 | (character & 0x3F));
  } else {
    text += char(0xE0 | (character >> 12));
    text += char(0x80 | ((character >> 6) & 0x3F));
    text += char(0x80 | (character & 0x3F));
  }
}

// Called in the forked child, so the test's own environment stays as it is. The first '=' splits
// an entry: "A=b=c" sets A to "b=c", and "A=" sets it to nothing.
void ApplyEnvironment(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
  }
}

// On an xterm (libvterm is one) in a UTF-8 locale unless `environment`
// says otherwise.
[[noreturn]] void Execute(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
  // The defaults go in first, so that an entry for the same name replaces them.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  ApplyEnvironment(environment);
  // The pointers reach into `arguments`, which outlives them here. execv does not search PATH, so
  // the first argument has to be a path.
  std::vector<char*> argv;
  for (const std::string& each : arguments) {
    argv.push_back(const_cast<char*>(each.c_str()));
  }
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and the unflushed output that the
  // child copied from the test process.
  _exit(126);
}

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The job control of the small shell of StartAsJob, on two signals: the
// shell takes the foreground from its job, or gives it back and continues
// the job (fg).
pid_t shellsJob = 0;
void ShellTakesTheForeground(int) { tcsetpgrp(STDIN_FILENO, getpgrp()); }
// The foreground is handed over before SIGCONT; a job woken in the background could be stopped
// again as soon as it used the terminal. The negative pid reaches the job's whole process group.
void ShellContinuesTheJobInTheForeground(int) {
  tcsetpgrp(STDIN_FILENO, shellsJob);
  kill(-shellsJob, SIGCONT);
}
constexpr int kTakeTheForeground = SIGUSR1;
constexpr int kContinueInTheForeground = SIGUSR2;

void ShellHandles(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
  return std::string(KESTROVA_BINARY_DIR) + "/" + name;
}

PtyTerminal::PtyTerminal(int columns, int rows)
    : columns_(columns), rows_(rows) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer to the callbacks and does not copy them, so they are a member and
  // live as long as the terminal.
  callbacks_.settermprop = OnTerminalProperty;
  callbacks_.sb_pushline = OnLineScrolledOff;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // An xterm keeps an alternate screen, and the rows scrolled off the top.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // Only StartAsJob makes job_ differ from pid_. The job is the shell's child and cannot be waited
  // for here, so it is just killed. The tests for > 0 matter: kill with -1 would signal every
  // process it may.
  if (job_ > 0 && job_ != pid_ && exitCode_ == -2) kill(job_, SIGKILL);
  if (pid_ > 0 && exitCode_ == -2) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

int PtyTerminal::OnTerminalProperty(VTermProp property, VTermValue* value,
                                    void* self) {
  auto* terminal = static_cast<PtyTerminal*>(self);
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
      terminal->cursorVisible_ = value->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      // alternateScreen_ stays set once the program has switched, while onAlternateScreen_ follows
      // the present state.
      terminal->alternateScreen_ |= value->boolean != 0;
      terminal->onAlternateScreen_ = value->boolean != 0;
      break;
    case VTERM_PROP_TITLE:
    case VTERM_PROP_ICONNAME:
      terminal->title_ = true;
      break;
    case VTERM_PROP_MOUSE:
      terminal->mouse_ |= value->number != VTERM_PROP_MOUSE_NONE;
      break;
    default:
      break;
  }
  return 1;
}

int PtyTerminal::OnLineScrolledOff(int, const VTermScreenCell*, void* self) {
  ++static_cast<PtyTerminal*>(self)->linesScrolledOff_;
  return 1;
}

// Sets master_ and returns the slave, which the caller has to close once the child has its copy.
int PtyTerminal::Open() {
  winsize size{};
  size.ws_col = (unsigned short)columns_;
  size.ws_row = (unsigned short)rows_;
  // A terminal in the usual cooked settings, as a shell leaves it.
  cfmakeraw(&start_);
  start_.c_iflag = ICRNL | IXON | BRKINT;
  start_.c_oflag = OPOST | ONLCR;
  start_.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  start_.c_cflag = CS8 | CREAD;
  start_.c_cc[VINTR] = 3;
  start_.c_cc[VQUIT] = 0x1C;
  start_.c_cc[VERASE] = 0x7F;
  start_.c_cc[VKILL] = 0x15;
  start_.c_cc[VEOF] = 4;
  start_.c_cc[VSUSP] = 0x1A;
  start_.c_cc[VMIN] = 1;
  cfsetspeed(&start_, B38400);
  int slave = -1;
  // Settings and size are given at the opening, so the program finds them in place from its first
  // instruction.
  if (openpty(&master_, &slave, nullptr, &start_, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Read back before the program starts: it changes them at once.
  tcgetattr(slave, &start_);
  return slave;
}

void PtyTerminal::Start(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  int slave = Open();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    // Starts a new session with the slave as controlling terminal and as descriptors 0 to 2.
    if (login_tty(slave) != 0) _exit(127);
    Execute(arguments, environment);
  }
  // With the parent's copy closed, reading the master fails once the last process on the slave has
  // gone, and Pump then returns false.
  close(slave);
  job_ = pid_;
}

void PtyTerminal::StartAsJob(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) {
  int slave = Open();
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The shell: the session's leader, which puts the job in the
    // foreground and waits for its end, stopped or not.
    close(master_);
    close(report[0]);
    if (login_tty(slave) != 0) _exit(127);
    // The shell calls tcsetpgrp while its job holds the foreground. By default SIGTTOU would stop
    // it there.
    signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      // An ignored signal stays ignored across exec, so the program gets the default back, but
      // only after its own tcsetpgrp.
      signal(SIGTTOU, SIG_DFL);
      Execute(arguments, environment);
    }
    // Parent and child both set the group and the foreground, so it is done whichever of them runs
    // first.
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    shellsJob = job;
    ShellHandles(kTakeTheForeground, ShellTakesTheForeground);
    ShellHandles(kContinueInTheForeground, ShellContinuesTheJobInTheForeground);
    // Reported only after the handlers are installed: the test may signal the shell as soon as it
    // knows the job, and an unhandled SIGUSR1 would end the shell.
    ssize_t written = write(report[1], &job, sizeof job);
    (void)written;
    int status = 0;
    // Without WUNTRACED a stopped job does not end the wait.
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    // A job killed by a signal gives -1, which the test sees as exit code 255.
    _exit(ExitCodeOf(status));
  }
  close(slave);
  // Lets the read below see the end of the pipe, instead of waiting forever, when the shell ends
  // before it has a job.
  close(report[1]);
  if (read(report[0], &job_, sizeof job_) != sizeof job_) {
    throw std::runtime_error("the job did not start");
  }
  close(report[0]);
}

void PtyTerminal::TakeForegroundFromJob() { kill(pid_, kTakeTheForeground); }

void PtyTerminal::ContinueJobInForeground() {
  kill(pid_, kContinueInTheForeground);
}

pid_t PtyTerminal::ForegroundGroup() const { return tcgetpgrp(master_); }

void PtyTerminal::Type(const std::string& bytes) {
  ssize_t written = write(master_, bytes.data(), bytes.size());
  (void)written;
}

void PtyTerminal::ReleaseAnswers() {
  holdingAnswers_ = false;
  Type(heldAnswers_);
  heldAnswers_.clear();
}

void PtyTerminal::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // libvterm changes size first: the ioctl raises SIGWINCH, and the program may redraw for the new
  // size at once.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_col = (unsigned short)columns;
  size.ws_row = (unsigned short)rows;
  ioctl(master_, TIOCSWINSZ, &size);
}

// Waits for output and handles one read of it, up to 8192 bytes. False means that nothing came in
// time or that the slave side is closed.
bool PtyTerminal::Pump(int milliseconds) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return false;
  char bytes[8192];
  ssize_t count = read(master_, bytes, sizeof bytes);
  if (count <= 0) return false;
  received_.append(bytes, size_t(count));
  vterm_input_write(vterm_, bytes, size_t(count));
  // What the terminal answers (the cursor report) goes back to the program.
  char answer[256];
  size_t length = vterm_output_read(vterm_, answer, sizeof answer);
  if (length > 0 && holdingAnswers_) {
    heldAnswers_.append(answer, length);
  } else if (length > 0) {
    Type(std::string(answer, length));
  }
  return true;
}

// Goes past the pseudo-terminal, so these bytes are not counted in received_. An answer they cause
// stays in libvterm until a later Pump reads output.
void PtyTerminal::Draw(const std::string& bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void PtyTerminal::ReadAll() {
  while (Pump(50)) {
  }
}

bool PtyTerminal::WaitUntil(const std::function<bool()>& done,
                            int milliseconds) {
  Clock::time_point start = Clock::now();
  // The condition is tested before reading, so one that already holds returns at once.
  while (!done()) {
    if (MillisecondsSince(start) > milliseconds) return false;
    Pump(20);
  }
  return true;
}

int PtyTerminal::WaitForExit(int milliseconds) {
  Clock::time_point start = Clock::now();
  while (exitCode_ == -2 && MillisecondsSince(start) <= milliseconds) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = ExitCodeOf(status);
      break;
    }
    // Output has to be drained during the wait, or a program that fills the terminal's buffer
    // would block and never exit.
    Pump(20);
  }
  // What was still on its way to the terminal.
  ReadAll();
  return exitCode_ == -2 ? -1 : exitCode_;
}

int PtyTerminal::PressUntilExit(const std::string& key, int milliseconds) {
  Clock::time_point start = Clock::now();
  int exitCode = -1;
  while (MillisecondsSince(start) <= milliseconds) {
    Type(key);
    exitCode = WaitForExit(200);
    // -1 can mean a timeout or a death by signal. exitCode_ tells them apart, as it leaves -2 only
    // when the program was reaped.
    if (exitCode != -1 || exitCode_ != -2) break;
  }
  return exitCode;
}

std::string PtyTerminal::Row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    AppendUtf8(cell.chars[0] == 0 ? ' ' : cell.chars[0], text);
  }
  return text;
}

std::string PtyTerminal::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

std::string PtyTerminal::Joined() const {
  std::string text;
  // Without the line ends, a word split between the last column of one row and the first of the
  // next can be found by a search.
  for (int row = 1; row <= rows_; ++row) text += Row(row);
  return text;
}

bool PtyTerminal::PenIsReset() const {
  // Asks for the pen that the next character would be drawn with, not for the colours of a cell.
  VTermState* state = vterm_obtain_state(vterm_);
  VTermValue foreground{}, background{}, blink{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) &&
         VTERM_COLOR_IS_DEFAULT_BG(&background.color) && !blink.boolean;
}

Colours PtyTerminal::ColoursAt(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  auto index = [](const VTermColor& colour, bool isDefault) {
    // An RGB colour has no index and gives -1 too, just as the default does.
    if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return int(colour.indexed.idx);
  };
  return {index(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)),
          index(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)),
          cell.attrs.blink != 0};
}

VTermPos PtyTerminal::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position;
}

termios PtyTerminal::Settings() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings;
}

namespace {

// A temporary file, removed with the object.
class TemporaryFile {
 public:
  // path_ is declared before descriptor_ and so is initialised first; mkstemp then writes the real
  // name into it, which the destructor unlinks.
  TemporaryFile() : descriptor_(mkstemp(path_)) {}
  ~TemporaryFile() {
    close(descriptor_);
    unlink(path_);
  }
  [[nodiscard]] int descriptor() const { return descriptor_; }
  [[nodiscard]] std::string Read() const {
    std::string text;
    // The child's writes moved the offset, which duplicated descriptors share.
    lseek(descriptor_, 0, SEEK_SET);
    char bytes[4096];
    for (ssize_t count; (count = read(descriptor_, bytes, sizeof bytes)) > 0;) {
      text.append(bytes, size_t(count));
    }
    return text;
  }

 private:
  char path_[32] = "/tmp/kestrova-run-XXXXXX";
  int descriptor_;
};

}  // namespace

int RunDetached(const std::vector<std::string>& arguments,
                const std::string& input, int output, std::string& errors,
                const std::vector<std::string>& environment) {
  // Files, unlike pipes, never fill up and block the child, so nothing has to be read until it has
  // ended.
  TemporaryFile in, error;
  ssize_t written = write(in.descriptor(), input.data(), input.size());
  (void)written;
  // The child shares this offset and would otherwise start reading at the end of the input.
  lseek(in.descriptor(), 0, SEEK_SET);
  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    dup2(in.descriptor(), 0);
    dup2(output, 1);
    dup2(error.descriptor(), 2);
    Execute(arguments, environment);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  errors = error.Read();
  // An exit with 3 gives 3; a death by SIGKILL gives -9.
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

int RunWithoutTerminal(const std::vector<std::string>& arguments,
                       const std::string& input, std::string& output,
                       const std::vector<std::string>& environment) {
  TemporaryFile out;
  std::string errors;
  int exitCode =
      RunDetached(arguments, input, out.descriptor(), errors, environment);
  output = out.Read();
  // Folds every death by signal into -1.
  return exitCode < 0 ? -1 : exitCode;
}

}  // namespace host_test
