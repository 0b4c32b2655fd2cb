#include "shell/listing_layout.h"

namespace shell {
namespace {

using shell_platform::DirectoryEntry;
using shell_platform::kDirectory;
using shell_platform::ListingHeader;
using shell_platform::Machine;
using shell_platform::Timestamp;

constexpr uint64_t kPowersOfTen[] = {
    10000000000000000000ull,
    1000000000000000000ull,
    100000000000000000ull,
    10000000000000000ull,
    1000000000000000ull,
    100000000000000ull,
    10000000000000ull,
    1000000000000ull,
    100000000000ull,
    10000000000ull,
    1000000000ull,
    100000000ull,
    10000000ull,
    1000000ull,
    100000ull,
    10000ull,
    1000ull,
    100ull,
    10ull,
    1ull,
};
constexpr size_t kPowerCount = sizeof(kPowersOfTen) / sizeof(kPowersOfTen[0]);

// Column widths of the Linux layout:
//   2024-01-31  13:45  <DIR>              name
//   2024-01-31  13:45      5,000,000,000  name
constexpr size_t kLinuxSizeWidth = 17;
constexpr size_t kLinuxCountWidth = 10;
// And of the DOS layout:
//   COMMAND  COM      47845 04-09-91  5:00a
//   DOS          <DIR>      01-31-24  1:51p
constexpr size_t kDosBaseWidth = 8;
constexpr size_t kDosExtensionWidth = 3;
constexpr size_t kDosSizeWidth = 10;
constexpr size_t kDosCountWidth = 8;
constexpr size_t kDosBytesWidth = 11;

// The fixed part of one line, built before the line is begun so that its
// width is known. Every part is short; the longest is under 64 bytes.
class LineParts {
 public:
  void Text(const char* text) {
    while (*text != '\0') Byte(*text++);
  }
  void Byte(char byte) {
    if (length_ < sizeof(bytes_)) bytes_[length_++] = byte;
  }
  void Blanks(size_t count) {
    for (size_t i = 0; i < count; ++i) Byte(' ');
  }
  void Number(uint64_t value, size_t width, Grouping grouping) {
    char digits[kNumberCapacity];
    const size_t length = FormatNumber(value, grouping, digits);
    if (length < width) Blanks(width - length);
    for (size_t i = 0; i < length; ++i) Byte(digits[i]);
  }
  void TwoDigits(unsigned value) {
    Byte(char('0' + value / 10 % 10));
    Byte(char('0' + value % 10));
  }
  void Padded(const char* bytes, size_t length, size_t width) {
    for (size_t i = 0; i < length; ++i) Byte(bytes[i]);
    if (length < width) Blanks(width - length);
  }
  [[nodiscard]] const char* bytes() const { return bytes_; }
  [[nodiscard]] size_t length() const { return length_; }

