// The .COM packer (com_packer.h): an optimal parse of the image into the
// stream's literals and copies, and the stub that unpacks it, as 16-bit
// machine code with each instruction beside its assembly.
#include "toolchain/dos/com_packer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace toolchain {
namespace {

constexpr unsigned kSegmentEnd = 0x10000;
// Room below the stub's stack top for the hardware interrupts that borrow
// the stack while the stub runs (the BIOS's timer and keyboard handlers
// take some 40 bytes); the stub itself pushes a return address and a word.
// It must fit above the image within what the program needs: KESTROVA.COM
// has 264 bytes there.
constexpr unsigned kStubStack = 128;
constexpr unsigned kMaxDistance = 256 * 256;

unsigned GammaBits(unsigned value) {
  unsigned bits = 1;
  while (value > 1) {
    value >>= 1;
    bits += 2;
  }
  return bits;
}

unsigned LiteralBits() { return 1 + 8; }

unsigned CopyBits(unsigned distance, unsigned length) {
  return 1 + GammaBits(((distance - 1) >> 8) + 1) + 8 + GammaBits(length - 1);
}

struct Step {
  unsigned length = 1;  // 1: a literal
  unsigned distance = 0;
};

// The cheapest sequence of literals and copies, by bits, from the end
// back. For one length the nearest distance is never dearer, so each
// distance only adds the lengths that no nearer one reached, and once one
// reaches the end no farther one is looked at.
std::vector<Step> Parse(const Bytes& image) {
  const unsigned size = static_cast<unsigned>(image.size());
  std::vector<unsigned> cost(size + 1, 0);
  std::vector<Step> best(size + 1);
  for (unsigned at = size; at-- > 0;) {
    cost[at] = LiteralBits() + cost[at + 1];
    best[at] = Step{};
    unsigned reached = 1;
    const unsigned farthest = std::min(at, kMaxDistance);
    for (unsigned distance = 1; distance <= farthest; ++distance) {
      unsigned length = 0;
      while (at + length < size &&
             image[at + length] == image[at - distance + length]) {
        ++length;
      }
      for (unsigned take = reached + 1; take <= length; ++take) {
        const unsigned bits = CopyBits(distance, take) + cost[at + take];
        if (bits < cost[at]) {
          cost[at] = bits;
          best[at] = Step{take, distance};
        }
      }
      reached = std::max(reached, length);
      if (reached == size - at) break;  // no farther copy can be longer
    }
  }
  std::vector<Step> steps;
  for (unsigned at = 0; at < size; at += best[at].length) {
    steps.push_back(best[at]);
  }
  return steps;
}

// Bytes in the order the decoder reads them: a byte of flag bits is taken
// where the decoder needs its first bit.
class StreamWriter {
 public:
  void Bit(unsigned bit) {
    if (bitsLeft_ == 0) {
      flagsAt_ = bytes_.size();
      bytes_.push_back(0);
      bitsLeft_ = 8;
    }
    --bitsLeft_;
    bytes_[flagsAt_] |= static_cast<std::uint8_t>(bit << bitsLeft_);
  }
  void Gamma(unsigned value) {
    unsigned top = 1;
    while ((value >> top) != 0) ++top;
    for (unsigned bit = top - 1; bit-- > 0;) {
      Bit(1);
      Bit((value >> bit) & 1);
    }
    Bit(0);
  }
  void Byte(std::uint8_t byte) { bytes_.push_back(byte); }
  [[nodiscard]] unsigned Size() const {
    return static_cast<unsigned>(bytes_.size());
  }
  [[nodiscard]] const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t flagsAt_ = 0;
  unsigned bitsLeft_ = 0;
};

// The stream, and how far the decoder's writes run ahead of its reads at
// worst (after each step; within a copy it only reads behind).
struct Stream {
  Bytes bytes;
  int lead = 0;
};

Stream Encode(const Bytes& image) {
  StreamWriter writer;
  int lead = 0;
  unsigned written = 0;
  for (const Step& step : Parse(image)) {
    if (step.length == 1) {
      writer.Bit(0);
      writer.Byte(image[written]);
    } else {
      writer.Bit(1);
      writer.Gamma(((step.distance - 1) >> 8) + 1);
      writer.Byte(static_cast<std::uint8_t>(step.distance - 1));
      writer.Gamma(step.length - 1);
    }
    written += step.length;
    lead = std::max(
        lead, static_cast<int>(written) - static_cast<int>(writer.Size()));
  }
  return Stream{writer.bytes(), lead};
}

// Machine code with short and near jumps to labels placed later or earlier.
class Code {
 public:
  explicit Code(unsigned origin) : origin_(origin) {}
  Code& operator()(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  Code& Word(unsigned word) {
    return (*this)({static_cast<std::uint8_t>(word),
                    static_cast<std::uint8_t>(word >> 8)});
  }
  // A jump's operand, relative to the end of the instruction.
  Code& Short(int label) { return Jump(label, 1); }
  Code& Near(int label) { return Jump(label, 2); }
  Code& Absolute(int label) {
    fixups_.push_back({bytes_.size(), label, 2, true});
    return Word(0);
  }
  void Place(int label) { Define(label, Here()); }
  void Define(int label, unsigned address) { labels_[label] = address; }
  [[nodiscard]] unsigned Here() const {
    return origin_ + static_cast<unsigned>(bytes_.size());
  }
  Bytes Finish() {
    for (const Fixup& fixup : fixups_) {
      const unsigned target = labels_[fixup.label];
      const unsigned after =
          origin_ + static_cast<unsigned>(fixup.at) + fixup.width;
      const unsigned value = fixup.absolute ? target : target - after;
      bytes_[fixup.at] = static_cast<std::uint8_t>(value);
      if (fixup.width == 2) {
        bytes_[fixup.at + 1] = static_cast<std::uint8_t>(value >> 8);
      }
    }
    return bytes_;
  }

 private:
  struct Fixup {
    std::size_t at;
    int label;
    unsigned width;
    bool absolute;
  };
  Code& Jump(int label, unsigned width) {
    fixups_.push_back({bytes_.size(), label, width, false});
    for (unsigned i = 0; i < width; ++i) bytes_.push_back(0);
    return *this;
  }
  unsigned origin_;
  Bytes bytes_;
  std::vector<Fixup> fixups_;
  unsigned labels_[16] = {};
};

// Each instruction beside its assembly, in columns.
// clang-format off
// The decoder, run from its copy at `at`: DS=ES=SS=CS, direction up.
Bytes Decoder(unsigned at, unsigned streamCopy, unsigned imageEnd) {
  enum { kNext, kCopy, kCheck, kGamma, kGammaLoop, kGammaDone, kBit,
         kBitDone };
  Code c(at);
  c({0xBE}).Word(streamCopy);        // mov si, stream
  c({0xBF}).Word(kComOrigin);        // mov di, 100h
  c({0xB2, 0x80});                   // mov dl, 80h: no flag bits yet
  c.Place(kNext);
  c({0xE8}).Near(kBit);              // call bit
  c({0x72}).Short(kCopy);            // jc copy
  c({0xA4});                         // movsb: a literal
  c({0xEB}).Short(kCheck);           // jmp check
  c.Place(kCopy);
  c({0xE8}).Near(kGamma);            // call gamma: cx = high + 1
  c({0x49});                         // dec cx
  c({0x88, 0xCF});                   // mov bh, cl
  c({0xAC});                         // lodsb
  c({0x88, 0xC3});                   // mov bl, al: bx = distance - 1
  c({0xE8}).Near(kGamma);            // call gamma: cx = length - 1
  c({0x41});                         // inc cx
  c({0x56});                         // push si
  c({0x89, 0xFE});                   // mov si, di
  c({0x29, 0xDE});                   // sub si, bx
  c({0x4E});                         // dec si
  c({0xF3, 0xA4});                   // rep movsb: byte by byte, so a copy
                                     // may overlap what it writes
  c({0x5E});                         // pop si
  c.Place(kCheck);
  c({0x81, 0xFF}).Word(imageEnd);    // cmp di, end of the image
  c({0x72}).Short(kNext);            // jb next
  c({0xB8}).Word(kComOrigin);        // mov ax, 100h
  c({0xFF, 0xE0});                   // jmp ax: the image's own start
  c.Place(kGamma);
  c({0xB9}).Word(1);                 // mov cx, 1
  c.Place(kGammaLoop);
  c({0xE8}).Near(kBit);              // call bit
  c({0x73}).Short(kGammaDone);       // jnc done
  c({0xE8}).Near(kBit);              // call bit
  c({0x11, 0xC9});                   // adc cx, cx
  c({0xEB}).Short(kGammaLoop);       // jmp loop
  c.Place(kGammaDone);
  c({0xC3});                         // ret
  c.Place(kBit);                     // the next flag bit into CF; DL holds
  c({0x00, 0xD2});                   // add dl, dl   the bits left above a
  c({0x75}).Short(kBitDone);         // jnz done     marker bit
  c({0x8A, 0x14});                   // mov dl, [si]
  c({0x46});                         // inc si
  c({0x10, 0xD2});                   // adc dl, dl: the marker in, bit out
  c.Place(kBitDone);
  c({0xC3});                         // ret
  return c.Finish();
}

// The mover, at 100h. The checks are those of the image's own start-up
// code, done first because the copy needs the memory: on DOS 1.x the end
// at once, and "Out of memory" with exit code 1 when the block is short.
Bytes Mover(const PackedLayout& layout) {
  enum { kDos1, kOutOfMemory, kDecoder, kText };
  const unsigned moved = layout.streamSize + layout.decoderSize;
  const unsigned from = kComOrigin + layout.moverSize;
  Code c(kComOrigin);
  c({0xB4, 0x30});                   // mov ah, 30h
  c({0xCD, 0x21});                   // int 21h: DOS version, AL major
  c({0x3C, 0x02});                   // cmp al, 2
  c({0x72}).Short(kDos1);            // jb dos1
  c({0x8C, 0xC8});                   // mov ax, cs
  c({0x8B, 0x16}).Word(2);           // mov dx, [2]: the segment beyond the
  c({0x29, 0xC2});                   // sub dx, ax   block
  c({0x81, 0xFA}).Word((layout.stackTop + 15) / 16);  // cmp dx, paragraphs
  c({0x72}).Short(kOutOfMemory);     // jb out_of_memory
  c({0xBC}).Word(layout.stackTop);   // mov sp, stack top
  c({0xBE}).Word(from + moved - 1);  // mov si, last byte of the file
  c({0xBF}).Word(layout.streamCopy + moved - 1);  // mov di, last of copy
  c({0xB9}).Word(moved);             // mov cx, bytes
  c({0xFD});                         // std: from the top, as the copy
  c({0xF3, 0xA4});                   // rep movsb   lies above the file
  c({0xFC});                         // cld
  c({0xE9}).Near(kDecoder);          // jmp decoder's copy
  c.Place(kOutOfMemory);
  c({0xBA}).Absolute(kText);         // mov dx, text
  c({0xB4, 0x09});                   // mov ah, 09h
  c({0xCD, 0x21});                   // int 21h: write a "$"-ended text
  c({0xB8, 0x01, 0x4C});             // mov ax, 4C01h
  c({0xCD, 0x21});                   // int 21h: end with exit code 1
  c.Place(kDos1);
  c({0xCD, 0x20});                   // int 20h: the end on DOS 1.x
  c.Place(kText);
  static const char kOutOfMemoryText[] = "\r\nOut of memory\r\n$";
  for (const char* p = kOutOfMemoryText; *p != 0; ++p) {
    c({static_cast<std::uint8_t>(*p)});
  }
  c.Define(kDecoder, layout.streamCopy + layout.streamSize);
  return c.Finish();
}

}  // namespace

// clang-format on

PackedCom PackCom(const Bytes& image, unsigned memoryEnd) {
  PackedCom unpacked{image, false, {}};
  if (image.empty()) return unpacked;
  const unsigned imageEnd = kComOrigin + static_cast<unsigned>(image.size());
  const Stream stream = Encode(image);

  PackedLayout layout;
  layout.moverSize = static_cast<unsigned>(Mover(layout).size());
  layout.decoderSize = static_cast<unsigned>(Decoder(0, 0, 0).size());
  layout.streamSize = static_cast<unsigned>(stream.bytes.size());
  layout.streamCopy =
      kComOrigin + static_cast<unsigned>(std::max(stream.lead, 0));
  layout.streamCopy =
      std::max(layout.streamCopy, kComOrigin + layout.moverSize);
  layout.stackTop = (layout.streamCopy + layout.streamSize +
                     layout.decoderSize + kStubStack + 1) &
                    ~1u;

  const unsigned fileSize =
      layout.moverSize + layout.streamSize + layout.decoderSize;
  if (fileSize >= image.size() || layout.stackTop > memoryEnd ||
      layout.stackTop > kSegmentEnd) {
    return unpacked;
  }
  PackedCom packed{Mover(layout), true, layout};
  packed.file.insert(packed.file.end(), stream.bytes.begin(),
                     stream.bytes.end());
  const Bytes decoder = Decoder(layout.streamCopy + layout.streamSize,
                                layout.streamCopy, imageEnd);
  packed.file.insert(packed.file.end(), decoder.begin(), decoder.end());
  return packed;
}

bool UnpackInPlace(const PackedCom& packed, unsigned imageSize, Bytes& image) {
  if (!packed.packed) {
    image = packed.file;
    return image.size() == imageSize;
  }
  const PackedLayout& layout = packed.layout;
  Bytes memory(kSegmentEnd, 0);
  std::memcpy(&memory[kComOrigin], packed.file.data(), packed.file.size());
  std::memmove(&memory[layout.streamCopy],
               &memory[kComOrigin + layout.moverSize],
               layout.streamSize + layout.decoderSize);
  // Reads at `read`, writes at `write`; a write may not reach a byte of
  // the stream or of the decoder that is still to be read or run.
  unsigned read = layout.streamCopy;
  unsigned write = kComOrigin;
  const unsigned streamEnd = layout.streamCopy + layout.streamSize;
  const unsigned imageEnd = kComOrigin + imageSize;
  unsigned flags = 0x80;
  bool broken = false;
  auto byte = [&]() -> unsigned {
    if (read >= streamEnd) broken = true;
    return read < streamEnd ? memory[read++] : 0;
  };
  auto bit = [&]() -> unsigned {
    flags <<= 1;
    if ((flags & 0xFF) == 0) flags = (byte() << 1) | 1;
    return (flags >> 8) & 1;
  };
  auto gamma = [&]() -> unsigned {
    unsigned value = 1;
    while (bit() != 0 && value < kMaxDistance) value = value * 2 + bit();
    return value;
  };
  while (write < imageEnd && !broken) {
    if (bit() == 0) {
      memory[write++] = static_cast<std::uint8_t>(byte());
    } else {
      const unsigned high = gamma() - 1;
      const unsigned distance = high * 256 + byte() + 1;
      const unsigned length = gamma() + 1;
      if (distance > write - kComOrigin || write + length > imageEnd) {
        return false;
      }
      for (unsigned i = 0; i < length; ++i, ++write) {
        memory[write] = memory[write - distance];
      }
    }
    if (write > read) return false;
  }
  if (broken || write != imageEnd) return false;
  image.assign(memory.begin() + kComOrigin, memory.begin() + imageEnd);
  return true;
}

}  // namespace toolchain
