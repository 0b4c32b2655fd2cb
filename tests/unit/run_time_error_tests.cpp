// The run-time error report, critical errors and failures at the start.
#include <regex>

#include "services/console.h"
#include "services/run_time_error.h"
#include "sim_fixture.h"

namespace {

using services::RunTimeError;

TEST(CriticalErrorTest, BecomesTheRunTimeErrorOfItsKind) {
  struct {
    uint8_t code;
    bool characterDevice;
    RunTimeError error;
  } cases[] = {
      {0x00, false, RunTimeError::kPermissionDenied},   // write-protected
      {0x0D, false, RunTimeError::kPermissionDenied},   // sharing violation
      {0x0E, false, RunTimeError::kPermissionDenied},   // lock violation
      {0x01, false, RunTimeError::kDeviceUnavailable},  // unknown unit
      {0x09, true, RunTimeError::kOutOfPaper},
      {0x0A, true, RunTimeError::kDeviceFault},  // write fault
      {0x02, false, RunTimeError::kDiskNotReady},
      {0x02, true, RunTimeError::kDeviceTimeout},    // a character device
      {0x07, false, RunTimeError::kDiskMediaError},  // unknown media
      {0x04, false, RunTimeError::kDeviceIoError},   // CRC error
      {0x0C, true, RunTimeError::kDeviceIoError},    // general failure
  };
  for (auto each : cases) {
    EXPECT_EQ(services::ErrorForCriticalError(
                  {true, each.code, each.characterDevice}),
              each.error)
        << int(each.code);
  }
}

class ReportTest : public SimTest {};

TEST_F(ReportTest, ACriticalErrorOnRedirectedOutputIsReportedOnTheConsole) {
  machine().standardOutputIsConsole = false;
  machine().failNextWrite = platform::DeviceStatus{true, 0x09, true};
  machine().Type("x");
  EXPECT_EQ(RunKestrova(""), 1);
  EXPECT_TRUE(std::regex_match(machine().standardOutput,
                               std::regex("\r\nOut of paper in module KESTROVA "
                                          "at address 0ABC:[0-9A-F]{4}\r\n")))
      << machine().standardOutput;
}

TEST_F(ReportTest, WaitsForAKeyOnlyWhenInputAndOutputAreBothTheConsole) {
  struct {
    bool inputConsole, outputConsole, waits;
  } cases[] = {{true, true, true},
               {false, true, false},
               {true, false, false},
               {false, false, false}};
  for (auto each : cases) {
    sim::Machine& m = NewMachine(80, 25);
    m.standardInputIsConsole = each.inputConsole;
    m.standardOutputIsConsole = each.outputConsole;
    m.standardInput = "C:\r";
    m.Type("C:\r");
    m.interpreter = [](const sim::ChildRun&, sim::Machine&) {
      return platform::ProgramResult::kCannotStart;
    };
    m.Type("q");                    // discarded before the wait
    m.keysLater.push_back(0x2E03);  // Ctrl-C counts as a key here
    EXPECT_EQ(RunKestrova(" /S"), 1);
    std::string all = m.Text() + m.standardOutput;
    EXPECT_EQ(all.find("Hit any key to return to system") != std::string::npos,
              each.waits);
    EXPECT_EQ(m.keysLater.empty(), each.waits);
    if (each.waits) {
      EXPECT_EQ(m.pauses, 1u);
    }
  }
}

TEST_F(ReportTest, TheReportOnTheScreenFollowsTheCursor) {
  machine().interpreter = [](const sim::ChildRun&, sim::Machine&) {
    return platform::ProgramResult::kCannotStart;
  };
  machine().Type("C:\r");
  machine().keysLater.push_back(0x1E61);
  EXPECT_EQ(RunKestrova(" /S"), 1);
  EXPECT_EQ(machine().Row(2).substr(0, 36),
            "Press a key for hidden file list... ");
  // The report begins and ends with a new line, and one more comes before
  // the key prompt.
  EXPECT_EQ(machine().Row(3), std::string(80, ' '));
  EXPECT_TRUE(std::regex_match(
      machine().Row(4), std::regex("Illegal function call in module KESTROVA "
                                   "at address 0ABC:[0-9A-F]{4} +")))
      << machine().Row(4);
  EXPECT_EQ(machine().Row(5), std::string(80, ' '));
  EXPECT_EQ(machine().Row(6).substr(0, 32), "Hit any key to return to system ");
}

struct VersionCase {
  uint8_t major, minor;
  int exitCode;
  const char* output;  // null: the program ran
};

class DosVersionTest : public SimTest,
                       public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DosVersionTest, NeedsDos210) {
  machine().dosVersion = {GetParam().major, GetParam().minor};
  machine().standardOutputIsConsole = false;
  machine().Type("x");
  EXPECT_EQ(RunKestrova(""), GetParam().exitCode);
  if (GetParam().output != nullptr) {
    EXPECT_EQ(machine().standardOutput, GetParam().output);
    EXPECT_TRUE(machine().breakChecking);  // never touched
  } else {
    EXPECT_NE(machine().standardOutput.find("Press any key"),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, DosVersionTest,
    ::testing::Values(VersionCase{1, 25, 1, ""},
                      VersionCase{2, 0, 1,
                                  "\r\nRequires DOS 2.10 or later\r\n"},
                      VersionCase{2, 10, 0, nullptr},
                      VersionCase{3, 0, 0, nullptr},
                      VersionCase{7, 10, 0, nullptr}));

TEST_F(ReportTest, RunningOutOfTextStorageIsOutOfMemory) {
  machine().allocationLimit = 0;
  machine().standardOutputIsConsole = false;
  EXPECT_EQ(RunKestrova(" /S"), 1);
  EXPECT_EQ(
      machine().standardOutput.find("\r\nOut of memory in module KESTROVA"),
      0u);
}

TEST_F(ReportTest, BreakCheckingIsOffForTheRunAndBackAtTheEnd) {
  bool duringRun = true;
  machine().breakChecking = true;
  machine().interpreter = nullptr;
  try {
    RunKestrova("");
  } catch (const sim::KeyboardStarved&) {
    duringRun = machine().breakChecking;
    EXPECT_TRUE(machine().ownHandlersInstalled);
  }
  EXPECT_FALSE(duringRun);
  NewMachine(80, 25).breakChecking = true;
  machine().Type("x");
  EXPECT_EQ(RunKestrova(""), 0);
  EXPECT_TRUE(machine().breakChecking);
  EXPECT_FALSE(machine().ownHandlersInstalled);
}

}  // namespace
