#include "shell/listing_layout.h"

namespace shell {
namespace {

// A WideNumber as 16-bit limbs, most significant first, so that each step
// of a division by ten divides 32 bits by 16.
constexpr size_t kLimbCount = 8;
constexpr size_t kMostDigits = 39;

// Column widths of the long-name layout. A size of up to 2^63 - 1 bytes
// fits, without separators from a petabyte on, so the names stay in place:
//   2024-01-31  13:45  <DIR>                name
//   2024-01-31  13:45        5,000,000,000  name
//   ????-??-??  ??:??                    ?  name    (not known)
constexpr size_t kLongSizeWidth = 19;
constexpr size_t kLongCountWidth = 10;
// And of the 8.3 columns:
//   COMMAND  COM      47845 04-09-91  5:00a
//   DOS           <DIR>     01-31-24  1:51p
constexpr size_t kShortBaseWidth = 8;
constexpr size_t kShortExtensionWidth = 3;
constexpr size_t kShortSizeWidth = 10;
constexpr size_t kShortCountWidth = 8;
constexpr size_t kShortBytesWidth = 11;

enum class Alignment : uint8_t { kLeft, kRight };
enum class Knowledge : uint8_t { kKnown, kUnknown };

[[nodiscard]] Knowledge KnownUnless(bool unknown) {
  return unknown ? Knowledge::kUnknown : Knowledge::kKnown;
}

// The fixed part of one line, built before the line is begun so that its
// width is known. Every part is short; the longest, a total of 128 bits,
// is under 96 bytes.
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
  // Right-aligned in `width`; separators give way before the column would
  // move. A '?' when the number is not known.
  void Number(const WideNumber& value, size_t width, Grouping grouping,
              Knowledge knowledge = Knowledge::kKnown) {
    char digits[kNumberCapacity];
    size_t length = 1;
    digits[0] = '?';
    if (knowledge == Knowledge::kKnown) {
      length = FormatNumber(value, grouping, width, digits);
    }
    Padded(digits, length, width, Alignment::kRight);
  }
  void Number(uint64_t value, size_t width, Grouping grouping,
              Knowledge knowledge = Knowledge::kKnown) {
    const WideNumber wide{0, value};
    Number(wide, width, grouping, knowledge);
  }
  // Every digit and letter from `start` on shown as '?': a date or time
  // not known.
  void MaskFrom(size_t start) {
    for (size_t i = start; i < length_; ++i) {
      if (bytes_[i] != '-' && bytes_[i] != ':' && bytes_[i] != ' ') {
        bytes_[i] = '?';
      }
    }
  }
  void TwoDigits(unsigned value) {
    Byte(char('0' + value / 10 % 10));
    Byte(char('0' + value % 10));
  }
  void Padded(const char* bytes, size_t length, size_t width,
              Alignment alignment = Alignment::kLeft) {
    const size_t padding = length < width ? width - length : 0;
    if (alignment == Alignment::kRight) Blanks(padding);
    for (size_t i = 0; i < length; ++i) Byte(bytes[i]);
    if (alignment == Alignment::kLeft) Blanks(padding);
  }
  [[nodiscard]] ByteView view() const { return {bytes_, length_}; }
  [[nodiscard]] size_t length() const { return length_; }

 private:
  char bytes_[96];
  size_t length_ = 0;
};

// A line of fixed parts, then maybe a name shown safely.
void WriteLine(Output& output, const LineParts& parts, ByteView name = {}) {
  output.BeginLine(parts.length(), name);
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
  if (entry.modifiedUnknown) parts.MaskFrom(0);
  parts.Blanks(2);
  if (entry.attributes & kDirectory) {
    parts.Padded("<DIR>", 5, kLongSizeWidth);
  } else {
    parts.Number(entry.size, kLongSizeWidth, Grouping::kThousands,
                 KnownUnless(entry.sizeUnknown));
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
  parts.Byte(hour >= 10 ? '1' : ' ');
  parts.Byte(char('0' + hour % 10));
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
  const Conventions& conventions = output.conventions();
  const ByteView name = entry.name;
  size_t dot = 0;
  while (dot < name.length() && name[dot] != '.') ++dot;
  if (dot == 0) dot = name.length();
  const ByteView base(name.characters(), dot);
  const ByteView extension = name.From(dot + 1);
  const size_t baseWidth = NameWidth(conventions, base);
  const size_t extensionWidth = NameWidth(conventions, extension);

  LineParts afterBase;
  afterBase.Blanks(PaddingFor(baseWidth, kShortBaseWidth) + 1);
  LineParts afterExtension;
  afterExtension.Blanks(PaddingFor(extensionWidth, kShortExtensionWidth));
  if (entry.attributes & kDirectory) {
    afterExtension.Padded("  <DIR>", 7, kShortSizeWidth + 1);
  } else {
    afterExtension.Byte(' ');
    afterExtension.Number(entry.size, kShortSizeWidth, Grouping::kPlain,
                          KnownUnless(entry.sizeUnknown));
  }
  afterExtension.Byte(' ');
  const size_t dateStart = afterExtension.length();
  MonthDayYearAndTime(afterExtension, entry.modified);
  if (entry.modifiedUnknown) afterExtension.MaskFrom(dateStart);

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
  files.Number(totals.bytes, kLongSizeWidth, Grouping::kThousands,
               KnownUnless(totals.bytesUnknown));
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
  files.Number(totals.bytes, kShortBytesWidth, Grouping::kPlain,
               KnownUnless(totals.bytesUnknown));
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

size_t FormatNumber(const WideNumber& value, Grouping grouping, size_t width,
                    char* digits) {
  uint16_t limbs[kLimbCount];
  for (size_t i = 0; i < kLimbCount / 2; ++i) {
    const unsigned shift = unsigned(16 * (kLimbCount / 2 - 1 - i));
    limbs[i] = uint16_t(value.high >> shift);
    limbs[i + kLimbCount / 2] = uint16_t(value.low >> shift);
  }
  // The digits from the last, one division of the limbs by ten each.
  char reversed[kMostDigits];
  size_t count = 0;
  size_t first = 0;  // the first limb that is not zero
  do {
    uint32_t remainder = 0;
    for (size_t i = first; i < kLimbCount; ++i) {
      const uint32_t part = remainder << 16 | limbs[i];
      limbs[i] = uint16_t(part / 10);
      remainder = part % 10;
    }
    reversed[count++] = char('0' + remainder);
    while (first < kLimbCount && limbs[first] == 0) ++first;
  } while (first < kLimbCount);
  const bool grouped =
      grouping == Grouping::kThousands && count + (count - 1) / 3 <= width;
  size_t length = 0;
  for (size_t left = count; left > 0; --left) {
    digits[length++] = reversed[left - 1];
    if (grouped && left > 1 && (left - 1) % 3 == 0) digits[length++] = ',';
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
