// The real kcommand on Linux, on a temporary directory that holds a
// dot-file, a read-only file, an ordinary file and a subdirectory.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/latin1_locale.h"

namespace {

constexpr char kKcommand[] = KCOMMAND_PATH;
// Where the name starts on a line of the Linux layout.
constexpr size_t kNameColumn = 40;

struct Finished {
  int exitCode;  // -1 when it ended by a signal
  std::string output;
  std::string error;
};

// How kcommand is started beyond its arguments.
struct Start {
  std::string input;  // standard input, from a pipe
  std::vector<std::pair<std::string, std::string>> environment;
  int standardOutput = -1;          // in place of the collected output
  bool asUnprivilegedUser = false;  // as root: as nobody, so that modes hold
  std::string workingDirectory;     // else the test's own
};

constexpr uid_t kNobody = 65534;

Start WithInput(const std::string& input) {
  Start start;
  start.input = input;
  return start;
}

// Reads both pipes to their ends, whichever has something first.
void Collect(int output, int error, Finished& finished) {
  struct pollfd pipes[2] = {{output, POLLIN, 0}, {error, POLLIN, 0}};
  std::string* texts[2] = {&finished.output, &finished.error};
  while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
    if (poll(pipes, 2, -1) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = read(pipes[i].fd, buffer, sizeof(buffer));
      if (count > 0) {
        texts[i]->append(buffer, size_t(count));
      } else {
        close(pipes[i].fd);
        pipes[i].fd = -1;
      }
    }
  }
}

// Starts kcommand with `arguments` and collects its standard output and
// standard error.
Finished RunKcommand(const std::vector<std::string>& arguments,
                     const Start& start = {}) {
  int in[2];
  int out[2];
  int err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(start.standardOutput >= 0 ? start.standardOutput : out[1],
         STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(kKcommand)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    unsetenv("LINES");
    // Names are shown by the locale: UTF-8 unless the case says otherwise.
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!start.workingDirectory.empty() &&
        chdir(start.workingDirectory.c_str()) != 0) {
      _exit(125);
    }
    for (const auto& [name, value] : start.environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    if (start.asUnprivilegedUser && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
         setuid(kNobody) != 0)) {
      _exit(126);
    }
    execv(kKcommand, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!start.input.empty()) {
    EXPECT_EQ(write(in[1], start.input.data(), start.input.size()),
              ssize_t(start.input.size()));
  }
  close(in[1]);
  Finished finished{-1, "", ""};
  Collect(out[0], err[0], finished);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) finished.exitCode = WEXITSTATUS(status);
  return finished;
}

// The names on the entry lines, in the order listed.
std::vector<std::string> NamesInOrder(const std::string& output) {
  std::vector<std::string> names;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    if (line.size() > kNameColumn && line[4] == '-' && line[7] == '-') {
      names.push_back(line.substr(kNameColumn));
    }
  }
  return names;
}

std::set<std::string> ListedNames(const std::string& output) {
  const std::vector<std::string> names = NamesInOrder(output);
  return {names.begin(), names.end()};
}

class KcommandLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kcommand-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    Create(".dotfile", 0644);
    Create("readonly.txt", 0444);
    Create("ordinary.txt", 0644);
    ASSERT_EQ(mkdir(Path("subdir").c_str(), 0755), 0);
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + directory_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string Path(const std::string& name) const {
    return directory_ + "/" + name;
  }
  void Create(const std::string& name, mode_t mode) {
    const int descriptor =
        open(Path(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(descriptor, 0) << name;
    ASSERT_EQ(write(descriptor, "data", 4), 4);
    close(descriptor);
    ASSERT_EQ(chmod(Path(name).c_str(), mode), 0);
  }

  std::string directory_;
};

struct ListingCase {
  const char* prefix;
  std::set<std::string> names;
};

TEST_F(KcommandLinuxTest, EachSwitchListsExactlyTheRightNames) {
  const ListingCase kCases[] = {
      {"DIR/A:H/P ", {".dotfile"}},
      {"DIR/A:S/P ", {}},
      {"DIR/A:R/P ", {"readonly.txt"}},
      {"DIR/A:D ", {".", "..", "subdir"}},
      {"DIR/A/P ",
       {".", "..", ".dotfile", "readonly.txt", "ordinary.txt", "subdir"}},
      {"DIR ", {".", "..", "readonly.txt", "ordinary.txt", "subdir"}},
      {"dir /a:-d ", {".dotfile", "readonly.txt", "ordinary.txt"}},
  };
  for (const ListingCase& row : kCases) {
    SCOPED_TRACE(row.prefix);
    const Finished finished = RunKcommand({"/C", row.prefix + directory_});
    // As cmd.exe sets ERRORLEVEL: 1 when nothing was listed.
    EXPECT_EQ(finished.exitCode, row.names.empty() ? 1 : 0);
    EXPECT_EQ(ListedNames(finished.output), row.names) << finished.output;
    EXPECT_NE(finished.output.find(" Directory of " + directory_ + "\n"),
              std::string::npos);
    if (row.names.empty()) {
      EXPECT_NE(finished.output.find("\nFile Not Found\n"), std::string::npos);
    }
  }
}

TEST_F(KcommandLinuxTest, TheLineMayComeAsSeveralArguments) {
  const Finished finished = RunKcommand({"/C", "DIR", "/A:R", directory_});
  EXPECT_EQ(finished.exitCode, 0);
  EXPECT_EQ(ListedNames(finished.output),
            std::set<std::string>{"readonly.txt"});
}

// The form that cmd.exe takes, quotes and all, as a script written for it
// passes them on.
TEST_F(KcommandLinuxTest, TheLineMayComeInQuotes) {
  const Finished finished =
      RunKcommand({"/C", "\"DIR /A:R \"" + directory_ + "\"\""});
  EXPECT_EQ(finished.exitCode, 0);
  EXPECT_EQ(ListedNames(finished.output),
            std::set<std::string>{"readonly.txt"});
}

TEST_F(KcommandLinuxTest, AFileAndAPatternListWhatTheyName) {
  EXPECT_EQ(
      ListedNames(RunKcommand({"/C", "DIR " + Path("ordinary.txt")}).output),
      std::set<std::string>{"ordinary.txt"});
  EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR/A " + Path("*.t?t")}).output),
            (std::set<std::string>{"readonly.txt", "ordinary.txt"}));
  const Finished none = RunKcommand({"/C", "DIR " + Path("*.none")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.output.find("File Not Found"), std::string::npos);
}

TEST_F(KcommandLinuxTest, AQuotedPathMayHoldBlanks) {
  ASSERT_EQ(mkdir(Path("with blank").c_str(), 0755), 0);
  Create("with blank/inside", 0644);
  const Finished finished =
      RunKcommand({"/C", "DIR/A:-D \"" + Path("with blank") + "\""});
  EXPECT_EQ(ListedNames(finished.output), std::set<std::string>{"inside"});
}

TEST_F(KcommandLinuxTest, NamesThatCouldMoveTheCursorAreShownSafely) {
  Create("bad\xFFname", 0644);
  Create("esc\x1B[2Jname", 0644);
  Create("\xC3\xBCnicode", 0644);
  const Finished finished = RunKcommand({"/C", "DIR " + directory_});
  const std::set<std::string> names = ListedNames(finished.output);
  EXPECT_EQ(names.count("bad?name"), 1u);
  EXPECT_EQ(names.count("esc?[2Jname"), 1u);
  EXPECT_EQ(names.count("\xC3\xBCnicode"), 1u);
  EXPECT_EQ(finished.output.find('\x1B'), std::string::npos);
  EXPECT_EQ(finished.output.find('\xFF'), std::string::npos);
}

// Whether a byte of a name is shown is decided by the locale's encoding: é
// of Latin-1 is a letter there and an invalid byte in UTF-8; a C1 control
// is '?' in every locale; in the C locale nothing above 7Fh is shown.
TEST_F(KcommandLinuxTest, NamesAreShownByTheLocalesEncoding) {
  Create("caf\xE9", 0644);            // "café" in Latin-1
  Create("x\x85y", 0644);             // NEL, a C1 control, in Latin-1
  Create("\xC3\xA9t\xC3\xA9", 0644);  // "été" in UTF-8
  const std::vector<std::string> latin1 = test_locale::Latin1Environment();
  ASSERT_FALSE(latin1.empty()) << "localedef could not make a Latin-1 locale";
  const struct {
    const char* locale;
    std::vector<std::string> environment;
    std::set<std::string> shown;
  } kRows[] = {
      {"Latin-1", latin1, {"caf\xE9", "x?y", "\xC3\xA9t\xC3\xA9"}},
      {"UTF-8", {"LC_ALL=C.UTF-8"}, {"caf?", "x?y", "\xC3\xA9t\xC3\xA9"}},
      {"C", {"LC_ALL=C"}, {"caf?", "x?y", "??t??"}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.locale);
    Start start;
    for (const std::string& entry : row.environment) {
      const size_t equals = entry.find('=');
      start.environment.emplace_back(entry.substr(0, equals),
                                     entry.substr(equals + 1));
    }
    const Finished finished = RunKcommand({"/C", "DIR " + directory_}, start);
    const std::set<std::string> names = ListedNames(finished.output);
    for (const std::string& name : row.shown) {
      EXPECT_EQ(names.count(name), 1u) << name << "\n" << finished.output;
    }
  }
}

struct HeaderCase {
  const char* line;
  const char* shown;  // after the folder run from, in the header
};

// The header names the folder listed in full, also for a relative path,
// and not a folder of the same name inside it.
TEST_F(KcommandLinuxTest, TheHeaderNamesARelativePathInFull) {
  ASSERT_EQ(mkdir(Path("subdir/subdir").c_str(), 0755), 0);
  Create("subdir/inside", 0644);
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(directory_.c_str(), resolved), nullptr);
  const std::string full = resolved;
  const HeaderCase kCases[] = {
      {"DIR", ""},
      {"DIR subdir", "/subdir"},
      {"DIR \"subdir\"", "/subdir"},
      {"DIR subdir/inside", "/subdir"},
      {"DIR subdir/ins*", "/subdir"},
      {"DIR ordinary.txt", ""},
  };
  for (const HeaderCase& row : kCases) {
    SCOPED_TRACE(row.line);
    Start start;
    start.workingDirectory = directory_;
    const Finished finished = RunKcommand({"/C", row.line}, start);
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_EQ(
        finished.output.rfind(" Directory of " + full + row.shown + "\n", 0),
        0u)
        << finished.output;
  }
}

