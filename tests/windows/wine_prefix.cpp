/*
 * Sets up, fills and tears down the Wine prefix that the cases share, and builds the command lines
 * and environment for starting programs in it. SetUp must come first: it stores the folder's path
 * in the file-wide prefix string, which DriveC and WineEnvironment read on each call. RunWine and
 * StartWine both put the Wine binary before the arguments and pass WineEnvironment's result, so
 * the programs and the wineserver calls meet in the same prefix.
 */
#include "wine_prefix.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

namespace windows_test {

namespace {

constexpr const char* kWine = "/usr/bin/wine";
constexpr const char* kWineServer = "/usr/bin/wineserver";

// The programs the cases run, from the Windows build.
constexpr const char* kPrograms[] = {"kestrova.exe", "kcommand.exe",
                                     "console_guard.exe", "recorder.exe"};

// Empty until mkdtemp has succeeded; TearDown takes the empty string to mean that there is nothing
// to end or remove.
std::string prefix;

void Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  // Inserting a stream buffer sets failbit when no character was written, so an empty source fails
  // here just as a missing one does.
  ASSERT_TRUE(in.good() && out.good()) << from << " to " << to;
}

}  // namespace

// No display, no messages, no offer to install Mono or Gecko, and a
// terminal Wine's console knows.
std::vector<std::string> WineEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> environment = {"WINEPREFIX=" + prefix,
                                          "WINEDEBUG=-all",
                                          "WINEDLLOVERRIDES=mscoree,mshtml=",
                                          "DISPLAY",
                                          "WAYLAND_DISPLAY",
                                          "TERM=xterm",
                                          "LANG=C.UTF-8"};
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

void WinePrefix::SetUp() {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
  char path[] = "/tmp/kestrova-wine-XXXXXX";
  ASSERT_NE(mkdtemp(path), nullptr);
  prefix = path;
  // One server for the whole run: a Wine start that meets a server on its
  // way out (it lingers a few seconds after the last program) can fail.
  std::string output;
  host_test::RunWithoutTerminal({kWineServer, "--persistent"}, "", output,
                                WineEnvironment({}));
  ASSERT_EQ(RunWine({"wineboot", "--init"}), 0);
  std::string installed = DriveC() + "/kestrova";
  ASSERT_EQ(system(("mkdir -p '" + installed + "'").c_str()), 0);
  for (const char* program : kPrograms) {
    Copy(std::string(KESTROVA_WINDOWS_BUILD) + "/" + program,
         installed + "/" + program);
  }
  // The registry belongs to the prefix, so this has to follow wineboot. With /f, reg overwrites an
  // existing value without a question that nobody could answer here.
  ASSERT_EQ(RunWine({"reg", "add", "HKCU\\Environment", "/v", "COMSPEC", "/d",
                     Installed("kcommand.exe"), "/f"}),
            0);
  MakeFiles();
}

void WinePrefix::MakeFiles() {
  std::string files = DriveC() + "/files";
  ASSERT_EQ(system(("mkdir -p '" + files + "/sub'").c_str()), 0);
  for (const char* name :
       {"hidden.txt", "system.txt", "readonly.txt", "plain name.txt"}) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // attrib runs on it.
    std::ofstream(files + "/" + name) << name;
  }
  std::string many = DriveC() + "/many";
  ASSERT_EQ(system(("mkdir -p '" + many + "'").c_str()), 0);
  for (int i = 0; i < kManyFiles; ++i) {
    std::ofstream(many + "/file" + std::to_string(i) + ".txt") << i;
  }
  for (const char* folder : kCmdFolders) {
    std::string path = DriveC() + "/" + folder;
    // No shell sees these names, and without -p a folder that already exists is an error, so a
    // name listed twice in kCmdFolders fails here.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    std::ofstream(path + "/in.txt") << folder;
  }
  std::string names = DriveC() + "/names";
  ASSERT_EQ(system(("mkdir -p '" + names + "'").c_str()), 0);
  for (const char* name : kNames) std::ofstream(names + "/" + name) << name;
  // One Wine start for the three marks.
  std::string output;
  // In cmd, & goes on whatever the command before it returned, so the final listing is there to
  // show the marks themselves.
  ASSERT_EQ(RunWine({"cmd", "/c",
                     "attrib +h C:\\files\\hidden.txt & attrib +s "
                     "C:\\files\\system.txt & attrib +r "
                     "C:\\files\\readonly.txt & attrib C:\\files\\*"},
                    &output),
            0);
  EXPECT_NE(output.find("H        C:\\files\\hidden.txt"), std::string::npos)
      << output;
}

void EndWhatFailedCasesLeft::OnTestEnd(const ::testing::TestInfo& test) {
  // The order matters: --wait holds the new server back until the killed one is gone.
  if (!test.result()->Failed()) return;
  std::string output;
  for (const char* step : {"--kill", "--wait", "--persistent"}) {
    host_test::RunWithoutTerminal({kWineServer, step}, "", output,
                                  WineEnvironment({}));
  }
}

void WinePrefix::TearDown() {
  // GoogleTest calls TearDown even after a failed SetUp.
  if (prefix.empty()) return;
  std::string output;
  // Ends this prefix's server only, and waits for it to be gone, so that
  // it writes nothing into the folder once that is removed.
  for (const char* step : {"--kill", "--wait"}) {
    host_test::RunWithoutTerminal({kWineServer, step}, "", output,
                                  WineEnvironment({}));
  }
  EXPECT_EQ(system(("rm -rf '" + prefix + "'").c_str()), 0);
}

std::string DriveC() { return prefix + "/drive_c"; }

std::string Installed(const std::string& program) {
  return "C:\\kestrova\\" + program;
}

int RunWine(const std::vector<std::string>& arguments, std::string* output,
            const std::vector<std::string>& environment) {
  std::vector<std::string> command = {kWine};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string ignored;
  // Both arms are lvalues, so the choice yields the caller's string itself and not a copy.
  return host_test::RunWithoutTerminal(command, "",
                                       output != nullptr ? *output : ignored,
                                       WineEnvironment(environment));
}

void StartWine(host_test::PtyTerminal& terminal,
               const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment) {
  std::vector<std::string> command = {kWine};
  command.insert(command.end(), arguments.begin(), arguments.end());
  terminal.Start(command, WineEnvironment(environment));
}

}  // namespace windows_test
