// What the host tests share: the programs under test, a scratch folder with
// one entry of each kind, small interpreters written as scripts, and looks
// at the processes that a run leaves.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "pty_terminal.h"

namespace host_test {

extern const std::string kPrompt;

[[nodiscard]] std::string Kestrova();

// Starts `kestrova /S` with `environment` over ours ("COMSPEC=...", or
// "COMSPEC" for the kcommand beside it), waits for the prompt and types
// `answer`; false when the prompt never came.
[[nodiscard]] bool StartSearch(PtyTerminal& terminal,
                               const std::vector<std::string>& environment,
                               const std::string& answer);

// A folder holding one entry of each kind, removed afterwards.
class Directory {
 public:
  Directory();
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

  // An executable shell script `name` in the folder; its full path.
  std::string Script(const std::string& name, const std::string& body) const;

 private:
  void Write(const std::string& name, mode_t mode) const;
  std::string path_;
};

[[nodiscard]] bool Contains(const std::string& text, const std::string& part);
[[nodiscard]] std::string Repeat(const std::string& piece, int times);
// The text from `from` up to `to` (to the end when `to` is missing); empty
// when `from` is missing.
[[nodiscard]] std::string Between(const std::string& text,
                                  const std::string& from,
                                  const std::string& to);

// What a failing run wrote on standard error: nothing when `reported` is
// empty (a closed pipe ends quietly), else a text that holds it.
void ExpectStandardError(const std::string& errors, const char* reported,
                         const char* run);
// Cooked settings as at start, cursor visible, colours reset.
void ExpectTerminalGivenBack(const PtyTerminal& terminal);
// Every cell in the terminal's own colours: after the final clear, or on a
// screen of light grey on black, which is drawn so, not painted black.
void ExpectDefaultColoursEverywhere(const PtyTerminal& terminal);

// The file `name` of /proc/<pid>, read with plain reads: a process may end
// while its file is read, which a stream reports by throwing. Empty when
// it is gone.
[[nodiscard]] std::string ProcessFile(pid_t pid, const std::string& name);
// The state letter of /proc/<pid>/stat (R, S, T, Z ...); 0 when it is gone.
[[nodiscard]] char ProcessState(pid_t pid);
[[nodiscard]] std::vector<pid_t> ChildrenOf(pid_t pid);
// Whether any process is left in process group `group`.
[[nodiscard]] bool GroupHasProcesses(pid_t group);
// Whether process group `group` has processes and every one is stopped, as
// a shell waits for before it reports its job stopped.
[[nodiscard]] bool GroupIsStopped(pid_t group);
// Whether a process runs whose command line holds `part`.
[[nodiscard]] bool CommandLineRuns(const std::string& part);
// How often `pid` has given up the processor: it grows each time the
// process has run.
[[nodiscard]] long ContextSwitches(pid_t pid);
// The user and system processor time that `pid` has used, in milliseconds.
[[nodiscard]] long ProcessorMilliseconds(pid_t pid);

}  // namespace host_test