// A path that is not there is said so, whichever of its parts is missing;
// a pattern that matches nothing lists its folder and finds nothing.
TEST_F(KcommandLinuxTest, APathThatDoesNotExistGetsAClearMessage) {
  for (const std::string& missing :
       {Path("missing"), Path("missing/deeper"), Path("ordinary.txt/x"),
        std::string("missing-here")}) {
    SCOPED_TRACE(missing);
    Start start;
    start.workingDirectory = directory_;
    const Finished finished =
        RunKcommand({"/C", "DIR/A:H/P " + missing}, start);
    EXPECT_EQ(finished.output, "Path not found - " + missing + "\n");
    // As cmd.exe sets ERRORLEVEL.
    EXPECT_EQ(finished.exitCode, 1);
  }
  ASSERT_EQ(symlink(Path("missing").c_str(), Path("dangling").c_str()), 0);
  EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR " + Path("dangling")}).output),
            std::set<std::string>{"dangling"});
  const Finished none = RunKcommand({"/C", "DIR/A:H " + Path("none*")});
  EXPECT_EQ(none.output,
            " Directory of " + directory_ + "\n\nFile Not Found\n");
  EXPECT_EQ(none.exitCode, 1);
}

// Into a pipe, /P pages nothing: no prompt in the output, no key read.
TEST_F(KcommandLinuxTest, SlashPIntoAPipeRunsOnWithoutPrompts) {
  for (int i = 0; i < 30; ++i) Create("file" + std::to_string(i), 0644);
  Start start = WithInput("abc");
  start.environment = {{"LINES", "10"}};
  const Finished finished = RunKcommand({"/C", "DIR/P " + directory_}, start);
  EXPECT_EQ(finished.exitCode, 0);
  EXPECT_EQ(finished.output.find("Press any key"), std::string::npos)
      << finished.output;
  EXPECT_EQ(ListedNames(finished.output).size(), 35u);  // all but .dotfile
}

