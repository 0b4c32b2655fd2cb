// The .COM packer: a host-side build step that stores a program's image
// compressed, behind a small 16-bit stub that unpacks it in place at start.
//
// The packed file is the mover, the stream and the decoder. DOS loads it at
// 100h; the mover checks the DOS version and the memory block, sets the
// stack above where the copy will end, copies the stream and the decoder
// upwards, and jumps into the copy of the decoder, which writes the image
// back at 100h and jumps to it. The image then starts as it always does
// (its own start-up code zeroes everything above it that the stub used).
//
// The stream is a bit-flagged LZ77 code, bits taken most significant first
// from bytes met in the stream as the decoder needs them:
//   0, byte                       a literal byte
//   1, gamma(high + 1), low byte, gamma(length - 1)
//                                 a copy of length >= 2 bytes from
//                                 distance (high * 256 + low + 1) back
// where gamma(v >= 1) is, for each bit of v below its leading one (most
// significant first), a 1 and that bit, then a 0. The decoder stops when
// it has written the whole image.
#pragma once

#include <cstdint>
#include <vector>

namespace toolchain {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kComOrigin = 0x100;

// Where a packed file puts things at start-up, as offsets in its segment.
struct PackedLayout {
  unsigned moverSize = 0;    // at 100h, the first part of the file
  unsigned streamSize = 0;   // after the mover in the file
  unsigned decoderSize = 0;  // after the stream in the file
  unsigned streamCopy = 0;   // where the stream is copied to; the decoder
                             // follows it
  unsigned stackTop = 0;     // the stub's stack, the end of what it uses
};

struct PackedCom {
  Bytes file;  // the image itself when packing does not pay
  bool packed = false;
  PackedLayout layout;
};

// Packs the image of a program that needs its segment up to memoryEnd (the
// PSP, image, data and stack). The stub never uses memory beyond that
// end; when it would, or when the packed file is no smaller, the image is
// returned as it is.
[[nodiscard]] PackedCom PackCom(const Bytes& image, unsigned memoryEnd);

// What the stub does, on a model of the segment: loads the file at 100h,
// copies as the mover does and decodes as the decoder does. Returns the
// image, or nothing when a write of the decoder would land on stream bytes
// not yet read (the in-place rule) or the stream is malformed.
[[nodiscard]] bool UnpackInPlace(const PackedCom& packed, unsigned imageSize,
                                 Bytes& image);

}  // namespace toolchain
