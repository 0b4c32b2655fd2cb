// Reads the key sequences of xterm-like terminals and the Linux console:
//   CSI [n][;m] final  cursor, editing and function keys, m = 1 + modifiers
//   SS3 [m] final      the same in application mode
//   CSI [ A-E          F1 to F5 on the Linux console
//   ESC key            Alt with the key
// and recognises the terminal's reports, which are never keys:
//   CSI row ; column R             the cursor position, however late
//   CSI ? ... final, CSI > ...     any sequence with a private marker or an
//   CSI ... $ final                intermediate byte (device attributes,
//                                  modes, extended cursor reports)
//   OSC digit ... BEL or ST        answers to colour and other questions
//   DCS digit or > ... ST          answers to capability questions
// Sequences written back for a child (BytesOfKeystroke):
//   CSI final, CSI 1;m final, CSI n~, CSI n;m~, CSI Z, SS3 P-S, ESC key
#include "platform/vt/keys.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/utf8.h"
#include "platform/pc/scan_codes.h"
#include "platform/vt/cp437.h"
#include "platform/vt/csi.h"

namespace platform_vt {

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
  const platform_pc::ExtendedKey& key;
};
constexpr NamedKey kNamedKeys[] = {
    // final number second  key
    {'A', 0, 0, platform_pc::kUp},     {'B', 0, 0, platform_pc::kDown}, {'C', 0, 0, platform_pc::kRight},
    {'D', 0, 0, platform_pc::kLeft},   {'H', 1, 7, platform_pc::kHome}, {'F', 4, 8, platform_pc::kEnd},
    {0, 2, 0, platform_pc::kInsert},   {0, 3, 0, platform_pc::kDelete}, {0, 5, 0, platform_pc::kPageUp},
    {0, 6, 0, platform_pc::kPageDown}, {'P', 11, 0, platform_pc::kF1},  {'Q', 12, 0, platform_pc::kF2},
    {'R', 13, 0, platform_pc::kF3},    {'S', 14, 0, platform_pc::kF4},  {0, 15, 0, platform_pc::kF5},
    {0, 17, 0, platform_pc::kF6},      {0, 18, 0, platform_pc::kF7},    {0, 19, 0, platform_pc::kF8},
    {0, 20, 0, platform_pc::kF9},      {0, 21, 0, platform_pc::kF10},   {0, 23, 0, platform_pc::kF11},
    {0, 24, 0, platform_pc::kF12},
};

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
constexpr uint8_t kConsoleFunctionKeys[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

using platform_pc::Modifier;

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4.
Modifier ModifierOf(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits & 2) return Modifier::kAlt;
  if (bits & 4) return Modifier::kControl;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kNone;
}

// The keystroke of a whole CSI or SS3 sequence; 0 when it names no key.
Keystroke SequenceKeystroke(const Parameters& parsed, char final) {
  if (parsed.first == kTooLarge || parsed.second == kTooLarge) return 0;
  if (final == 'Z') return platform_pc::kShiftTab;
  if (final == '~') {
    Modifier modifier = ModifierOf(parsed.second);
    for (const NamedKey& key : kNamedKeys) {
      if (parsed.first != 0 &&
          (key.number == parsed.first || key.second == parsed.first)) {
        return platform_pc::KeystrokeOf(key.key, modifier);
      }
    }
    return 0;
  }
  // CSI 1;m X, and SS3 m X as some terminals send it.
  if (parsed.count == 2 && parsed.first != 1) return 0;
  Modifier modifier =
      ModifierOf(parsed.count == 2 ? parsed.second : parsed.first);
  for (const NamedKey& key : kNamedKeys) {
    if (key.final == final) return platform_pc::KeystrokeOf(key.key, modifier);
  }
  return 0;
}

// Keys are never sent with a private marker (CSI ? ..., CSI > ...) or an
// intermediate byte (CSI ... $ y): only the terminal's reports are.
bool IsReportSequence(const std::string& parameters) {
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') {
    return true;
  }
  for (char each : parameters) {
    if (each >= 0x20 && each <= 0x2F) return true;
  }
  return false;
}

enum class Scan { kComplete, kUnfinished };

