// The machine under kcommand's core: its conventions, standard output and
// input, the screen size for paging, and the directory enumeration.
//
// Exactly one machine defines these functions, in its kcommand folder:
// platform/linux/kcommand, platform/dos/kcommand or platform/windows/kcommand
// (and tests/shell's fake for the core's tests); the build picks one at link
// time. The core (command line, PAUSE, DIR switches, the
// attribute filter, both listing layouts, paging, totals and every message)
// lives above this seam, so a machine only supplies its conventions, bytes,
// keys and entries.
//
// Byte views crossing the seam belong to the side that produced them and stay
// valid as stated on each call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_view.h"
#include "common/utf8.h"
#include "common/write_result.h"

namespace shell {

using common::ByteView;

// ---- Conventions ----------------------------------------------------------

// How the bytes of a name reach the screen. Code page 437: every byte is a
// glyph except the control bytes below 20h. UTF-8: well-formed sequences of
// printable characters pass; every other byte (a control byte, DEL, a C1
// control, a byte outside a well-formed sequence) becomes '?', so that no
// name can move the cursor or change the terminal's state. Locale: the
// same, with the characters as the machine's decoder reads them in the
// encoding of its locale (Latin-1, EUC-JP, UTF-8 ...).
enum class NameEncoding : uint8_t { kCodePage437, kUtf8, kLocale };

// The Unicode character at the front of `bytes` and the bytes it takes, in
// the locale's encoding; common::utf8::kInvalid for a byte that begins
// none. Every byte counts: a character cut short by the end is invalid.
using CharacterDecoder = common::utf8::Decoded (*)(const uint8_t* bytes,
                                                   size_t available);

// How a word that begins with "/" is read. Always switches, as on DOS; or
// switches only when every part between slashes looks like one ("/P", "/X",
// "/A:H", "/ahs", "/A:H/P"), and otherwise a path ("/home", "/tmp/x", "/");
// a quoted word is always a path.
enum class SlashWords : uint8_t { kAlwaysSwitches, kSwitchesOrPaths };

// The lines of a listing: 8.3 names in columns with the date after the size
// and one total of entries; or ISO date first, the size, then the whole long
// name, with files and directories counted apart.
enum class ListingLayout : uint8_t { kShortNameColumns, kLongNames };

// Whether a listing begins with the drive's volume label and serial number.
enum class VolumeLines : uint8_t { kNone, kDriveAndSerialNumber };

// DIR's exit code. DOS's interpreter gives 0 once a command ran; cmd.exe
// sets ERRORLEVEL 1 also when DIR listed nothing or could not open its path.
enum class DirExitCode : uint8_t { kZeroOnceRun, kOneWhenNothingListed };

// What the core follows on this machine. DOS: CR LF, code page 437, switches,
// 8.3 columns, volume lines. Linux: LF, UTF-8, paths, long names, no volumes.
struct Conventions {
  const char* lineEnding;  // "\r\n" or "\n"
  NameEncoding nameEncoding;
  CharacterDecoder localeDecoder;  // for NameEncoding::kLocale, else nullptr
  SlashWords slashWords;
  ListingLayout layout;
  VolumeLines volumeLines;
  const char* nothingFound;  // the line when no entry is listed
  // The line after "Too many parameters" where names may hold blanks, or
  // nullptr.
  const char* quotingHint;
  const char* usageLine;  // "Usage: " with the program's name
  DirExitCode dirExitCode;
};

[[nodiscard]] const Conventions& TheConventions();

// ---- Standard output and input ------------------------------------------

// How a write to standard output ended.
using common::WriteResult;

// Writes all the bytes to standard output. The core buffers and calls this
// with large blocks, and always before it waits for a key. After anything
// but kWritten the core stops the command and writes nothing more there.
[[nodiscard]] WriteResult WriteOutput(ByteView bytes);

// Writes the bytes to standard error (the console on DOS): the report of a
// failed standard output and the usage after a wrong start. Failures here
// are not reported.
void WriteError(ByteView bytes);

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

// Whether standard output is a screen that someone reads, so that DIR /P
// pauses there; where it is not, the listing runs on without prompts.
[[nodiscard]] bool StandardOutputIsScreen();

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
// bytes on Linux) and stays valid until the next NextEntry or CloseListing.
// A folder that may be read but not searched gives names without sizes and
// dates; a date that a Timestamp cannot hold is unknown too.
struct DirectoryEntry {
  ByteView name;
  uint8_t attributes;  // the bits above
  uint64_t size;       // bytes; 0 for a directory
  Timestamp modified;
  bool sizeUnknown;
  bool modifiedUnknown;
};

// What the header and the totals show. The strings stay valid until
// CloseListing.
struct ListingHeader {
  // The directory listed, in full, as the header names it ("C:\MYDOCS" or
  // "/home/me/work"); for a file or a pattern, the directory holding it.
  ByteView directory;
  char drive;  // DOS drive letter ('C'); 0 where there is none
  bool hasVolumeLabel;
  ByteView volumeLabel;  // at most 11 bytes on DOS
  bool hasSerialNumber;
  uint32_t serialNumber;  // shown as XXXX-XXXX, high word first
  bool hasBytesFree;
  uint64_t bytesFree;
  // A line saying that the folder's file system leaves hidden entries out
  // of it, so that no listing can show them; nullptr where it does not.
  const char* hiddenLeftOut;
};

enum class OpenResult : uint8_t {
  kOpened,        // the header is filled in; entries follow (maybe none)
  kPathNotFound,  // the path, or the directory of a pattern, does not exist
  kAccessDenied,  // it exists but may not be read
  kFailed,        // any other failure (invalid name, device error)
  kInvalidDrive,  // DOS: the path names a drive that does not exist
};

// Starts a listing. A NUL follows the bytes of `path`: empty means the current
// directory; a directory lists its entries; a file lists itself; a pattern with
// `*` and `?` in its last part lists what matches it. Every entry is reported
// whatever its attributes (on DOS: FindFirst asked for hidden, system,
// directory and read-only entries); the core does all the filtering. One
// listing is open at a time; call CloseListing after every OpenListing,
// whatever it returned. `attributesTested` holds the bits that the
// listing's filter tests: a machine that pays a lookup per entry for the
// stored bits (read-only, hidden, system, archive) may leave out those not
// tested, so that DIR/A, which tests none, looks each entry up once. The
// directory bit is always given.
[[nodiscard]] OpenResult OpenListing(ByteView path, uint8_t attributesTested,
                                     ListingHeader& header);

enum class NextResult : uint8_t { kEntry, kEnd, kFailed };

// The next entry, in the order the directory holds them.
[[nodiscard]] NextResult NextEntry(DirectoryEntry& entry);

void CloseListing();

}  // namespace shell
