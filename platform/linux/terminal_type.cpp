#include "platform/linux/terminal_type.h"

#include <cstdlib>

// term.h defines macros with plain names (columns, lines, bell...): it
// comes after every other header.
#include <curses.h>
#include <term.h>

namespace platform_linux {

namespace {

// A string capability; empty when the terminal has none.
std::string Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return "";
  }
  return value;
}

}  // namespace

bool DescribeTerminal(int descriptor, const vt::Charset& charset,
                      vt::TerminalTraits& traits, std::string& refusal) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == 0) {
    refusal = "TERM is not set, so the terminal's type is unknown";
    return false;
  }
  int error = 0;
  if (setupterm(name, descriptor, &error) != OK) {
    refusal = std::string("TERM=") + name + " is not a terminal type that " +
              "terminfo knows";
    return false;
  }
  if (Capability("cup").empty()) {
    refusal =
        std::string("the terminal (TERM=") + name + ") cannot place the cursor";
    return false;
  }
  traits.backColourErase = tigetflag(const_cast<char*>("bce")) > 0;
  vt::LineDrawing drawing{Capability("acsc"), Capability("smacs"),
                          Capability("rmacs")};
  traits.glyphs = vt::GlyphTable(charset, drawing);
  return true;
}

}  // namespace platform_linux
