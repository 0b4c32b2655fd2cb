#include "platform/linux/kcommand/conventions.h"

#include "platform/linux/locale_charset.h"

namespace shell {

namespace {

common::utf8::Decoded DecodeInLocale(const uint8_t* bytes, size_t available) {
  return platform_linux::LocaleCharset().Decode(bytes, available, true);
}

}  // namespace

// Names are shown by the locale's encoding, which the terminal shows them
// in: UTF-8, Latin-1 or any other that the C library has.
const Conventions& TheConventions() {
  static const Conventions conventions = [] {
    Conventions inLocale = kLinuxConventions;
    inLocale.nameEncoding = NameEncoding::kLocale;
    inLocale.localeDecoder = DecodeInLocale;
    return inLocale;
  }();
  return conventions;
}

}  // namespace shell
