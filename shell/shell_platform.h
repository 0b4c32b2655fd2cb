// The machine under kcommand's core: standard output and input, the screen
// size for paging, and the directory enumeration.
//
// Exactly one of shell/linux and shell/dos defines these functions; the build
// picks one at link time. The core (command line, PAUSE, DIR switches, the
// attribute filter, both listing layouts, paging, totals and every message)
// lives above this seam, so a machine only supplies bytes, keys and entries.
//
// Strings crossing the seam are pointer and length; the bytes belong to the
// side that produced them and stay valid as stated on each call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shell_platform {

// ---- The machine --------------------------------------------------------

// Which conventions the core follows: the DOS layout (8.3 columns, volume
// lines, CR LF, every word starting with "/" a switch) or the Linux layout
// (long names, ISO dates, LF, "/home" a path).
enum class Machine : uint8_t { kDos, kLinux };
[[nodiscard]] Machine ThisMachine();

// ---- Standard output and input ------------------------------------------

// Writes all `count` bytes to standard output. The core buffers and calls
// this with large blocks, and always before it waits for a key. False when
// the bytes could not be written (disk full, closed pipe); the core then
// stops the command.
[[nodiscard]] bool WriteOutput(const char* bytes, size_t count);

// Waits for one key on standard input and takes it, never echoing it. A key
// that arrives as several bytes (an escape sequence, an extended key) is
// taken whole. Returns its first byte (0 for an extended key), or
// kEndOfInput when standard input has ended; the core then goes on as if a
// key had been pressed.
constexpr int kEndOfInput = -1;
[[nodiscard]] int ReadKey();

// The screen's rows and columns for paging; 0 when unknown.
[[nodiscard]] unsigned ScreenRows();
[[nodiscard]] unsigned ScreenColumns();

// ---- Directory enumeration ----------------------------------------------

// Attribute bits as DOS keeps them in a directory entry.
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;

// Local date and time of the last change.
struct Timestamp {
  uint16_t year;   // e.g. 1991
  uint8_t month;   // 1 to 12
  uint8_t day;     // 1 to 31
  uint8_t hour;    // 0 to 23
  uint8_t minute;  // 0 to 59
};

// One entry. `name` holds the bytes as stored (code page 437 on DOS, any
// bytes on Linux), not NUL-terminated, and stays valid until the next
// NextEntry or CloseListing.
struct DirectoryEntry {
  const char* name;
  size_t nameLength;
  uint8_t attributes;  // the bits above
  uint64_t size;       // bytes; 0 for a directory
  Timestamp modified;
};

// What the header and the totals show. The strings stay valid until
// CloseListing.
struct ListingHeader {
  // The directory listed, in full, as the header names it ("C:\MYDOCS" or
  // "/home/me/work"); for a file or a pattern, the directory holding it.
  const char* directory;
  size_t directoryLength;
  char drive;                // DOS drive letter ('C'); 0 where there is none
  const char* volumeLabel;   // nullptr when the volume has no label
  size_t volumeLabelLength;  // at most 11 on DOS
  bool hasSerialNumber;
  uint32_t serialNumber;  // shown as XXXX-XXXX, high word first
  bool hasBytesFree;
  uint64_t bytesFree;
};

enum class OpenResult : uint8_t {
  kOpened,        // the header is filled in; entries follow (maybe none)
  kPathNotFound,  // the path, or the directory of a pattern, does not exist
  kAccessDenied,  // it exists but may not be read
  kFailed,        // any other failure (invalid name, device error)
};

// Starts a listing. `path` is NUL-terminated and also has `length` bytes:
// empty means the current directory; a directory lists its entries; a file
// lists itself; a pattern with `*` and `?` in its last part lists what
// matches it. Every entry is reported whatever its attributes (on DOS:
// FindFirst asked for hidden, system, directory and read-only entries); the
// core does all the filtering. One listing is open at a time; call
// CloseListing after every OpenListing, whatever it returned.
[[nodiscard]] OpenResult OpenListing(const char* path, size_t length,
                                     ListingHeader& header);

enum class NextResult : uint8_t { kEntry, kEnd, kFailed };

// The next entry, in the order the directory holds them.
[[nodiscard]] NextResult NextEntry(DirectoryEntry& entry);

void CloseListing();

}  // namespace shell_platform
