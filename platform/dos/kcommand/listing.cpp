// KCOMMAND.COM's directory enumeration: FindFirst and FindNext with every
// attribute but the volume label, in a transfer area of our own; the core
// filters the entries. The header comes from the current drive and
// directory, the volume label's own FindFirst and the drive's free space.
#include "common/ascii.h"
#include "shell/shell_platform.h"
#include "toolchain/dos/dos.h"

namespace shell {

namespace {

// Hidden, system, directory, archive and read-only: all but the label.
constexpr uint16_t kEveryEntry = 0x37;
constexpr uint16_t kLabelOnly = 0x08;

// A DOS path is at most 64 bytes of directory, "X:" and an 8.3 name; room
// is left for the tail's longest argument and the "\*.*" we add.
constexpr size_t kPathCapacity = 136;

// Written before they are read, from OpenListing on, after the command
// line was parsed: they lie over the parser's code (toolchain/dos/com.ld).
namespace after_parse {
dos::FindData transferArea;
char directory[kPathCapacity];
char label[12];
}  // namespace after_parse
using after_parse::directory;
using after_parse::label;
using after_parse::transferArea;

bool entryPending;
bool searchEnded;

[[nodiscard]] bool IsSeparator(char byte) {
  return byte == '\\' || byte == '/' || byte == ':';
}

// Appends `count` bytes of `text` to `target` (NUL-terminated), within
// kPathCapacity; false when it does not fit.
bool Append(char* target, const char* text, size_t count) {
  size_t length = common::Length(target);
  if (length + count >= kPathCapacity) return false;
  for (size_t i = 0; i < count; ++i) target[length + i] = text[i];
  target[length + count] = 0;
  return true;
}

bool AppendString(char* target, const char* text) {
  return Append(target, text, common::Length(text));
}

[[nodiscard]] bool HasWildcard(const char* path, size_t length) {
  for (size_t i = length; i > 0 && !IsSeparator(path[i - 1]); --i) {
    if (path[i - 1] == '*' || path[i - 1] == '?') return true;
  }
  return false;
}

// The drive's letter: the one named in the path, else the current one.
[[nodiscard]] char DriveOf(const char* path, size_t length) {
  if (length >= 2 && path[1] == ':') return common::ToUpper(path[0]);
  return char('A' + dos::CurrentDrive());
}

// Drops "." and folds ".." in `directory` ("C:\\..." from offset 2), so
// that the header names the directory as the root's path to it.
void FoldDotParts() {
  size_t write = 2;
  size_t read = 2;
  while (directory[read] != 0) {
    size_t end = read + 1;
    while (directory[end] != 0 && directory[end] != '\\') ++end;
    size_t length = end - read - 1;  // the part after its backslash
    const char* part = directory + read + 1;
    bool here = length == 1 && part[0] == '.';
    bool up = length == 2 && part[0] == '.' && part[1] == '.';
    if (up) {
      while (write > 2 && directory[write - 1] != '\\') --write;
      if (write > 2) --write;
    } else if (!here) {
      for (size_t i = read; i < end; ++i) directory[write++] = directory[i];
    }
    read = end;
  }
  if (write == 2) directory[write++] = '\\';
  directory[write] = 0;
}

// The header's directory in full: drive, the drive's current directory
// when `part` is relative, then `part`; upper case, no trailing backslash
// but the root's.
bool FullDirectory(char drive, const char* part, size_t length) {
  if (length >= 2 && part[1] == ':') part += 2, length -= 2;
  directory[0] = drive;
  directory[1] = ':';
  directory[2] = '\\';
  directory[3] = 0;
  if (length == 0 || (part[0] != '\\' && part[0] != '/')) {
    char current[65] = {};
    if (!dos::GetCurrentDirectory(uint8_t(drive - 'A' + 1), current)) {
      return false;
    }
    if (!AppendString(directory, current)) return false;
    if (current[0] != 0 && length != 0 && !Append(directory, "\\", 1)) {
      return false;
    }
  } else {
    ++part, --length;
  }
  if (!Append(directory, part, length)) return false;
  size_t end = 0;
  for (; directory[end] != 0; ++end) {
    directory[end] =
        directory[end] == '/' ? '\\' : common::ToUpper(directory[end]);
  }
  if (end > 3 && directory[end - 1] == '\\') directory[end - 1] = 0;
  FoldDotParts();
  return true;
}

// The label through FindFirst with the label attribute in the root; DOS
// puts a dot after its eighth character, which is not part of it.
void FindLabel(char drive, ListingHeader& header) {
  char root[] = {drive, ':', '\\', '*', '.', '*', 0};
  if (dos::FindFirst(root, kLabelOnly).failed) return;
  if ((transferArea.attributes & kVolumeLabel) == 0) return;
  size_t length = 0;
  for (size_t i = 0; transferArea.name[i] != 0 && length < 11; ++i) {
    if (i == 8 && transferArea.name[i] == '.') continue;
    label[length++] = transferArea.name[i];
  }
  header.hasVolumeLabel = true;
  header.volumeLabel = ByteView(label, length);
}

// False when DOS knows no such drive (AX=FFFFh). A "drive" before A: is
// none, though DOS would take its number 0 for the current drive.
[[nodiscard]] bool FindFreeSpace(char drive, ListingHeader& header) {
  if (drive < 'A') return false;
  dos::Registers space = dos::FreeSpace(uint8_t(drive - 'A' + 1));
  header.hasBytesFree = space.ax != 0xFFFF;
  // Sectors per cluster times free clusters fits in 32 bits.
  header.bytesFree = uint64_t(uint32_t(space.ax) * space.bx) * space.cx;
  return header.hasBytesFree;
}

[[nodiscard]] OpenResult ResultOf(dos::DosResult search) {
  entryPending = !search.failed;
  searchEnded = search.failed;
  if (!search.failed) return OpenResult::kOpened;
  switch (search.registers.ax) {
    case dos::kErrorFileNotFound:
    case dos::kErrorNoMoreFiles:
      return OpenResult::kOpened;
    case dos::kErrorPathNotFound:
      return OpenResult::kPathNotFound;
    case dos::kErrorAccessDenied:
      return OpenResult::kAccessDenied;
    default:
      return OpenResult::kFailed;
  }
}

// A path without a wildcard is tried as a directory first ("\*.*" added);
// DOS refuses that with "path not found" when it is a file or missing.
// The pattern is needed by FindFirst alone, so it lives on the stack (a
// DIR run then goes 720 bytes deep, not 684; bench/dos_footprint.sh).
[[nodiscard]] bool SearchAsDirectory(const char* path, size_t length,
                                     dos::DosResult& search) {
  char pattern[kPathCapacity];
  pattern[0] = 0;
  if (!Append(pattern, path, length)) return false;
  if (length != 0 && !IsSeparator(path[length - 1])) {
    if (!Append(pattern, "\\", 1)) return false;
  }
  if (!AppendString(pattern, "*.*")) return false;
  search = dos::FindFirst(pattern, kEveryEntry);
  return !search.failed || search.registers.ax == dos::kErrorFileNotFound ||
         search.registers.ax == dos::kErrorNoMoreFiles;
}

// The length of the directory part of a file or pattern path.
[[nodiscard]] size_t DirectoryPartOf(const char* path, size_t length) {
  while (length > 0 && !IsSeparator(path[length - 1])) --length;
  // "C:\NAME" keeps the root's backslash, "C:NAME" the drive alone.
  if (length > 1 && path[length - 1] == '\\' && !IsSeparator(path[length - 2]))
    --length;
  return length;
}

}  // namespace

// FindFirst gives every entry its attributes, so all are given.
OpenResult OpenListing(ByteView pathView, uint8_t /*attributesTested*/,
                       ListingHeader& header) {
  const char* const path = pathView.characters();
  const size_t length = pathView.length();
  header = ListingHeader{};
  if (length + 5 >= kPathCapacity) return OpenResult::kFailed;
  dos::SetTransferArea(&transferArea);
  char drive = DriveOf(path, length);
  if (!FindFreeSpace(drive, header)) return OpenResult::kInvalidDrive;
  FindLabel(drive, header);
  size_t part = length;
  dos::DosResult search{};
  if (HasWildcard(path, length) || !SearchAsDirectory(path, length, search)) {
    part = DirectoryPartOf(path, length);
    search = dos::FindFirst(path, kEveryEntry);
  }
  if (!FullDirectory(drive, path, part)) return OpenResult::kFailed;
  header.directory = ByteView::OfString(directory);
  header.drive = drive;
  return ResultOf(search);
}

NextResult NextEntry(DirectoryEntry& entry) {
  if (!entryPending) {
    if (searchEnded) return NextResult::kEnd;
    dos::DosResult next = dos::FindNext();
    if (next.failed) {
      searchEnded = true;
      return next.registers.ax == dos::kErrorNoMoreFiles ||
                     next.registers.ax == dos::kErrorFileNotFound
                 ? NextResult::kEnd
                 : NextResult::kFailed;
    }
  }
  entryPending = false;
  const dos::FindData& found = transferArea;
  size_t nameLength = 0;
  while (nameLength < sizeof found.name && found.name[nameLength] != 0)
    ++nameLength;
  entry.name = ByteView(found.name, nameLength);
  entry.attributes = found.attributes;
  entry.size = (found.attributes & kDirectory) != 0 ? 0 : found.size;
  entry.modified = {uint16_t(1980 + (found.date >> 9)),
                    uint8_t((found.date >> 5) & 0x0F),
                    uint8_t(found.date & 0x1F), uint8_t(found.time >> 11),
                    uint8_t((found.time >> 5) & 0x3F)};
  return NextResult::kEntry;
}

void CloseListing() {
  entryPending = false;
  searchEnded = true;
}

}  // namespace shell
