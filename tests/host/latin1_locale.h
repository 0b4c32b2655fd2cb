// A Latin-1 locale for the tests, made with localedef in a folder of its
// own (LOCPATH), so that the machine's locales are left alone.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace test_locale {

constexpr const char* kLatin1 = "fr_FR.ISO-8859-1";

// The environment entries that select the locale; empty when localedef
// (Debian's locales package) could not make it.
inline std::vector<std::string> Latin1Environment() {
  struct Made {
    std::string folder;
    bool usable = false;
    Made() {
      char pattern[] = "/tmp/kestrova-locale-XXXXXX";
      if (mkdtemp(pattern) == nullptr) return;
      folder = pattern;
      const std::string locale = folder + "/" + kLatin1;
      // localedef warns, and may exit 1, about rules it does not need: the
      // locale it wrote tells.
      const std::string command =
          "localedef -i fr_FR -f ISO-8859-1 '" + locale + "' >/dev/null 2>&1";
      (void)std::system(command.c_str());
      usable = access((locale + "/LC_CTYPE").c_str(), R_OK) == 0;
    }
    ~Made() {
      if (folder.empty()) return;
      const std::string command = "rm -rf '" + folder + "'";
      (void)std::system(command.c_str());
    }
  };
  static const Made made;
  if (!made.usable) return {};
  return {"LOCPATH=" + made.folder, std::string("LC_ALL=") + kLatin1};
}

}  // namespace test_locale
