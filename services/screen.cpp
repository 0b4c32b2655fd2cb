// Screen services: the mode, clearing, colours, the cursor and printing.
#include "services/screen.h"

#include "services/console.h"
#include "services/run_time_error.h"
#include "services/session.h"

namespace services {

namespace {

constexpr uint8_t kLastForeground = 31;
constexpr uint8_t kLastBackground = 15;

// BIOS text modes. Modes 0 and 2 are the colour-burst-off forms of 1 and 3.
constexpr uint8_t kColourOff40 = 0, kColour40 = 1, kColourOff80 = 2,
                  kColour80 = 3, kMonochrome80 = 7;

[[nodiscard]] bool IsTextMode(uint8_t mode) {
  return mode <= kColour80 || mode == kMonochrome80;
}

// The last row of the text view, counted from 0.
[[nodiscard]] uint8_t TextViewBottom() {
  // With 25 rows this gives 23. The bottom row of the screen, row 24, stays outside the scrolling
  // view, though Locate and ClearScreen can reach it.
  return uint8_t(TheSession().rows - 2);
}

void ScrollTextView() {
  const Session& session = TheSession();
  platform::ScrollUp(1, {0, 0, TextViewBottom(), uint8_t(session.columns - 1)},
                     session.attribute);
}

// Writes at the cursor under the wrap rule. True when the last row it wrote
// was filled to its end, so that the cursor already stands on a new row.
bool PutText(TextView text) {
  const Session& session = TheSession();
  platform::CursorPosition cursor = platform::GetCursorPosition();
  // A text too long for the rest of the row starts on a new one: at column 70 of 80, 10 bytes stay
  // and 11 move down. At column 0 a new row would give no more room, so a longer text is split by
  // the loop instead.
  if (cursor.column > 0 &&
      text.length() > size_t(session.columns - cursor.column)) {
    NewLine();
  }
  bool endedAtRowEnd = false;
  for (size_t written = 0; written < text.length();) {
    // Read again on each pass, because NewLine may have moved the cursor. From column 0 of 80, 200
    // bytes go out as 80, 80 and 40.
    cursor = platform::GetCursorPosition();
    size_t room = session.columns - cursor.column;
    size_t count =
        text.length() - written < room ? text.length() - written : room;
    platform::WriteCharacters(cursor, text.bytes() + written, count,
                              session.attribute);
    written += count;
    endedAtRowEnd = count == room;
    // A full row moves on at once, so the cursor is never set to a column past the last one.
    if (endedAtRowEnd) {
      NewLine();
    } else {
      platform::SetCursorPosition({cursor.row, uint8_t(cursor.column + count)});
    }
  }
  // Stays false for an empty text, so PrintLine still moves down a row.
  return endedAtRowEnd;
}

}  // namespace

bool PrintingIsRedirected() {
  return !platform::StandardOutputIsConsole() &&
         platform::PrintingFollowsRedirection();
}

void WriteRedirected(TextView text) {
  platform::DeviceStatus status{};
  CheckWrite(platform::WriteStandardOutput(text.bytes(), text.length(), status),
             status);
}

void ReadGeometry() {
  platform::VideoState video = platform::GetVideoState();
  TheSession().columns = video.columns;
  TheSession().rows = video.rows;
}

void TakeOverScreen() {
  Session& session = TheSession();
  if (session.screenTakenOver) return;
  session.screenTakenOver = true;
  platform::VideoState video = platform::GetVideoState();
  if (!IsTextMode(video.mode)) {
    platform::SetVideoMode(video.mode == 0x0F ? kMonochrome80 : kColour80);
  }
  // The view's bottom and the scroll below depend on the rows and columns, so they are read after
  // any mode change.
  ReadGeometry();
  platform::CursorPosition cursor = platform::GetCursorPosition();
  // A cursor found on the bottom row is brought into the view in its own column; the scroll makes
  // a free row for it there. This happens once, so a later Locate may still use the bottom row.
  if (cursor.row >= session.rows - 1) {
    ScrollTextView();
    platform::SetCursorPosition({TextViewBottom(), cursor.column});
  }
}

void HideCursor() {
  Session& session = TheSession();
  if (session.cursorHidden) return;
  // The hidden bit is added to the shape found, which itself stays unchanged in the session for
  // ShowCursor to put back.
  platform::SetCursorShape(session.cursorShapeFound |
                           platform::kCursorHiddenBit);
  session.cursorHidden = true;
}

void ShowCursor() {
  Session& session = TheSession();
  platform::SetCursorShape(session.cursorShapeFound);
  session.cursorHidden = false;
}

void NewLine() {
  platform::CursorPosition cursor = platform::GetCursorPosition();
  if (cursor.row < TextViewBottom()) {
    platform::SetCursorPosition({uint8_t(cursor.row + 1), 0});
    return;
  }
  ScrollTextView();
  platform::SetCursorPosition({TextViewBottom(), 0});
}

void SetScreenMode(uint8_t mode) {
  KESTROVA_SERVICE_CALL();
  // Refused before TakeOverScreen can change the video mode.
  if (mode != 0) RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
  TakeOverScreen();
  uint8_t current = platform::GetVideoState().mode;
  if (current == kColourOff40 || current == kColourOff80) {
    platform::SetVideoMode(current == kColourOff40 ? kColour40 : kColour80);
    ReadGeometry();
  }
}

void ClearScreen() {
  TakeOverScreen();
  HideCursor();
  const Session& session = TheSession();
  // A scroll count of 0 blanks the whole window, as in the BIOS scroll call. The window runs to
  // the last row of the screen, not just of the text view.
  platform::ScrollUp(
      0, {0, 0, uint8_t(session.rows - 1), uint8_t(session.columns - 1)},
      session.attribute);
  platform::SetCursorPosition({0, 0});
}

namespace {

// A row or column counted from 1, within 1 to `count`, as counted from 0;
// outside that range "Illegal function call".
uint8_t FromOne(int value, uint8_t count) {
  if (unsigned(value) - 1u >= count) {
    RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
  }
  return uint8_t(value - 1);
}

}  // namespace

void Locate(Optional<int> row, Optional<int> column) {
  KESTROVA_SERVICE_CALL();
  TakeOverScreen();
  const Session& session = TheSession();
  platform::CursorPosition cursor = platform::GetCursorPosition();
  if (row.present()) cursor.row = FromOne(row.value(), session.rows);
  if (column.present())
    cursor.column = FromOne(column.value(), session.columns);
  platform::SetCursorPosition(cursor);
}

void PrintText(TextView text) {
  KESTROVA_SERVICE_CALL();
  if (PrintingIsRedirected()) {
    WriteRedirected(text);
    return;
  }
  TakeOverScreen();
  HideCursor();
  PutText(text);
}

void PrintLine(TextView text) {
  KESTROVA_SERVICE_CALL();
  if (PrintingIsRedirected()) {
    WriteRedirected(text);
    WriteRedirected("\r\n");
    return;
  }
  TakeOverScreen();
  HideCursor();
  if (!PutText(text)) NewLine();
}

void SetColor(Optional<int> foreground, Optional<int> background,
              Optional<int> border) {
  KESTROVA_SERVICE_CALL();
  auto outside = [](Optional<int> value, int last) {
    return value.present() && (value.value() < 0 || value.value() > last);
  };
  // The three values are tested before one of them is applied, so no colour changes when another
  // is out of range.
  if (outside(foreground, kLastForeground) ||
      outside(background, kLastBackground) ||
      outside(border, kLastBackground)) {
    RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
  }
  Session& session = TheSession();
  uint8_t attribute = session.attribute;
  if (foreground.present()) {
    int value = foreground.value();
    // 16 to 31 are the blinking forms of 0 to 15.
    attribute =
        uint8_t((attribute & 0x70) | (value & 0x0F) | (value >= 16 ? 0x80 : 0));
  }
  // Three bits of the background are kept, so 9 gives the same as 1, and the mask 0x8F preserves
  // the foreground and blink bits. From 0x07, foreground 20 gives 0x84; background 1 then gives
  // 0x94.
  if (background.present()) {
    attribute =
        uint8_t((attribute & 0x8F) | ((background.value() & 0x07) << 4));
  }
  session.attribute = attribute;
  if (border.present()) platform::SetBorderColor(uint8_t(border.value()));
}

}  // namespace services
