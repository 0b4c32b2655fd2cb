// `cmake --install` into a fresh prefix: the files it puts there, the man
// pages under groff's warnings, and the installed kestrova listing through
// the kcommand installed beside it.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "kestrova_version.h"
#include "tests/host/pty_terminal.h"

namespace {

namespace fs = std::filesystem;
using host_test::PtyTerminal;

// Exactly these, and no DOS program among them.
const std::set<std::string> kInstalledFiles = {
    "bin/kcommand",
    "bin/kestrova",
    "share/doc/kestrova/LICENSE",
    "share/doc/kestrova/README.md",
    "share/man/man1/kcommand.1",
    "share/man/man1/kestrova.1",
};

// The sections every page has, as man(7) headings.
constexpr const char* kManSections[] = {
    ".SH NAME",        ".SH SYNOPSIS",        ".SH DESCRIPTION",
    ".SH ENVIRONMENT", ".SH \"EXIT STATUS\"", ".SH EXAMPLES",
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs `command` through the shell; its exit status, with standard output and
// standard error together in `output`.
int RunShell(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  output.clear();
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A directory of its own for each test, removed afterwards.
fs::path TemporaryDirectory() {
  std::string pattern = (fs::temp_directory_path() / "kestrova-install-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TemporaryDirectory();
    ASSERT_FALSE(root_.empty());
    prefix_ = root_ / "prefix";
    std::string output;
    ASSERT_EQ(RunShell("'" CMAKE_COMMAND "' --install '" KESTROVA_BINARY_DIR
                       "' --prefix '" +
                           prefix_.string() + "'",
                       output),
              0)
        << output;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
  fs::path prefix_;
};

TEST_F(Installed, PutsTheProgramsManPagesAndDocumentsUnderThePrefix) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
    if (!entry.is_directory()) {
      found.insert(fs::relative(entry.path(), prefix_).string());
    }
  }
  EXPECT_EQ(found, kInstalledFiles);
  for (const char* program : {"bin/kestrova", "bin/kcommand"}) {
    EXPECT_EQ(access((prefix_ / program).c_str(), X_OK), 0) << program;
  }
  EXPECT_EQ(ReadFile(prefix_ / "share/doc/kestrova/LICENSE"),
            ReadFile(KESTROVA_SOURCE_DIR "/LICENSE"));
}

TEST_F(Installed, ManPagesAreCleanUnderGroffAndCarryTheVersion) {
  for (const char* page : {"kestrova.1", "kcommand.1"}) {
    const fs::path path = prefix_ / "share/man/man1" / page;
    std::string warnings;
    EXPECT_EQ(RunShell("groff -man -ww -z '" + path.string() + "'", warnings),
              0);
    EXPECT_EQ(warnings, "") << page;
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\"Kestrova " KESTROVA_VERSION "\""), std::string::npos)
        << page;
    EXPECT_EQ(text.find('@'), std::string::npos) << page << ": a placeholder";
    for (const char* section : kManSections) {
      EXPECT_NE(text.find(std::string("\n") + section + "\n"),
                std::string::npos)
          << page << " lacks " << section;
    }
  }
}

// The program that the process `parent` is running as its child, once it
// has one; empty until then.
std::string ChildProgram(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line == "PPid:\t" + std::to_string(parent)) {
        std::error_code error;
        fs::path program = fs::read_symlink(entry.path() / "exe", error);
        return error ? std::string() : program.string();
      }
    }
  }
  return {};
}

TEST_F(Installed, KestrovaListsThroughTheKcommandBesideIt) {
  const fs::path listed = root_ / "listed";
  fs::create_directories(listed);
  std::ofstream(listed / ".kept-out-of-sight") << "x";
  std::ofstream(listed / "in-plain-view") << "x";

  PtyTerminal terminal;
  terminal.Start({(prefix_ / "bin/kestrova").string(), "/S"},
                 {"COMSPEC", "PATH=/nonexistent"});
  ASSERT_TRUE(terminal.WaitForText("Enter full directory name"))
      << terminal.Text();
  terminal.Type(listed.string() + "\r");
  ASSERT_TRUE(terminal.WaitForText("Press a key for hidden file list..."))
      << terminal.Text();
  // The interpreter now waits in PAUSE > NUL.
  // Between its fork and its exec the child still runs kestrova.
  const std::string kestrova = fs::canonical(prefix_ / "bin/kestrova");
  std::string interpreter;
  ASSERT_TRUE(terminal.WaitUntil([&] {
    interpreter = ChildProgram(terminal.pid());
    return !interpreter.empty() && interpreter != kestrova;
  }));
  EXPECT_EQ(interpreter, fs::canonical(prefix_ / "bin/kcommand").string());
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForText("Press a key for system file list..."))
      << terminal.Text();
  EXPECT_NE(terminal.Joined().find(".kept-out-of-sight"), std::string::npos)
      << terminal.Text();
  EXPECT_EQ(terminal.Joined().find("in-plain-view"), std::string::npos)
      << terminal.Text();
  EXPECT_EQ(terminal.PressUntilExit("x"), 0) << terminal.Text();
}

}  // namespace
