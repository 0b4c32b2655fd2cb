// The command tail, from the bytes in the program segment prefix to the
// Text that CommandTail gives the logic on the simulated machine; and from
// the Linux machine's argument words to those bytes.
//
// Input: a first byte, then either the raw tail (first byte even) or the
// argument words separated by 00h (odd), as a shell would hand them on.
//
// Properties: the tail that the argument words make fits the segment
// prefix, at most 126 characters then CR; the Text has at most 126
// characters, none of them a to z, neither begins with a blank nor ends in
// a blank or tab, and holds no CR or 00h; its bytes are those of the tail
// after the leading blanks, a to z upper-cased, and after it come only
// blanks and tabs up to a CR, a 00h, the 126th character or the end of the
// tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/vt/command_tail.h"
#include "services/console.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::Require;

constexpr size_t kLongestTail = 126;

std::string TailOfArguments(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += char(data[i]);
    }
  }
  uint8_t tail[platform::kCommandTailCapacity];
  const size_t length = platform_vt::CommandTailOf(arguments, tail);
  Require(length <= kLongestTail + 1, "the tail fits the segment prefix");
  Require(length > 0 && tail[length - 1] == '\r', "the tail ends in CR");
  for (size_t i = 0; i + 1 < length; ++i) {
    Require(tail[i] != '\r', "one CR, at the end");
  }
  return std::string(reinterpret_cast<const char*>(tail), length);
}

uint8_t Upper(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? uint8_t(byte - 'a' + 'A') : byte;
}

void CheckCommandTail(const std::string& raw) {
  platform_sim::Machine& machine = platform_sim::Reset();
  machine.commandTail = raw;
  // What a program can be handed: the segment prefix holds no more.
  const std::string seen = raw.substr(0, platform::kCommandTailCapacity);
  services::StartServices();
  const services::Text text = services::CommandTail();
  const auto* bytes = text.bytes();
  const size_t length = text.length();

  Require(length <= kLongestTail, "at most 126 characters");
  Require(length == 0 || bytes[0] != ' ', "no leading blank");
  size_t start = 0;
  while (start < seen.size() && seen[start] == ' ') ++start;
  for (size_t i = 0; i < length; ++i) {
    Require(!(bytes[i] >= 'a' && bytes[i] <= 'z'), "upper case only");
    Require(bytes[i] != '\r' && bytes[i] != 0, "no CR or 00h");
    Require(
        start + i < seen.size() && bytes[i] == Upper(uint8_t(seen[start + i])),
        "the tail's own bytes, upper-cased");
  }
  Require(
      length == 0 || (bytes[length - 1] != ' ' && bytes[length - 1] != '\t'),
      "no trailing blank or tab");
  size_t next = start + length;
  while (next < seen.size() && next < kLongestTail &&
         (seen[next] == ' ' || seen[next] == '\t')) {
    ++next;
  }
  Require(next >= seen.size() || seen[next] == '\r' || seen[next] == 0 ||
              next >= kLongestTail,
          "ends only before blanks and tabs up to CR, 00h, 126 characters or "
          "the tail's end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    CheckCommandTail(TailOfArguments(data + 1, size - 1));
  } else {
    CheckCommandTail(
        std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
