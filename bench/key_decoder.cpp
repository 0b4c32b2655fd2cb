// Time the key decoder takes for hostile input that arrives in 4 KiB reads:
// an escape sequence that never ends, and a report string that never ends,
// 16 MiB each. Run by bench/key_decoder.sh.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vt/keys.h"

namespace {

double SecondsFor(const std::string& start, char filler) {
  using Clock = std::chrono::steady_clock;
  constexpr size_t kTotal = 16u << 20;
  const std::string chunk(4096, filler);
  platform_vt::KeyDecoder decoder;
  std::vector<platform::Keystroke> keys;
  Clock::time_point begin = Clock::now();
  decoder.Add(start.data(), start.size());
  for (size_t sent = 0; sent < kTotal; sent += chunk.size()) {
    decoder.Add(chunk.data(), chunk.size());
    decoder.Decode(false, keys);
  }
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

}  // namespace

int main() {
  std::printf("16 MiB of an unfinished CSI:    %.3f s\n",
              SecondsFor("\x1b[", '1'));
  std::printf("16 MiB of an unfinished OSC:    %.3f s\n",
              SecondsFor("\x1b]0;", 'x'));
  return 0;
}
