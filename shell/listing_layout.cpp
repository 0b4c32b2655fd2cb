#include "shell/listing_layout.h"

namespace shell {
namespace {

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

// Column widths of the long-name layout:
//   2024-01-31  13:45  <DIR>              name
//   2024-01-31  13:45      5,000,000,000  name
constexpr size_t kLongSizeWidth = 17;
constexpr size_t kLongCountWidth = 10;
// And of the 8.3 columns:
//   COMMAND  COM      47845 04-09-91  5:00a
//   DOS          <DIR>      01-31-24  1:51p
constexpr size_t kShortBaseWidth = 8;
constexpr size_t kShortExtensionWidth = 3;
constexpr size_t kShortSizeWidth = 10;
constexpr size_t kShortCountWidth = 8;
constexpr size_t kShortBytesWidth = 11;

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
  [[nodiscard]] ByteView view() const { return {bytes_, length_}; }
  [[nodiscard]] size_t length() const { return length_; }

 private:
  char bytes_[80];
  size_t length_ = 0;
};

// A line of fixed parts, then maybe a name shown safely.
void WriteLine(Output& output, const LineParts& parts, ByteView name = {}) {
  output.BeginLine(parts.length() + NameWidth(output.nameEncoding(), name));
  output.Append(parts.view());
  output.AppendName(name);
  output.EndLine();
}

void WriteBlankLine(Output& output) { WriteLine(output, LineParts()); }

void WriteDirectoryLine(Output& output, const ListingHeader& header) {
  LineParts parts;
  parts.Text(" Directory of ");
  WriteLine(output, parts, header.directory);
}

void WriteVolumeLines(Output& output, const ListingHeader& header) {
  if (header.drive != 0) {
    LineParts parts;
    parts.Text(" Volume in drive ");
    parts.Byte(header.drive);
    parts.Text(header.hasVolumeLabel ? " is " : " has no label");
    WriteLine(output, parts, header.volumeLabel);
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

void IsoDateAndTime(LineParts& parts, const Timestamp& time) {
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

void WriteLongNameEntry(Output& output, const DirectoryEntry& entry) {
  LineParts parts;
  IsoDateAndTime(parts, entry.modified);
  parts.Blanks(2);
  if (entry.attributes & kDirectory) {
    parts.Padded("<DIR>", 5, kLongSizeWidth);
  } else {
    parts.Number(entry.size, kLongSizeWidth, Grouping::kThousands);
  }
  parts.Blanks(2);
  WriteLine(output, parts, entry.name);
}

// MM-DD-YY and a 12-hour time such as " 1:51p".
void MonthDayYearAndTime(LineParts& parts, const Timestamp& time) {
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
void WriteShortNameEntry(Output& output, const DirectoryEntry& entry) {
  const NameEncoding encoding = output.nameEncoding();
  const ByteView name = entry.name;
  size_t dot = 0;
  while (dot < name.length() && name[dot] != '.') ++dot;
  if (dot == 0) dot = name.length();
  const ByteView base(name.characters(), dot);
  const ByteView extension = name.From(dot + 1);
  const size_t baseWidth = NameWidth(encoding, base);
  const size_t extensionWidth = NameWidth(encoding, extension);

  LineParts afterBase;
  afterBase.Blanks(PaddingFor(baseWidth, kShortBaseWidth) + 1);
  LineParts afterExtension;
  afterExtension.Blanks(PaddingFor(extensionWidth, kShortExtensionWidth));
  if (entry.attributes & kDirectory) {
    afterExtension.Padded("  <DIR>", 7, kShortSizeWidth + 1);
  } else {
    afterExtension.Byte(' ');
    afterExtension.Number(entry.size, kShortSizeWidth, Grouping::kPlain);
  }
  afterExtension.Byte(' ');
  MonthDayYearAndTime(afterExtension, entry.modified);

  output.BeginLine(baseWidth + afterBase.length() + extensionWidth +
                   afterExtension.length());
  output.AppendName(base);
  output.Append(afterBase.view());
  output.AppendName(extension);
  output.Append(afterExtension.view());
  output.EndLine();
}

void WriteLongNameTotals(Output& output, const Totals& totals,
                         const ListingHeader& header) {
  LineParts files;
  files.Number(totals.files, kLongCountWidth, Grouping::kThousands);
  files.Text(" File(s) ");
  files.Number(totals.bytes, kLongSizeWidth, Grouping::kThousands);
  files.Text(" bytes");
  WriteLine(output, files);
  LineParts directories;
  directories.Number(totals.directories, kLongCountWidth, Grouping::kThousands);
  directories.Text(" Dir(s)  ");
  if (header.hasBytesFree) {
    directories.Number(header.bytesFree, kLongSizeWidth, Grouping::kThousands);
    directories.Text(" bytes free");
  }
  WriteLine(output, directories);
}

void WriteShortNameTotals(Output& output, const Totals& totals,
                          const ListingHeader& header) {
  LineParts files;
  files.Number(totals.files + totals.directories, kShortCountWidth,
               Grouping::kPlain);
  files.Text(" file(s)");
  files.Number(totals.bytes, kShortBytesWidth, Grouping::kPlain);
  files.Text(" bytes");
  WriteLine(output, files);
  if (!header.hasBytesFree) return;
  LineParts free;
  free.Number(header.bytesFree, kShortCountWidth + 8 + kShortBytesWidth,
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

void WriteListingHeader(Output& output, const ListingHeader& header) {
  if (output.conventions().volumeLines == VolumeLines::kDriveAndSerialNumber) {
    WriteVolumeLines(output, header);
  }
  WriteDirectoryLine(output, header);
  WriteBlankLine(output);
}

void WriteListingEntry(Output& output, const DirectoryEntry& entry) {
  if (output.conventions().layout == ListingLayout::kShortNameColumns) {
    WriteShortNameEntry(output, entry);
  } else {
    WriteLongNameEntry(output, entry);
  }
}

void WriteListingTotals(Output& output, const Totals& totals,
                        const ListingHeader& header) {
  if (output.conventions().layout == ListingLayout::kShortNameColumns) {
    WriteShortNameTotals(output, totals, header);
  } else {
    WriteLongNameTotals(output, totals, header);
  }
}

void WriteNothingFound(Output& output) {
  output.Line(output.conventions().nothingFound);
}

}  // namespace shell
