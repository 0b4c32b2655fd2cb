// How kcommand shows a file's name: any bytes, as a Linux or a DOS machine
// lists them.
//
// Properties, Linux (UTF-8): what is written is valid UTF-8 with no C0 or
// C1 control, no DEL and no control of writing direction, so that no name
// can move the cursor, change the terminal's state or reorder the line; a
// name of printable characters is written as it is;
// NameWidth counts one column for each character written below U+1100,
// where no character is wide, and one or two for the others. DOS (code page
// 437): one byte for each byte of the name, none below 20h, the others as
// they are; the width is the name's length. Linux in a Latin-1 locale: one
// byte for each, no C0 or C1 control and no DEL, printable ones as they
// are, one column each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/utf8.h"
#include "shell/output.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/shell/fake_shell_platform.h"

namespace {

using fuzz::Require;
using shell::NameEncoding;

bool IsDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsPrintable(char32_t c) {
  return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) &&
         !IsDirectionControl(c);
}

// The first character that a terminal may show two columns wide.
constexpr char32_t kFirstWide = 0x1100;

// The characters of `bytes` if they are all valid and printable, else -1;
// `mayBeWide` counts those from kFirstWide on.
long PrintableCharacters(const std::string& bytes, long* mayBeWide = nullptr) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  long characters = 0;
  if (mayBeWide != nullptr) *mayBeWide = 0;
  for (size_t at = 0; at < bytes.size(); ++characters) {
    const common::utf8::Decoded decoded =
        common::utf8::Decode(data + at, bytes.size() - at, true);
    if (decoded.character == common::utf8::kInvalid ||
        !IsPrintable(decoded.character)) {
      return -1;
    }
    if (mayBeWide != nullptr && decoded.character >= kFirstWide) ++*mayBeWide;
    at += decoded.length;
  }
  return characters;
}

void CheckUtf8(const std::string& name, const std::string& shown,
               size_t width) {
  long mayBeWide = 0;
  const long characters = PrintableCharacters(shown, &mayBeWide);
  Require(characters >= 0, "valid UTF-8, no control");
  if (mayBeWide == 0) {
    Require(width == size_t(characters), "one column for each character");
  }
  Require(width >= size_t(characters) &&
              width <= size_t(characters + mayBeWide),
          "one or two columns for each character");
  if (PrintableCharacters(name) >= 0) {
    Require(shown == name, "a printable name is shown as it is");
  }
}

void CheckCodePage437(const std::string& name, const std::string& shown,
                      size_t width) {
  Require(shown.size() == name.size(), "one byte for each byte");
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = uint8_t(name[i]);
    Require(uint8_t(shown[i]) >= 0x20, "no control byte");
    Require(byte < 0x20 || shown[i] == name[i], "glyphs as they are");
  }
  Require(width == name.size(), "one column for each byte");
}

// Latin-1, as the C library decodes it: every byte is the character of
// its own number.
common::utf8::Decoded DecodeLatin1(const uint8_t* bytes, size_t) {
  return {1, bytes[0]};
}

void CheckLatin1(const std::string& name, const std::string& shown,
                 size_t width) {
  Require(shown.size() == name.size(), "one byte for each byte");
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = uint8_t(shown[i]);
    Require(IsPrintable(byte), "no control byte");
    Require(!IsPrintable(uint8_t(name[i])) || shown[i] == name[i],
            "printable characters as they are");
  }
  Require(width == name.size(), "one column for each character");
}

shell::Output output;  // large: its buffer holds 8 KiB

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fake_shell::Reset();
  fake_shell::Machine& machine = fake_shell::TheMachine();
  machine.conventions = (data[0] & 1) ? fake_shell::kDosConventions
                                      : fake_shell::kLinuxConventions;
  const bool latin1 = (data[0] & 1) == 0 && (data[0] & 2) != 0;
  if (latin1) {
    machine.conventions.nameEncoding = NameEncoding::kLocale;
    machine.conventions.localeDecoder = DecodeLatin1;
  }
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  std::unique_ptr<char[]> exact(new char[name.size() + 1]);
  std::memcpy(exact.get(), name.data(), name.size());

  const common::ByteView view(exact.get(), name.size());
  output.Start(machine.conventions, shell::Paging::kContinuous);
  output.AppendName(view);
  Require(output.Flush(), "written");
  const size_t width = shell::NameWidth(output.conventions(), view);
  if (latin1) {
    CheckLatin1(name, machine.output, width);
  } else if (output.nameEncoding() == NameEncoding::kUtf8) {
    CheckUtf8(name, machine.output, width);
  } else {
    CheckCodePage437(name, machine.output, width);
  }
  return 0;
}
