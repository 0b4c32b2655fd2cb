// kcommand's command-line parser, on DOS's and on Linux's reading of words
// that begin with "/".
//
// Properties: a line that is accepted holds no unquoted |, <, &, ; or >>,
// and an unquoted > only as PAUSE's one "> NUL"; DIR's path holds no
// quotation mark and fits its buffer; a refusal names a part of the line.
// Quotation marks are counted over the line on their own, apart from the
// parser: blanks end words only outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "shell/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::Require;
using shell::Command;
using shell::ParsedCommand;

// The operator characters outside quotation marks, in order.
std::string UnquotedOperators(const std::string& line) {
  std::string operators;
  bool quoted = false;
  for (char each : line) {
    if (each == '"') quoted = !quoted;
    if (!quoted && std::strchr("|<>&;", each) != nullptr && each != '\0') {
      operators += each;
    }
  }
  return operators;
}

// The word after the unquoted '>', upper-cased, up to a blank.
std::string TargetOfRedirection(const std::string& line) {
  bool quoted = false;
  size_t at = 0;
  for (; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (!quoted && line[at] == '>') break;
  }
  ++at;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::string word;
  for (; at < line.size() && line[at] != ' ' && line[at] != '\t'; ++at) {
    word += char(line[at] >= 'a' && line[at] <= 'z' ? line[at] - 32 : line[at]);
  }
  return word;
}

ParsedCommand parsed;  // large: its path buffer holds 4 KiB

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto slashWords = (data[0] & 1) ? shell::SlashWords::kSwitchesOrPaths
                                        : shell::SlashWords::kAlwaysSwitches;
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  // The line in a block of its own size, so that reading past it is caught.
  std::unique_ptr<char[]> exact(new char[line.size() + 1]);
  std::memcpy(exact.get(), line.data(), line.size());
  shell::ParseCommandLine(common::ByteView(exact.get(), line.size()),
                          slashWords, parsed);

  if (parsed.command == Command::kRefused) {
    Require(parsed.refusal != shell::Refusal::kNone, "a refusal has a reason");
    const char* named = parsed.offending.characters();
    Require(named >= exact.get() &&
                named + parsed.offending.length() <= exact.get() + line.size(),
            "a refusal names a part of the line");
    return 0;
  }
  Require(parsed.refusal == shell::Refusal::kNone, "accepted, no reason");
  const std::string operators = UnquotedOperators(line);
  if (parsed.quiet) {
    Require(parsed.command == Command::kPause, "only PAUSE is quiet");
    Require(operators == ">", "PAUSE has one '>'");
    Require(TargetOfRedirection(line) == "NUL", "PAUSE's output goes to NUL");
  } else {
    Require(operators.empty(), "no unquoted redirection, pipe or chain");
  }
  if (parsed.command == Command::kDir) {
    Require(parsed.pathLength <= shell::kPathCapacity, "the path fits");
    Require(parsed.path[parsed.pathLength] == '\0', "the path is terminated");
    Require(std::memchr(parsed.path, '"', parsed.pathLength) == nullptr,
            "no quotation mark in the path");
  }
  return 0;
}
