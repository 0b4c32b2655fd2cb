#include "platform/linux/terminal_type.h"

#include <cstdlib>

// term.h defines macros with plain names (columns, lines, bell...): it
// comes after every other header.
#include <curses.h>
#include <term.h>

namespace platform_linux {

namespace {

// A string capability as the terminal takes it; empty when the terminal
// has none. Padding ($<2>, $<5.5*/>) is a delay for tputs(), not bytes to
// send: written as it is, it would be drawn as text.
std::string Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return "";
  }
  std::string bytes;
  for (const char* at = value; *at != 0; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = at + 2;
      while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' ||
             *end == '/') {
        ++end;
      }
      if (*end == '>' && end > at + 2) {
        at = end;
        continue;
      }
    }
    bytes += *at;
  }
  return bytes;
}

}  // namespace

std::string Shown(const char* name) {
  std::string shown;
  for (; *name != 0; ++name)
    shown += *name >= ' ' && *name < 0x7F ? *name : '?';
  return shown;
}

bool DescribeTerminal(int descriptor, const platform_vt::Charset& charset,
                      platform_vt::TerminalTraits& traits, std::string& refusal) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == 0) {
    refusal = "TERM is not set, so the terminal's type is unknown";
    return false;
  }
  int error = 0;
  if (setupterm(name, descriptor, &error) != OK) {
    refusal = "TERM=" + Shown(name) + " is not a terminal type that " +
              "terminfo knows";
    return false;
  }
  if (Capability("cup").empty()) {
    refusal = "the terminal (TERM=" + Shown(name) + ") cannot place the cursor";
    return false;
  }
  traits.backColourErase = tigetflag(const_cast<char*>("bce")) > 0;
  platform_vt::LineDrawing drawing{Capability("acsc"), Capability("smacs"),
                                   Capability("rmacs"), Capability("enacs")};
  traits.glyphs = platform_vt::GlyphTable(charset, drawing);
  return true;
}

bool AnswersCursorQuestion() { return !Capability("u7").empty(); }

AlternateScreen DescribeAlternateScreen() {
  return {Capability("smcup"), Capability("rmcup")};
}

}  // namespace platform_linux
