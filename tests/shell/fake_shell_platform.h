// A fake machine under kcommand's core: a table of entries in memory, the
// output collected in a string, and a scripted key source.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/dos/kcommand/conventions.h"
#include "platform/linux/kcommand/conventions.h"
#include "shell/shell_platform.h"

namespace fake_shell {

struct Entry {
  std::string name;
  uint8_t attributes;
  uint64_t size;
  shell::Timestamp modified;
  bool sizeUnknown = false;
  bool modifiedUnknown = false;
};

// The conventions that the DOS and Linux kcommand supply.
using shell::kDosConventions;
using shell::kLinuxConventions;

struct Machine {
  shell::Conventions conventions = kLinuxConventions;
  unsigned rows = 25;
  unsigned columns = 80;
  bool outputIsScreen = true;

  // What OpenListing answers, whatever the path.
  shell::OpenResult openResult = shell::OpenResult::kOpened;
  std::string directory = "/home/user/work";
  char drive = 0;
  bool hasLabel = false;
  std::string label;
  bool hasSerialNumber = false;
  uint32_t serialNumber = 0;
  bool hasBytesFree = true;
  uint64_t bytesFree = 1234567;
  std::vector<Entry> entries;
  bool failAfterEntries = false;  // NextEntry fails instead of ending

  std::deque<int> keys;  // empty: end of input
  // What every write to standard output gives.
  shell::WriteResult writeResult = shell::WriteResult::kWritten;

  // What the core did.
  std::string output;
  std::string errorOutput;
  std::vector<size_t> blockSizes;        // of every WriteOutput
  std::vector<size_t> outputAtKeyWaits;  // output length at each ReadKey
  std::vector<std::string> openedPaths;
  std::vector<uint8_t> attributesTested;  // of every OpenListing
  int openListings = 0;  // open minus closed
};

// The machine the seam works on; Reset gives a fresh one.
Machine& TheMachine();
void Reset();

}  // namespace fake_shell
