/*
 * Asks Windows for the computer's host name and the account of this process, and returns both as
 * UTF-8. Where a length is not known beforehand, a first call with no buffer gets the size and a
 * second one fetches the data. AccountName prefers the name from the process token and falls back
 * on the plain user name; a failure ends in an empty string.
 */
#include "common/system_identity.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "common/utf8.h"

namespace common {

std::string HostName() {
  DWORD size = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);  // the size, with the ending NUL
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return {};
  // On success size no longer counts the NUL, so this cuts it off.
  name.resize(size);
  return Narrow(name);
}

namespace {

// The account of the process's token as DOMAIN\NAME; empty when the system
// cannot name it.
std::string TokenAccount() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  // Closes the token on every return below.
  const std::unique_ptr<void, decltype(&CloseHandle)> closer(token, &CloseHandle);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  // The SID lies inside buffer, so buffer must live until the last lookup.
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  DWORD name_size = 0;
  DWORD domain_size = 0;
  SID_NAME_USE use{};
  LookupAccountSidW(nullptr, sid, nullptr, &name_size, nullptr, &domain_size, &use);
  if (name_size == 0) return {};
  std::wstring name(name_size, L'\0');
  std::wstring domain(domain_size > 0 ? domain_size : 1, L'\0');
  if (!LookupAccountSidW(nullptr, sid, name.data(), &name_size, domain.data(), &domain_size, &use)) return {};
  name.resize(name_size);
  domain.resize(domain_size);
  return domain.empty() ? Narrow(name) : Narrow(domain) + "\\" + Narrow(name);
}

}  // namespace

std::string AccountName() {
  std::string account = TokenAccount();
  if (!account.empty()) return account;
  wchar_t name[257] = {};  // UNLEN + 1
  DWORD size = sizeof name / sizeof name[0];
  if (!GetUserNameW(name, &size) || size == 0) return {};
  // Unlike the calls above, GetUserNameW counts the NUL on success too.
  return Narrow(std::wstring_view(name, size - 1));
}

}  // namespace common
