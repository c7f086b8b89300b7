#include <windows.h>

#include "common/files/native_path.h"
#include "common/files/raw_file.h"
#include "data_conv/folder_listing.h"
#include "data_conv/report_name.h"

namespace data_conv {

namespace {

// FILETIME counts 100 ns steps from 1601; Attributes count nanoseconds from 1970.
constexpr long long kFileTimeTo1970 = 116444736000000000LL;

common::raw_file::Attributes AttributesOf(const WIN32_FIND_DATAW& found) {
  common::raw_file::Attributes attributes;
  attributes.exists = true;
  attributes.regular = (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  attributes.mode = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  attributes.size = static_cast<long long>((static_cast<unsigned long long>(found.nFileSizeHigh) << 32) |
                                           found.nFileSizeLow);
  const auto ticks = (static_cast<long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                     found.ftLastWriteTime.dwLowDateTime;
  attributes.modified = (ticks - kFileTimeTo1970) * 100;
  return attributes;
}

}  // namespace

std::string ListFolder(const std::string& folder, std::vector<ListedEntry>& entries,
                       const OnEntryError& /*on_entry_error*/) {
  std::wstring pattern = common::SystemPath(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  // The basic information spares the short names; a large fetch asks for
  // many entries per round trip, which counts on a share.
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty folder has no entry at all on some file systems.
    if (error == ERROR_FILE_NOT_FOUND) return {};
    return common::raw_file::WindowsErrorText(error);
  }
  DWORD error = ERROR_SUCCESS;
  do {
    const std::wstring_view wide(found.cFileName);
    if (wide == L"." || wide == L"..") continue;
    std::string name = common::Narrow(wide);
    // A link or junction is a reparse point: never followed as a folder,
    // and taken as a file only through what it leads to.
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folder_entry = !link && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder_entry) {
      entries.push_back({std::move(name), true, std::nullopt});
    } else if (IsReportFileName(name)) {
      entries.push_back({std::move(name), false, link ? std::nullopt : std::optional(AttributesOf(found))});
    }
  } while (FindNextFileW(search, &found));
  error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? std::string() : common::raw_file::WindowsErrorText(error);
}

}  // namespace data_conv
