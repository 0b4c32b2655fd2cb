// kestrova.exe and kcommand.exe under Wine, on a pseudo-terminal read back
// through libvterm. Wine's console draws its screen buffer on the
// terminal, starting from a blank screen with the cursor at the top left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_helpers.h"
#include "pty_terminal.h"
#include "title_screen_expected.h"
#include "wine_prefix.h"

namespace windows_test {
namespace {

using host_test::Contains;
using host_test::PtyTerminal;
using host_test::TitleScreenDifference;

// Wine's console draws attribute 07h in the terminal's default colours.
constexpr host_test::Colours kLightGreyOnBlack = {-1, -1, false};

// ---- The title screen -------------------------------------------------------

TEST(TitleScreen, DrawsTheLayoutInLightGreyAndEndsOnAKey) {
  PtyTerminal terminal;
  StartWine(terminal, {Installed("kestrova.exe")});
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return host_test::TitleScreenDrawn(terminal);
  })) << terminal.Text();
  host_test::ExpectTitleScreen(terminal, kLightGreyOnBlack);
  EXPECT_FALSE(terminal.CursorVisible());
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
}

}  // namespace
}  // namespace windows_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new windows_test::WinePrefix);
  return RUN_ALL_TESTS();
}
