// kcommand's core on a fake machine: the attribute filter, both layouts,
// paging, PAUSE, the messages and the exit codes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/kcommand.h"
#include "shell/listing_layout.h"
#include "shell/output.h"
#include "tests/shell/fake_shell_platform.h"

namespace shell {
namespace {

using fake_shell::Entry;

constexpr Timestamp kSomeTime = {2024, 1, 31, 13, 45};
// Where the name starts on a line of the Linux layout.
constexpr size_t kLinuxNameColumn = 40;

class KcommandCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_shell::Reset(); }

  fake_shell::Machine& machine() { return fake_shell::TheMachine(); }

  int Run(const std::string& line) { return RunTail(" /C " + line); }

  // The core may rewrite the tail in place, so it gets a copy.
  static int RunTail(std::string tail) {
    return RunCommandTail(tail.data(), tail.size());
  }

  void AddEntry(const std::string& name, uint8_t attributes, uint64_t size = 0,
                Timestamp modified = kSomeTime) {
    machine().entries.push_back({name, attributes, size, modified});
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(fake_shell::TheMachine().output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  // The names on the entry lines of a Linux listing.
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const std::string& line : Lines()) {
      if (line.size() > kLinuxNameColumn && line[4] == '-' && line[7] == '-') {
        names.push_back(line.substr(kLinuxNameColumn));
      }
    }
    return names;
  }
};

// ---- The attribute filter ---------------------------------------------

struct FilterCase {
  const char* line;
  std::set<std::string> listed;
  uint8_t tested;  // the bits the listing asks the machine for
};

TEST_F(KcommandCoreTest, ListsTheEntriesThatDosDirWouldList) {
  const struct {
    const char* name;
    uint8_t attributes;
  } kEntries[] = {
      {"plain", kArchive},
      {"ro", kReadOnly | kArchive},
      {"hid", kHidden},
      {"sys", kSystem},
      {"hidsys", kHidden | kSystem},
      {"dir", kDirectory},
      {"hiddir", kHidden | kDirectory},
      {"label", kVolumeLabel},
      {"none", 0},
  };
  // The fake machine leaves out the stored bits that are not asked for.
  const FilterCase kCases[] = {
      {"DIR", {"plain", "ro", "dir", "none"}, kHidden | kSystem},
      {"DIR /A",
       {"plain", "ro", "hid", "sys", "hidsys", "dir", "hiddir", "none"},
       0},
      {"DIR /A:H", {"hid", "hidsys", "hiddir"}, kHidden},
      {"DIR /A:S", {"sys", "hidsys"}, kSystem},
      {"DIR /A:R", {"ro"}, kReadOnly},
      {"DIR /A:D", {"dir", "hiddir"}, kDirectory},
      {"DIR /A:A", {"plain", "ro"}, kArchive},
      {"DIR /A:-D", {"plain", "ro", "hid", "sys", "hidsys", "none"}, kDirectory},
      {"DIR /A:-A", {"hid", "sys", "hidsys", "dir", "hiddir", "none"}, kArchive},
      {"DIR /A:HS", {"hidsys"}, kHidden | kSystem},
      {"DIR /A:H-S", {"hid", "hiddir"}, kHidden | kSystem},
      {"DIR /A:-H-S", {"plain", "ro", "dir", "none"}, kHidden | kSystem},
      {"DIR /A:HD", {"hiddir"}, kHidden | kDirectory},
      {"DIR /A:H-H", {}, kHidden},
      // Nothing of the line before carries over.
      {"DIR", {"plain", "ro", "dir", "none"}, kHidden | kSystem},
  };
  for (const FilterCase& row : kCases) {
    SCOPED_TRACE(row.line);
    fake_shell::Reset();
    for (const auto& entry : kEntries) AddEntry(entry.name, entry.attributes);
    // As cmd.exe sets ERRORLEVEL: 1 when nothing was listed.
    EXPECT_EQ(Run(row.line), row.listed.empty() ? kExitRefused : kExitRan);
    const std::vector<std::string> names = ListedNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), row.listed);
    EXPECT_EQ(names.size(), row.listed.size());
    EXPECT_EQ(machine().openListings, 0);
    EXPECT_EQ(machine().attributesTested, std::vector<uint8_t>{row.tested});
  }
}

