// A terminal for the host tests: runs a program on a pseudo-terminal of a
// chosen size and reads what it draws back through libvterm.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <vector>

namespace host_test {

// Where the programs under test were built (set by CMake).
std::string BuiltProgram(const std::string& name);

// Generous, for a loaded machine; the waits poll, so passing tests are quick.
constexpr int kTimeoutMilliseconds = 10000;

struct Colours {
  int foreground;  // ANSI index 0-15; -1 for the terminal's default
  int background;
  bool blink;
};

class PtyTerminal {
 public:
  PtyTerminal(int columns = 80, int rows = 25);
  ~PtyTerminal();

  // Starts `arguments` (the program first) with `environment` entries
  // ("NAME=value", or "NAME" to remove one) over ours, on an xterm in a
  // UTF-8 locale unless they say otherwise.
  void Start(const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {});
  // The same, as a job of a small shell that waits for it: in a process
  // group of its own, in the foreground, so that it can be stopped. Its
  // exit code is the shell's.
  void StartAsJob(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {});

  // Job control by the shell of StartAsJob: it takes the terminal's
  // foreground from the job, as a shell does when its job stops; or gives
  // it back and continues the job, as `fg` does.
  void TakeForegroundFromJob();
  void ContinueJobInForeground();
  // The terminal's foreground process group.
  [[nodiscard]] pid_t ForegroundGroup() const;

  void Type(const std::string& bytes);
  // The terminal's answers (the cursor report) are kept back while held,
  // and sent when released.
  void HoldAnswers() { holdingAnswers_ = true; }
  void ReleaseAnswers();
  // The terminal resized, as a window is: the program gets SIGWINCH.
  void Resize(int columns, int rows);
  // Reads output until `done` holds; false on the timeout.
  bool WaitUntil(const std::function<bool()>& done,
                 int milliseconds = kTimeoutMilliseconds);
  bool WaitForText(const std::string& text) {
    return WaitUntil([&] { return Text().find(text) != std::string::npos; });
  }
  // Reads output until the program has ended; its exit code, or -1 on the
  // timeout or a death by signal.
  int WaitForExit(int milliseconds = kTimeoutMilliseconds);
  // Types `key` every so often until the program has ended: for a key wait
  // that discards keys typed before it begins.
  int PressUntilExit(const std::string& key,
                     int milliseconds = kTimeoutMilliseconds);

  // Rows and columns count from 1; text in UTF-8, unwritten cells blank.
  [[nodiscard]] std::string Row(int row) const;
  [[nodiscard]] std::string Text() const;  // every row, '\n' after each
  // Every row run together, so that a wrapped line reads whole.
  [[nodiscard]] std::string Joined() const;
  // The terminal's pen has no colours or attributes set.
  [[nodiscard]] bool PenIsReset() const;
  [[nodiscard]] Colours ColoursAt(int row, int column) const;
  [[nodiscard]] VTermPos Cursor() const;  // counted from 0
  [[nodiscard]] int columns() const { return columns_; }
  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] bool CursorVisible() const { return cursorVisible_; }
  // Every byte the program has written to the terminal so far.
  [[nodiscard]] size_t BytesReceived() const { return received_.size(); }
  [[nodiscard]] const std::string& Received() const { return received_; }

  // Bytes drawn on the screen as if the shell had written them.
  void Draw(const std::string& bytes);
  // Reads until nothing more comes for a moment.
  void ReadAll();

  // What the program under test ever asked of the terminal beyond text.
  [[nodiscard]] bool AlternateScreenSeen() const { return alternateScreen_; }
  [[nodiscard]] bool OnAlternateScreen() const { return onAlternateScreen_; }
  // Rows the main screen has scrolled into the scrollback.
  [[nodiscard]] int LinesScrolledOff() const { return linesScrolledOff_; }
  [[nodiscard]] bool TitleSeen() const { return title_; }
  [[nodiscard]] bool MouseSeen() const { return mouse_; }

  // The settings of the terminal (through the master side).
  [[nodiscard]] termios Settings() const;
  [[nodiscard]] const termios& StartSettings() const { return start_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // The program, also when it runs as a job.
  [[nodiscard]] pid_t job() const { return job_; }

 private:
  bool Pump(int milliseconds);
  int Open();  // the slave side
  static int OnTerminalProperty(VTermProp property, VTermValue* value,
                                void* self);
  static int OnLineScrolledOff(int columns, const VTermScreenCell* cells,
                               void* self);

  int columns_;
  int rows_;
  int master_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  int exitCode_ = -2;
  termios start_{};
  VTerm* vterm_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
  bool onAlternateScreen_ = false;
  int linesScrolledOff_ = 0;
  bool title_ = false;
  bool mouse_ = false;
  std::string received_;
  bool holdingAnswers_ = false;
  std::string heldAnswers_;
};

// Runs a program with no terminal at all (a new session, no controlling
// terminal), standard input from `input`; its exit code, with standard
// output in `output`.
// The same with standard output on `output` and standard error read back
// into `errors`; the exit code, or minus the signal that ended it.
int RunDetached(const std::vector<std::string>& arguments,
                const std::string& input, int output, std::string& errors,
                const std::vector<std::string>& environment = {});
int RunWithoutTerminal(const std::vector<std::string>& arguments,
                       const std::string& input, std::string& output,
                       const std::vector<std::string>& environment = {});

}  // namespace host_test
