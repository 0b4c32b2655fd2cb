// The decoder of Samba's user.DOSATTRIB values, on values of any bytes and
// any length, each in a block of exactly its size so that a read past the
// value is caught.
//
// Properties: no read outside the value; the same value always gives the
// same answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/linux/kcommand/dos_attributes.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> value(new uint8_t[size]);
  std::memcpy(value.get(), data, size);
  const std::optional<uint32_t> first =
      platform_linux::ParseDosAttrib(value.get(), size);
  const std::optional<uint32_t> second =
      platform_linux::ParseDosAttrib(value.get(), size);
  fuzz::Require(first == second, "the same value, the same attributes");
  return 0;
}
