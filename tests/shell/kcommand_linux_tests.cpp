// The real kcommand on Linux, on a temporary directory that holds a
// dot-file, a read-only file, an ordinary file and a subdirectory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kKcommand[] = KCOMMAND_PATH;
// Where the name starts on a line of the Linux layout.
constexpr size_t kNameColumn = 40;

struct Finished {
  int exitCode;
  std::string output;
};

// Starts kcommand with `arguments`, standard input from a pipe holding
// `input`, and collects its standard output and standard error.
Finished RunKcommand(const std::vector<std::string>& arguments,
                     const std::string& input = "") {
  int in[2];
  int out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(in[1]);
    close(out[0]);
    std::vector<char*> argv{const_cast<char*>(kKcommand)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    unsetenv("LINES");
    execv(kKcommand, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
  }
  close(in[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t count; (count = read(out[0], buffer, sizeof(buffer))) > 0;) {
    output.append(buffer, size_t(count));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::set<std::string> ListedNames(const std::string& output) {
  std::set<std::string> names;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    if (line.size() > kNameColumn && line[4] == '-' && line[7] == '-') {
      names.insert(line.substr(kNameColumn));
    }
  }
  return names;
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
    EXPECT_EQ(finished.exitCode, 0);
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

TEST_F(KcommandLinuxTest, AFileAndAPatternListWhatTheyName) {
  EXPECT_EQ(
      ListedNames(RunKcommand({"/C", "DIR " + Path("ordinary.txt")}).output),
      std::set<std::string>{"ordinary.txt"});
  EXPECT_EQ(ListedNames(RunKcommand({"/C", "DIR/A " + Path("*.t?t")}).output),
            (std::set<std::string>{"readonly.txt", "ordinary.txt"}));
  const Finished none = RunKcommand({"/C", "DIR " + Path("*.none")});
  EXPECT_EQ(none.exitCode, 0);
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

TEST_F(KcommandLinuxTest, APathThatDoesNotExistGetsAClearMessage) {
  const std::string missing = Path("missing/deeper");
  const Finished finished = RunKcommand({"/C", "DIR/A:H/P " + missing});
  EXPECT_EQ(finished.exitCode, 0);
  EXPECT_EQ(finished.output, "Path not found - " + missing + "\n");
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

TEST(KcommandLinuxProgramTest, PauseToNulWithInputFromAPipe) {
  for (const std::string input : {"x", "", "\x1B[A"}) {
    const Finished finished = RunKcommand({"/C", "PAUSE > NUL"}, input);
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_EQ(finished.output, "");
  }
  const Finished shown = RunKcommand({"/C", "PAUSE"}, "x");
  EXPECT_EQ(shown.output, "Press any key to continue . . .\n");
}

TEST(KcommandLinuxProgramTest, RefusalsAndUsageHaveTheirExitCodes) {
  EXPECT_EQ(RunKcommand({}).exitCode, 2);
  EXPECT_EQ(RunKcommand({"DIR"}).exitCode, 2);
  const Finished bad = RunKcommand({"/C", "DEL *"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.output, "Bad command or file name\n");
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

  pid_t Start(const std::string& line) {
    const pid_t child = fork();
    if (child == 0) {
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
  ASSERT_EQ(write(master_, "z", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  struct termios raw = before_;
  raw.c_lflag &= ~tcflag_t(ICANON);
  tcsetattr(slave_, TCSANOW, &raw);
  EXPECT_EQ(Unread(), "z");
  tcsetattr(slave_, TCSANOW, &before_);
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

}  // namespace