// ---- Layouts ----------------------------------------------------------

TEST_F(KcommandCoreTest, LinuxLayoutShowsLongNamesSizesAndTotals) {
  machine().bytesFree = 12345678901;
  AddEntry(".", kDirectory, 0, {2024, 1, 31, 9, 5});
  AddEntry("a long name with blanks, \xC3\xBC and more.tar.gz", kArchive, 0,
           {1999, 12, 31, 23, 59});
  AddEntry("README.TXT", kArchive, 1234, {2001, 2, 3, 4, 5});
  AddEntry("src", kDirectory, 0, {2024, 1, 31, 13, 45});
  AddEntry("disk.img", kArchive, 5000000000ull, {2024, 2, 29, 0, 0});
  EXPECT_EQ(Run("DIR /A"), kExitRan);
  EXPECT_EQ(machine().output,
            " Directory of /home/user/work\n"
            "\n"
            "2024-01-31  09:05  <DIR>                .\n"
            "1999-12-31  23:59                    0  a long name with blanks, "
            "\xC3\xBC and more.tar.gz\n"
            "2001-02-03  04:05                1,234  README.TXT\n"
            "2024-01-31  13:45  <DIR>                src\n"
            "2024-02-29  00:00        5,000,000,000  disk.img\n"
            "         3 File(s)       5,000,001,234 bytes\n"
            "         2 Dir(s)       12,345,678,901 bytes free\n");
}

TEST_F(KcommandCoreTest, DosLayoutShowsTheClassicColumns) {
  machine().conventions = fake_shell::kDosConventions;
  machine().directory = "C:\\MYDOCS";
  machine().drive = 'C';
  machine().hasLabel = true;
  machine().label = "KESTROVA";
  machine().hasSerialNumber = true;
  machine().serialNumber = 0x1A2B3C4D;
  machine().bytesFree = 2142208;
  AddEntry(".", kDirectory, 0, {2024, 1, 31, 13, 51});
  AddEntry("COMMAND.COM", kArchive, 47845, {1991, 4, 9, 5, 0});
  AddEntry("WORK", kDirectory, 0, {2000, 12, 1, 0, 7});
  AddEntry("NOTES.TX", kReadOnly, 0, {2009, 6, 15, 12, 30});
  AddEntry("BIG.BIN", kArchive, 4294967295u, {1980, 1, 1, 23, 59});
  EXPECT_EQ(Run("DIR/A/P"), kExitRan);
  EXPECT_EQ(machine().output,
            " Volume in drive C is KESTROVA\r\n"
            " Volume Serial Number is 1A2B-3C4D\r\n"
            " Directory of C:\\MYDOCS\r\n"
            "\r\n"
            ".             <DIR>     01-31-24  1:51p\r\n"
            "COMMAND  COM      47845 04-09-91  5:00a\r\n"
            "WORK          <DIR>     12-01-00 12:07a\r\n"
            "NOTES    TX           0 06-15-09 12:30p\r\n"
            "BIG      BIN 4294967295 01-01-80 11:59p\r\n"
            "       5 file(s) 4295015140 bytes\r\n"
            "                    2142208 bytes free\r\n");
  for (const std::string& line : Lines()) EXPECT_LT(line.size(), 80u);
}

TEST_F(KcommandCoreTest, DosHeaderWithoutLabelOrSerialNumber) {
  machine().conventions = fake_shell::kDosConventions;
  machine().directory = "A:\\";
  machine().drive = 'A';
  machine().hasBytesFree = false;
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_EQ(machine().output,
            " Volume in drive A has no label\r\n"
            " Directory of A:\\\r\n"
            "\r\n"
            "File not found\r\n");
}