TEST_F(KcommandLinuxTest, SambaAttributesOverrideTheNameAndModeRules) {
  const std::string hidden = Path("hidden-by-samba");
  Create("hidden-by-samba", 0644);
  Create(".shown-by-samba", 0644);
  Create("system-file", 0644);
  const auto set = [](const std::string& path, const char* value) {
    return setxattr(path.c_str(), "user.DOSATTRIB", value,
                    std::char_traits<char>::length(value) + 1, 0) == 0;
  };
  if (!set(hidden, "0x22")) {
    GTEST_SKIP() << "no user extended attributes on " << directory_;
  }
  ASSERT_TRUE(set(Path(".shown-by-samba"), "0x20"));
  ASSERT_TRUE(set(Path("system-file"), "0x24"));
  EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR/A:H " + directory_}).output),
            (std::set<std::string>{".dotfile", "hidden-by-samba"}));
  EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR/A:S " + directory_}).output),
            (std::set<std::string>{"system-file"}));
  const std::set<std::string> plain =
      ListedNames(RunKcommand({"/C", "DIR " + directory_}).output);
  EXPECT_EQ(plain.count(".shown-by-samba"), 1u);
  EXPECT_EQ(plain.count("hidden-by-samba"), 0u);
  EXPECT_EQ(plain.count("system-file"), 0u);
}

// The desktop's convention: names in the folder's .hidden are hidden, on top
// of the dot rule; a line naming nothing there, or a path, changes nothing.
TEST_F(KcommandLinuxTest, NamesInTheFoldersHiddenListAreHidden) {
  const int list = open(Path(".hidden").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(list, 0);
  const std::string names = "ordinary.txt\nsubdir\nmissing\nsubdir/x\n";
  ASSERT_EQ(write(list, names.data(), names.size()), ssize_t(names.size()));
  close(list);
  EXPECT_EQ(
      ListedNames(RunKcommand({"/C", "DIR/A:H " + directory_}).output),
      (std::set<std::string>{".dotfile", ".hidden", "ordinary.txt", "subdir"}));
  EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR " + directory_}).output),
            (std::set<std::string>{".", "..", "readonly.txt"}));
  EXPECT_EQ(ListedNames(
                RunKcommand({"/C", "DIR/A:H " + Path("ordinary.txt")}).output),
            (std::set<std::string>{"ordinary.txt"}));
}

// kcommand with the lookups of a file system without user extended
// attributes in front of it: all of them, or those of `entry` alone.
struct WithoutUserAttributes {
  Finished finished;
  size_t failedLookups;
};

