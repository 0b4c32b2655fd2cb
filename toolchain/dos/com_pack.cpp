// com_pack IMAGE NEEDS OUTPUT: packs the flat image of a .COM program
// (com_packer.h) into OUTPUT. NEEDS holds the program's memory need in
// paragraphs from the start of its segment, a little-endian word (the
// linker script's .com_needs section). The packed file is checked by
// unpacking it on the model of the stub before it is written; the image
// is written as it is when packing does not pay.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "toolchain/dos/com_packer.h"

namespace {

bool Read(const char* path, toolchain::Bytes& bytes) {
  std::ifstream file(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(file),
               std::istreambuf_iterator<char>());
  return file.good() || file.eof();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: com_pack IMAGE NEEDS OUTPUT\n");
    return 2;
  }
  toolchain::Bytes image, needs;
  if (!Read(argv[1], image) || !Read(argv[2], needs) || needs.size() != 2) {
    std::fprintf(stderr, "com_pack: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  const unsigned memoryEnd = (needs[0] | needs[1] << 8) * 16u;
  const toolchain::PackedCom packed = toolchain::PackCom(image, memoryEnd);
  toolchain::Bytes unpacked;
  if (!toolchain::UnpackInPlace(packed, static_cast<unsigned>(image.size()),
                                unpacked) ||
      unpacked != image) {
    std::fprintf(stderr, "com_pack: %s does not unpack to itself\n", argv[1]);
    return 1;
  }
  std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(packed.file.data()),
               static_cast<std::streamsize>(packed.file.size()));
  if (!output) {
    std::fprintf(stderr, "com_pack: cannot write %s\n", argv[3]);
    return 1;
  }
  if (packed.packed) {
    std::printf(
        "com_pack: %s %zu -> %zu bytes, the stub uses up to %04Xh "
        "of %04Xh\n",
        argv[3], image.size(), packed.file.size(), packed.layout.stackTop,
        memoryEnd);
  } else {
    std::printf("com_pack: %s %zu bytes, stored as it is\n", argv[3],
                image.size());
  }
  return 0;
}
