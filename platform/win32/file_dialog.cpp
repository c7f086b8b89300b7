/*
 * Asks the user for a path: through the common file dialogs when opening or saving, through the
 * shell's item dialog when picking a folder. Run chooses the starting folder, passes the request
 * to one of the two helpers and remembers the folder of a confirmed answer for the next call. Both
 * helpers return nothing on failure as well as on cancel, so a caller can't tell the two apart.
 */
#include "platform/win32/file_dialog.h"

#include <vector>

#include "common/files/path_text.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

#include <commdlg.h>
#include <shobjidl.h>

namespace platform::win32 {

namespace {

// Room for the longest path the system allows.
constexpr std::size_t kPathRoom = 32768;

// The folder part of a path (empty when it has none).
std::string FolderPart(const std::string& path) {
  const auto last = path.find_last_of("\\/");
  // The separator is dropped except after a drive letter, because "C:" alone means the current
  // folder of that drive. So "C:\docs\a.txt" gives "C:\docs", while "C:\a.txt", with its last
  // separator at 2, gives "C:\".
  return last == std::string::npos ? std::string() : path.substr(0, last + (last == 2 && path[1] == ':' ? 1 : 0));
}

bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> RunFileDialog(HWND owner, const FileDialogRequest& request, const std::string& folder) {
  std::vector<wchar_t> file(kPathRoom, L'\0');
  const std::wstring name = Widen(common::NamePart(request.file_name));
  // The buffer starts out filled with NULs and at most kPathRoom - 1 characters are copied, so the
  // name stays terminated.
  name.copy(file.data(), name.size() < kPathRoom - 1 ? name.size() : kPathRoom - 1);
  const std::wstring filter = FilterList(request.filter);
  const std::wstring title = Widen(request.title);
  const std::wstring initial = Widen(folder);
  const std::wstring extension = Widen(request.default_ext);

  // The structure only points into the strings and the buffer above, which therefore have to live
  // until the dialog returns.
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_LONGNAMES;
  if ((request.options & ofOverwritePrompt) != 0) dialog.Flags |= OFN_OVERWRITEPROMPT;
  if ((request.options & ofFileMustExist) != 0) dialog.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if ((request.options & ofEnableSizing) != 0) dialog.Flags |= OFN_ENABLESIZING;

  const bool saving = request.kind == FileDialogRequest::Kind::Save;
  const BOOL confirmed = saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!confirmed || file[0] == L'\0') return std::nullopt;
  return Narrow(file.data());
}

std::optional<std::string> RunFolderDialog(HWND owner, const FileDialogRequest& request, const std::string& folder) {
  ComPtr<IFileOpenDialog> dialog;
  // COM must already be initialised on this thread; otherwise creation fails and the request ends
  // as if cancelled.
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.p->GetOptions(&options);
  // Added to the dialog's default options rather than replacing them. FOS_FORCEFILESYSTEM limits
  // the choice to items that have a file system path, which SIGDN_FILESYSPATH needs below.
  dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  if (!request.title.empty()) dialog.p->SetTitle(Widen(request.title).c_str());
  if (!folder.empty()) {
    ComPtr<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(Widen(folder).c_str(), nullptr, IID_PPV_ARGS(&start.p)))) {
      dialog.p->SetFolder(start.p);
    }
  }
  if (FAILED(dialog.p->Show(owner))) return std::nullopt;
  ComPtr<IShellItem> result;
  if (FAILED(dialog.p->GetResult(&result.p))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return std::nullopt;
  std::string chosen = Narrow(path);
  // The path string belongs to the caller and comes from COM's allocator, so it is freed here,
  // once Narrow has made its copy.
  CoTaskMemFree(path);
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace

std::wstring FilterList(std::string_view filter) {
  std::wstring filter_list;
  // An empty result lets RunFileDialog pass a null filter instead of an empty list.
  if (filter.empty()) return filter_list;
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // Takes the parts in pairs: "Text|*.txt|All" becomes Text, *.txt, All, *.*, each ended by a NUL,
  // and one more NUL closes the list.
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    const std::string_view pattern = i + 1 < parts.size() ? parts[i + 1] : std::string_view();
    filter_list += Widen(parts[i]);
    filter_list += L'\0';
    filter_list += pattern.empty() ? std::wstring(L"*.*") : Widen(pattern);
    filter_list += L'\0';
  }
  filter_list += L'\0';
  return filter_list;
}

std::optional<std::string> FileDialogs::Run(HWND owner, const FileDialogRequest& request) {
  const std::string preset_folder = FolderPart(request.file_name);
  // A preset folder that doesn't exist is passed over for the last one used, which is empty until
  // a dialog has been confirmed.
  const std::string folder = IsFolder(preset_folder) ? preset_folder : last_folder_;
  std::optional<std::string> answer = request.kind == FileDialogRequest::Kind::Folder
                                          ? RunFolderDialog(owner, request, folder)
                                          : RunFileDialog(owner, request, folder);
  if (answer) Remember(request, *answer);
  return answer;
}

void FileDialogs::Remember(const FileDialogRequest& request, const std::string& answer) {
  last_folder_ = request.kind == FileDialogRequest::Kind::Folder ? answer : FolderPart(answer);
}

}  // namespace platform::win32
