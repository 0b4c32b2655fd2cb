// The 64-bit division that gcc calls on a 386 for uint64_t values.
// The C library's versions are 32-bit code, so the .COM programs have their
// own: shift and subtract, one quotient bit a step.
#include <stdint.h>

namespace {

uint64_t Divide(uint64_t dividend, uint64_t divisor, uint64_t& remainder) {
  uint64_t quotient = 0;
  remainder = 0;
  for (int bit = 63; bit >= 0; --bit) {
    remainder = remainder << 1 | ((dividend >> bit) & 1);
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= uint64_t(1) << bit;
    }
  }
  return quotient;
}

}  // namespace

extern "C" {

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
  uint64_t remainder;
  return Divide(dividend, divisor, remainder);
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
  uint64_t remainder;
  Divide(dividend, divisor, remainder);
  return remainder;
}

}  // extern "C"