// Each convention stands on its own: volume lines, CR LF and switches with
// the long-name layout, as a console with drives and long names needs.
TEST_F(KcommandCoreTest, ConventionsMixLongNamesWithDriveLines) {
  machine().conventions = fake_shell::kLinuxConventions;
  machine().conventions.lineEnding = "\r\n";
  machine().conventions.slashWords = SlashWords::kAlwaysSwitches;
  machine().conventions.volumeLines = VolumeLines::kDriveAndSerialNumber;
  machine().directory = "C:\\Users\\me";
  machine().drive = 'C';
  machine().hasSerialNumber = true;
  machine().serialNumber = 0x00C0FFEE;
  AddEntry("My Documents", kDirectory, 0, {2024, 1, 31, 13, 45});
  EXPECT_EQ(Run("DIR/A/P \"C:\\Users\\me\""), kExitRan);
  EXPECT_EQ(machine().openedPaths, std::vector<std::string>{"C:\\Users\\me"});
  EXPECT_EQ(machine().output,
            " Volume in drive C has no label\r\n"
            " Volume Serial Number is 00C0-FFEE\r\n"
            " Directory of C:\\Users\\me\r\n"
            "\r\n"
            "2024-01-31  13:45  <DIR>                My Documents\r\n"
            "         0 File(s)                   0 bytes\r\n"
            "         1 Dir(s)            1,234,567 bytes free\r\n");
}

// DOS's interpreter gives 0 once DIR ran; cmd.exe, and so kcommand on
// Linux and Windows, 1 when it listed nothing.
TEST_F(KcommandCoreTest, NothingMatchingIsFileNotFoundWithTheMachinesExitCode) {
  AddEntry(".secret", kHidden | kArchive);
  EXPECT_EQ(Run("DIR"), kExitRefused);
  EXPECT_EQ(machine().output,
            " Directory of /home/user/work\n\nFile Not Found\n");
  fake_shell::Reset();
  machine().conventions = fake_shell::kDosConventions;
  AddEntry("SECRET", kHidden | kArchive);
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_NE(machine().output.find("File not found\r\n"), std::string::npos);
}

struct NameCase {
  const char* name;
  const char* shown;
};

TEST_F(KcommandCoreTest, NamesAreShownSafely) {
  const NameCase kCases[] = {
      {"plain.txt", "plain.txt"},
      {"bad\xFFname", "bad?name"},
      {"esc\x1B[2Jx", "esc?[2Jx"},
      {"csi\xC2\x9B"
       "31m",
       "csi??31m"},
      {"tab\tbell\a", "tab?bell?"},
      {"del\x7F", "del?"},
      {"\xC3\xBCnic\xC3\xB6"
       "de \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xBCnic\xC3\xB6"
       "de \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"overlong\xC0\xAF", "overlong??"},
      {"surrogate\xED\xA0\x80", "surrogate???"},
      {"cut\xE2\x82", "cut??"},
      {"toolarge\xF4\x90\x80\x80", "toolarge????"},
      // Controls of writing direction would reorder what follows them.
      {"invoice\xE2\x80\xAEtxt.exe", "invoice???txt.exe"},
      {"lri\xE2\x81\xA6x\xE2\x81\xA9", "lri???x???"},
      {"alm\xD8\x9C", "alm??"},
      {"lrm\xE2\x80\x8E", "lrm???"},
      {"zwj\xE2\x80\x8D ok", "zwj\xE2\x80\x8D ok"},
  };
  for (const NameCase& row : kCases) AddEntry(row.name, kArchive);
  EXPECT_EQ(Run("DIR"), kExitRan);
  const std::vector<std::string> names = ListedNames();
  ASSERT_EQ(names.size(), std::size(kCases));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], kCases[i].shown) << "row " << i;
  }
}

TEST_F(KcommandCoreTest, DosNamesKeepCodePage437ButNotControlBytes) {
  machine().conventions = fake_shell::kDosConventions;
  AddEntry("CAF\x82.\x07X", kArchive, 1);
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_NE(machine().output.find("CAF\x82     ?X"), std::string::npos)
      << machine().output;
}

