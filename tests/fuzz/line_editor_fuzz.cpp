// The line editor behind InputLine, over any sequence of keystrokes.
//
// Properties after every keystroke: the line holds at most 255 characters,
// the cursor stands within it, and it holds no control character. A
// character key inserts its character at the cursor and moves the cursor
// past it, leaving the rest of the line as it was; on a full line it
// changes nothing. Esc empties the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/line_editor.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::Require;
using services::LineEditor;

// One input byte per keystroke: the first few are the keys the editor
// knows, grey forms (E0h) included; FFh takes the next two bytes as any
// keystroke; any other byte is that character with no scan code.
constexpr platform::Keystroke kKeys[] = {
    0x4700, 0x4F00, 0x4B00, 0x4D00, 0x5300,  // Home End Left Right Delete
    0x47E0, 0x4FE0, 0x4BE0, 0x4DE0, 0x53E0,  // the same on the grey keys
    0x0E08, 0x011B, 0x1C0D, 0x2E03, 0x0000,  // Backspace Esc Enter ^C Break
    0x1E61,                                  // a
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::string LineOf(const LineEditor& editor) {
  return std::string(reinterpret_cast<const char*>(editor.bytes()),
                     editor.length());
}

bool IsCharacterKey(platform::Keystroke keystroke) {
  const auto character = uint8_t(keystroke & 0xFF);
  return character >= 0x20 && character != 0xE0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineEditor editor;
  for (size_t at = 0; at < size; ++at) {
    platform::Keystroke keystroke = data[at];
    if (data[at] < kKeyCount) {
      keystroke = kKeys[data[at]];
    } else if (data[at] == 0xFF && at + 2 < size) {
      keystroke = platform::Keystroke(data[at + 1] | data[at + 2] << 8);
      at += 2;
    }
    const std::string before = LineOf(editor);
    const size_t cursorBefore = editor.cursor();
    const LineEditor::Outcome outcome = editor.Feed(keystroke);
    const std::string after = LineOf(editor);

    Require(editor.length() <= LineEditor::kCapacity, "at most 255");
    Require(editor.cursor() <= editor.length(), "the cursor is in the line");
    for (char each : after) {
      Require(uint8_t(each) >= 0x20, "no control character in the line");
    }
    if (IsCharacterKey(keystroke)) {
      Require(outcome == LineEditor::Outcome::kEditing, "a character edits");
      if (before.size() == LineEditor::kCapacity) {
        Require(after == before && editor.cursor() == cursorBefore,
                "a full line refuses a character");
      } else {
        std::string expected = before;
        expected.insert(cursorBefore, 1, char(keystroke & 0xFF));
        Require(after == expected && editor.cursor() == cursorBefore + 1,
                "a character goes in at the cursor");
      }
    }
    if (keystroke == 0x011B) {
      Require(after.empty() && editor.cursor() == 0, "Esc empties the line");
    }
  }
  return 0;
}
