// The terminal's answer to the cursor query at start, found among keys
// typed ahead.
#include <gtest/gtest.h>

#include <string>

#include "platform/vt/terminal_checks.h"

namespace platform_vt {
namespace {

// One case: the bytes received, and what should be taken from them and what left.
struct ReportRow {
  const char* name;
  std::string received;
  bool found;
  int row;            // BIOS row and column, when found
  int column;
  std::string left;   // what stays for the keyboard
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the raw escape
// bytes.
void PrintTo(const ReportRow& row, std::ostream* out) { *out << row.name; }

// Reports count from 1 and positions from 0, so "12;40" is expected as row 11, column 39. An
// oversized row is expected as 254, and a malformed or unfinished report stays whole among the
// keys.
const ReportRow kReportRows[] = {
    {"Alone", "\x1b[12;40R", true, 11, 39, ""},
    {"AmongTypedKeys", "ab\x1b[3;4Rcd", true, 2, 3, "abcd"},
    {"AfterAKeysSequence", "\x1b[A\x1b[2;3R", true, 1, 2, "\x1b[A"},
    {"PastAnyScreenIsTheLastRow", "\x1b[99999999999999999999;7R", true, 254,
     6, ""},
    {"BlankBeforeANumber", "\x1b[ 5;5R", false, 0, 0, "\x1b[ 5;5R"},
    {"SignedNumber", "\x1b[+5;5R", false, 0, 0, "\x1b[+5;5R"},
    {"OneNumber", "\x1b[5R", false, 0, 0, "\x1b[5R"},
    {"RowLeftOut", "\x1b[;5R", false, 0, 0, "\x1b[;5R"},
    {"ColumnLeftOut", "\x1b[5;R", false, 0, 0, "\x1b[5;R"},
    {"ThreeNumbers", "\x1b[1;5;7R", false, 0, 0, "\x1b[1;5;7R"},
    {"Unfinished", "\x1b[12;4", false, 0, 0, "\x1b[12;4"},
};

class CursorReport : public ::testing::TestWithParam<ReportRow> {};

TEST_P(CursorReport, IsTakenOutOnlyWhenWhole) {
  const ReportRow& row = GetParam();
  std::string bytes = row.received;
  platform::CursorPosition position{0, 0};
  // `bytes` is changed in place, so it is a copy of the row's constant input.
  EXPECT_EQ(TakeCursorReport(bytes, position), row.found);
  if (row.found) {
    EXPECT_EQ(position.row, row.row);
    EXPECT_EQ(position.column, row.column);
  }
  // Checked for refused reports as well: they must leave the input untouched.
  EXPECT_EQ(bytes, row.left);
}

INSTANTIATE_TEST_SUITE_P(Host, CursorReport, ::testing::ValuesIn(kReportRows),
                         [](const auto& info) {
                           // The name becomes part of the test's name, so it has to be unique and
                           // made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace platform_vt
