/*
 * Runs the program once on the simulated machine, keeps the screen it stops at, and compares a
 * real terminal with it. Text is compared first, row by row, then the colours cell by cell, then
 * the cursor; the first mismatch is returned as text for the test to print. Terminal positions
 * count from 1, the simulated screen's from 0.
 */
#include "title_screen_expected.h"

#include "app/program.h"
#include "common/utf8.h"
#include "platform/sim/sim.h"
#include "platform/vt/cp437.h"

namespace host_test {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The screen that the simulated machine shows at the title's key wait,
// started as a terminal of 80 x 25 starts: mode 3, no command tail.
const platform_pc::Screen& SimulatedTitleScreen() {
  // The run happens on the first call only. The lambda returns the screen by value, so the
  // reference handed out stays valid when the machine is reset later.
  static const platform_pc::Screen screen = [] {
    platform_sim::Machine& machine = platform_sim::Reset(kColumns, kRows, 3);
    machine.commandTail = "\r";
    machine.interpreter = nullptr;
    // Running out of keys is the expected end here: the exception stops the program at its key
    // wait, with the screen still drawn.
    try {
      (void)platform_sim::Run(app::RunKestrova);
    } catch (const platform_sim::KeyboardStarved&) {
    }
    return machine.screen;
  }();
  return screen;
}

// One row of the screen as the terminal shows it: the glyphs in UTF-8.
std::string GlyphRow(const platform_pc::Screen& screen, int row) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    uint8_t bytes[4];
    const char32_t glyph = platform_vt::GlyphOf(
        screen.at(uint8_t(row), uint8_t(column)).character);
    // Encode fills the buffer and gives the length before append reads it; four bytes hold the
    // longest UTF-8 character.
    text.append(reinterpret_cast<const char*>(bytes),
                common::utf8::Encode(glyph, bytes));
  }
  return text;
}

std::string Place(int row, int column) {
  return std::to_string(row) + "," + std::to_string(column);
}

}  // namespace

std::string TitleScreenDifference(const PtyTerminal& terminal,
                                  Colours lightGreyOnBlack) {
  const platform_pc::Screen& expected = SimulatedTitleScreen();
  for (int row = 1; row <= kRows; ++row) {
    const std::string want = GlyphRow(expected, row - 1);
    if (terminal.Row(row) != want) {
      return "row " + std::to_string(row) + ": " + terminal.Row(row) +
             "\n expected: " + want;
    }
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const uint8_t attribute =
          expected.at(uint8_t(row - 1), uint8_t(column - 1)).attribute;
      // Attribute 0x1E gives foreground 14 on background 1; the top bit is masked off. Only
      // exactly 0x07 takes the caller's colours.
      const Colours want =
          attribute == 0x07
              ? lightGreyOnBlack
              : Colours{attribute & 0x0F, (attribute >> 4) & 0x07, false};
      const Colours colours = terminal.ColoursAt(row, column);
      if (colours.foreground != want.foreground ||
          colours.background != want.background) {
        return "colours at " + Place(row, column) + ": " +
               std::to_string(colours.foreground) + " on " +
               std::to_string(colours.background);
      }
    }
  }
  if (terminal.CursorVisible()) return "the cursor is visible";
  return "";
}

}  // namespace host_test
