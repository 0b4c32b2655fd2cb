// The title screen: two boxes and a notice, then one keystroke.
#include "app/program.h"
#include "kestrova_version.h"
#include "services/console.h"

namespace app {

namespace {

using services::kAbsent;
using services::TextView;

// Title box, 22 bytes a line, drawn from column 28 of row 7.
constexpr TextView kTitleTop =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xBF";
constexpr TextView kTitleBlank = "\xB3                    \xB3";
constexpr TextView kTitleName = "\xB3    Kestrova        \xB3";
constexpr TextView kTitleWhat = "\xB3 Hidden File Viewer \xB3";
// The credit line and the notice carry the version of the build.
constexpr TextView kTitleCredit = "\xB3" KESTROVA_CREDIT_TEXT "\xB3";
static_assert(kTitleCredit.length() == 22);
constexpr TextView kTitleHint = "\xB3/S to Conduct Search\xB3";
constexpr TextView kTitleBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xD9";

constexpr TextView kTitleBox[] = {
    kTitleTop,    kTitleBlank, kTitleName,  kTitleWhat,   kTitleBlank,
    kTitleCredit, kTitleHint,  kTitleBlank, kTitleBottom,
};

// Prompt box, 37 bytes a line, drawn from column 22 of row 18.
constexpr TextView kPromptBox[] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBB",
    "\xBA     Press any key to continue     \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBC",
};

// The notice at the top left: 10, 3 and 26 characters on row 1, 20 on row 2.
constexpr TextView kNoticeName = "Kestrova v";
constexpr TextView kNoticeVersion = KESTROVA_NOTICE_VERSION;
static_assert(kNoticeVersion.length() == 3);
constexpr TextView kNoticePurpose = " - shows hidden DOS files.";
constexpr TextView kNoticeWarning = "Use at your own risk";

// Prints the lines of a box one under another, each from `column`.
template <size_t N>
void DrawBox(const TextView (&lines)[N], int row, int column) {
  services::Locate(row, column);
  for (size_t i = 0; i < N; ++i) {
    services::PrintLine(lines[i]);
    if (i + 1 < N) services::Locate(kAbsent, column);
  }
}

}  // namespace

void ShowTitleScreen() {
  services::SetScreenMode(0);
  services::ClearScreen();
  DrawBox(kTitleBox, 7, 28);
  DrawBox(kPromptBox, 18, 22);
  services::Locate(1, 1);
  services::PrintText(kNoticeName);
  services::PrintText(kNoticeVersion);
  services::PrintLine(kNoticePurpose);
  services::PrintLine(kNoticeWarning);
  while (services::PollKey() == services::TextView()) {
  }
  services::SetColor(7, 0, 0);
  services::ClearScreen();
}

}  // namespace app
