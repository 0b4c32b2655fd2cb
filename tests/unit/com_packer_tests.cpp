// The .COM packer: what it writes unpacks, in place on the model of the
// stub, to the very image; it stays within the program's memory; and it
// leaves alone what it cannot make smaller.
#include <gtest/gtest.h>

#include <string>

#include "toolchain/dos/com_packer.h"

namespace {

using toolchain::Bytes;

constexpr unsigned kRoomy = 0xFFF0;  // the most a .COM program may need

Bytes Text(unsigned size) {
  const std::string words = "KESTROVA hidden file viewer, DIR /A:H ";
  Bytes bytes;
  for (unsigned i = 0; bytes.size() < size; ++i) {
    bytes.push_back(
        static_cast<std::uint8_t>(words[(i * 7 + i / 38) % words.size()]));
  }
  return bytes;
}

Bytes Noise(unsigned size) {
  Bytes bytes;
  std::uint32_t state = 12345;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  return bytes;
}

// Code-like bytes: a run of zeros (one copy that overlaps itself), text,
// and the text again 20 KiB later (a distance far beyond one byte).
Bytes Mixed() {
  Bytes bytes = Text(3000);
  bytes.insert(bytes.end(), 1000, 0);
  const Bytes noise = Noise(20000);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  const Bytes again = Text(3000);
  bytes.insert(bytes.end(), again.begin(), again.end());
  return bytes;
}

struct RoundTrip {
  const char* name;
  Bytes image;
  bool packs;
};

class ComPackerRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ComPackerRoundTrip, UnpacksInPlaceToTheImage) {
  const Bytes& image = GetParam().image;
  const toolchain::PackedCom packed = toolchain::PackCom(image, kRoomy);
  EXPECT_EQ(packed.packed, GetParam().packs);
  if (packed.packed) {
    EXPECT_LT(packed.file.size(), image.size());
    EXPECT_LE(packed.layout.stackTop, kRoomy);
  } else {
    EXPECT_EQ(packed.file, image);  // never larger than the image
  }
  Bytes unpacked;
  ASSERT_TRUE(toolchain::UnpackInPlace(
      packed, static_cast<unsigned>(image.size()), unpacked));
  EXPECT_EQ(unpacked, image);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ComPackerRoundTrip,
    testing::Values(RoundTrip{"Text", Text(9000), true},
                    RoundTrip{"Zeros", Bytes(8000, 0), true},
                    RoundTrip{"MixedWithFarCopies", Mixed(), true},
                    RoundTrip{"Incompressible", Noise(8000), false},
                    RoundTrip{"OneByte", Bytes{0xC3}, false},
                    RoundTrip{"SmallerThanTheStub", Text(60), false}),
    [](const testing::TestParamInfo<RoundTrip>& info) {
      return std::string(info.param.name);
    });

// The stub's copy and stack lie above the image, within what the program
// needs anyway for its data and stack; with no room there it is not
// packed, so that the packed program never needs more memory.
TEST(ComPackerTest, StaysWithinTheProgramsMemory) {
  const Bytes image = Text(9000);
  const unsigned imageEnd = toolchain::kComOrigin + 9000;
  const toolchain::PackedCom roomy = toolchain::PackCom(image, imageEnd + 2048);
  ASSERT_TRUE(roomy.packed);
  EXPECT_LE(roomy.layout.stackTop, imageEnd + 2048);
  EXPECT_GE(roomy.layout.streamCopy + roomy.layout.streamSize, imageEnd);

  const toolchain::PackedCom tight = toolchain::PackCom(image, imageEnd);
  EXPECT_FALSE(tight.packed);
  EXPECT_EQ(tight.file, image);
}

TEST(ComPackerTest, ACutStreamIsRefused) {
  const Bytes image = Text(9000);
  toolchain::PackedCom packed = toolchain::PackCom(image, kRoomy);
  ASSERT_TRUE(packed.packed);
  packed.layout.streamSize /= 2;
  Bytes unpacked;
  EXPECT_FALSE(toolchain::UnpackInPlace(packed, 9000, unpacked));
}

}  // namespace
