// The directory enumeration of kcommand on Windows: FindFirstFileExW and
// FindNextFileW, whose attribute bits are the DOS ones (read-only, hidden,
// system, directory, archive); the volume's label and serial number from
// GetVolumeInformationW; the bytes free to the caller from
// GetDiskFreeSpaceExW. Paths and names are UTF-8 on the core's side.
#include <windows.h>

#include <string>

#include "platform/windows/text.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

static_assert(FILE_ATTRIBUTE_READONLY == kReadOnly &&
              FILE_ATTRIBUTE_HIDDEN == kHidden &&
              FILE_ATTRIBUTE_SYSTEM == kSystem &&
              FILE_ATTRIBUTE_DIRECTORY == kDirectory &&
              FILE_ATTRIBUTE_ARCHIVE == kArchive);
constexpr DWORD kShownAttributes =
    kReadOnly | kHidden | kSystem | kDirectory | kArchive;

// The one open listing. Only the current entry is kept.
struct Listing {
  HANDLE find = INVALID_HANDLE_VALUE;
  bool firstTaken = true;  // FindFirstFileExW's entry was given out
  WIN32_FIND_DATAW found{};
  std::string name;
  std::string directory;
  std::string label;
};
Listing listing;

[[nodiscard]] bool IsSeparator(wchar_t character) {
  return character == L'\\' || character == L'/';
}

// Everything before the last part: "C:\a\*.txt" gives "C:\a\", "C:x" gives
// "C:", "x" gives "".
[[nodiscard]] std::wstring ParentOf(const std::wstring& path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1]) && path[end - 1] != L':') {
    --end;
  }
  return path.substr(0, end);
}

[[nodiscard]] OpenResult ResultOf(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return OpenResult::kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return OpenResult::kAccessDenied;
    default:
      return OpenResult::kFailed;
  }
}

[[nodiscard]] std::wstring FullPath(const std::wstring& path) {
  std::wstring relative = path.empty() ? L"." : path;
  DWORD length = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (length == 0) return relative;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(relative.c_str(), length, &full[0], nullptr);
  full.resize(length);
  return full;
}

// The directory's full name, drive, volume and free space.
void FillHeader(const std::wstring& directory, ListingHeader& header) {
  std::wstring full = FullPath(directory);
  // "C:\a\" is shown as "C:\a", but a drive's root keeps its backslash.
  if (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
  listing.directory = platform_windows::Utf8OfWide(full.data(), full.size());
  header.directory =
      ByteView(listing.directory.data(), listing.directory.size());
  if (full.size() >= 2 && full[1] == L':' && iswalpha(full[0])) {
    header.drive = char(towupper(full[0]));
  }
  wchar_t root[MAX_PATH];
  wchar_t label[MAX_PATH + 1];
  DWORD serial = 0;
  if (GetVolumePathNameW(full.c_str(), root, MAX_PATH) &&
      GetVolumeInformationW(root, label, MAX_PATH + 1, &serial, nullptr,
                            nullptr, nullptr, 0)) {
    header.hasSerialNumber = true;
    header.serialNumber = serial;
    if (label[0] != 0) {
      listing.label = platform_windows::Utf8OfWide(label, wcslen(label));
      header.hasVolumeLabel = true;
      header.volumeLabel = ByteView(listing.label.data(), listing.label.size());
    }
  }
  ULARGE_INTEGER freeToCaller{};
  if (GetDiskFreeSpaceExW(full.c_str(), &freeToCaller, nullptr, nullptr)) {
    header.hasBytesFree = true;
    header.bytesFree = freeToCaller.QuadPart;
  }
}

// The local time of a change; false when it cannot be told.
[[nodiscard]] bool TimestampOf(const FILETIME& written, Timestamp& time) {
  SYSTEMTIME universal{}, local{};
  if (!FileTimeToSystemTime(&written, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return false;
  }
  time = {local.wYear, uint8_t(local.wMonth), uint8_t(local.wDay),
          uint8_t(local.wHour), uint8_t(local.wMinute)};
  return true;
}

}  // namespace

// FindFirstFileExW gives every entry its attributes, so all are given.
OpenResult OpenListing(ByteView path, uint8_t /*attributesTested*/,
                       ListingHeader& header) {
  listing = Listing();
  std::wstring wide = platform_windows::WideOfUtf8(path.characters(), path.length());
  std::wstring lastPart = wide.substr(ParentOf(wide).size());
  std::wstring search = wide;
  std::wstring directory = ParentOf(wide);
  if (lastPart.find_first_of(L"*?") == std::wstring::npos) {
    DWORD attributes = GetFileAttributesW(wide.empty() ? L"." : wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // A directory lists what it holds.
      directory = wide;
      bool bare =
          wide.empty() || IsSeparator(wide.back()) || wide.back() == L':';
      search = wide + (bare ? L"*" : L"\\*");
    } else if (attributes == INVALID_FILE_ATTRIBUTES &&
               GetLastError() != ERROR_FILE_NOT_FOUND) {
      return ResultOf(GetLastError());
    }
  }
  listing.find =
      FindFirstFileExW(search.c_str(), FindExInfoBasic, &listing.found,
                       FindExSearchNameMatch, nullptr, 0);
  if (listing.find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // Nothing that matches is a listing of nothing.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      return ResultOf(error);
    }
  }
  listing.firstTaken = false;
  FillHeader(directory, header);
  return OpenResult::kOpened;
}

NextResult NextEntry(DirectoryEntry& entry) {
  if (listing.find == INVALID_HANDLE_VALUE) return NextResult::kEnd;
  if (listing.firstTaken && !FindNextFileW(listing.find, &listing.found)) {
    return GetLastError() == ERROR_NO_MORE_FILES ? NextResult::kEnd
                                                 : NextResult::kFailed;
  }
  listing.firstTaken = true;
  const WIN32_FIND_DATAW& found = listing.found;
  listing.name = platform_windows::Utf8OfWide(found.cFileName, wcslen(found.cFileName));
  entry.name = ByteView(listing.name.data(), listing.name.size());
  entry.attributes = uint8_t(found.dwFileAttributes & kShownAttributes);
  bool isDirectory = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  entry.size = isDirectory
                   ? 0
                   : uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  entry.modifiedUnknown = !TimestampOf(found.ftLastWriteTime, entry.modified);
  return NextResult::kEntry;
}

void CloseListing() {
  if (listing.find != INVALID_HANDLE_VALUE) FindClose(listing.find);
  listing = Listing();
}

}  // namespace shell