// A folder that may be read but not searched gives names alone.
TEST_F(KcommandCoreTest, UnknownSizesAndDatesAreMarkedInBothLayouts) {
  Entry unknown{"locked.txt", kArchive, 0, {}, true, true};
  Entry undated{"far-future", kArchive, 7, {}, false, true};
  Entry folder{"inner", kDirectory, 0, {}, true, true};
  machine().entries = {unknown, undated, folder};
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_EQ(machine().output,
            " Directory of /home/user/work\n"
            "\n"
            "????-??-??  ??:??                    ?  locked.txt\n"
            "????-??-??  ??:??                    7  far-future\n"
            "????-??-??  ??:??  <DIR>                inner\n"
            "         2 File(s)                   ? bytes\n"
            "         1 Dir(s)            1,234,567 bytes free\n");

  fake_shell::Reset();
  machine().conventions = fake_shell::kDosConventions;
  machine().hasBytesFree = false;
  machine().entries = {unknown, undated, folder};
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_EQ(machine().output,
            " Directory of /home/user/work\r\n"
            "\r\n"
            "locked   txt          ? ??-??-?? ??:???\r\n"
            "far-future              7 ??-??-?? ??:???\r\n"
            "inner         <DIR>     ??-??-?? ??:???\r\n"
            "       3 file(s)          ? bytes\r\n");
}

// A sum of sizes past 64 bits is shown whole, and the names stay in their
// column up to the largest size a file can have.
TEST_F(KcommandCoreTest, LargeSizesKeepTheColumnAndTotalsNeverWrap) {
  constexpr uint64_t kLargest = 9223372036854775807ull;  // 2^63 - 1
  AddEntry("sparse-1", kArchive, kLargest);
  AddEntry("sparse-2", kArchive, kLargest);
  AddEntry("sparse-3", kArchive, kLargest);
  AddEntry("petabyte", kArchive, 1000000000000000ull);
  AddEntry("below", kArchive, 999999999999999ull);
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_EQ(ListedNames(),
            (std::vector<std::string>{"sparse-1", "sparse-2", "sparse-3",
                                      "petabyte", "below"}));
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[2], "2024-01-31  13:45  9223372036854775807  sparse-1");
  EXPECT_EQ(lines[5], "2024-01-31  13:45     1000000000000000  petabyte");
  EXPECT_EQ(lines[6], "2024-01-31  13:45  999,999,999,999,999  below");
  // 3 * (2^63 - 1) + 10^15 + 10^15 - 1 = 27,672,116,110,564,327,420.
  EXPECT_EQ(lines[7], "         5 File(s) 27672116110564327420 bytes");
}

// ---- Paging -----------------------------------------------------------

struct PagingCase {
  const char* what;
  unsigned rows;
  unsigned columns;
  size_t entries;
  size_t longNames;         // entries whose line is wider than the screen
  size_t promptAfterLines;  // 0: no prompt
  // The long entries' name; by default 30 letters.
  std::string longName = std::string(30, 'n');
};

// Six CJK characters, two columns each on a terminal: 12 columns, not 6.
const std::string kWideName =
    "\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2";

// Ten rows give nine lines a page; a listing has two header lines, the
// entries and two total lines.
TEST_F(KcommandCoreTest, PausesAfterEachScreenfulOfRowsLessOne) {
  const PagingCase kCases[] = {
      {"exactly one screenful", 10, 80, 5, 0, 0},
      {"one line more", 10, 80, 6, 0, 9},
      {"a line that wraps counts twice", 10, 50, 4, 1, 0},
      {"and then one more does not fit", 10, 50, 5, 1, 8},
      {"unknown height is 25 rows", 0, 80, 21, 0, 24},
      {"a wide name that wraps counts twice", 10, 50, 4, 1, 0, kWideName},
      {"and then one more does not fit either", 10, 50, 5, 1, 8, kWideName},
  };
  for (const PagingCase& row : kCases) {
    SCOPED_TRACE(row.what);
    fake_shell::Reset();
    machine().rows = row.rows;
    machine().columns = row.columns;
    for (size_t i = 0; i < row.entries; ++i) {
      AddEntry(i < row.longNames ? row.longName : "f" + std::to_string(i),
               kArchive);
    }
    EXPECT_EQ(Run("DIR /P"), kExitRan);
    const std::vector<std::string> lines = Lines();
    const size_t total = row.entries + 4 + (row.promptAfterLines ? 1 : 0);
    ASSERT_EQ(lines.size(), total);
    if (row.promptAfterLines == 0) {
      EXPECT_TRUE(machine().outputAtKeyWaits.empty());
      continue;
    }
    EXPECT_EQ(lines[row.promptAfterLines], "Press any key to continue . . .");
    // The prompt is on the screen before the key is awaited.
    ASSERT_EQ(machine().outputAtKeyWaits.size(), 1u);
    const std::string& output = machine().output;
    const size_t promptEnd = output.find(" . . .") + 6;
    EXPECT_EQ(machine().outputAtKeyWaits[0], promptEnd);
  }
}

