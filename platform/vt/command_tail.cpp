/*
 * Converts a command line both ways between host argument words and CP437 bytes, each direction
 * mapping one character at a time and putting '?' where the target has no form.
 */
#include "platform/vt/command_tail.h"

#include "common/ascii.h"
#include "common/interpreter_contract.h"
#include "common/utf8.h"
#include "platform/platform.h"
#include "platform/vt/cp437.h"

namespace platform_vt {

namespace {

// DOS keeps one byte of the tail for its CR.
constexpr size_t kTailCharacters = common::kCommandTailLimit;

std::string TailInCharset(const uint8_t* bytes, size_t count,
                          const Charset& charset) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (!charset.Encode(GlyphOf(bytes[i]), text)) text += '?';
  }
  return text;
}

}  // namespace

size_t CommandTailOf(const std::vector<std::string>& arguments, uint8_t* bytes,
                     const Charset& charset) {
  // Word boundaries are not kept: {"a", "b c"} gives " a b c" and CR, 7 bytes, the same as three
  // separate arguments.
  size_t length = 0;
  for (const std::string& argument : arguments) {
    std::string word = " " + argument;
    const auto* text = reinterpret_cast<const uint8_t*>(word.data());
    for (size_t at = 0; at < word.size() && length < kTailCharacters;) {
      common::utf8::Decoded decoded =
          charset.Decode(text + at, word.size() - at, true);
      // '?' stands for an unmappable character only while ByteOf leaves its output untouched on
      // failure.
      uint8_t cp437 = '?';
      (void)ByteOf(decoded.character, cp437);
      // A CR ends a tail, so one inside an argument would cut off the rest.
      if (cp437 == common::kCarriageReturn) cp437 = '?';
      bytes[length++] = cp437;
      at += decoded.length;
    }
  }
  // The loop stops at kTailCharacters, so the CR is written even after a cut tail.
  bytes[length++] = common::kCarriageReturn;
  return length;
}

std::vector<std::string> ArgumentWordsOf(const uint8_t* commandLine,
                                         size_t length,
                                         const Charset& charset) {
  // An empty line still yields a second, empty word.
  return {std::string(common::kRunSwitch, common::kRunSwitchLength - 1),
          TailInCharset(commandLine, length, charset)};
}

}  // namespace platform_vt
