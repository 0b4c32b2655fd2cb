// Wine for the Windows tests: one throw-away prefix for the whole run, in
// a temporary folder, with the programs under test copied into C:\kestrova,
// kcommand.exe as COMSPEC in the registry (Wine takes COMSPEC from there,
// not from the Linux environment), and C:\files holding one entry of each
// kind: hidden.txt (attrib +h), system.txt (+s), readonly.txt (+r),
// "plain name.txt" and the folder sub; and C:\many, holding kManyFiles
// files, more than a screen shows; and C:\names, holding kNames; and the
// kCmdFolders, each holding in.txt.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"

namespace windows_test {

constexpr int kManyFiles = 60;
// Names in UTF-8: one that code page 437 has (e acute), and two that it
// lacks but would take a look-alike for (A macron, a fullwidth backslash).
constexpr const char* kNames[] = {"\xC3\xA9-in.txt", "\xC4\x80-lacked.txt",
                                  "\xEF\xBC\xBC-lacked.txt"};

// Folders whose names cmd.exe would take for operators, an escape or
// variables.
constexpr const char* kCmdFolders[] = {"R&D", "a^b", "(x)", "50%", "%windir%"};

// Makes the prefix before the first case and removes it after the last.
class WinePrefix : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  void MakeFiles();
};

// After a failed case, what it left running (a program still waiting for
// keys) would take the keys of the cases after it: every process of the
// prefix ends with its server, and a new server starts.
class EndWhatFailedCasesLeft : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& test) override;
};

// Where the prefix's drive C: is on Linux.
[[nodiscard]] std::string DriveC();

// A program copied from the Windows build, as Windows names it.
[[nodiscard]] std::string Installed(const std::string& program);

// The environment of a Wine start: the prefix, no display, no messages,
// and `extra` ("NAME=value", or "NAME" to remove one).
[[nodiscard]] std::vector<std::string> WineEnvironment(
    const std::vector<std::string>& extra);

// Runs Wine with `arguments` and no terminal; its exit code, with what it
// wrote in `output`.
int RunWine(const std::vector<std::string>& arguments,
            std::string* output = nullptr,
            const std::vector<std::string>& environment = {});

// Starts Wine with `arguments` on the terminal.
void StartWine(host_test::PtyTerminal& terminal,
               const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});

}  // namespace windows_test