// Finds the end of a CSI or SS3 sequence that starts at `start` (just after
// its introducer).
Scan FindSequenceEnd(const std::string& bytes, size_t start, size_t& end) {
  for (end = start; end < bytes.size(); ++end) {
    auto byte = uint8_t(bytes[end]);
    if (byte >= 0x40 && byte <= 0x7E) return Scan::kComplete;
    // A broken sequence ends here.
    if (byte < common::kSpace || byte > 0x7E) return Scan::kComplete;
  }
  return Scan::kUnfinished;
}

// What a piece of the pending bytes was.
enum class Kind {
  kKey,           // a keystroke, or nothing (0) for bytes dropped
  kRefused,       // a character that cannot be typed
  kCursorReport,  // ESC [ row ; column R, or a key that looks the same
  kLongSequence,  // a sequence too long for any key: skipped to its end
  kLongString,    // a report string too long to keep: skipped to its end
};

// A key decoded from the front of the pending bytes: how many bytes it took
// (0 while it is unfinished) and its keystroke (0 when it is dropped).
struct Decoded {
  size_t length;
  Keystroke keystroke;
  Kind kind = Kind::kKey;
};

// The longest sequence and report string kept whole while their end has not
// come. Keys are far shorter, and the terminal's reports that we can meet
// are short too; longer ones are skipped as they arrive, never kept.
constexpr size_t kLongestSequence = 32;
constexpr size_t kLongestString = 512;

// What is left when no more bytes are coming: dropped whole, or waited for.
Decoded Unfinished(size_t available, bool finished) {
  return finished ? Decoded{available, 0} : Decoded{0, 0};
}

// A character beyond ASCII in the locale's charset. Only a character with
// a printable CP437 form (80h and up) is a key; anything else, the glyphs
// of the control codes among them, is refused.
Decoded DecodeCharacter(const std::string& bytes, size_t at, bool finished,
                        const Charset& charset) {
  common::utf8::Decoded character =
      charset.Decode(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                     bytes.size() - at, finished);
  if (character.length == 0) return {0, 0};
  uint8_t cp437 = 0;
  if (character.character == common::utf8::kInvalid ||
      !ByteOf(character.character, cp437) || cp437 < 0x80) {
    return {character.length, 0, Kind::kRefused};
  }
  return {character.length, platform_pc::KeystrokeOf(cp437)};
}

// CSI or SS3 from `at`, the ESC; the parameters follow its two bytes.
Decoded DecodeSequence(const std::string& bytes, size_t at, bool finished) {
  size_t start = at + 2;
  size_t end = 0;
  if (FindSequenceEnd(bytes, start, end) == Scan::kUnfinished) {
    size_t available = bytes.size() - at;
    if (available > kLongestSequence) {
      return {available, 0, Kind::kLongSequence};
    }
    return Unfinished(available, finished);
  }
  auto last = uint8_t(bytes[end]);
  if (last < 0x40 || last > 0x7E) return {end - at, 0};
  // Too long for any key, as it is when it comes in pieces and is skipped.
  if (end - at > kLongestSequence) return {end + 1 - at, 0};
  std::string parameters = bytes.substr(start, end - start);
  if (IsReportSequence(parameters)) return {end + 1 - at, 0};
  Parameters parsed = ParseParameters(parameters);
  Keystroke keystroke = SequenceKeystroke(parsed, char(last));
  if (bytes[at + 1] == '[' && last == 'R' && parsed.count == 2) {
    return {end + 1 - at, keystroke, Kind::kCursorReport};
  }
  return {end + 1 - at, keystroke};
}

// A report string (OSC, DCS) from `at`, the ESC: it ends with BEL or with
// ESC \ (ST).
// An ESC before anything but \\ ends the string too and begins what follows,
// as it does when a long string is skipped.
Decoded DecodeString(const std::string& bytes, size_t at, bool finished) {
  for (size_t end = at + 2; end < bytes.size(); ++end) {
    if (bytes[end] == common::kBell) return {end + 1 - at, 0};
    if (bytes[end] != kEscape) continue;
    if (end + 1 == bytes.size() && !finished) break;
    bool terminator = end + 1 < bytes.size() && bytes[end + 1] == '\\';
    return {end - at + (terminator ? 2 : 0), 0};
  }
  size_t available = bytes.size() - at;
  if (available > kLongestString) {
    // A last ESC may begin the terminator: it is left for the skipping.
    bool lastIsEscape = bytes.back() == kEscape;
    return {available - (lastIsEscape ? 1 : 0), 0, Kind::kLongString};
  }
  return Unfinished(available, finished);
}

