// What the helpers that start a program share: the words of their own
// tail, and running a program with a tail of their choosing.
#pragma once

#include "common/ascii.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"

extern "C" {
// Paragraphs from the PSP to the end of the image (toolchain/dos/com.ld).
extern const char __image_paragraphs[];
}

namespace helpers {

// The word of `tail` from `position` on, blanks before it skipped, as a
// string in `word`; the position after it.
inline unsigned CopyWord(const char* tail, unsigned position, char* word) {
  while (tail[position] == ' ') ++position;
  unsigned length = 0;
  while (tail[position] != 0 && tail[position] != ' ') {
    word[length++] = tail[position++];
  }
  word[length] = 0;
  return position;
}

// Runs `program` with the tail `tail` (up to its NUL or `end`, at most 126
// bytes) after giving back the memory we do not use, so that the child has
// room. Its exit code, or 255 when it could not start.
[[nodiscard]] inline uint8_t RunProgram(const char* program, const char* tail,
                                        char end = 0) {
  (void)dos::ResizeMemory(
      dos::CodeSegment(),
      uint16_t(reinterpret_cast<uintptr_t>(__image_paragraphs)));
  static uint8_t childTail[128];
  uint8_t length = 0;
  while (tail[length] != 0 && tail[length] != end && length < 126) {
    childTail[1 + length] = uint8_t(tail[length]);
    ++length;
  }
  childTail[0] = length;
  childTail[1 + length] = common::kCarriageReturn;
  uint16_t segment = dos::CodeSegment();
  dos::ExecParameters block = {
      0,
      {dos::Near(childTail), segment},
      {dos::kPspFirstFcb, segment},
      {dos::kPspSecondFcb, segment},
  };
  uint16_t error = dos::Execute(program, block);
  return error != 0 ? 255 : dos::ChildExitCode();
}

}  // namespace helpers
