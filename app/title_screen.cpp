// The title screen: two boxes and a notice, then one keystroke.
#include "app/program.h"
#include "kestrova_version.h"
#include "services/console.h"

namespace app {

// Everything of the title screen is named in title_screen: a run that shows
// it starts no command, and a search run never shows it, so on DOS these
// functions and tables lie beyond the memory kept while a command runs
// (toolchain/dos/com.ld takes the sections so named). Texts are named
// arrays for the same reason: a bare literal's section has no such name.
namespace title_screen {

using services::kAbsent;
using services::TextView;

// A line of a box: its two ends, and between them a text as wide as the
// box or, without one, the fill character all along. Drawn from a table,
// so that the long runs of box characters are not stored whole.
struct BoxLine {
  uint8_t left;
  uint8_t fill;
  uint8_t right;
  const char* inside;  // the box's width, or null
};

// Title box, 20 characters inside, drawn from column 28 of row 7.
constexpr size_t kTitleInside = 20;
constexpr char kCredit[] = KESTROVA_CREDIT_TEXT;
static_assert(sizeof kCredit - 1 == kTitleInside);
constexpr char kName[] = "    Kestrova        ";
constexpr char kPurpose[] = " Hidden File Viewer ";
constexpr char kSearchHint[] = "/S to Conduct Search";
constexpr char kPressAnyKey[] = "     Press any key to continue     ";
// clang-format off
constexpr BoxLine kTitleBox[] = {
    //  left  fill  right  inside
    {0xDA, 0xC4, 0xBF, nullptr},
    {0xB3, ' ',  0xB3, nullptr},
    {0xB3, ' ',  0xB3, kName},
    {0xB3, ' ',  0xB3, kPurpose},
    {0xB3, ' ',  0xB3, nullptr},
    {0xB3, ' ',  0xB3, kCredit},
    {0xB3, ' ',  0xB3, kSearchHint},
    {0xB3, ' ',  0xB3, nullptr},
    {0xC0, 0xC4, 0xD9, nullptr},
};

// Prompt box, 35 characters inside, drawn from column 22 of row 18.
constexpr size_t kPromptInside = 35;
constexpr BoxLine kPromptBox[] = {
    {0xC9, 0xCD, 0xBB, nullptr},
    {0xBA, ' ',  0xBA, kPressAnyKey},
    {0xC8, 0xCD, 0xBC, nullptr},
};
// clang-format on

// The notice at the top left: 10, 3 and 26 characters on row 1, 20 on row 2.
constexpr char kNoticeName[] = "Kestrova v";
constexpr char kNoticeVersion[] = KESTROVA_NOTICE_VERSION;
static_assert(sizeof kNoticeVersion - 1 == 3);
constexpr char kNoticePurpose[] = " - shows hidden DOS files.";
constexpr char kNoticeWarning[] = "Use at your own risk";

template <size_t N>
constexpr size_t CountOf(const BoxLine (&)[N]) {
  return N;
}

// Prints the lines of a box one under another, each from `column`.
void DrawBox(const BoxLine* lines, size_t count, size_t inside, int row,
             int column) {
  services::Locate(row, column);
  uint8_t text[2 + kPromptInside];
  for (size_t i = 0; i < count; ++i) {
    const BoxLine& line = lines[i];
    text[0] = line.left;
    for (size_t j = 0; j < inside; ++j) {
      text[1 + j] =
          line.inside != nullptr ? uint8_t(line.inside[j]) : line.fill;
    }
    text[1 + inside] = line.right;
    services::PrintLine(TextView(text, inside + 2));
    if (i + 1 < count) services::Locate(kAbsent, column);
  }
}

[[gnu::noinline]] void Show() {
  services::SetScreenMode(0);
  services::ClearScreen();
  DrawBox(kTitleBox, CountOf(kTitleBox), kTitleInside, 7, 28);
  DrawBox(kPromptBox, CountOf(kPromptBox), kPromptInside, 18, 22);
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

}  // namespace title_screen

void ShowTitleScreen() { title_screen::Show(); }

}  // namespace app