TEST_F(KcommandCoreTest, PagesGoOnAfterEachKeyAndAtEndOfInput) {
  machine().rows = 4;  // three lines a page
  for (int i = 0; i < 5; ++i) AddEntry("f" + std::to_string(i), kArchive);
  machine().keys = {'x'};
  EXPECT_EQ(Run("DIR /P"), kExitRan);
  // The second prompt meets the end of the input and the listing goes on.
  EXPECT_EQ(machine().outputAtKeyWaits.size(), 2u);
  EXPECT_EQ(ListedNames().size(), 5u);
  EXPECT_NE(Lines().back().find("Dir(s)"), std::string::npos);
}

TEST_F(KcommandCoreTest, ControlCAtThePagePromptStopsTheListing) {
  machine().rows = 4;
  for (int i = 0; i < 10; ++i) AddEntry("f" + std::to_string(i), kArchive);
  machine().keys = {3};
  EXPECT_EQ(Run("DIR /P"), kExitRefused);
  EXPECT_EQ(Lines().back(), "Press any key to continue . . .^C");
  EXPECT_EQ(machine().openListings, 0);
}

TEST_F(KcommandCoreTest, WithoutSlashPNoKeyIsAwaited) {
  machine().rows = 4;
  for (int i = 0; i < 10; ++i) AddEntry("f" + std::to_string(i), kArchive);
  EXPECT_EQ(Run("DIR"), kExitRan);
  EXPECT_TRUE(machine().outputAtKeyWaits.empty());
}

// Into a pipe or a file, /P shows no prompt and waits for no key.
TEST_F(KcommandCoreTest, SlashPPausesOnlyOnAScreen) {
  machine().rows = 4;
  machine().outputIsScreen = false;
  for (int i = 0; i < 10; ++i) AddEntry("f" + std::to_string(i), kArchive);
  EXPECT_EQ(Run("DIR /P"), kExitRan);
  EXPECT_TRUE(machine().outputAtKeyWaits.empty());
  EXPECT_EQ(ListedNames().size(), 10u);
  EXPECT_EQ(machine().output.find("Press any key"), std::string::npos);
}

// ---- Output in blocks, and failures ----------------------------------

TEST_F(KcommandCoreTest, LargeListingsGoOutInFullBlocks) {
  for (int i = 0; i < 3000; ++i) AddEntry("f" + std::to_string(i), kArchive);
  EXPECT_EQ(Run("DIR"), kExitRan);
  const std::vector<size_t>& blocks = machine().blockSizes;
  ASSERT_GT(blocks.size(), 2u);
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i], kOutputCapacity);
  }
  EXPECT_EQ(ListedNames().size(), 3000u);
}

TEST_F(KcommandCoreTest, AFailedWriteIsNotReportedAsSuccess) {
  for (int i = 0; i < 3000; ++i) AddEntry("f" + std::to_string(i), kArchive);
  machine().writeResult = WriteResult::kFailed;
  EXPECT_EQ(Run("DIR"), kExitRefused);
  EXPECT_EQ(machine().openListings, 0);
}

struct WriteFailureCase {
  WriteResult result;
  const char* report;  // on standard error, before the line ending
};