// The terminal's answers to OSC and DCS questions, not Alt with ] or P: a
// digit (or DCS's '>') follows at once.
bool StartsReportString(const std::string& bytes, size_t at) {
  if (bytes.size() - at < 3) return false;
  char kind = bytes[at + 1];
  char next = bytes[at + 2];
  bool digit = next >= '0' && next <= '9';
  return (kind == ']' && digit) || (kind == 'P' && (digit || next == '>'));
}

Decoded DecodeConsoleFunctionKey(const std::string& bytes, size_t at,
                                 bool finished) {
  if (bytes.size() - at < 4) return Unfinished(bytes.size() - at, finished);
  int index = bytes[at + 3] - 'A';
  if (index < 0 || index >= int(sizeof kConsoleFunctionKeys)) return {4, 0};
  return {4, Keystroke(kConsoleFunctionKeys[index] << 8)};
}

Decoded DecodeEscape(const std::string& bytes, size_t at, bool finished,
                     const Charset& charset) {
  size_t available = bytes.size() - at;
  if (available == 1) return finished ? Decoded{1, 0x011B} : Decoded{0, 0};
  auto next = uint8_t(bytes[at + 1]);
  if (next == kEscape) return {1, 0x011B};
  bool introducer = next == '[' || next == 'O';
  // ESC ] and ESC P may begin a report string: the byte after tells.
  bool mayBeString = next == ']' || next == 'P';
  if ((introducer || mayBeString) && available == 2 && !finished) {
    return {0, 0};
  }
  if (introducer && available > 2) {
    if (next == '[' && bytes[at + 2] == '[') {
      return DecodeConsoleFunctionKey(bytes, at, finished);
    }
    return DecodeSequence(bytes, at, finished);
  }
  if (StartsReportString(bytes, at)) return DecodeString(bytes, at, finished);
  // ESC before a key is Alt with it; characters beyond ASCII have no Alt.
  if (next < 0x80) return {2, platform_pc::KeystrokeOf(next, Modifier::kAlt)};
  Decoded character = DecodeCharacter(bytes, at + 1, finished, charset);
  if (character.length == 0) return {0, 0};
  character.length += 1;
  return character;
}

Decoded DecodeOne(const std::string& bytes, size_t at, bool finished,
                  const Charset& charset) {
  auto byte = uint8_t(bytes[at]);
  if (byte == kEscape) return DecodeEscape(bytes, at, finished, charset);
  if (byte < 0x80) return {1, platform_pc::KeystrokeOf(byte, Modifier::kNone)};
  return DecodeCharacter(bytes, at, finished, charset);
}

// The bytes that go on being skipped after a sequence or string too long to
// keep, from `at`: how many, and whether its end has come.
size_t SkipLongSequence(const std::string& bytes, size_t at, bool& ended) {
  size_t end = at;
  for (; end < bytes.size(); ++end) {
    auto byte = uint8_t(bytes[end]);
    if (byte >= 0x20 && byte <= 0x3F) continue;
    ended = true;
    // The final byte belongs to the sequence; anything else is a key.
    return end - at + (byte >= 0x40 && byte <= 0x7E ? 1 : 0);
  }
  return end - at;
}

size_t SkipLongString(const std::string& bytes, size_t at, bool finished,
                      bool& ended) {
  for (size_t end = at; end < bytes.size(); ++end) {
    if (bytes[end] == common::kBell) {
      ended = true;
      return end + 1 - at;
    }
    if (bytes[end] != kEscape) continue;
    if (end + 1 == bytes.size() && !finished) return end - at;
    ended = true;
    bool terminator = end + 1 < bytes.size() && bytes[end + 1] == '\\';
    return end - at + (terminator ? 2 : 0);
  }
  return bytes.size() - at;
}

