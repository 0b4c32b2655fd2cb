// The terminal's key decoder, fed the same bytes whole and in pieces.
//
// Properties: the pieces give the same keystrokes as the whole; no
// keystroke is empty; and a keystroke with a control character (01h-1Fh,
// 7Fh) comes only from a control byte the terminal sent, never from a
// printable character: there are no more of them than control bytes, and
// none at all once the control bytes are taken out of the input (the
// count alone lets the ESC of an arrow key pay for a glyph taken as Ctrl-C).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "platform/vt/keys.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using common::IsControl;

// Extended keys carry 0 (or E0h with a scan code) in place of a character.
bool HasControlCharacter(platform::Keystroke keystroke) {
  const auto character = uint8_t(keystroke & 0xFF);
  return character != 0 && IsControl(character);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t seed = data[0];
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;

  std::vector<platform::Keystroke> whole;
  platform_vt::KeyDecoder all;
  all.Add(reinterpret_cast<const char*>(bytes), count);
  all.Decode(true, whole);
  fuzz::Require(!all.HasUnfinished(), "nothing is left once input ends");

  std::vector<platform::Keystroke> pieced;
  platform_vt::KeyDecoder inPieces;
  fuzz::Pieces pieces(bytes, count, seed);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  while (pieces.Next(piece, length)) {
    inPieces.Add(reinterpret_cast<const char*>(piece), length);
    inPieces.Decode(false, pieced);
  }
  inPieces.Decode(true, pieced);
  fuzz::Require(pieced == whole, "pieces decode as the whole does");

  size_t controlBytes = 0;
  for (size_t i = 0; i < count; ++i) controlBytes += IsControl(bytes[i]);
  size_t controlKeys = 0;
  for (platform::Keystroke keystroke : whole) {
    fuzz::Require(keystroke != 0, "no keystroke is empty");
    controlKeys += HasControlCharacter(keystroke);
  }
  fuzz::Require(controlKeys <= controlBytes,
                "control keys come only from control bytes");

  std::string printable;
  for (size_t i = 0; i < count; ++i) {
    if (!IsControl(bytes[i])) printable += char(bytes[i]);
  }
  std::vector<platform::Keystroke> fromPrintable;
  platform_vt::KeyDecoder withoutControls;
  withoutControls.Add(printable.data(), printable.size());
  withoutControls.Decode(true, fromPrintable);
  for (platform::Keystroke keystroke : fromPrintable) {
    fuzz::Require(!HasControlCharacter(keystroke),
                  "no control key without a control byte");
  }
  return 0;
}
