#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/vt/keys.h"

namespace platform_vt {
namespace {

struct KeyRow {
  const char* sent;
  std::vector<platform::Keystroke> keys;
};

const KeyRow kKeyRows[] = {
    {"a", {0x1E61}},
    {"A", {0x1E41}},
    {"1 ~", {0x0231, 0x3920, 0x297E}},
    {"\r", {0x1C0D}},
    {"\x7f", {0x0E08}},
    {"\x08", {0x0E08}},
    {"\t", {0x0F09}},
    {"\x1b[Z", {0x0F00}},
    {"\x03", {0x2E03}},
    {"\x01\x1a", {0x1E01, 0x2C1A}},
    {"\x1b[A", {0x4800}},
    {"\x1bOA", {0x4800}},
    {"\x1b[1;5A", {0x8D00}},
    {"\x1b[1;5B", {0x9100}},
    {"\x1b[1;3D", {0x9B00}},
    {"\x1b[1;2C", {0x4D00}},
    {"\x1b[H\x1b[F\x1b[1~\x1b[4~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"\x1b[1;5H", {0x7700}},
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    {"\x1b[3;5~\x1b[6;5~", {0x9300, 0x7600}},
    {"\x1bOP\x1bOS\x1b[15~\x1b[21~", {0x3B00, 0x3E00, 0x3F00, 0x4400}},
    {"\x1b[11~", {0x3B00}},
    {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", {0x5400, 0x5E00, 0x6800}},
    {"\x1b[23~\x1b[24~\x1b[24;2~", {0x8500, 0x8600, 0x8800}},
    {"\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
    {"\x1bx\x1bX\x1b"
     "1\x1b=",
     {0x2D00, 0x2D00, 0x7800, 0x8300}},
    {"\x1b\r\x1b\x7f", {0x1C00, 0x0E00}},
    {"\x1b\x1b", {0x011B, 0x011B}},
    {"é┌", {0x0082, 0x00DA}},
    {"€a", {0x1E61}},                    // no CP437 form: dropped
    {"\xC3\r\xE2\r", {0x1C0D, 0x1C0D}},  // broken: Enter kept
    {"\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80"
     "b",
     {0x3062}},                                  // not UTF-8
    {"\x1b[99~b\x1b[?1;2cb", {0x3062, 0x3062}},  // unknown: dropped whole
    {"\x1b[4294967298~b", {0x3062}},  // 2 past 2^32: no key, not Insert
    {"☺♪⌂a", {0x1E61}},  // glyphs of 01h, 0Dh, 7Fh: never control keys
};

TEST(KeyDecoder, TerminalBytesBecomeBiosKeystrokes) {
  for (const KeyRow& row : kKeyRows) {
    KeyDecoder decoder;
    std::string sent = row.sent;
    decoder.Add(sent.data(), sent.size());
    std::vector<platform::Keystroke> keys;
    decoder.Decode(true, keys);
    EXPECT_EQ(keys, row.keys) << testing::PrintToString(sent);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceAndTakesALoneEscAsEsc) {
  KeyDecoder decoder;
  std::vector<platform::Keystroke> keys;
  decoder.Add("\x1b[1;", 4);
  decoder.Decode(false, keys);
  EXPECT_TRUE(keys.empty());
  decoder.Add("5A\x1b", 3);
  decoder.Decode(false, keys);
  EXPECT_EQ(keys, std::vector<platform::Keystroke>{0x8D00});
  EXPECT_TRUE(decoder.HasUnfinished());
  decoder.Decode(true, keys);
  EXPECT_EQ(keys, (std::vector<platform::Keystroke>{0x8D00, 0x011B}));
  decoder.Add("\xE2\x94", 2);
  decoder.Decode(false, keys);
  decoder.Add("\x8C", 1);
  decoder.Decode(false, keys);
  EXPECT_EQ(keys.back(), 0x00DA);
}

// Only an Esc that may stand alone is decided by the clock; a sequence or a
// character that has begun waits for the rest of its bytes.
TEST(KeyDecoder, OnlyALoneEscAwaitsItsDecision) {
  const std::pair<const char*, bool> kRows[] = {
      {"\x1b", true},     {"a\x1b", true},      {"\x1b]", true},
      {"\x1bP", true},    {"\x1b[", false},     {"\x1bO", false},
      {"\x1b[1;", false}, {"\x1b]0;ti", false}, {"\xE2\x94", false},
      {"", false},
  };
  for (const auto& [sent, awaits] : kRows) {
    KeyDecoder decoder;
    decoder.Add(sent, strlen(sent));
    std::vector<platform::Keystroke> keys;
    decoder.Decode(false, keys);
    EXPECT_EQ(decoder.AwaitsEscapeDecision(), awaits)
        << testing::PrintToString(std::string(sent));
  }
}

// What a typed character becomes: a character with a printable CP437 form
// is that byte; anything else, the glyphs of the control codes among them,
// is refused with the bell and never acts as a control key. The terminal's
// reports are never keys either. Each row is followed by an 'a', which
// must survive it.
struct RefusedRow {
  const char* name;
  std::string sent;
  std::vector<platform::Keystroke> keys;  // before the 'a'
  bool refused;
};

const RefusedRow kRefusedRows[] = {
    {"e acute", "é", {0x0082}, false},
    {"heart, not Ctrl-C", "♥", {}, true},
    {"note, not Enter", "♪", {}, true},
    {"arrow, not Esc", "←", {}, true},
    {"inverse bullet, not Backspace", "◘", {}, true},
    {"house of 7Fh", "⌂", {}, true},
    {"outside CP437", "漢€", {}, true},
    {"invalid byte", "\xFF", {}, true},
    {"stray lead byte before Enter", "\xE2\r", {0x1C0D}, true},
    {"overlong slash", "\xC0\xAF", {}, true},
    {"surrogate", "\xED\xA0\x80", {}, true},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {}, true},
    {"parameter past 2^32, not Insert", "\x1b[4294967298~", {}, false},
    {"modifier past 2^31", "\x1b[1;2147483653A", {}, false},
    {"device attributes", "\x1b[?1;2c\x1b[>0;276;0c", {}, false},
    {"mode report", "\x1b[?2004;1$y", {}, false},
    {"extended cursor report", "\x1b[?6;1;1R", {}, false},
    {"cursor report not asked for", "\x1b[25;80R", {}, false},
    {"colour answers",
     "\x1b]11;rgb:0/0/0\x07\x1b]10;rgb:f/f/f\x1b\\",
     {},
     false},
    {"capability answers",
     "\x1bP1$r0m\x1b\\\x1bP>|xterm(379)\x1b\\",
     {},
     false},
};

void PrintTo(const RefusedRow& row, std::ostream* out) { *out << row.name; }

class TypedCharacter : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(TypedCharacter, IsAPrintableCp437ByteOrRefused) {
  const RefusedRow& row = GetParam();
  KeyDecoder decoder;
  std::string sent = row.sent + "a";
  decoder.Add(sent.data(), sent.size());
  std::vector<platform::Keystroke> keys;
  decoder.Decode(true, keys);
  std::vector<platform::Keystroke> expected = row.keys;
  expected.push_back(0x1E61);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(decoder.TakeRefused() > 0, row.refused);
}

INSTANTIATE_TEST_SUITE_P(Host, TypedCharacter,
                         ::testing::ValuesIn(kRefusedRows),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (isalnum(uint8_t(*c))) name += *c;
                           }
                           return name;
                         });

TEST(KeyDecoder, ACursorReportDueIsTakenOutHoweverLateAndInPieces) {
  KeyDecoder decoder;
  std::vector<platform::Keystroke> keys;
  // Not asked for, ESC [ 1 ; 5 R is Ctrl-F3.
  decoder.Add("\x1b[1;5R", 6);
  decoder.Decode(true, keys);
  EXPECT_EQ(keys, std::vector<platform::Keystroke>{0x6000});
  keys.clear();
  decoder.ExpectCursorReport();
  // Its pieces come with more than the wait for a sequence between them.
  decoder.Add("x\x1b[1", 4);
  decoder.Decode(true, keys);
  decoder.Add(";5R", 3);
  decoder.Decode(true, keys);
  decoder.Add("\x1b[1;5R", 6);
  decoder.Decode(true, keys);
  EXPECT_EQ(keys, (std::vector<platform::Keystroke>{0x2D78, 0x6000}));
}

// A sequence or report string that never ends is skipped as it comes, not
// kept and scanned again with every read; nothing of it becomes a key.
TEST(KeyDecoder, EndlessSequencesAreNeitherKeptNorKeys) {
  const std::pair<std::string, std::string> kEndless[] = {
      {"\x1b[", "~"}, {"\x1b]0;", "\x07"}, {"\x1bP1$r", "\x1b\\"}};
  for (const auto& [start, end] : kEndless) {
    KeyDecoder decoder;
    std::vector<platform::Keystroke> keys;
    decoder.Add(start.data(), start.size());
    const std::string chunk(4096, start[1] == '[' ? '1' : 'x');
    for (int i = 0; i < 256; ++i) {
      decoder.Add(chunk.data(), chunk.size());
      decoder.Decode(false, keys);
      ASSERT_FALSE(decoder.HasUnfinished()) << start;
    }
    std::string rest = end + "a";
    decoder.Add(rest.data(), rest.size());
    decoder.Decode(true, keys);
    EXPECT_EQ(keys, std::vector<platform::Keystroke>{0x1E61}) << start;
  }
}

// A report string cut just after its ESC ] or ESC P is still a report.
TEST(KeyDecoder, AReportStringCutAfterItsIntroducerIsNoKeys) {
  for (const std::string start : {"\x1b]", "\x1bP"}) {
    KeyDecoder decoder;
    std::vector<platform::Keystroke> keys;
    decoder.Add(start.data(), start.size());
    decoder.Decode(false, keys);
    const std::string rest = "11;rgb:0000/0000/0000\x1b\\a";
    decoder.Add(rest.data(), rest.size());
    decoder.Decode(true, keys);
    EXPECT_EQ(keys, std::vector<platform::Keystroke>{0x1E61}) << start;
  }
}

// A report string ends at an ESC that is not its terminator, whether it is
// read whole or skipped as too long, and what follows is read as keys.
TEST(KeyDecoder, AReportStringEndsAtAnEscapeThatIsNotItsTerminator) {
  for (size_t length : {size_t(5), size_t(600)}) {
    const std::string sent = "\x1b]0;" + std::string(length, 't') +
                             "\x1bxa\x1b]0;t\x07"
                             "b";
    KeyDecoder decoder;
    std::vector<platform::Keystroke> keys;
    decoder.Add(sent.data(), sent.size());
    decoder.Decode(true, keys);
    EXPECT_EQ(keys, (std::vector<platform::Keystroke>{0x2D00, 0x1E61, 0x3062}))
        << length;
  }
}

// A sequence too long for any key is no key however it arrives: whole, or
// in pieces that leave it unfinished past its limit.
TEST(KeyDecoder, ASequenceTooLongForAKeyIsNoKeyWholeOrInPieces) {
  const std::string sent = "\x1b[2" + std::string(40, '>') + ";3~b";
  for (size_t piece : {sent.size(), size_t(8), size_t(1)}) {
    KeyDecoder decoder;
    std::vector<platform::Keystroke> keys;
    for (size_t at = 0; at < sent.size(); at += piece) {
      decoder.Add(sent.data() + at, std::min(piece, sent.size() - at));
      decoder.Decode(false, keys);
    }
    decoder.Decode(true, keys);
    EXPECT_EQ(keys, std::vector<platform::Keystroke>{0x3062}) << piece;
  }
}

TEST(KeyDecoder, KeystrokesHandedToAChildDecodeToThemselves) {
  const platform::Keystroke keys[] = {
      0x1E61, 0x1C0D, 0x0E08, 0x2E03, 0x011B, 0x0F00, 0x4800,
      0x8D00, 0x4700, 0x7700, 0x5300, 0x9300, 0x3B00, 0x5400,
      0x3F00, 0x6C00, 0x8500, 0x8C00, 0x2D00, 0x7800, 0x0082};
  for (platform::Keystroke key : keys) {
    std::string bytes = BytesOfKeystroke(key);
    KeyDecoder decoder;
    decoder.Add(bytes.data(), bytes.size());
    std::vector<platform::Keystroke> decoded;
    decoder.Decode(true, decoded);
    EXPECT_EQ(decoded, std::vector<platform::Keystroke>{key})
        << std::hex << key << " " << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace platform_vt
