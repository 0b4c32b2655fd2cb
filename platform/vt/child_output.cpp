/*
 * Draws the output of a child program on the simulated PC screen, dropping the escape sequences
 * meant for a terminal. Bytes run through a state machine: in the text state they are decoded into
 * characters and drawn, and in the other states they are swallowed until the sequence ends. The
 * state and the decoder outlive a call of Feed, so a sequence or character may be split between
 * two reads.
 */
#include "platform/vt/child_output.h"

#include "common/ascii.h"
#include "platform/vt/cp437.h"

namespace platform_vt {

namespace {

using common::kBell;
using common::kEscape;
constexpr int kTabWidth = 8;

// The bytes that the teletype acts on instead of drawing them.
bool IsTeletypeControl(uint8_t byte) {
  return byte == kBell || byte == common::kBackspace ||
         byte == common::kLineFeed || byte == common::kCarriageReturn;
}

}  // namespace

void ChildOutput::Feed(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) FeedByte(uint8_t(bytes[i]));
}

void ChildOutput::FeedByte(uint8_t byte) {
  switch (state_) {
    case State::kText: {
      char32_t characters[CharacterStream::kMostCompleted];
      size_t decoded = decoder_.Feed(byte, characters);
      // One byte can complete several characters. If ESC cuts a sequence short, the malformed
      // character is drawn before ESC changes the state.
      for (size_t i = 0; i < decoded; ++i) FeedCharacter(characters[i]);
      return;
    }
    case State::kEscape:
      FeedEscape(byte);
      return;
    case State::kEscapeTail:
      // ESC, intermediate bytes, then one final byte.
      if (byte >= 0x30 || byte < 0x20) state_ = State::kText;
      return;
    case State::kControlSequence:
      // Bytes 20h to 3Fh are parameters and intermediates: in ESC [ 3 1 m, the 'm' (6Dh) ends the
      // sequence.
      if (byte < 0x20 || byte >= 0x40) state_ = State::kText;
      return;
    case State::kString:
      if (byte == kBell) state_ = State::kText;
      if (byte == kEscape) state_ = State::kStringEscape;
      return;
    case State::kStringEscape:
      state_ = byte == '\\' ? State::kText : State::kString;
      return;
  }
}

void ChildOutput::FeedEscape(uint8_t byte) {
  switch (byte) {
    case '[':
      state_ = State::kControlSequence;
      return;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      state_ = State::kString;
      return;
    default:
      // In ESC ( B, the '(' (28h) is an intermediate byte and 'B' is still to come; ESC 7 is
      // already complete.
      state_ = byte >= 0x20 && byte < 0x30 ? State::kEscapeTail : State::kText;
      return;
  }
}

void ChildOutput::FeedCharacter(char32_t character) {
  if (character == kEscape) {
    state_ = State::kEscape;
    return;
  }
  if (character == common::kTab) {
    ExpandTab();
    return;
  }
  if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
    if (IsTeletypeControl(uint8_t(character)))
      screen_.Teletype(uint8_t(character));
    return;
  }
  uint8_t byte = '?';
  if (!ByteOf(character, byte)) byte = '?';
  PutByte(byte);
}

// To the next multiple of 8, stopping at the last column as terminals do.
void ChildOutput::ExpandTab() {
  int column = screen_.cursor.column;
  int last = screen_.columns() - 1;
  // On 80 columns, column 10 gets 6 spaces and reaches 16; column 77 would get 3 but is held to 2,
  // ending at 79.
  int spaces = kTabWidth - column % kTabWidth;
  if (column + spaces > last) spaces = last > column ? last - column : 0;
  for (int i = 0; i < spaces; ++i) screen_.Teletype(' ');
}

// Draws a byte as a cell. The graphic forms of the bytes that the teletype
// acts on are written behind its back.
void ChildOutput::PutByte(uint8_t byte) {
  if (!IsTeletypeControl(byte)) {
    screen_.Teletype(byte);
    return;
  }
  platform::CursorPosition at = screen_.cursor;
  if (at.row >= screen_.rows()) at.row = uint8_t(screen_.rows() - 1);
  if (at.column >= screen_.columns())
    at.column = uint8_t(screen_.columns() - 1);
  bool scrolls =
      at.row == screen_.rows() - 1 && at.column == screen_.columns() - 1;
  // The '?' is a placeholder that lets the teletype move the cursor and scroll; the real byte then
  // replaces it. On 80 by 25, a '?' put in the last cell scrolls up, so the byte goes to row 23,
  // counted from 0.
  screen_.Teletype('?');
  if (scrolls) --at.row;
  screen_.Write(at, &byte, 1, screen_.at(at.row, at.column).attribute);
}

}  // namespace platform_vt
