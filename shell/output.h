// Standard output of kcommand's core: a fixed buffer written in large
// blocks, the line ending and name encoding of the machine's conventions,
// names shown safely, and the page prompt of DIR /P.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/shell_platform.h"

namespace shell {

// Bytes held before they are written; a block this large goes out at once.
// KCOMMAND.COM is built with less, to run in little more than its size.
#ifndef KCOMMAND_OUTPUT_CAPACITY
#define KCOMMAND_OUTPUT_CAPACITY 8192
#endif
constexpr size_t kOutputCapacity = KCOMMAND_OUTPUT_CAPACITY;

// The rows counted when the screen's height is unknown.
constexpr unsigned kDefaultScreenRows = 25;

enum class Paging : uint8_t { kContinuous, kPausePerScreen };

// Where the lines go: the command's output, or a message that must not mix
// with it (the usage after a wrong start, the report of a failed write).
enum class Stream : uint8_t { kStandardOutput, kStandardError };

class Output {
 public:
  // Kept in static storage and started before each command; Start sets
  // every member, so the object needs no constructor and is zero-filled at
  // start.
  void Start(const Conventions& conventions, Paging paging,
             Stream stream = Stream::kStandardOutput);

  // A line is begun with its width in screen columns, so that the page
  // prompt comes before a line that would not fit; then its parts; then
  // EndLine. A line wider than the screen counts as the rows it wraps to.
  // The width of a name shown in the line is added to `width`, and is only
  // worked out when pages are counted.
  void BeginLine(size_t width, ByteView name = {});
  void Append(ByteView bytes);
  void AppendText(const char* text);  // NUL-terminated
  void AppendName(ByteView name);
  void EndLine();
  // A whole line of plain text (NUL-terminated).
  void Line(const char* text);

  // Writes out what is held. False once anything failed to be written.
  bool Flush();
  // How the writes to standard output went: kWritten, or the first failure.
  [[nodiscard]] WriteResult writeResult() const { return writeResult_; }

  // True after a write failed or Ctrl-C was pressed at the page prompt; the
  // command then stops and the rest of its output is dropped.
  [[nodiscard]] bool stopped() const { return stopped_; }

  [[nodiscard]] const Conventions& conventions() const { return *conventions_; }
  [[nodiscard]] NameEncoding nameEncoding() const {
    return conventions_->nameEncoding;
  }

 private:
  void PutByte(char byte);
  void ShowPagePrompt();
  [[nodiscard]] size_t RowsOf(size_t width) const;

  char buffer_[kOutputCapacity];
  size_t held_;
  const Conventions* conventions_;
  Paging paging_;
  Stream stream_;
  unsigned pageRows_;  // lines per screenful
  unsigned columns_;   // 0: lines are not known to wrap
  unsigned rowsUsed_;
  bool stopped_;
  WriteResult writeResult_;
};

// The screen columns that AppendName gives `name`: one per character, two
// for one that a terminal shows wide (CJK, emoji).
[[nodiscard]] size_t NameWidth(const Conventions& conventions, ByteView name);

// A line of `text`, " - " and `name` shown safely ("Invalid switch - /X").
void WriteNamingLine(Output& output, ByteView text, ByteView name);

// Waits for one key with everything held written first. True for Ctrl-C.
[[nodiscard]] bool WaitForKey(Output& output);

}  // namespace shell
