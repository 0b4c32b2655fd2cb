// The numbers of a CSI or SS3 sequence, as keys and the cursor report
// carry them.
#pragma once

#include <algorithm>
#include <string_view>

namespace platform_vt {

// Up to two numbers. A number past any that a key or a screen uses is held
// at kTooLarge, so that none wraps round into another.
constexpr int kTooLarge = 10000;
struct Parameters {
  int first = 0;
  int second = 0;
  int count = 0;
};

[[nodiscard]] inline Parameters ParseParameters(std::string_view text) {
  Parameters parsed;
  int* target = &parsed.first;
  for (char each : text) {
    if (each >= '0' && each <= '9') {
      if (parsed.count == 0) parsed.count = 1;
      *target = std::min(*target * 10 + (each - '0'), kTooLarge);
    } else if (each == ';' && target == &parsed.first) {
      target = &parsed.second;
      parsed.count = 2;
    }
  }
  return parsed;
}

}  // namespace platform_vt
