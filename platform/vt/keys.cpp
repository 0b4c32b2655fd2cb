// Reads the key sequences of xterm-like terminals and the Linux console:
//   CSI [n][;m] final  cursor, editing and function keys, m = 1 + modifiers
//   SS3 [m] final      the same in application mode
//   CSI [ A-E          F1 to F5 on the Linux console
//   ESC key            Alt with the key
// Sequences written back for a child (BytesOfKeystroke):
//   CSI final, CSI 1;m final, CSI n~, CSI n;m~, CSI Z, SS3 P-S, ESC key
#include "platform/vt/keys.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/utf8.h"
#include "platform/pc/scan_codes.h"
#include "platform/vt/cp437.h"

namespace vt {

namespace {

using platform::Keystroke;

using common::kEscape;

// A named key, how terminals send it, and its PC scan codes.
//   final: the letter that ends CSI final / SS3 final (0: none)
//   number: n of CSI n~ (0: none), second: another n for the same key
struct NamedKey {
  char final;
  uint8_t number;
  uint8_t second;
  uint8_t plain, shift, control, alt;
};
constexpr NamedKey kNamedKeys[] = {
    // final number second plain shift ctrl  alt       key
    {'A', 0, 0, 0x48, 0x48, 0x8D, 0x98},   // Up
    {'B', 0, 0, 0x50, 0x50, 0x91, 0xA0},   // Down
    {'C', 0, 0, 0x4D, 0x4D, 0x74, 0x9D},   // Right
    {'D', 0, 0, 0x4B, 0x4B, 0x73, 0x9B},   // Left
    {'H', 1, 7, 0x47, 0x47, 0x77, 0x97},   // Home
    {'F', 4, 8, 0x4F, 0x4F, 0x75, 0x9F},   // End
    {0, 2, 0, 0x52, 0x52, 0x92, 0xA2},     // Insert
    {0, 3, 0, 0x53, 0x53, 0x93, 0xA3},     // Delete
    {0, 5, 0, 0x49, 0x49, 0x84, 0x99},     // Page Up
    {0, 6, 0, 0x51, 0x51, 0x76, 0xA1},     // Page Down
    {'P', 11, 0, 0x3B, 0x54, 0x5E, 0x68},  // F1
    {'Q', 12, 0, 0x3C, 0x55, 0x5F, 0x69},  // F2
    {'R', 13, 0, 0x3D, 0x56, 0x60, 0x6A},  // F3
    {'S', 14, 0, 0x3E, 0x57, 0x61, 0x6B},  // F4
    {0, 15, 0, 0x3F, 0x58, 0x62, 0x6C},    // F5
    {0, 17, 0, 0x40, 0x59, 0x63, 0x6D},    // F6
    {0, 18, 0, 0x41, 0x5A, 0x64, 0x6E},    // F7
    {0, 19, 0, 0x42, 0x5B, 0x65, 0x6F},    // F8
    {0, 20, 0, 0x43, 0x5C, 0x66, 0x70},    // F9
    {0, 21, 0, 0x44, 0x5D, 0x67, 0x71},    // F10
    {0, 23, 0, 0x85, 0x87, 0x89, 0x8B},    // F11
    {0, 24, 0, 0x86, 0x88, 0x8A, 0x8C},    // F12
};

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
constexpr uint8_t kConsoleFunctionKeys[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Keystrokes of the control bytes that are keys of their own; the other
// control bytes are Ctrl with a letter or symbol.
struct ControlKey {
  uint8_t byte;
  Keystroke keystroke;
  Keystroke withAlt;
};
constexpr ControlKey kControlKeys[] = {
    // byte  keystroke withAlt     key
    {0x00, 0x0300, 0x0300},  // Ctrl-@ (Ctrl-2)
    {0x08, 0x0E08, 0x0E00},  // Backspace (as Ctrl-H)
    {0x09, 0x0F09, 0xA500},  // Tab
    {0x0D, 0x1C0D, 0x1C00},  // Enter
    {0x1B, 0x011B, 0x0100},  // Esc
    {0x7F, 0x0E08, 0x0E00},  // Backspace
};

// Alt with a digit, minus or equals has scan codes of its own.
constexpr char kAltRowKeys[] = "1234567890-=";
constexpr uint8_t kAltRowFirstScan = 0x78;

enum class Modifier { kNone, kShift, kControl, kAlt };

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4.
Modifier ModifierOf(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits & 2) return Modifier::kAlt;
  if (bits & 4) return Modifier::kControl;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kNone;
}

Keystroke NamedKeystroke(const NamedKey& key, Modifier modifier) {
  const uint8_t scans[] = {key.plain, key.shift, key.control, key.alt};
  return Keystroke(scans[int(modifier)] << 8);
}

// The keystroke of a byte below 80h.
Keystroke AsciiKeystroke(uint8_t byte, Modifier modifier) {
  for (const ControlKey& key : kControlKeys) {
    if (key.byte == byte) {
      return modifier == Modifier::kAlt ? key.withAlt : key.keystroke;
    }
  }
  if (byte < common::kSpace) {
    uint8_t scan = pc::ScanCodeOf(uint8_t(byte + 0x40));
    return modifier == Modifier::kAlt ? Keystroke(scan << 8)
                                      : Keystroke(scan << 8 | byte);
  }
  if (modifier != Modifier::kAlt || byte == ' ') return pc::KeystrokeOf(byte);
  for (int i = 0; kAltRowKeys[i] != 0; ++i) {
    if (kAltRowKeys[i] == byte) return Keystroke((kAltRowFirstScan + i) << 8);
  }
  return Keystroke(pc::ScanCodeOf(byte) << 8);
}

// The parameters of a CSI or SS3 sequence: up to two numbers.
struct Parameters {
  int first = 0;
  int second = 0;
  int count = 0;
};

// Larger numbers name no key or modifier; holding them there keeps a long
// run of digits from overflowing.
constexpr int kParameterCeiling = 10000;

Parameters ParseParameters(const std::string& text) {
  Parameters parsed;
  int* target = &parsed.first;
  for (char each : text) {
    if (each >= '0' && each <= '9') {
      if (parsed.count == 0) parsed.count = 1;
      *target = std::min(*target * 10 + (each - '0'), kParameterCeiling);
    } else if (each == ';' && target == &parsed.first) {
      target = &parsed.second;
      parsed.count = 2;
    }
  }
  return parsed;
}

// The keystroke of a whole CSI or SS3 sequence; 0 when it names no key.
Keystroke SequenceKeystroke(const std::string& parameters, char final) {
  Parameters parsed = ParseParameters(parameters);
  if (final == 'Z') return 0x0F00;  // Shift-Tab
  if (final == '~') {
    Modifier modifier = ModifierOf(parsed.second);
    for (const NamedKey& key : kNamedKeys) {
      if (parsed.first != 0 &&
          (key.number == parsed.first || key.second == parsed.first)) {
        return NamedKeystroke(key, modifier);
      }
    }
    return 0;
  }
  // CSI 1;m X, and SS3 m X as some terminals send it.
  Modifier modifier =
      ModifierOf(parsed.count == 2 ? parsed.second : parsed.first);
  for (const NamedKey& key : kNamedKeys) {
    if (key.final == final) return NamedKeystroke(key, modifier);
  }
  return 0;
}

enum class Scan { kComplete, kUnfinished };

// Finds the end of a CSI or SS3 sequence that starts at `start` (just after
// its introducer).
Scan FindSequenceEnd(const std::string& bytes, size_t start, size_t& end) {
  for (end = start; end < bytes.size(); ++end) {
    auto byte = uint8_t(bytes[end]);
    if (byte >= 0x40 && byte <= 0x7E) return Scan::kComplete;
    if (byte < common::kSpace)
      return Scan::kComplete;  // a broken sequence ends here
  }
  return Scan::kUnfinished;
}

// A key decoded from the front of the pending bytes: how many bytes it took
// (0 while it is unfinished) and its keystroke (0 when it is dropped).
struct Decoded {
  size_t length;
  Keystroke keystroke;
};

// What is left when no more bytes are coming: dropped whole, or waited for.
Decoded Unfinished(size_t available, bool finished) {
  return finished ? Decoded{available, 0} : Decoded{0, 0};
}

// A character in UTF-8; one without a printable CP437 form is dropped. The
// glyphs of the control slots (01h-1Fh, 7Fh) are among those: typed, they
// would be control keys.
Decoded DecodeUtf8(const std::string& bytes, size_t at, bool finished) {
  common::utf8::Decoded character =
      common::utf8::Decode(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                           bytes.size() - at, finished);
  uint8_t cp437 = 0;
  if (character.length == 0 || !ByteOf(character.character, cp437) ||
      common::IsControl(cp437)) {
    return {character.length, 0};
  }
  return {character.length, pc::KeystrokeOf(cp437)};
}

// CSI or SS3 from `at`, the ESC; the parameters follow its two bytes.
Decoded DecodeSequence(const std::string& bytes, size_t at, bool finished) {
  size_t start = at + 2;
  size_t end = 0;
  if (FindSequenceEnd(bytes, start, end) == Scan::kUnfinished) {
    return Unfinished(bytes.size() - at, finished);
  }
  if (uint8_t(bytes[end]) < common::kSpace) return {end - at, 0};
  return {end + 1 - at,
          SequenceKeystroke(bytes.substr(start, end - start), bytes[end])};
}

Decoded DecodeConsoleFunctionKey(const std::string& bytes, size_t at,
                                 bool finished) {
  if (bytes.size() - at < 4) return Unfinished(bytes.size() - at, finished);
  int index = bytes[at + 3] - 'A';
  if (index < 0 || index >= int(sizeof kConsoleFunctionKeys)) return {4, 0};
  return {4, Keystroke(kConsoleFunctionKeys[index] << 8)};
}

Decoded DecodeEscape(const std::string& bytes, size_t at, bool finished) {
  size_t available = bytes.size() - at;
  if (available == 1) return finished ? Decoded{1, 0x011B} : Decoded{0, 0};
  auto next = uint8_t(bytes[at + 1]);
  if (next == kEscape) return {1, 0x011B};
  bool introducer = next == '[' || next == 'O';
  if (introducer && available == 2 && !finished) return {0, 0};
  if (introducer && available > 2) {
    if (next == '[' && bytes[at + 2] == '[') {
      return DecodeConsoleFunctionKey(bytes, at, finished);
    }
    return DecodeSequence(bytes, at, finished);
  }
  // ESC before a key is Alt with it; characters beyond ASCII have no Alt.
  if (next < 0x80) return {2, AsciiKeystroke(next, Modifier::kAlt)};
  Decoded character = DecodeUtf8(bytes, at + 1, finished);
  if (character.length == 0) return {0, 0};
  return {character.length + 1, character.keystroke};
}

Decoded DecodeOne(const std::string& bytes, size_t at, bool finished) {
  auto byte = uint8_t(bytes[at]);
  if (byte == kEscape) return DecodeEscape(bytes, at, finished);
  if (byte < 0x80) return {1, AsciiKeystroke(byte, Modifier::kNone)};
  return DecodeUtf8(bytes, at, finished);
}

}  // namespace

std::string KeyDecoder::TakePending() {
  std::string taken;
  taken.swap(pending_);
  return taken;
}

void KeyDecoder::Decode(bool finished, std::vector<Keystroke>& keys) {
  size_t used = 0;
  while (used < pending_.size()) {
    Decoded decoded = DecodeOne(pending_, used, finished);
    if (decoded.length == 0) break;
    if (decoded.keystroke != 0) keys.push_back(decoded.keystroke);
    used += decoded.length;
  }
  pending_.erase(0, used);
}

namespace {

// xterm's modifier parameter for a column of the named-key table.
constexpr char kModifierParameters[] = {0, '2', '5', '3'};

std::string NamedKeyBytes(const NamedKey& key, int column) {
  char modifier = kModifierParameters[column];
  if (key.final == 0) {
    std::string bytes = "\x1b[" + std::to_string(key.number);
    if (modifier != 0) bytes += std::string(";") + modifier;
    return bytes + "~";
  }
  if (modifier != 0) return std::string("\x1b[1;") + modifier + key.final;
  // F1 to F4 come as SS3 P to S.
  bool functionKey = key.number != 0 && key.final >= 'P';
  return std::string(functionKey ? "\x1bO" : "\x1b[") + key.final;
}

std::string ExtendedKeyBytes(uint8_t scan) {
  for (const NamedKey& key : kNamedKeys) {
    const uint8_t scans[] = {key.plain, key.shift, key.control, key.alt};
    for (int column = 0; column < 4; ++column) {
      if (scans[column] == scan) return NamedKeyBytes(key, column);
    }
  }
  if (scan == 0x0F) return "\x1b[Z";
  for (int i = 0; kAltRowKeys[i] != 0; ++i) {
    if (kAltRowFirstScan + i == scan) {
      return std::string("\x1b") + kAltRowKeys[i];
    }
  }
  // Alt with a letter or another key of the main block; downwards, so that
  // a letter is sent in lower case.
  for (uint8_t character = 0x7E; character > 0x20; --character) {
    if (pc::ScanCodeOf(character) == scan) {
      return std::string("\x1b") + char(character);
    }
  }
  return "";
}

}  // namespace

std::string BytesOfKeystroke(Keystroke keystroke) {
  auto character = uint8_t(keystroke & 0xFF);
  auto scan = uint8_t(keystroke >> 8);
  if (character == 0 || (character == 0xE0 && scan != 0)) {
    return ExtendedKeyBytes(scan);
  }
  // Terminals send DEL for the Backspace key.
  if (keystroke == 0x0E08) return "\x7f";
  if (character < common::kSpace) return std::string(1, char(character));
  std::string bytes;
  AppendGlyph(character, bytes);
  return bytes;
}

}  // namespace vt