WithoutUserAttributes RunWithoutUserAttributes(
    const std::vector<std::string>& arguments, const std::string& record,
    const char* entry = nullptr) {
  Start start;
  start.environment = {{"LD_PRELOAD", NO_USER_ATTRIBUTES_PATH},
                       {"KESTROVA_XATTR_FAILURES", record},
                       // kcommand under ASan wants its runtime first.
                       {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  if (entry != nullptr) {
    start.environment.push_back({"KESTROVA_NO_XATTR_ENTRY", entry});
  }
  std::remove(record.c_str());
  WithoutUserAttributes result{RunKcommand(arguments, start), 0};
  struct stat status {};
  if (stat(record.c_str(), &status) == 0) {
    result.failedLookups = size_t(status.st_size);
  }
  std::remove(record.c_str());
  return result;
}

// Enough entries to be examined on several threads: still one lookup fails,
// the folder's own, and the name rules decide.
TEST_F(KcommandLinuxTest, AFileSystemWithoutUserAttributesIsAskedOnce) {
  for (int i = 0; i < 5000; ++i) Create("entry-" + std::to_string(i), 0644);
  const WithoutUserAttributes run = RunWithoutUserAttributes(
      {"/C", "DIR/A:H " + directory_}, directory_ + ".failures");
  EXPECT_EQ(run.finished.exitCode, 0) << run.finished.error;
  EXPECT_EQ(ListedNames(run.finished.output),
            (std::set<std::string>{".dotfile"}));
  EXPECT_EQ(run.failedLookups, 1u);
}

// A mount point of such a file system among entries that carry Samba's
// attributes costs the others none of theirs.
TEST_F(KcommandLinuxTest, AMountPointWithoutUserAttributesAffectsOnlyItself) {
  std::set<std::string> hidden{".dotfile"};
  ASSERT_EQ(mkdir(Path("mounted").c_str(), 0755), 0);
  for (int i = 0; i < 600; ++i) {
    const std::string name = "entry-" + std::to_string(i);
    Create(name, 0644);
    if (i % 20 != 0) continue;
    if (setxattr(Path(name).c_str(), "user.DOSATTRIB", "0x22", 5, 0) != 0) {
      GTEST_SKIP() << "no user extended attributes on " << directory_;
    }
    hidden.insert(name);
  }
  const WithoutUserAttributes run = RunWithoutUserAttributes(
      {"/C", "DIR/A:H " + directory_}, directory_ + ".failures", "mounted");
  EXPECT_EQ(run.finished.exitCode, 0) << run.finished.error;
  EXPECT_EQ(ListedNames(run.finished.output), hidden);
  EXPECT_EQ(run.failedLookups, 1u);
}

// DIR/A tests no attribute, so it asks no entry for one: each entry costs
// one lookup, its status. The lookup of one entry fails and is counted.
TEST_F(KcommandLinuxTest, DirSlashAAsksNoEntryForItsAttributes) {
  if (setxattr(Path("ordinary.txt").c_str(), "user.DOSATTRIB", "0x20", 5, 0) !=
      0) {
    GTEST_SKIP() << "no user extended attributes on " << directory_;
  }
  const std::string record = directory_ + ".failures";
  const WithoutUserAttributes tested = RunWithoutUserAttributes(
      {"/C", "DIR/A:H " + directory_}, record, "ordinary.txt");
  EXPECT_EQ(tested.finished.exitCode, 0) << tested.finished.error;
  EXPECT_EQ(tested.failedLookups, 1u);
  const WithoutUserAttributes untested = RunWithoutUserAttributes(
      {"/C", "DIR/A " + directory_}, record, "ordinary.txt");
  EXPECT_EQ(untested.finished.exitCode, 0) << untested.finished.error;
  EXPECT_EQ(ListedNames(untested.finished.output),
            (std::set<std::string>{".", "..", ".dotfile", "readonly.txt",
                                   "ordinary.txt", "subdir"}));
  EXPECT_EQ(untested.failedLookups, 0u);
}

// The names as readdir gives them, "." and ".." left out.
std::vector<std::string> DirectoryOrder(const std::string& directory) {
  std::vector<std::string> names;
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return names;
  while (const struct dirent* found = readdir(stream)) {
    const std::string name = found->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  return names;
}

// Enough entries for several of the batches that are examined side by side.
TEST_F(KcommandLinuxTest, DotsComeFirstThenTheDirectorysOwnOrder) {
  constexpr int kEntries = 9000;
  std::set<std::string> hidden{".dotfile"};
  bool samba = true;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "entry-" + std::to_string(i);
    Create(name, 0644);
    if (i % 1000 == 7 && samba) {
      samba = setxattr(Path(name).c_str(), "user.DOSATTRIB", "0x22", 5, 0) == 0;
      hidden.insert(name);
    }
  }
  std::vector<std::string> expected{".", ".."};
  for (const std::string& name : DirectoryOrder(directory_)) {
    expected.push_back(name);
  }
  EXPECT_EQ(NamesInOrder(RunKcommand({"/C", "DIR/A " + directory_}).output),
            expected);
  EXPECT_EQ(NamesInOrder(RunKcommand({"/C", "DIR/A " + Path(".*")}).output),
            (std::vector<std::string>{".", "..", ".dotfile"}));
  if (samba) {
    EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR/A:H " + directory_}).output),
              hidden);
  }
}

struct HomeCase {
  const char* line;
  std::set<std::string> names;
};

TEST_F(KcommandLinuxTest, ALeadingTildeIsTheHomeFolder) {
  Create("subdir/inside", 0644);
  const HomeCase kCases[] = {
      {"DIR ~", {".", "..", "readonly.txt", "ordinary.txt", "subdir"}},
      {"DIR ~/", {".", "..", "readonly.txt", "ordinary.txt", "subdir"}},
      {"DIR ~/subdir", {".", "..", "inside"}},
      {"DIR \"~/subdir\"", {".", "..", "inside"}},
      {"DIR ~/sub*", {"subdir"}},
      {"DIR ~subdir", {}},  // another user's folder in the shells; not here
  };
  for (const HomeCase& row : kCases) {
    SCOPED_TRACE(row.line);
    Start start;
    start.environment = {{"HOME", directory_}};
    const Finished finished = RunKcommand({"/C", row.line}, start);
    EXPECT_EQ(ListedNames(finished.output), row.names) << finished.output;
  }
}

// A folder that may be read but not searched (r--): readdir gives the names
// and types, and nothing else can be learnt of them.
TEST_F(KcommandLinuxTest, AnUnsearchableFolderListsItsNames) {
  ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
  const std::string locked = Path("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  Create("locked/a.txt", 0644);
  Create("locked/.hidden", 0644);
  ASSERT_EQ(mkdir(Path("locked/sub").c_str(), 0755), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  Start start;
  start.asUnprivilegedUser = true;
  const Finished all = RunKcommand({"/C", "DIR/A " + locked}, start);
  if (all.exitCode == 126) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_EQ(all.error, "");
  EXPECT_EQ(ListedNames(all.output),
            (std::set<std::string>{".", "..", "a.txt", ".hidden", "sub"}));
  EXPECT_NE(all.output.find("????-??-??  ??:??                    ?  a.txt\n"),
            std::string::npos)
      << all.output;
  EXPECT_NE(all.output.find("????-??-??  ??:??  <DIR>                sub\n"),
            std::string::npos);
  EXPECT_NE(all.output.find("         2 File(s)                   ? bytes\n"),
            std::string::npos);
  const struct {
    std::string line;
    std::set<std::string> names;
  } kCases[] = {
      {"DIR/A:H " + locked, {".hidden"}},
      {"DIR/A:D " + locked, {".", "..", "sub"}},
      {"DIR " + locked + "/a.txt", {"a.txt"}},
      {"DIR " + locked + "/none", {}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ListedNames(RunKcommand({"/C", row.line}, start).output),
              row.names);
  }
  chmod(locked.c_str(), 0755);
}

// A folder that may be searched but not read (--x): an entry named in it
// is looked up, as ls does; only its list of names stays closed.
TEST_F(KcommandLinuxTest, AnEntryInAnUnreadableFolderMayStillBeListed) {
  ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
  const std::string closed = Path("closed");
  ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
  Create("closed/inside.txt", 0644);
  ASSERT_EQ(chmod(closed.c_str(), 0311), 0);
  Start start;
  start.asUnprivilegedUser = true;
  const Finished named =
      RunKcommand({"/C", "DIR " + closed + "/inside.txt"}, start);
  if (named.exitCode == 126) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(named.exitCode, 0);
  EXPECT_EQ(ListedNames(named.output), std::set<std::string>{"inside.txt"})
      << named.output;
  EXPECT_NE(named.output.find(" Directory of " + closed + "\n"),
            std::string::npos);
  const Finished missing =
      RunKcommand({"/C", "DIR " + closed + "/none"}, start);
  EXPECT_EQ(missing.output, "Path not found - " + closed + "/none\n");
  EXPECT_EQ(missing.exitCode, 1);
  const Finished denied = RunKcommand({"/C", "DIR " + closed}, start);
  EXPECT_EQ(denied.output, "Access denied - " + closed + "\n");
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_EQ(RunKcommand({"/C", "DIR " + closed + "/*"}, start).output,
            "Access denied - " + closed + "/*\n");
  chmod(closed.c_str(), 0755);
}

struct DateCase {
  int64_t seconds;
  const char* shown;  // the date and time columns
};

// In memory (tmpfs) a file may hold any time and size that the kernel can.
TEST(KcommandExtremesTest, FarDatesAndTheLargestSizeKeepTheLayout) {
  char pattern[] = "/dev/shm/kcommand-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string directory = pattern;
  const DateCase kCases[] = {
      {253402300799, "9999-12-31  23:59"},       // the last minute shown
      {253402300800, "????-??-??  ??:??"},       // the year 10000
      {67767976233316800, "????-??-??  ??:??"},  // a year near INT_MAX
      {-62167219201, "????-??-??  ??:??"},       // the year -1
      {INT64_MAX / 2, "????-??-??  ??:??"},      // past any int year
  };
  std::vector<std::string> expected;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const std::string path = directory + "/f" + std::to_string(i);
    const int descriptor = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, INT64_MAX), 0);
    const struct timespec times[2] = {{kCases[i].seconds, 0},
                                      {kCases[i].seconds, 0}};
    ASSERT_EQ(futimens(descriptor, times), 0);
    close(descriptor);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    if (status.st_mtime != kCases[i].seconds) continue;  // clamped
    expected.push_back(std::string(kCases[i].shown) +
                       "  9223372036854775807  f" + std::to_string(i));
  }
  Start start;
  start.environment = {{"TZ", "UTC"}};
  const Finished finished = RunKcommand({"/C", "DIR " + directory}, start);
  std::set<std::string> lines;
  std::istringstream stream(finished.output);
  for (std::string line; std::getline(stream, line);) lines.insert(line);
  for (const std::string& line : expected) {
    EXPECT_EQ(lines.count(line), 1u) << line << "\n" << finished.output;
  }
  const std::string command = "rm -rf '" + directory + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST_F(KcommandLinuxTest, AFullDiskOrAClosedPipeEndsWithExitCodeOne) {
  for (int i = 0; i < 2000; ++i) Create("f" + std::to_string(i), 0644);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  Start start;
  start.standardOutput = full;
  const Finished disk = RunKcommand({"/C", "DIR " + directory_}, start);
  close(full);
  EXPECT_EQ(disk.exitCode, 1);
  EXPECT_EQ(disk.error, "Disk full\n");

  int closed[2];
  ASSERT_EQ(pipe(closed), 0);
  close(closed[0]);
  start.standardOutput = closed[1];
  const Finished pipe = RunKcommand({"/C", "DIR " + directory_}, start);
  close(closed[1]);
  EXPECT_EQ(pipe.exitCode, 1);  // not ended by SIGPIPE
  EXPECT_EQ(pipe.error, "");
}

struct HelpCase {
  std::vector<std::string> arguments;
  int exitCode;
  bool onStandardOutput;
};

TEST(KcommandLinuxProgramTest, HelpOnRequestGoesToStandardOutput) {
  const HelpCase kCases[] = {
      {{"/?"}, 0, true},   {{"--help"}, 0, true}, {{}, 2, false},
      {{"DIR"}, 2, false}, {{"-h"}, 2, false},
  };
  for (const HelpCase& row : kCases) {
    SCOPED_TRACE(row.arguments.empty() ? "" : row.arguments[0]);
    const Finished finished = RunKcommand(row.arguments);
    EXPECT_EQ(finished.exitCode, row.exitCode);
    const std::string& usage =
        row.onStandardOutput ? finished.output : finished.error;
    const std::string& other =
        row.onStandardOutput ? finished.error : finished.output;
    EXPECT_EQ(usage.rfind("Usage: kcommand /C command-line\n", 0), 0u);
    EXPECT_EQ(other, "");
  }
}

TEST(KcommandLinuxProgramTest, PauseToNulWithInputFromAPipe) {
  for (const std::string input : {"x", "", "\x1B[A"}) {
    const Finished finished =
        RunKcommand({"/C", "PAUSE > NUL"}, WithInput(input));
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_EQ(finished.output, "");
  }
  const Finished shown = RunKcommand({"/C", "PAUSE"}, WithInput("x"));
  EXPECT_EQ(shown.output, "Press any key to continue . . .\n");
}

// A standard input left non-blocking by whoever set it up is waited on: the
// key typed later is PAUSE's, not left for the next program.
TEST(KcommandLinuxProgramTest, PauseWaitsOnANonBlockingPipe) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) | O_NONBLOCK);
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(input[1]);
    close(output[0]);
    execl(kKcommand, kKcommand, "/C", "PAUSE", nullptr);
    _exit(126);
  }
  close(output[1]);
  std::string shown;
  char bytes[256];
  while (shown.find("Press any key") == std::string::npos) {
    const ssize_t count = read(output[0], bytes, sizeof bytes);
    ASSERT_GT(count, 0) << shown;
    shown.append(bytes, size_t(count));
  }
  ASSERT_EQ(write(input[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  // Nothing left in the pipe: PAUSE took the key.
  EXPECT_EQ(read(input[0], bytes, sizeof bytes), -1);
  EXPECT_EQ(errno, EAGAIN);
  for (int end : {input[0], input[1], output[0]}) close(end);
}

TEST(KcommandLinuxProgramTest, RefusalsAndUsageHaveTheirExitCodes) {
  EXPECT_EQ(RunKcommand({}).exitCode, 2);
  EXPECT_EQ(RunKcommand({"DIR"}).exitCode, 2);
  const Finished bad = RunKcommand({"/C", "DEL *"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.output, "Bad command or file name - DEL\n");
  EXPECT_EQ(RunKcommand({"/C", "DIR | sh"}).exitCode, 1);
  EXPECT_EQ(RunKcommand({"/C", "DIR; touch /tmp/kcommand-never"}).exitCode, 1);
  struct stat status {};
  EXPECT_NE(stat("/tmp/kcommand-never", &status), 0);
}

// ---- On a terminal ------------------------------------------------------

class KcommandTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }

  pid_t Start(const std::string& line, int ignoredSignal = 0) {
    const pid_t child = fork();
    if (child == 0) {
      if (ignoredSignal != 0) signal(ignoredSignal, SIG_IGN);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      close(master_);
      execl(kKcommand, kKcommand, "/C", line.c_str(), nullptr);
      _exit(127);
    }
    return child;
  }

  // Waits until the child has put the terminal in raw mode for its wait.
  bool WaitForRawMode() {
    for (int i = 0; i < 500; ++i) {
      struct termios now {};
      tcgetattr(slave_, &now);
      if ((now.c_lflag & ECHO) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void ExpectTerminalAsFound() {
    struct termios after {};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
  }

  // Nothing of the key before is left on the terminal: a key typed now is
  // all that its input side holds, once it has arrived there.
  void ExpectOnlyTheNextKeyLeft() {
    struct termios raw = before_;
    raw.c_lflag &= ~tcflag_t(ICANON);
    tcsetattr(slave_, TCSANOW, &raw);
    ASSERT_EQ(write(master_, "z", 1), 1);
    // Waited for, however loaded the machine.
    struct pollfd arrived {
      slave_, POLLIN, 0
    };
    ASSERT_EQ(poll(&arrived, 1, 10000), 1);
    EXPECT_EQ(Unread(), "z");
    tcsetattr(slave_, TCSANOW, &before_);
  }

  // What is still waiting to be read on the terminal's input side.
  std::string Unread() {
    const int flags = fcntl(slave_, F_GETFL);
    fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
    std::string unread;
    char buffer[64];
    for (ssize_t count; (count = read(slave_, buffer, sizeof(buffer))) > 0;) {
      unread.append(buffer, size_t(count));
    }
    fcntl(slave_, F_SETFL, flags);
    return unread;
  }

  int master_ = -1;
  int slave_ = -1;
  struct termios before_ {};
};

TEST_F(KcommandTerminalTest, AKeyIsTakenWholeAndTheTerminalPutBack) {
  const pid_t child = Start("PAUSE > NUL");
  ASSERT_TRUE(WaitForRawMode());
  // One key: Up as an escape sequence; then a key that is not taken.
  ASSERT_EQ(write(master_, "\x1B[1;5A", 6), 6);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ExpectTerminalAsFound();
  ExpectOnlyTheNextKeyLeft();
}

// Over a slow link an arrow key's bytes come apart: after its ESC, or with
// a long gap inside the sequence. The key is still taken whole, and none of
// its bytes is left for the next program.
TEST_F(KcommandTerminalTest, AKeyWhoseBytesComeApartIsTakenWhole) {
  using std::chrono::milliseconds;
  const struct {
    const char* first;
    int gap;  // milliseconds
    const char* rest;
  } kCases[] = {{"\x1B", 70, "[A"}, {"\x1B[1;", 400, "5A"}};
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.gap);
    const pid_t child = Start("PAUSE > NUL");
    ASSERT_TRUE(WaitForRawMode());
    ASSERT_GT(write(master_, row.first, strlen(row.first)), 0);
    // The spacing of the bytes is what is tested.
    std::this_thread::sleep_for(milliseconds(row.gap));
    ASSERT_GT(write(master_, row.rest, strlen(row.rest)), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExpectOnlyTheNextKeyLeft();
  }
}

TEST_F(KcommandTerminalTest, SignalsDuringTheWaitPutTheTerminalBack) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    const pid_t child = Start("PAUSE");
    ASSERT_TRUE(WaitForRawMode());
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber);
    ExpectTerminalAsFound();
  }
}

// A signal that kcommand was started to ignore (under nohup, or in the
// background of a shell) stays ignored while it waits.
TEST_F(KcommandTerminalTest, SignalsIgnoredAtStartStayIgnoredDuringTheWait) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    const pid_t child = Start("PAUSE > NUL", signalNumber);
    ASSERT_TRUE(WaitForRawMode());
    kill(child, signalNumber);
    ASSERT_EQ(write(master_, "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExpectTerminalAsFound();
  }
}

}  // namespace