// Standard output is what failed, so the report goes to standard error;
// a closed pipe ends the command quietly. Every way ends with exit code 1.
TEST_F(KcommandCoreTest, AFailedStandardOutputIsReportedOnStandardError) {
  const WriteFailureCase kCases[] = {
      {WriteResult::kDiskFull, "Disk full"},
      {WriteResult::kIoError, "Device I/O error"},
      {WriteResult::kFailed, "Device fault"},
      {WriteResult::kPipeClosed, nullptr},
  };
  const char* const kLines[] = {"DIR", "PAUSE", "DIR a b"};
  for (const shell::Conventions& conventions :
       {fake_shell::kLinuxConventions, fake_shell::kDosConventions}) {
    for (const WriteFailureCase& row : kCases) {
      for (const char* line : kLines) {
        SCOPED_TRACE(line);
        SCOPED_TRACE(int(row.result));
        fake_shell::Reset();
        machine().conventions = conventions;
        AddEntry("f", kArchive);
        machine().writeResult = row.result;
        EXPECT_EQ(Run(line), kExitRefused);
        EXPECT_EQ(machine().errorOutput,
                  row.report == nullptr
                      ? ""
                      : std::string(row.report) + conventions.lineEnding);
        EXPECT_EQ(machine().openListings, 0);
      }
    }
  }
}

TEST_F(KcommandCoreTest, HelpOnAFullOutputIsStillAFailure) {
  machine().writeResult = WriteResult::kDiskFull;
  EXPECT_EQ(RunTail(" /?"), kExitRefused);
  EXPECT_EQ(machine().errorOutput, "Disk full\n");
}

TEST_F(KcommandCoreTest, AReadErrorIsReported) {
  AddEntry("f", kArchive);
  machine().failAfterEntries = true;
  EXPECT_EQ(Run("DIR"), kExitRefused);
  EXPECT_NE(machine().output.find("Error reading directory\n"),
            std::string::npos);
}

struct OpenFailureCase {
  shell::OpenResult result;
  const char* line;
  const char* output;
  int exitCode;     // on Linux and Windows, as cmd.exe sets ERRORLEVEL
  int dosExitCode;  // as DOS's interpreter ends
};

TEST_F(KcommandCoreTest, APathThatCannotBeListedGetsAClearMessage) {
  using shell::OpenResult;
  const OpenFailureCase kCases[] = {
      {OpenResult::kPathNotFound, "DIR /no/such", "Path not found - /no/such\n",
       kExitRefused, kExitRan},
      {OpenResult::kAccessDenied, "DIR/A:H/P secret",
       "Access denied - secret\n", kExitRefused, kExitRan},
      {OpenResult::kFailed, "DIR", "Cannot list - .\n", kExitRefused, kExitRan},
      // As DOS says it: no header, no path, and the command failed.
      {OpenResult::kInvalidDrive, "DIR Q:\\", "Invalid drive specification\n",
       kExitRefused, kExitRefused},
  };
  for (const OpenFailureCase& row : kCases) {
    SCOPED_TRACE(row.line);
    fake_shell::Reset();
    machine().openResult = row.result;
    EXPECT_EQ(Run(row.line), row.exitCode);
    EXPECT_EQ(machine().output, row.output);
    EXPECT_EQ(machine().openListings, 0);
    fake_shell::Reset();
    machine().conventions = fake_shell::kDosConventions;
    machine().openResult = row.result;
    EXPECT_EQ(Run("DIR X"), row.dosExitCode);
  }
}

// ---- A command line as one quoted argument ------------------------------

struct QuotedCase {
  const char* line;        // after "/C "
  const char* openedPath;  // DIR's path; null when DIR did not run
  std::vector<std::string> listed;
  const char* output;  // when DIR did not run
};