// Whether the bytes from `at` to the end may be the start of a cursor
// report: ESC [ and digits and ';'.
bool MayBeCursorReport(const std::string& bytes, size_t at) {
  if (bytes[at] != kEscape) return false;
  if (at + 1 < bytes.size() && bytes[at + 1] != '[') return false;
  for (size_t i = at + 2; i < bytes.size(); ++i) {
    if ((bytes[i] < '0' || bytes[i] > '9') && bytes[i] != ';') return false;
  }
  return true;
}

}  // namespace

std::string KeyDecoder::TakePending() {
  std::string taken;
  taken.swap(pending_);
  skipping_ = Skipping::kNothing;
  return taken;
}

bool KeyDecoder::AwaitsEscapeDecision() const {
  if (skipping_ != Skipping::kNothing || pending_.empty() ||
      pending_[0] != kEscape) {
    return false;
  }
  return pending_.size() == 1 ||
         (pending_.size() == 2 && (pending_[1] == ']' || pending_[1] == 'P'));
}

size_t KeyDecoder::TakeRefused() {
  size_t taken = refused_;
  refused_ = 0;
  return taken;
}

size_t KeyDecoder::Skip(size_t at, bool finished) {
  bool ended = false;
  size_t skipped = skipping_ == Skipping::kSequence
                       ? SkipLongSequence(pending_, at, ended)
                       : SkipLongString(pending_, at, finished, ended);
  if (ended) skipping_ = Skipping::kNothing;
  return skipped;
}

void KeyDecoder::Decode(bool finished, std::vector<Keystroke>& keys) {
  size_t used = 0;
  while (used < pending_.size()) {
    if (skipping_ != Skipping::kNothing) {
      size_t skipped = Skip(used, finished);
      used += skipped;
      if (skipping_ != Skipping::kNothing && used < pending_.size()) break;
      continue;
    }
    // Over a slow link an answer due may come in pieces far apart.
    bool complete =
        finished && !(reportsDue_ > 0 && used + 1 < pending_.size() &&
                      MayBeCursorReport(pending_, used));
    Decoded decoded = DecodeOne(pending_, used, complete, charset_);
    if (decoded.length == 0) break;
    used += decoded.length;
    switch (decoded.kind) {
      case Kind::kRefused:
        ++refused_;
        continue;
      case Kind::kCursorReport:
        // An answer that we are waiting for, however late; without one
        // due, the keys that look the same (Ctrl-F3 is ESC [ 1 ; 5 R).
        if (reportsDue_ > 0) {
          --reportsDue_;
          continue;
        }
        break;
      case Kind::kLongSequence:
        skipping_ = Skipping::kSequence;
        continue;
      case Kind::kLongString:
        skipping_ = Skipping::kString;
        continue;
      case Kind::kKey:
        break;
    }
    if (decoded.keystroke != 0) keys.push_back(decoded.keystroke);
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
    for (int column = 0; column < 4; ++column) {
      if (platform_pc::ScanCodeOf(key.key, Modifier(column)) == scan) {
        return NamedKeyBytes(key, column);
      }
    }
  }
  if (scan == 0x0F) return "\x1b[Z";
  for (int i = 0; platform_pc::kAltRowKeys[i] != 0; ++i) {
    if (platform_pc::kAltRowFirstScan + i == scan) {
      return std::string("\x1b") + platform_pc::kAltRowKeys[i];
    }
  }
  // Alt with a letter or another key of the main block; downwards, so that
  // a letter is sent in lower case.
  for (uint8_t character = 0x7E; character > 0x20; --character) {
    if (platform_pc::ScanCodeOf(character) == scan) {
      return std::string("\x1b") + char(character);
    }
  }
  return "";
}

}  // namespace

std::string BytesOfKeystroke(Keystroke keystroke, const Charset& charset) {
  auto character = uint8_t(keystroke & 0xFF);
  auto scan = uint8_t(keystroke >> 8);
  if (character == 0 || (character == 0xE0 && scan != 0)) {
    return ExtendedKeyBytes(scan);
  }
  // Terminals send DEL for the Backspace key.
  if (keystroke == 0x0E08) return "\x7f";
  if (character < common::kSpace) return std::string(1, char(character));
  std::string bytes;
  if (!charset.Encode(GlyphOf(character), bytes)) return "";
  return bytes;
}

}  // namespace platform_vt
