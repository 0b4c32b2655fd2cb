// InputLine: the prompt, then the line editor drawn on the screen.
#include "common/ascii.h"
#include "services/console.h"
#include "services/keyboard.h"
#include "services/line_editor.h"
#include "services/run_time_error.h"
#include "services/screen.h"
#include "services/session.h"

namespace services {

namespace {

using common::kCarriageReturn;
using common::kLineFeed;

// Where the edited line is drawn: it starts where the prompt left the
// cursor and runs on across rows; it moves up when the text view scrolls.
class LineView {
 public:
  LineView() : start_(platform::GetCursorPosition()) {}

  void Draw(const LineEditor& editor) {
    const Session& session = TheSession();
    // One cell past the text, for the cursor after the last character.
    MakeRoom(editor.length() + 1);
    // The text a row at a time, then a blank over each character gone.
    static const uint8_t kBlank = 0x20;
    for (size_t i = 0; i < drawn_ || i < editor.length();) {
      platform::CursorPosition at = At(i);
      size_t run = 1;
      if (i < editor.length()) {
        run = session.columns - at.column;
        if (run > editor.length() - i) run = editor.length() - i;
      }
      platform::WriteCharacters(
          at, i < editor.length() ? editor.bytes() + i : &kBlank, run,
          session.attribute);
      i += run;
    }
    drawn_ = editor.length();
    platform::SetCursorPosition(At(editor.cursor()));
  }

  // Puts the cursor after the text; true when that is already the start of
  // the row below it, because the text filled its last row.
  bool PlaceCursorAfter(const LineEditor& editor) {
    platform::CursorPosition after = At(editor.length());
    platform::SetCursorPosition(after);
    return editor.length() > 0 && after.column == 0;
  }

 private:
  // The screen cell of character `index` of the line.
  [[nodiscard]] platform::CursorPosition At(size_t index) const {
    size_t columns = TheSession().columns;
    size_t offset = start_.column + index;
    return {uint8_t(start_.row + offset / columns), uint8_t(offset % columns)};
  }

  // Scrolls the text view until `cells` cells from the start fit in it.
  void MakeRoom(size_t cells) {
    uint8_t bottom = uint8_t(TheSession().rows - 2);
    while (At(cells - 1).row > bottom && start_.row > 0) {
      platform::SetCursorPosition({bottom, 0});
      NewLine();
      --start_.row;
    }
  }

  platform::CursorPosition start_;
  size_t drawn_ = 0;
};

// The next key for the editor: a keystroke from the keyboard, or a byte of
// redirected standard input; false at the end of that input.
class KeySource {
 public:
  bool Next(platform::Keystroke& keystroke) {
    if (platform::StandardInputIsConsole()) {
      keystroke = platform::ReadKeystroke();
      return true;
    }
    uint8_t byte = 0;
    do {
      if (!ReadRedirectedByte(byte)) return false;
      // A line feed ends a line too, except the one of a CR LF pair.
    } while (byte == kLineFeed && afterCarriageReturn_);
    afterCarriageReturn_ = byte == kCarriageReturn;
    keystroke = byte == kLineFeed ? kCarriageReturn : byte;
    return true;
  }

 private:
  bool afterCarriageReturn_ = false;
};

// Only between commands: on DOS a scratch object, which the memory kept
// while a child runs leaves out (toolchain/dos/com.ld).
LineEditor scratchLineEditor;

// Characters that the interpreter would read as its own syntax.
[[nodiscard]] bool IsSyntax(const char* syntaxCharacters, uint8_t character) {
  for (const char* each = syntaxCharacters; *each != 0; ++each) {
    if (uint8_t(*each) == character) return true;
  }
  return false;
}

// Edits one line after the prompt, refusing the keys in `refused`, until
// Enter; true when the cursor then stands on the row below the text,
// because the text filled its last row.
bool EditLine(LineEditor& editor, const char* refused) {
  LineView view;
  KeySource keys;
  LineEditor::Outcome outcome = LineEditor::Outcome::kEditing;
  while (outcome == LineEditor::Outcome::kEditing) {
    platform::Keystroke keystroke = 0;
    if (!keys.Next(keystroke)) {
      RaiseRunTimeError(RunTimeError::kInputPastEndOfFile);
    }
    if (!IsExtendedKey(keystroke) &&
        IsSyntax(refused, CharacterCode(keystroke))) {
      platform::RingBell();
      continue;
    }
    outcome = editor.Feed(keystroke);
    view.Draw(editor);
  }
  bool onRowBelow = view.PlaceCursorAfter(editor);
  if (outcome == LineEditor::Outcome::kBroken) RaiseBreak();
  return onRowBelow;
}

// "Too long for the command line: at most N characters", N up to 999.
void PrintTooLong(size_t most) {
  uint8_t digits[3];
  size_t count = 0;
  do {
    digits[2 - count++] = uint8_t('0' + most % 10);
    most /= 10;
  } while (most != 0 && count < 3);
  PrintText("Too long for the command line: at most ");
  PrintText(TextView(digits + 3 - count, count));
  PrintLine(" characters");
}

}  // namespace

void InputLine(TextView prompt, Text& variable, LineEnd end,
               Optional<size_t> commandPrefix) {
  KESTROVA_SERVICE_CALL();
  platform::InterpreterLine interpreter{kTextCapacity, "",
                                        platform::ArgumentQuoting::kAsItStands};
  if (commandPrefix.present()) {
    interpreter = platform::InterpreterLineRules();
    size_t prefix = commandPrefix.value();
    size_t& limit = interpreter.commandLineLimit;
    limit = limit > prefix ? limit - prefix : 0;
  }
  for (;;) {
    PrintText(prompt);
    TakeOverScreen();
    ShowCursor();
    LineEditor& editor = scratchLineEditor;
    editor.Clear();
    bool onRowBelow = EditLine(editor, interpreter.syntaxCharacters);
    bool fits = editor.length() <= interpreter.commandLineLimit;
    if (fits) variable = Text(TextView(editor.bytes(), editor.length()));
    if (PrintingIsRedirected()) {
      PrintText(TextView(editor.bytes(), editor.length()));
      if (end == LineEnd::kNewLine || !fits) PrintText("\r\n");
    }
    if ((end == LineEnd::kNewLine || !fits) && !onRowBelow) NewLine();
    if (fits) return;
    PrintTooLong(interpreter.commandLineLimit);
  }
}

}  // namespace services
