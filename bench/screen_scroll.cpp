// Time the PC model takes for output that scrolls the whole screen at every
// line, as a long listing does: 200,000 lines of 50 characters through the
// teletype on an 80x25 screen. Run by bench/screen_scroll.sh.
#include <chrono>
#include <cstdio>

#include "platform/pc/pc_model.h"

int main() {
  using Clock = std::chrono::steady_clock;
  constexpr int kLines = 200000;
  const char line[] = "2026-12-22  17:14              3,552  .entry.txt\r\n";
  platform_pc::Screen screen(80, 25, 3, platform_pc::StartContent::kBlank);
  screen.cursor = {24, 0};
  Clock::time_point begin = Clock::now();
  for (int i = 0; i < kLines; ++i) {
    for (const char* each = line; *each != 0; ++each) {
      screen.Teletype(uint8_t(*each));
    }
    // The terminal side takes the scrolls at every update.
    if (i % 25 == 0) (void)screen.TakeRowScrolls();
  }
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf(
      "%d scrolling lines through the teletype: %.3f s (%.2f us a line)\n",
      kLines, seconds, seconds * 1e6 / kLines);
  return 0;
}
