/*
 * Answers the platform calls of kcommand's core from one machine in memory and records what the
 * core asked for and wrote. A test resets the machine, sets its entries, keys and results, runs
 * the core and then inspects the records. OpenListing rewinds the cursor that NextEntry moves
 * through the entries, so one listing can be walked at a time.
 */
#include "tests/shell/fake_shell_platform.h"

namespace fake_shell {
namespace {

Machine machine;
size_t nextEntry = 0;

}  // namespace

// Reset assigns to the same object, so a reference taken earlier stays valid and sees the fresh
// state.
Machine& TheMachine() { return machine; }

void Reset() {
  machine = Machine();
  nextEntry = 0;
}

}  // namespace fake_shell

namespace shell {

using fake_shell::machine;
using fake_shell::nextEntry;

const Conventions& TheConventions() { return machine.conventions; }

WriteResult WriteOutput(ByteView bytes) {
  // A scripted failure returns before anything is recorded, leaving output and blockSizes as they
  // were.
  if (machine.writeResult != WriteResult::kWritten) return machine.writeResult;
  machine.output.append(bytes.characters(), bytes.length());
  machine.blockSizes.push_back(bytes.length());
  return WriteResult::kWritten;
}

void WriteError(ByteView bytes) {
  machine.errorOutput.append(bytes.characters(), bytes.length());
}

int ReadKey() {
  // Noted before the key is looked up, so a wait that meets the end of input counts too.
  machine.outputAtKeyWaits.push_back(machine.output.size());
  if (machine.keys.empty()) return kEndOfInput;
  const int key = machine.keys.front();
  machine.keys.pop_front();
  return key;
}

unsigned ScreenRows() { return machine.rows; }
bool StandardOutputIsScreen() { return machine.outputIsScreen; }
unsigned ScreenColumns() { return machine.columns; }

OpenResult OpenListing(ByteView path, uint8_t attributesTested,
                       ListingHeader& header) {
  machine.openedPaths.emplace_back(path.characters(), path.length());
  machine.attributesTested.push_back(attributesTested);
  // A refused open is counted as well, so the count returns to zero only if CloseListing follows
  // that one too.
  ++machine.openListings;
  nextEntry = 0;
  if (machine.openResult != OpenResult::kOpened) return machine.openResult;
  header.directory =
      ByteView(machine.directory.data(), machine.directory.size());
  header.drive = machine.drive;
  header.hasVolumeLabel = machine.hasLabel;
  header.volumeLabel = ByteView(machine.label.data(), machine.label.size());
  header.hasSerialNumber = machine.hasSerialNumber;
  header.serialNumber = machine.serialNumber;
  header.hasBytesFree = machine.hasBytesFree;
  header.bytesFree = machine.bytesFree;
  return OpenResult::kOpened;
}

NextResult NextEntry(DirectoryEntry& entry) {
  // The cursor stays at the end, so further calls repeat the same answer.
  if (nextEntry == machine.entries.size()) {
    return machine.failAfterEntries ? NextResult::kFailed : NextResult::kEnd;
  }
  const fake_shell::Entry& row = machine.entries[nextEntry++];
  // As Linux does, the stored bits that the filter does not test are left
  // out, so that a listing that needed one and did not say so goes wrong.
  constexpr uint8_t kStoredBits = kReadOnly | kHidden | kSystem | kArchive;
  // When only kHidden and kSystem are tested, a row with kReadOnly and kHidden comes out with
  // kHidden alone. kDirectory and kVolumeLabel are not stored bits and pass regardless.
  const uint8_t leftOut = kStoredBits & ~machine.attributesTested.back();
  entry = {ByteView(row.name.data(), row.name.size()),
           uint8_t(row.attributes & ~leftOut),
           row.size,
           row.modified,
           row.sizeUnknown,
           row.modifiedUnknown};
  return NextResult::kEntry;
}

void CloseListing() { --machine.openListings; }

}  // namespace shell
