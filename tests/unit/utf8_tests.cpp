// The one UTF-8 decoder that every layer uses: what is a character, and how
// much of a broken sequence an invalid result covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace {

using common::utf8::Decode;
using common::utf8::kInvalid;

// Every character and invalid sequence in `bytes`, the input being complete.
std::vector<char32_t> DecodeAll(const std::string& bytes) {
  std::vector<char32_t> characters;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at < bytes.size();) {
    // Passing true says that nothing follows, so a sequence cut short at the end comes back as
    // invalid instead of as a request for more bytes.
    const auto decoded = Decode(data + at, bytes.size() - at, true);
    characters.push_back(decoded.character);
    // The loop relies on a length of at least 1 here; a 0 would repeat the same position for ever.
    at += decoded.length;
  }
  return characters;
}

// The number of kInvalid entries matters: it shows how many bytes each invalid result covered.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<char32_t> characters;
};

TEST(Utf8Test, DecodesStrictlyAndNeverEatsTheByteAfterABrokenSequence) {
  // An invalid result covers the longest valid start, or else one byte. E2 82 could begin a
  // character, so before CR it gives one kInvalid. After E0 the byte 80 is not allowed, so E0 80
  // AF gives three, one for each byte.
  const DecodeCase cases[] = {
      {"ascii", "A\r", {U'A', U'\r'}},
      {"two bytes", "\xC3\xA9", {U'é'}},
      {"three bytes", "\xE2\x82\xAC", {U'€'}},
      {"four bytes", "\xF0\x9F\x98\x80", {U'\U0001F600'}},
      {"highest", "\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
      {"overlong two", "\xC0\xAF", {kInvalid, kInvalid}},
      {"overlong three", "\xE0\x80\xAF", {kInvalid, kInvalid, kInvalid}},
      {"overlong four",
       "\xF0\x8F\xBF\xBF",
       {kInvalid, kInvalid, kInvalid, kInvalid}},
      {"surrogate", "\xED\xA0\x80", {kInvalid, kInvalid, kInvalid}},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80",
       {kInvalid, kInvalid, kInvalid, kInvalid}},
      {"F5 lead", "\xF5\x80", {kInvalid, kInvalid}},
      {"stray continuation", "\x80Z", {kInvalid, U'Z'}},
      {"lead before Enter", "\xC3\r", {kInvalid, U'\r'}},
      {"cut three-byte before Enter", "\xE2\x82\r", {kInvalid, U'\r'}},
      {"cut at the end", "a\xF0\x9F", {U'a', kInvalid}},
  };
  for (const DecodeCase& row : cases) {
    EXPECT_EQ(DecodeAll(row.bytes), row.characters) << row.name;
  }
}

TEST(Utf8Test, AValidStartWaitsForMoreUnlessTheInputHasEnded) {
  const uint8_t start[] = {0xE2, 0x82};
  // Length 0 means that more bytes are needed: E2 82 could still become the euro sign with AC.
  EXPECT_EQ(Decode(start, 2, false).length, 0u);
  EXPECT_EQ(Decode(start, 2, true).length, 2u);
  EXPECT_EQ(Decode(start, 2, true).character, kInvalid);
}

TEST(Utf8Test, StreamDecoderGivesWhatTheWholeBufferGives) {
  const std::string bytes = "\xC3\xA9\xE2\x82\rx\xF0\x9F\x98\x80\xED\xA0";
  common::utf8::StreamDecoder decoder;
  std::vector<char32_t> characters;
  for (char byte : bytes) {
    // One byte can yield two results: the CR after E2 82 first ends the broken sequence as
    // kInvalid and then counts itself.
    char32_t out[2];
    const size_t count = decoder.Feed(uint8_t(byte), out);
    characters.insert(characters.end(), out, out + count);
  }
  // Finish reports whether an unfinished start was still held when the input ended, which
  // DecodeAll counts as one kInvalid.
  if (decoder.Finish()) characters.push_back(kInvalid);
  EXPECT_EQ(characters, DecodeAll(bytes));
}

TEST(Utf8Test, EncodesWhatItDecodesAndRefusesWhatIsNoCharacter) {
  // The samples cover each encoded length, from one byte for A to four for the last two.
  for (char32_t character :
       {U'A', U'é', U'€', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
    uint8_t bytes[4];
    const size_t length = common::utf8::Encode(character, bytes);
    ASSERT_NE(length, 0u);
    const auto decoded = Decode(bytes, length, true);
    EXPECT_EQ(decoded.length, length);
    EXPECT_EQ(decoded.character, character);
  }
  uint8_t bytes[4];
  // The first surrogate and the first value past U+10FFFF: a length of 0 is the refusal.
  EXPECT_EQ(common::utf8::Encode(0xD800, bytes), 0u);
  EXPECT_EQ(common::utf8::Encode(0x110000, bytes), 0u);
}

}  // namespace
