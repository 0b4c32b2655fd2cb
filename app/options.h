// The options that kestrova answers on Linux and Windows as GNU programs do:
// --help, -h and --version, each as the whole command line. Any other
// command line goes to the viewer's logic as its command tail; DOS has no
// such options.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kestrova_version.h"

namespace app {

inline constexpr char kUsage[] =
    "Usage: kestrova [/S]\n"
    "The Hidden File Viewer. Without /S it shows its title screen and waits\n"
    "for a key. With /S it asks for a directory and has the command\n"
    "interpreter list its hidden, system, read-only and then all files.\n"
    "\n"
    "  /S          ask for a directory and list it\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n";

inline constexpr char kVersion[] = "kestrova " KESTROVA_VERSION "\n";

// The answer to the command line `arguments` (argv), or nullptr when it is
// no option.
[[nodiscard]] inline const char* AnswerToOption(int count, char** arguments) {
  if (count != 2) return nullptr;
  const char* word = arguments[1];
  if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
    return kUsage;
  }
  if (std::strcmp(word, "--version") == 0) return kVersion;
  return nullptr;
}

// Writes `answer` on standard output; the exit code: 0, or 1 with a line on
// standard error when standard output could not take it.
[[nodiscard]] inline int WriteAnswer(const char* answer) {
  if (std::fputs(answer, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "kestrova: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace app