 private:
  char bytes_[80];
  size_t length_ = 0;
};

// A line of fixed parts, then maybe a name shown safely.
void WriteLine(Output& output, const LineParts& parts,
               const char* name = nullptr, size_t nameLength = 0) {
  output.BeginLine(parts.length() +
                   NameWidth(output.nameEncoding(), name, nameLength));
  output.Append(parts.bytes(), parts.length());
  output.AppendName(name, nameLength);
  output.EndLine();
}

void WriteBlankLine(Output& output) { WriteLine(output, LineParts()); }

void WriteDirectoryLine(Output& output, const ListingHeader& header) {
  LineParts parts;
  parts.Text(" Directory of ");
  WriteLine(output, parts, header.directory, header.directoryLength);
}

void WriteDosVolumeLines(Output& output, const ListingHeader& header) {
  if (header.drive != 0) {
    LineParts parts;
    parts.Text(" Volume in drive ");
    parts.Byte(header.drive);
    parts.Text(header.volumeLabel != nullptr ? " is " : " has no label");
    WriteLine(output, parts, header.volumeLabel, header.volumeLabelLength);
  }
  if (header.hasSerialNumber) {
    constexpr char kHex[] = "0123456789ABCDEF";
    LineParts parts;
    parts.Text(" Volume Serial Number is ");
    for (int shift = 28; shift >= 0; shift -= 4) {
      parts.Byte(kHex[(header.serialNumber >> shift) & 0xF]);
      if (shift == 16) parts.Byte('-');
    }
    WriteLine(output, parts);
  }
}

void LinuxDateAndTime(LineParts& parts, const Timestamp& time) {
  parts.TwoDigits(time.year / 100);
  parts.TwoDigits(time.year % 100);
  parts.Byte('-');
  parts.TwoDigits(time.month);
  parts.Byte('-');
  parts.TwoDigits(time.day);
  parts.Blanks(2);
  parts.TwoDigits(time.hour);
  parts.Byte(':');
  parts.TwoDigits(time.minute);
}

void WriteLinuxEntry(Output& output, const DirectoryEntry& entry) {
  LineParts parts;
  LinuxDateAndTime(parts, entry.modified);
  parts.Blanks(2);
  if (entry.attributes & kDirectory) {
    parts.Padded("<DIR>", 5, kLinuxSizeWidth);
  } else {
    parts.Number(entry.size, kLinuxSizeWidth, Grouping::kThousands);
  }
  parts.Blanks(2);
  WriteLine(output, parts, entry.name, entry.nameLength);
}

// MM-DD-YY and a 12-hour time such as " 1:51p".
void DosDateAndTime(LineParts& parts, const Timestamp& time) {
  parts.TwoDigits(time.month);
  parts.Byte('-');
  parts.TwoDigits(time.day);
  parts.Byte('-');
  parts.TwoDigits(time.year % 100);
  parts.Byte(' ');
  const unsigned hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
  parts.Number(hour, 2, Grouping::kPlain);
  parts.Byte(':');
  parts.TwoDigits(time.minute);
  parts.Byte(time.hour < 12 ? 'a' : 'p');
}

[[nodiscard]] size_t PaddingFor(size_t width, size_t column) {
  return width < column ? column - width : 0;
}

// The 8.3 columns: the name before its dot, then the extension. "." and
// ".." have no extension.
void WriteDosEntry(Output& output, const DirectoryEntry& entry) {
  const NameEncoding encoding = output.nameEncoding();
  size_t dot = 0;
  while (dot < entry.nameLength && entry.name[dot] != '.') ++dot;
  if (dot == 0) dot = entry.nameLength;
  const char* extension = entry.name + (dot < entry.nameLength ? dot + 1 : dot);
  const size_t extensionLength =
      size_t(entry.name + entry.nameLength - extension);
  const size_t baseWidth = NameWidth(encoding, entry.name, dot);
  const size_t extensionWidth = NameWidth(encoding, extension, extensionLength);

  LineParts afterBase;
  afterBase.Blanks(PaddingFor(baseWidth, kDosBaseWidth) + 1);
  LineParts afterExtension;
  afterExtension.Blanks(PaddingFor(extensionWidth, kDosExtensionWidth));
  if (entry.attributes & kDirectory) {
    afterExtension.Padded("  <DIR>", 7, kDosSizeWidth + 1);
  } else {
    afterExtension.Byte(' ');
    afterExtension.Number(entry.size, kDosSizeWidth, Grouping::kPlain);
  }
  afterExtension.Byte(' ');
  DosDateAndTime(afterExtension, entry.modified);

  output.BeginLine(baseWidth + afterBase.length() + extensionWidth +
                   afterExtension.length());
  output.AppendName(entry.name, dot);
  output.Append(afterBase.bytes(), afterBase.length());
  output.AppendName(extension, extensionLength);
  output.Append(afterExtension.bytes(), afterExtension.length());
  output.EndLine();
}

void WriteLinuxTotals(Output& output, const Totals& totals,
                      const ListingHeader& header) {
  LineParts files;
  files.Number(totals.files, kLinuxCountWidth, Grouping::kThousands);
  files.Text(" File(s) ");
  files.Number(totals.bytes, kLinuxSizeWidth, Grouping::kThousands);
  files.Text(" bytes");
  WriteLine(output, files);
  LineParts directories;
  directories.Number(totals.directories, kLinuxCountWidth,
                     Grouping::kThousands);
  directories.Text(" Dir(s)  ");
  if (header.hasBytesFree) {
    directories.Number(header.bytesFree, kLinuxSizeWidth, Grouping::kThousands);
    directories.Text(" bytes free");
  }
  WriteLine(output, directories);
}

void WriteDosTotals(Output& output, const Totals& totals,
                    const ListingHeader& header) {
  LineParts files;
  files.Number(totals.files + totals.directories, kDosCountWidth,
               Grouping::kPlain);
  files.Text(" file(s)");
  files.Number(totals.bytes, kDosBytesWidth, Grouping::kPlain);
  files.Text(" bytes");
  WriteLine(output, files);
  if (!header.hasBytesFree) return;
  LineParts free;
  free.Number(header.bytesFree, kDosCountWidth + 8 + kDosBytesWidth,
              Grouping::kPlain);
  free.Text(" bytes free");
  WriteLine(output, free);
}

}  // namespace

size_t FormatNumber(uint64_t value, Grouping grouping, char* digits) {
  size_t length = 0;
  bool started = false;
  for (size_t power = 0; power < kPowerCount; ++power) {
    char digit = '0';
    while (value >= kPowersOfTen[power]) {
      value -= kPowersOfTen[power];
      ++digit;
    }
    const bool last = power + 1 == kPowerCount;
    if (digit == '0' && !started && !last) continue;
    // A separator goes before every group of three that follows a digit.
    const size_t digitsAfter = kPowerCount - 1 - power;
    if (started && grouping == Grouping::kThousands && digitsAfter % 3 == 2) {
      digits[length++] = ',';
    }
    digits[length++] = digit;
    started = true;
  }
  return length;
}

void WriteListingHeader(Output& output, Machine machine,
                        const ListingHeader& header) {
  if (machine == Machine::kDos) WriteDosVolumeLines(output, header);
  WriteDirectoryLine(output, header);
  WriteBlankLine(output);
}

void WriteListingEntry(Output& output, Machine machine,
                       const DirectoryEntry& entry) {
  if (machine == Machine::kDos) {
    WriteDosEntry(output, entry);
  } else {
    WriteLinuxEntry(output, entry);
  }
}

void WriteListingTotals(Output& output, Machine machine, const Totals& totals,
                        const ListingHeader& header) {
  if (machine == Machine::kDos) {
    WriteDosTotals(output, totals, header);
  } else {
    WriteLinuxTotals(output, totals, header);
  }
}

void WriteNothingFound(Output& output, Machine machine) {
  LineParts parts;
  parts.Text(machine == Machine::kDos ? "File not found" : "File Not Found");
  WriteLine(output, parts);
}

}  // namespace shell
