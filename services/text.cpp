/*
 * Gives each text its own block of platform memory, copied on construction and handed over on a
 * move. An empty text holds a null pointer instead of a block. A failed allocation ends the
 * program, so the code after it needs no check.
 */
#include "services/text.h"

#include "platform/platform.h"
#include "services/run_time_error.h"
#include "services/session.h"

namespace services {

namespace {

uint8_t* Allocate(size_t length) {
  if (length == 0) return nullptr;
  auto* storage = static_cast<uint8_t*>(platform::AllocateMemory(length));
  if (storage == nullptr) RaiseRunTimeError(RunTimeError::kOutOfMemory);
  return storage;
}

void CopyBytes(uint8_t* target, const uint8_t* source, size_t count) {
  for (size_t i = 0; i < count; ++i) target[i] = source[i];
}

}  // namespace

Text::Text(TextView view) {
  KESTROVA_SERVICE_CALL();
  bytes_ = Allocate(view.length());
  length_ = view.length();
  CopyBytes(bytes_, view.bytes(), length_);
}

Text::Text(Text&& other) noexcept
    : bytes_(other.bytes_), length_(other.length_) {
  // The source gives up the block, so its destructor cannot release what this text now owns.
  other.bytes_ = nullptr;
  other.length_ = 0;
}

Text& Text::operator=(const Text& other) {
  // The copy is complete before the move assignment releases the old block.
  if (this != &other) *this = Text(other.view());
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = other.bytes_;
    length_ = other.length_;
    other.bytes_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

Text::~Text() { Release(); }

void Text::Release() {
  platform::ReleaseMemory(bytes_);
  bytes_ = nullptr;
  length_ = 0;
}

Text Text::OfLength(size_t length, uint8_t*& storage) {
  KESTROVA_SERVICE_CALL();
  Text text;
  text.bytes_ = Allocate(length);
  text.length_ = length;
  storage = text.bytes_;
  return text;
}

Text JoinText(TextView left, TextView right) {
  KESTROVA_SERVICE_CALL();
  // Lengths of 32767 in all pass and 32768 is refused. Two full texts add up to 65534, which still
  // fits a 16-bit size_t.
  if (left.length() + right.length() > kTextCapacity) {
    RaiseRunTimeError(RunTimeError::kIllegalFunctionCall);
  }
  uint8_t* storage = nullptr;
  Text joined = Text::OfLength(left.length() + right.length(), storage);
  CopyBytes(storage, left.bytes(), left.length());
  CopyBytes(storage + left.length(), right.bytes(), right.length());
  return joined;
}

}  // namespace services
