#include "shell/output.h"

namespace shell {
namespace {

using shell_platform::Machine;

constexpr char kPagePrompt[] = "Press any key to continue . . .";
constexpr char kBreakShown[] = "^C";
constexpr int kControlC = 3;

// Lead bytes of UTF-8 and the range their first continuation byte must lie
// in, so that overlong forms, surrogates and values past U+10FFFF are
// refused like any other malformed byte.
struct Utf8Lead {
  uint8_t firstLead;
  uint8_t lastLead;
  uint8_t length;
  uint8_t lowestSecond;
  uint8_t highestSecond;
};
constexpr Utf8Lead kUtf8Leads[] = {
    // first last  length  second byte range
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

[[nodiscard]] bool IsContinuation(uint8_t byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The bytes of the printable character at `bytes`, or 0 when its first
// byte must be shown as '?'.
[[nodiscard]] size_t Utf8CharacterLength(const uint8_t* bytes,
                                         size_t remaining) {
  const uint8_t lead = bytes[0];
  if (lead >= 0x20 && lead < 0x7F) return 1;
  for (const Utf8Lead& row : kUtf8Leads) {
    if (lead < row.firstLead || lead > row.lastLead) continue;
    if (remaining < row.length) return 0;
    if (bytes[1] < row.lowestSecond || bytes[1] > row.highestSecond) return 0;
    for (size_t i = 2; i < row.length; ++i) {
      if (!IsContinuation(bytes[i])) return 0;
    }
    // C2 80 to C2 9F are the C1 controls, CSI among them.
    if (lead == 0xC2 && bytes[1] <= 0x9F) return 0;
    return row.length;
  }
  return 0;
}

// Bytes of the character at `bytes` shown as they are, or 0 for a '?'.
[[nodiscard]] size_t ShownLength(NameEncoding encoding, const uint8_t* bytes,
                                 size_t remaining) {
  if (encoding == NameEncoding::kCodePage437) return bytes[0] < 0x20 ? 0 : 1;
  return Utf8CharacterLength(bytes, remaining);
}

}  // namespace

size_t NameWidth(NameEncoding encoding, const char* name, size_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  size_t width = 0;
  for (size_t at = 0; at < length; ++width) {
    const size_t shown = ShownLength(encoding, bytes + at, length - at);
    at += shown == 0 ? 1 : shown;
  }
  return width;
}

void Output::Start(Machine machine, Paging paging) {
  held_ = 0;
  newLine_ = machine == Machine::kDos ? "\r\n" : "\n";
  encoding_ = machine == Machine::kDos ? NameEncoding::kCodePage437
                                       : NameEncoding::kUtf8;
  paging_ = paging;
  rowsUsed_ = 0;
  stopped_ = false;
  writeFailed_ = false;
  unsigned rows = shell_platform::ScreenRows();
  if (rows == 0) rows = kDefaultScreenRows;
  // The last row holds the page prompt; a screen of one row still shows
  // one line per page.
  pageRows_ = rows > 1 ? rows - 1 : 1;
  columns_ = shell_platform::ScreenColumns();
}

size_t Output::RowsOf(size_t width) const {
  // A line that fills the last column takes a second row on a BIOS-style
  // teletype, which moves the cursor on as soon as that column is written.
  if (columns_ == 0) return 1;
  return width / columns_ + 1;
}

void Output::BeginLine(size_t width) {
  if (stopped_) return;
  const size_t rows = RowsOf(width);
  if (paging_ == Paging::kPausePerScreen && rowsUsed_ > 0 &&
      rowsUsed_ + rows > pageRows_) {
    ShowPagePrompt();
  }
  rowsUsed_ += unsigned(rows);
}

void Output::ShowPagePrompt() {
  AppendText(kPagePrompt);
  const bool controlC = WaitForKey(*this);
  if (controlC) AppendText(kBreakShown);
  AppendText(newLine_);
  rowsUsed_ = 0;
  if (controlC) {
    Flush();
    stopped_ = true;
  }
}

void Output::PutByte(char byte) {
  if (held_ == kOutputCapacity) Flush();
  buffer_[held_++] = byte;
}

void Output::Append(const char* bytes, size_t count) {
  if (stopped_) return;
  for (size_t i = 0; i < count; ++i) PutByte(bytes[i]);
}

void Output::AppendText(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  Append(text, length);
}

void Output::AppendName(const char* name, size_t length) {
  if (stopped_) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  for (size_t at = 0; at < length;) {
    const size_t shown = ShownLength(encoding_, bytes + at, length - at);
    if (shown == 0) {
      PutByte('?');
      ++at;
      continue;
    }
    for (size_t i = 0; i < shown; ++i) PutByte(name[at++]);
  }
}

void Output::EndLine() { AppendText(newLine_); }

void Output::Line(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  BeginLine(length);
  Append(text, length);
  EndLine();
}

bool Output::Flush() {
  if (held_ > 0 && !writeFailed_) {
    if (!shell_platform::WriteOutput(buffer_, held_)) {
      writeFailed_ = true;
      stopped_ = true;
    }
  }
  held_ = 0;
  return !writeFailed_;
}

bool WaitForKey(Output& output) {
  output.Flush();
  return shell_platform::ReadKey() == kControlC;
}

}  // namespace shell
