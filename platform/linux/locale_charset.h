// The charset of the user's locale (LC_ALL, LC_CTYPE, LANG), in which both
// programs read keys, draw, hand on command lines and show names.
#pragma once

#include <langinfo.h>

#include <clocale>

#include "platform/vt/charset.h"

namespace platform_linux {

// Takes the locale's LC_CTYPE for the C library the first time, so that the
// conversions of a Charset of the kind kLocale follow it.
[[nodiscard]] inline const platform_vt::Charset& LocaleCharset() {
  static const platform_vt::Charset charset = [] {
    std::setlocale(LC_CTYPE, "");
    return platform_vt::Charset::Named(nl_langinfo(CODESET));
  }();
  return charset;
}

}  // namespace platform_linux
