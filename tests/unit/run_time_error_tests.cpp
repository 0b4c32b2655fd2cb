// The run-time error report, critical errors and failures at the start.
#include <cstring>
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
  // Standard output is the device that fails, so the report goes to
  // standard error.
  EXPECT_TRUE(std::regex_match(machine().standardError,
                               std::regex("\r\nOut of paper in module KESTROVA "
                                          "at address 0ABC:[0-9A-F]{4}\r\n")))
      << machine().standardError;
}

TEST_F(ReportTest, WaitsForAKeyOnlyWhenInputAndOutputAreBothTheConsole) {
  struct {
    bool inputConsole, outputConsole, waits;
  } cases[] = {{true, true, true},
               {false, true, false},
               {true, false, false},
               {false, false, false}};
  for (auto each : cases) {
    platform_sim::Machine& m = NewMachine(80, 25);
    m.standardInputIsConsole = each.inputConsole;
    m.standardOutputIsConsole = each.outputConsole;
    m.standardInput = "C:\r";
    m.Type("C:\r");
    m.interpreter = [](const platform_sim::ChildRun&, platform_sim::Machine&) {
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
  machine().interpreter = [](const platform_sim::ChildRun&, platform_sim::Machine&) {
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
  } catch (const platform_sim::KeyboardStarved&) {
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

// ---- Where a report points -------------------------------------------------

// The offset of the report on standard output or standard error.
uint16_t ReportedOffset(const std::string& report) {
  std::smatch found;
  EXPECT_TRUE(std::regex_search(report, found,
                                std::regex("at address 0ABC:([0-9A-F]{4})")))
      << report;
  return uint16_t(std::stoul(found[1], nullptr, 16));
}

// Offsets within the first bytes of `function`, where its one call lies.
// The window leaves room for the checks that a sanitizer adds before the
// call; the services and the caller of `function` lie much further away.
bool PointsInto(uint16_t offset, void (*function)()) {
  const auto start = uint16_t(reinterpret_cast<uintptr_t>(function));
  return uint16_t(offset - start) < 512;
}

// Not a tail call, so that the return address lies in this function.
[[gnu::noinline]] void LocateOffTheScreen() {
  services::StartServices();
  services::Locate(26, {});
  services::EndProgram();
}

// InputLine fails inside the PrintText of its prompt.
[[gnu::noinline]] void InputOnAFullDisk() {
  services::StartServices();
  services::Text line;
  services::InputLine("prompt", line, services::LineEnd::kNewLine);
}

TEST_F(ReportTest, PointsJustAfterTheLogicsCallHoweverDeepTheServiceFailed) {
  machine().standardOutputIsConsole = false;
  EXPECT_EQ(platform_sim::Run(LocateOffTheScreen), 1);
  EXPECT_TRUE(
      PointsInto(ReportedOffset(machine().standardOutput), LocateOffTheScreen));

  NewMachine(80, 25);
  machine().standardOutputIsConsole = false;
  machine().standardOutputResult = platform::WriteResult::kDiskFull;
  EXPECT_EQ(platform_sim::Run(InputOnAFullDisk), 1);
  EXPECT_TRUE(
      PointsInto(ReportedOffset(machine().standardError), InputOnAFullDisk));
}

// ---- A failing standard output ---------------------------------------------

TEST_F(ReportTest, AFailingStandardOutputIsReportedOnStandardError) {
  struct {
    platform::WriteResult result;
    const char* report;  // empty: the program ends quietly
  } cases[] = {
      {platform::WriteResult::kDiskFull, "\r\nDisk full in module"},
      {platform::WriteResult::kIoError, "\r\nDevice I/O error in module"},
      {platform::WriteResult::kFailed, "\r\nDevice fault in module"},
      {platform::WriteResult::kPipeClosed, ""},
  };
  for (const auto& each : cases) {
    NewMachine(80, 25);
    machine().standardOutputIsConsole = false;
    machine().standardOutputResult = each.result;
    machine().Type("x");
    EXPECT_EQ(RunKestrova(""), 1) << each.report;
    EXPECT_EQ(machine().standardOutput, "");
    EXPECT_EQ(machine().standardError.substr(0, std::strlen(each.report)),
              each.report);
    if (each.report[0] == '\0') {
      EXPECT_EQ(machine().standardError, "");
    }
  }
}

// ---- Redirected input ------------------------------------------------------

TEST_F(ReportTest, A00hByteEndsRedirectedInputAndIsNoBreak) {
  machine().standardInputIsConsole = false;
  machine().standardInput = std::string("C:\\DO\0S\r", 8);
  EXPECT_EQ(RunKestrova(" /S"), 1);
  EXPECT_NE(machine().Text().find("Input past end of file"), std::string::npos)
      << machine().Text();
  EXPECT_EQ(machine().Text().find("*Break*"), std::string::npos);
  EXPECT_TRUE(machine().children.empty());

  // At the title screen it is the end of the input: the program ends at once.
  NewMachine(80, 25);
  machine().standardInputIsConsole = false;
  machine().standardInput = std::string("\0", 1);
  EXPECT_EQ(RunKestrova(""), 0);
}

// ---- The interpreter's name ------------------------------------------------

TEST_F(ReportTest, AnInterpreterNameTooLongToHoldIsRefusedNeverCut) {
  machine().environment["COMSPEC"] = "C:\\" + std::string(200, 'K') + ".COM";
  machine().Type("D:\\\r");
  machine().keysLater.push_back(platform_sim::KeystrokeFor('x'));
  EXPECT_EQ(RunKestrova(" /S"), 1);
  EXPECT_TRUE(machine().children.empty());
  EXPECT_NE(machine().Text().find("Illegal function call"), std::string::npos);
}

}  // namespace
