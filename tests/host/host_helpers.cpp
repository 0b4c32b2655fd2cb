/*
 * Sets up and checks runs of the program under test on a pseudo-terminal, and reads /proc to
 * follow the processes such a run leaves. The process queries build on one another: ProcessFile
 * fetches raw text, StatFields splits the stat line, and the state, group and time queries pick
 * fields by index. Nothing is cached, so each call is a fresh snapshot, and a process that has
 * ended shows up as empty text or no fields instead of an error.
 */
#include "host_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace host_test {

const std::string kPrompt =
    "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): ";

std::string Kestrova() { return BuiltProgram("kestrova"); }

// The answer is typed exactly as given, so a caller that wants the line entered ends it with "\r".
// Typing waits for the prompt.
bool StartSearch(PtyTerminal& terminal,
                 const std::vector<std::string>& environment,
                 const std::string& answer) {
  terminal.Start({Kestrova(), "/S"}, environment);
  if (!terminal.WaitForText(kPrompt)) return false;
  terminal.Type(answer);
  return true;
}

Directory::Directory() {
  // A writable array, because mkdtemp replaces the X's in place with the unique suffix.
  char path[] = "/tmp/kestrova-dir-XXXXXX";
  path_ = mkdtemp(path);
  Write(".secret", 0644);
  Write("ordinary.txt", 0644);
  Write("locked.txt", 0444);
  mkdir((path_ + "/folder").c_str(), 0755);
}

Directory::~Directory() {
  std::string command = "rm -rf '" + path_ + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

void Directory::Write(const std::string& name, mode_t mode) const {
  // The temporary stream is closed at the end of this statement, so the byte is written before
  // chmod can make the file read-only. The chmod also sets the exact mode, which the umask would
  // otherwise narrow at creation.
  std::ofstream(path_ + "/" + name) << "x";
  chmod((path_ + "/" + name).c_str(), mode);
}

std::string Directory::Script(const std::string& name,
                              const std::string& body) const {
  std::string path = path_ + "/" + name;
  // The stream must be closed before the script is run: Linux refuses to execute a file that is
  // still open for writing.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The result includes `from` but not `to`: "a[b]c" with "[" and "]" has start 1 and end 3, which
// gives "[b".
std::string Between(const std::string& text, const std::string& from,
                    const std::string& to) {
  size_t start = text.find(from);
  if (start == std::string::npos) return "";
  size_t end = text.find(to, start);
  return text.substr(start, end == std::string::npos ? end : end - start);
}

void ExpectDefaultColoursEverywhere(const PtyTerminal& terminal) {
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      Colours colours = terminal.ColoursAt(row, column);
      // ASSERT leaves the function at the first wrong cell, so a badly coloured screen gives one
      // failure and not one per cell.
      ASSERT_EQ(colours.foreground, -1) << row << "," << column;
      ASSERT_EQ(colours.background, -1) << row << "," << column;
    }
  }
}

void ExpectStandardError(const std::string& errors, const char* reported,
                         const char* run) {
  if (*reported == 0) {
    EXPECT_EQ(errors, "") << run;
  } else {
    EXPECT_TRUE(Contains(errors, reported)) << run << errors;
  }
}

void ExpectTerminalGivenBack(const PtyTerminal& terminal) {
  termios before = terminal.StartSettings();
  termios after = terminal.Settings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_TRUE(terminal.PenIsReset());
}

std::string ProcessFile(pid_t pid, const std::string& name) {
  const int file =
      open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY);
  if (file < 0) return "";
  std::string text;
  char buffer[4096];
  // Files in /proc report no useful size, so this reads until the end or an error, and keeps what
  // came before it.
  for (ssize_t count; (count = read(file, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, size_t(count));
  }
  close(file);
  return text;
}

namespace {

// The fields of /proc/<pid>/stat after the command name; empty when gone.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = ProcessFile(pid, "stat");
  if (stat.rfind(')') == std::string::npos) return {};
  // The command name may itself hold blanks and parentheses, so the split starts after the last
  // ")" and its blank. "42 (a) b) S 1 42" gives "S", "1", "42": field n of the line is at index n
  // - 3.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> processes;
  DIR* proc = opendir("/proc");
  while (dirent* entry = readdir(proc)) {
    // Names such as "self" turn into 0 and are skipped.
    pid_t pid = pid_t(std::atoi(entry->d_name));
    if (pid > 0) processes.push_back(pid);
  }
  closedir(proc);
  return processes;
}

}  // namespace

char ProcessState(pid_t pid) {
  std::vector<std::string> fields = StatFields(pid);
  return fields.empty() ? '\0' : fields[0][0];
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::istringstream file(
      ProcessFile(pid, "task/" + std::to_string(pid) + "/children"));
  std::vector<pid_t> children;
  for (pid_t child; file >> child;) children.push_back(child);
  return children;
}

bool GroupHasProcesses(pid_t group) {
  for (pid_t pid : AllProcesses()) {
    std::vector<std::string> fields = StatFields(pid);
    // Field 5 of the stat line, the process group; a zombie is gone.
    if (fields.size() > 2 && fields[0] != "Z" &&
        std::atoi(fields[2].c_str()) == group) {
      return true;
    }
  }
  return false;
}

// One running member settles the answer as false. Zombies are passed over, and a group with no
// other members counts as not stopped.
bool GroupIsStopped(pid_t group) {
  int stopped = 0;
  for (pid_t pid : AllProcesses()) {
    std::vector<std::string> fields = StatFields(pid);
    if (fields.size() <= 2 || fields[0] == "Z" ||
        std::atoi(fields[2].c_str()) != group) {
      continue;
    }
    if (fields[0] != "T") return false;
    ++stopped;
  }
  return stopped > 0;
}

bool CommandLineRuns(const std::string& part) {
  for (pid_t pid : AllProcesses()) {
    // Arguments in cmdline are separated by NUL bytes, so a `part` with a blank matches only
    // within a single argument.
    if (Contains(ProcessFile(pid, "cmdline"), part) && ProcessState(pid) != 'Z') return true;
  }
  return false;
}

long ContextSwitches(pid_t pid) {
  std::istringstream file(ProcessFile(pid, "status"));
  long switches = 0;
  for (std::string line; std::getline(file, line);) {
    size_t colon = line.find(':');
    // voluntary_ctxt_switches and nonvoluntary_ctxt_switches
    if (colon != std::string::npos && colon >= 13 &&
        line.compare(colon - 13, 13, "ctxt_switches") == 0) {
      switches += std::atol(line.c_str() + colon + 1);
    }
  }
  return switches;
}

long ProcessorMilliseconds(pid_t pid) {
  std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 13) return 0;
  // Fields 14 and 15: utime and stime, in clock ticks.
  long ticks = std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
  // Multiplying first keeps the fraction of a second: at 100 ticks per second, 42 ticks give 420,
  // while dividing first would give 0.
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

}  // namespace host_test