// As cmd.exe reads the line after /C: when it begins with a quotation mark
// (after blanks), that mark and the line's last one go, and what follows the
// last stays.
TEST_F(KcommandCoreTest, ALineInQuotesIsTheCommandLine) {
  // clang-format off
  const QuotedCase kCases[] = {
      {"\"DIR /A:H work\"", "work", {"hid"}, nullptr},
      {"  \"DIR /A:H work\"  ", "work", {"hid"}, nullptr},
      {"\"DIR\" /A:H work", "work", {"hid"}, nullptr},
      {"\"DIR /A:H \"my work\"\"", "my work", {"hid"}, nullptr},
      {"\"DIR /A:H work", "work", {"hid"}, nullptr},
      {"DIR /A:H \"work\"", "work", {"hid"}, nullptr},
      {"\"PAUSE > NUL\"", nullptr, {}, ""},
      {"\"COPY a b\"", nullptr, {}, "Bad command or file name - COPY\n"},
      {"\"DIR a b\"", nullptr, {}, "Too many parameters - b\n"},
  };
  // clang-format on
  for (const QuotedCase& row : kCases) {
    SCOPED_TRACE(row.line);
    fake_shell::Reset();
    AddEntry("hid", kHidden);
    AddEntry("plain", kArchive);
    (void)Run(row.line);
    if (row.openedPath == nullptr) {
      EXPECT_TRUE(machine().openedPaths.empty());
      EXPECT_EQ(machine().output.substr(0, std::strlen(row.output)),
                row.output);
      continue;
    }
    EXPECT_EQ(machine().openedPaths, std::vector<std::string>{row.openedPath});
    EXPECT_EQ(ListedNames(), row.listed);
  }
}

// ---- Refusals, PAUSE, usage -------------------------------------------

struct MessageCase {
  const char* line;
  std::string output;
};

const std::string kQuotingHint =
    std::string(fake_shell::kLinuxConventions.quotingHint) + "\n";

TEST_F(KcommandCoreTest, RefusedLinesGetAMessageAndNothingIsDone) {
  const MessageCase kCases[] = {
      {"COPY a b", "Bad command or file name - COPY\n"},
      {"XCOPY/Y a", "Bad command or file name - XCOPY\n"},
      {"\"\"DIR\"", "Bad command or file name - \"DIR\n"},
      {"DIR | more", "Pipes are not supported\n"},
      {"DIR > out", "Redirection is not supported\n"},
      {"PAUSE >> NUL", "Redirection is not supported\n"},
      {"DIR & PAUSE", "Only one command per line is supported\n"},
      {"DIR /X", "Invalid switch - /X\n"},
      {"DIR /A:Z", "Parameter format not correct - /A:Z\n"},
      {"DIR a b", "Too many parameters - b\n" + kQuotingHint},
      {"DIR a \x1B[2J", "Too many parameters - ?[2J\n" + kQuotingHint},
  };
  for (const MessageCase& row : kCases) {
    SCOPED_TRACE(row.line);
    fake_shell::Reset();
    machine().keys = {'x'};
    EXPECT_EQ(Run(row.line), kExitRefused);
    EXPECT_EQ(machine().output, row.output);
    EXPECT_TRUE(machine().openedPaths.empty());
    EXPECT_EQ(machine().keys.size(), 1u);
  }
}

TEST_F(KcommandCoreTest, PauseShowsItsMessageBeforeTheKeyAndTakesOneKey) {
  machine().keys = {'a', 'b'};
  EXPECT_EQ(Run("PAUSE"), kExitRan);
  EXPECT_EQ(machine().output, "Press any key to continue . . .\n");
  ASSERT_EQ(machine().outputAtKeyWaits.size(), 1u);
  EXPECT_EQ(machine().outputAtKeyWaits[0], 31u);
  EXPECT_EQ(machine().keys.size(), 1u);
}

TEST_F(KcommandCoreTest, PauseToNulShowsNothingAndTakesOneKey) {
  for (const char* line : {"PAUSE > NUL", "PAUSE>NUL", "pause >nul"}) {
    SCOPED_TRACE(line);
    fake_shell::Reset();
    machine().keys = {3, 'b'};
    EXPECT_EQ(Run(line), kExitRan);
    EXPECT_EQ(machine().output, "");
    EXPECT_EQ(machine().keys.size(), 1u);
  }
}

TEST_F(KcommandCoreTest, PauseAtEndOfInputGoesOn) {
  EXPECT_EQ(Run("PAUSE > NUL"), kExitRan);
  EXPECT_EQ(machine().outputAtKeyWaits.size(), 1u);
}

struct UsageCase {
  const char* tail;
  int exitCode;
  bool onStandardOutput;  // else on standard error
};

