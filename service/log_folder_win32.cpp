// The folder of the service's default conversion log, with an access list
// of its own. Under ProgramData's own list every user may add files to a
// new folder, and so could make the log before the service does and own the
// lab's record. The installer gives the folder the same list; a service
// installed by hand without the installer gets it here.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "common/files/native_path.h"
#include "service/service_system.h"
#include "service/system_message_win32.h"

namespace batch::service_system {

namespace {

// Account names as Windows compares them, case ignored.
bool IsAccount(const std::string& account, const char* name) {
  return CompareStringOrdinal(common::Widen(account).c_str(), -1, common::Widen(name).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The account as an SDDL trustee: "NS", "LS", a SID string; empty for
// LocalSystem, which has full control already, and for an account that
// cannot be looked up (the install refuses it before it gets here).
std::wstring Trustee(const std::string& account) {
  if (account.empty() || IsAccount(account, "NT AUTHORITY\\NetworkService") ||
      IsAccount(account, "NT AUTHORITY\\NETWORK SERVICE")) {
    return L"NS";
  }
  if (IsAccount(account, "LocalSystem")) return {};
  if (IsAccount(account, "NT AUTHORITY\\LocalService") || IsAccount(account, "NT AUTHORITY\\LOCAL SERVICE")) {
    return L"LS";
  }
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof sid;
  wchar_t domain[256];
  DWORD domain_size = 256;
  SID_NAME_USE use{};
  const std::wstring name = common::Widen(account.rfind(".\\", 0) == 0 ? account.substr(2) : account);
  if (!LookupAccountNameW(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  std::wstring trustee(text);
  LocalFree(text);
  return trustee;
}

}  // namespace

std::string MakeLogFolder(const std::string& folder, const std::string& account) {
  // Owned by Administrators; SYSTEM and Administrators full control, the
  // service's account modify, Users read; ProgramData's entries not passed
  // on to it.
  std::wstring sddl = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  if (const std::wstring trustee = Trustee(account); !trustee.empty()) {
    sddl += L"(A;OICI;0x1301bf;;;" + trustee + L")";
  }
  sddl += L"(A;OICI;FR;;;BU)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return SystemMessage(GetLastError());
  }
  std::string problem;
  const std::wstring path = common::SystemPath(folder);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  if (!CreateDirectoryW(path.c_str(), &attributes)) {
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      problem = SystemMessage(error);
    } else {
      // A folder already there gets the same list, passed on to what it holds.
      PSID owner = nullptr;
      PACL dacl = nullptr;
      BOOL defaulted = FALSE;
      BOOL present = FALSE;
      GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
      GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
      const DWORD set = SetNamedSecurityInfoW(
          const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, owner, nullptr,
          dacl, nullptr);
      if (set != ERROR_SUCCESS) problem = "cannot give it its access list: " + SystemMessage(set);
    }
  }
  LocalFree(descriptor);
  return problem;
}

}  // namespace batch::service_system
