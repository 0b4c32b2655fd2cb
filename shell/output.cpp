#include "shell/output.h"

#include "common/ascii.h"
#include "common/utf8.h"

// Whether names may come in UTF-8; the DOS build has code page 437 alone.
#ifndef KCOMMAND_UTF8_NAMES
#define KCOMMAND_UTF8_NAMES 1
#endif

namespace shell {
namespace {

constexpr char kPagePrompt[] = "Press any key to continue . . .";
constexpr char kBreakShown[] = "^C";

// The controls of writing direction, which would reorder what a terminal
// shows around them.
struct CharacterRange {
  uint16_t first;
  uint16_t last;
};
constexpr CharacterRange kDirectionControls[] = {
    {0x061C, 0x061C},  // ALM
    {0x200E, 0x200F},  // LRM, RLM
    {0x202A, 0x202E},  // LRE, RLE, PDF, LRO, RLO
    {0x2066, 0x2069},  // LRI, RLI, FSI, PDI
};

[[nodiscard]] bool IsDirectionControl(char32_t character) {
  for (const CharacterRange& range : kDirectionControls) {
    if (character >= range.first && character <= range.last) return true;
  }
  return false;
}

// Not a C0 control, DEL, a C1 control (U+0080 to U+009F, CSI among them)
// or a control of writing direction.
[[nodiscard]] bool IsPrintable(char32_t character) {
  if (character < 0x80) return !common::IsControl(uint8_t(character));
  return character >= 0xA0 && !IsDirectionControl(character);
}

// The characters that a terminal shows two columns wide (East Asian wide
// and fullwidth forms, emoji), in blocks of 16 to keep the table small: a
// page counted one column each would scroll its first lines away before
// the prompt, while one counted a little wide only ends early.
struct WideBlocks {
  uint16_t first;  // the character >> 4
  uint16_t last;
};
constexpr WideBlocks kWideCharacters[] = {
    {0x110, 0x115},   {0x2E8, 0x303},   {0x304, 0xA4C},   {0xAC0, 0xD7A},
    {0xF90, 0xFAF},   {0xFE3, 0xFE4},   {0xFF0, 0xFF6},   {0xFFE, 0xFFE},
    {0x1F30, 0x1F64}, {0x1F90, 0x1F9F}, {0x2000, 0x3FFF},
};

[[nodiscard]] bool IsWide(char32_t character) {
  const char32_t block = character >> 4;
  for (const WideBlocks& range : kWideCharacters) {
    if (block >= range.first && block <= range.last) return true;
  }
  return false;
}

// Bytes of the character at `bytes` shown as they are, or 0 when its first
// byte must be shown as '?'; `wide` tells whether it takes two columns.
[[nodiscard]] size_t ShownLength(const Conventions& conventions,
                                 const uint8_t* bytes, size_t remaining,
                                 bool& wide) {
  wide = false;
  if (bytes[0] >= common::kSpace && bytes[0] < common::kDelete) return 1;
  const NameEncoding encoding = conventions.nameEncoding;
  if (!KCOMMAND_UTF8_NAMES || encoding == NameEncoding::kCodePage437) {
    return bytes[0] < common::kSpace ? 0 : 1;
  }
  const common::utf8::Decoded decoded =
      encoding == NameEncoding::kLocale
          ? conventions.localeDecoder(bytes, remaining)
          : common::utf8::Decode(bytes, remaining, true);
  if (decoded.character == common::utf8::kInvalid ||
      !IsPrintable(decoded.character)) {
    return 0;
  }
  wide = IsWide(decoded.character);
  return decoded.length;
}

}  // namespace

size_t NameWidth(const Conventions& conventions, ByteView name) {
  size_t width = 0;
  for (size_t at = 0; at < name.length(); ++width) {
    bool wide = false;
    const size_t shown =
        ShownLength(conventions, name.bytes() + at, name.length() - at, wide);
    if (wide) ++width;
    at += shown == 0 ? 1 : shown;
  }
  return width;
}

void WriteNamingLine(Output& output, ByteView text, ByteView name) {
  output.BeginLine(text.length() + 3, name);
  output.Append(text);
  output.AppendText(" - ");
  output.AppendName(name);
  output.EndLine();
}

void Output::Start(const Conventions& conventions, Paging paging,
                   Stream stream) {
  held_ = 0;
  conventions_ = &conventions;
  paging_ = StandardOutputIsScreen() ? paging : Paging::kContinuous;
  stream_ = stream;
  rowsUsed_ = 0;
  stopped_ = false;
  writeResult_ = WriteResult::kWritten;
  unsigned rows = ScreenRows();
  if (rows == 0) rows = kDefaultScreenRows;
  // The last row holds the page prompt; a screen of one row still shows
  // one line per page.
  pageRows_ = rows > 1 ? rows - 1 : 1;
  columns_ = ScreenColumns();
}

size_t Output::RowsOf(size_t width) const {
  // A line that fills the last column takes a second row on a BIOS-style
  // teletype, which moves the cursor on as soon as that column is written.
  if (columns_ == 0) return 1;
  return width / columns_ + 1;
}

void Output::BeginLine(size_t width, ByteView name) {
  if (stopped_ || paging_ != Paging::kPausePerScreen) return;
  const size_t rows = RowsOf(width + NameWidth(conventions(), name));
  if (rowsUsed_ > 0 && rowsUsed_ + rows > pageRows_) ShowPagePrompt();
  rowsUsed_ += unsigned(rows);
}

void Output::ShowPagePrompt() {
  AppendText(kPagePrompt);
  const bool controlC = WaitForKey(*this);
  if (controlC) AppendText(kBreakShown);
  EndLine();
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

void Output::Append(ByteView bytes) {
  if (stopped_) return;
  const char* from = bytes.characters();
  for (size_t left = bytes.length(); left > 0;) {
    if (held_ == kOutputCapacity) Flush();
    size_t room = kOutputCapacity - held_;
    if (room > left) room = left;
    for (size_t i = 0; i < room; ++i) buffer_[held_ + i] = from[i];
    held_ += room;
    from += room;
    left -= room;
  }
}

void Output::AppendText(const char* text) { Append(ByteView::OfString(text)); }

void Output::AppendName(ByteView name) {
  if (stopped_) return;
  for (size_t at = 0; at < name.length();) {
    bool wide = false;
    const size_t shown =
        ShownLength(conventions(), name.bytes() + at, name.length() - at, wide);
    if (shown == 0) {
      PutByte('?');
      ++at;
      continue;
    }
    for (size_t i = 0; i < shown; ++i) PutByte(name.characters()[at++]);
  }
}

void Output::EndLine() { AppendText(conventions_->lineEnding); }

void Output::Line(const char* text) {
  const ByteView line = ByteView::OfString(text);
  BeginLine(line.length());
  Append(line);
  EndLine();
}

bool Output::Flush() {
  const ByteView held(buffer_, held_);
  held_ = 0;
  if (held.empty() || writeResult_ != WriteResult::kWritten) {
    return writeResult_ == WriteResult::kWritten;
  }
  if (stream_ == Stream::kStandardError) {
    WriteError(held);
    return true;
  }
  writeResult_ = WriteOutput(held);
  if (writeResult_ == WriteResult::kWritten) return true;
  stopped_ = true;
  return false;
}

bool WaitForKey(Output& output) {
  output.Flush();
  return ReadKey() == common::kControlC;
}

}  // namespace shell