TEST_F(KcommandCoreTest, UsageOnRequestGoesToOutputAndOtherwiseIsAnError) {
  const UsageCase kCases[] = {
      {"", kExitUsage, false},        {" DIR", kExitUsage, false},
      {" /X DIR", kExitUsage, false}, {" /? DIR", kExitUsage, false},
      {" -help", kExitUsage, false},  {" /?", kExitRan, true},
      {"  --help  ", kExitRan, true},
  };
  for (const UsageCase& row : kCases) {
    SCOPED_TRACE(row.tail);
    fake_shell::Reset();
    EXPECT_EQ(RunTail(row.tail), row.exitCode);
    const std::string& wanted =
        row.onStandardOutput ? machine().output : machine().errorOutput;
    const std::string& other =
        row.onStandardOutput ? machine().errorOutput : machine().output;
    EXPECT_EQ(wanted.rfind("Usage: kcommand /C command-line\n", 0), 0u);
    EXPECT_NE(wanted.find("DIR [path] [/A[[:]attributes]] [/P]\n"),
              std::string::npos);
    EXPECT_EQ(other, "");
    EXPECT_TRUE(machine().openedPaths.empty());
  }
  fake_shell::Reset();
  AddEntry("x", kArchive);
  EXPECT_EQ(RunTail("/cdir x"), kExitRan);
  ASSERT_EQ(machine().openedPaths.size(), 1u);
  EXPECT_EQ(machine().openedPaths[0], "x");
}

// ---- Numbers ----------------------------------------------------------

struct NumberCase {
  uint64_t value;
  Grouping grouping;
  const char* digits;
};

TEST(FormatNumberTest, WritesDecimalWithinItsBuffer) {
  const NumberCase kCases[] = {
      {0, Grouping::kThousands, "0"},
      {999, Grouping::kThousands, "999"},
      {1000, Grouping::kThousands, "1,000"},
      {4294967296ull, Grouping::kThousands, "4,294,967,296"},
      {4294967296ull, Grouping::kPlain, "4294967296"},
      {18446744073709551615ull, Grouping::kThousands,
       "18,446,744,073,709,551,615"},
      {18446744073709551615ull, Grouping::kPlain, "18446744073709551615"},
  };
  for (const NumberCase& row : kCases) {
    SCOPED_TRACE(row.digits);
    char buffer[kNumberCapacity + 2];
    std::memset(buffer, '#', sizeof(buffer));
    const size_t length = FormatNumber(row.value, row.grouping, buffer + 1);
    EXPECT_EQ(std::string(buffer + 1, length), row.digits);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(buffer[kNumberCapacity + 1], '#');
  }
}

struct WideNumberCase {
  WideNumber value;
  size_t width;
  const char* digits;
};

TEST(FormatNumberTest, WritesOneHundredAndTwentyEightBitsWithinItsBuffer) {
  constexpr uint64_t kAllOnes = 18446744073709551615ull;
  const WideNumberCase kCases[] = {
      {{1, 0}, kNumberCapacity, "18,446,744,073,709,551,616"},
      {{kAllOnes, kAllOnes},
       kNumberCapacity,
       "340,282,366,920,938,463,463,374,607,431,768,211,455"},
      {{kAllOnes, kAllOnes}, 39, "340282366920938463463374607431768211455"},
      {{0, 1234567}, 9, "1,234,567"},
      {{0, 1234567}, 8, "1234567"},
      {{0, 1234567}, 3, "1234567"},
  };
  for (const WideNumberCase& row : kCases) {
    SCOPED_TRACE(row.digits);
    char buffer[kNumberCapacity + 2];
    std::memset(buffer, '#', sizeof(buffer));
    const size_t length =
        FormatNumber(row.value, Grouping::kThousands, row.width, buffer + 1);
    EXPECT_EQ(std::string(buffer + 1, length), row.digits);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(buffer[kNumberCapacity + 1], '#');
  }
}

TEST(WideNumberTest, AddsWithCarry) {
  WideNumber sum{0, 18446744073709551615ull};
  sum.Add(1);
  EXPECT_EQ(sum.high, 1u);
  EXPECT_EQ(sum.low, 0u);
  sum.Add(5);
  EXPECT_EQ(sum.high, 1u);
  EXPECT_EQ(sum.low, 5u);
}

}  // namespace
}  // namespace shell
