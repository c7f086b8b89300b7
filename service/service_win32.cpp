// The watch service on Windows: installed into the Service Control Manager
// as CorvaneConvert, a process of its own started as
// "...\corvane-convert.exe" service run ..., with entries in the Event Log.
#include <windows.h>
// After windows.h:
#include <ntsecapi.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "service/messages.h"
#include "service/service_system.h"
#include "service/system_message_win32.h"
#include "common/exit_status.h"
#include "service/windows_argument.h"
#include "common/files/native_path.h"
#include "common/files/stop_request.h"

namespace batch::service_system {

namespace {

constexpr const wchar_t* kName = L"CorvaneConvert";
constexpr const char* kShownName = "CorvaneConvert";
constexpr const wchar_t* kDisplayName = L"CorvaneConvert watch";
constexpr const wchar_t* kDescription =
    L"Converts the GC/MS reports under the watched folders into data files for Corvane4 as they appear.";
constexpr const wchar_t* kEventSourceKey = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\CorvaneConvert";
constexpr const char* kNetworkService = "NT AUTHORITY\\NetworkService";
// How long start and stop are waited for: a stop comes after the report in
// hand, which takes milliseconds.
constexpr std::chrono::seconds kWaitLimit{30};

class Handle {
 public:
  explicit Handle(SC_HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  SC_HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

bool SameText(const std::string& a, const char* b) {
  return CompareStringOrdinal(common::Widen(a).c_str(), -1, common::Widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool NeedsNoPassword(const std::string& account) {
  return account.empty() || SameText(account, "LocalSystem") || SameText(account, "NT AUTHORITY\\LocalService") ||
         SameText(account, kNetworkService);
}

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// "...: Access is denied.", with what to do when that is the reason.
std::string Failure(const std::string& what, DWORD error) {
  std::string line = "corvane-convert: " + what + ": " + SystemMessage(error);
  if (error == ERROR_ACCESS_DENIED) line += " (run it as an administrator)";
  return line + '\n';
}

// Overwrites a password in memory once it is no longer needed.
class Secret {
 public:
  ~Secret() { SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t)); }
  std::wstring text;
};

// A password from the console, not echoed, or else the first line of `in`.
bool ReadPassword(const std::string& account, std::istream& in, std::ostream& err, Secret& password) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    err << "Password for " << account << ": " << std::flush;
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    wchar_t buffer[64];
    bool ended = false;
    for (DWORD read = 0; !ended && ReadConsoleW(input, buffer, 64, &read, nullptr) && read > 0;) {
      for (DWORD i = 0; i < read && !ended; ++i) {
        if (buffer[i] == L'\r' || buffer[i] == L'\n') {
          ended = true;
        } else {
          password.text += buffer[i];
        }
      }
    }
    SecureZeroMemory(buffer, sizeof buffer);
    SetConsoleMode(input, mode);
    err << '\n';
    return ended;
  }
  std::string line;
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  password.text = common::Widen(line);
  SecureZeroMemory(line.data(), line.size());
  return true;
}

// The account's name as the system looks it up: ".\NAME", the Service
// Control Manager's way to say this PC, is NAME.
std::wstring LookupName(const std::string& account) {
  return common::Widen(account.rfind(".\\", 0) == 0 ? account.substr(2) : account);
}

// The account's security identifier, or nothing with the reason in `problem`.
std::optional<std::vector<BYTE>> AccountSid(const std::string& account, std::string& problem) {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  auto sid_size = static_cast<DWORD>(sid.size());
  wchar_t domain[256];
  DWORD domain_size = 256;
  SID_NAME_USE use{};
  if (!LookupAccountNameW(nullptr, LookupName(account).c_str(), sid.data(), &sid_size, domain, &domain_size, &use)) {
    problem = SystemMessage(GetLastError());
    return std::nullopt;
  }
  return sid;
}

// Lets the account of `sid` log on as a service, as the Services console
// does when it is given an account; the reason when it cannot.
std::string GrantServiceLogon(std::vector<BYTE>& sid) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  LSA_HANDLE policy = nullptr;
  NTSTATUS status = LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT, &policy);
  if (status == 0) {
    wchar_t right[] = L"SeServiceLogonRight";
    LSA_UNICODE_STRING rights{static_cast<USHORT>(wcslen(right) * sizeof(wchar_t)),
                              static_cast<USHORT>(sizeof right), right};
    status = LsaAddAccountRights(policy, sid.data(), &rights, 1);
    LsaClose(policy);
  }
  return status == 0 ? std::string() : SystemMessage(LsaNtStatusToWinError(status));
}

// The Event Log source, with the program's message table, so that Event
// Viewer shows each entry's text.
DWORD RegisterEventSource(const std::wstring& program) {
  HKEY key = nullptr;
  DWORD error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                                nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  error = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                         static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
  if (error == ERROR_SUCCESS) {
    error = RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
  }
  RegCloseKey(key);
  return error;
}

void RemoveEventSource() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, KEY_WOW64_64KEY, 0); }

SERVICE_STATUS_PROCESS Query(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed)) {
    status.dwCurrentState = 0;
  }
  return status;
}

// Waits while the service is in `pending` and gets on: a new check point
// within its wait hint (at least kWaitLimit); its state then.
SERVICE_STATUS_PROCESS WaitWhile(SC_HANDLE service, DWORD pending) {
  SERVICE_STATUS_PROCESS status = Query(service);
  auto last_step = std::chrono::steady_clock::now();
  DWORD check_point = status.dwCheckPoint;
  while (status.dwCurrentState == pending) {
    const auto hint = std::max<std::chrono::milliseconds>(kWaitLimit, std::chrono::milliseconds(status.dwWaitHint));
    if (std::chrono::steady_clock::now() - last_step >= hint) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = Query(service);
    if (status.dwCheckPoint != check_point) {
      check_point = status.dwCheckPoint;
      last_step = std::chrono::steady_clock::now();
    }
  }
  return status;
}

// Stops the service if it runs; whether it ran, or nothing with a line on
// `err` when it does not stop.
std::optional<bool> StopAndWait(SC_HANDLE service, std::ostream& err) {
  SERVICE_STATUS_PROCESS status = Query(service);
  if (status.dwCurrentState == SERVICE_STOPPED) return false;
  if (status.dwCurrentState != SERVICE_STOP_PENDING) {
    SERVICE_STATUS ignored{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &ignored) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
      err << Failure(std::string("cannot stop the service ") + kShownName, GetLastError());
      return std::nullopt;
    }
  }
  status = WaitWhile(service, SERVICE_STOP_PENDING);
  if (status.dwCurrentState != SERVICE_STOPPED) {
    err << "corvane-convert: the service " << kShownName << " did not stop within " << kWaitLimit.count()
        << " seconds\n";
    return std::nullopt;
  }
  return true;
}

// Why a stopped service ended, or nothing when it ended as asked.
std::string EndReason(const SERVICE_STATUS_PROCESS& status) {
  if (status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR) {
    return "it ended with exit status " + std::to_string(status.dwServiceSpecificExitCode) +
           (status.dwServiceSpecificExitCode == common::kExitUsage ? " (its command line is wrong; install it again)" : "");
  }
  if (status.dwWin32ExitCode != NO_ERROR && status.dwWin32ExitCode != ERROR_SERVICE_NEVER_STARTED) {
    return SystemMessage(status.dwWin32ExitCode);
  }
  return {};
}

// Asks the manager to start the service; twice when it did not hear from
// the process it started in time (a loaded PC, the program not yet in the
// disk's cache): it ended that process, and the next comes up sooner.
bool RequestStart(SC_HANDLE service) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) return true;
    if (GetLastError() != ERROR_SERVICE_REQUEST_TIMEOUT) break;
  }
  return false;
}

int StartAndWait(SC_HANDLE service, std::ostream& err) {
  if (!RequestStart(service)) {
    err << Failure(std::string("cannot start the service ") + kShownName, GetLastError());
    return common::kExitNotices;
  }
  const SERVICE_STATUS_PROCESS status = WaitWhile(service, SERVICE_START_PENDING);
  if (status.dwCurrentState == SERVICE_RUNNING) return common::kExitOk;
  const std::string reason = EndReason(status);
  err << "corvane-convert: the service " << kShownName << " did not start"
      << (reason.empty() ? std::string() : ": " + reason) << '\n';
  return common::kExitNotices;
}

// The Service Control Manager, or nothing with a line on `err`.
std::optional<SC_HANDLE> Manager(DWORD access, const std::string& what, std::ostream& err) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, access);
  if (manager == nullptr) {
    err << Failure(what, GetLastError());
    return std::nullopt;
  }
  return manager;
}

// The installed service, or nothing with a line (on `out` when it is not
// installed, on `err` for any other reason); `missing` tells which.
std::optional<SC_HANDLE> Service(DWORD access, const std::string& what, std::ostream& out, std::ostream& err,
                                 bool& missing) {
  missing = false;
  const auto manager = Manager(SC_MANAGER_CONNECT, what, err);
  if (!manager) return std::nullopt;
  const Handle owner(*manager);
  const SC_HANDLE service = OpenServiceW(owner.get(), kName, access);
  if (service != nullptr) return service;
  if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
    missing = true;
    out << "corvane-convert: the service " << kShownName << " is not installed\n";
  } else {
    err << Failure(what, GetLastError());
  }
  return std::nullopt;
}

void Configure(SC_HANDLE service) {
  SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(kDescription)};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
  // Started once the boot is over, when shares are more likely reachable.
  SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed);
  // A process that ends without a stop asked for is started again after a
  // minute; the count starts anew each day.
  SC_ACTION actions[3] = {{SC_ACTION_RESTART, 60000}, {SC_ACTION_RESTART, 60000}, {SC_ACTION_RESTART, 60000}};
  SERVICE_FAILURE_ACTIONSW failure{24 * 60 * 60, nullptr, nullptr, 3, actions};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
}

// The service's side while it runs: its status, as the manager sees it.
struct Running {
  std::mutex mutex;
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{};
  const ServiceBody* body = nullptr;
};
Running g_running;

void Report(DWORD state, DWORD exit_code = NO_ERROR, DWORD specific = 0) {
  const std::lock_guard<std::mutex> lock(g_running.mutex);
  SERVICE_STATUS& status = g_running.status;
  if (status.dwCurrentState == SERVICE_STOPPED && state != SERVICE_STOPPED) return;
  const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN : 0;
  status.dwWin32ExitCode = exit_code;
  status.dwServiceSpecificExitCode = specific;
  status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
  status.dwWaitHint = pending ? static_cast<DWORD>(std::chrono::milliseconds(kWaitLimit).count()) : 0;
  SetServiceStatus(g_running.handle, &status);
}

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
      // As SIGTERM ends watch: after the report in hand, no temporary file
      // left.
      common::stop_request::Request(SIGTERM);
      Report(SERVICE_STOP_PENDING);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

class EventLog : public ServiceLog {
 public:
  EventLog() : source_(RegisterEventSourceW(nullptr, kName)) {}
  ~EventLog() override {
    if (source_ != nullptr) DeregisterEventSource(source_);
  }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void Write(EntryKind kind, const std::string& text) override {
    if (source_ == nullptr) return;
    const std::wstring wide = common::Widen(text);
    const wchar_t* strings[] = {wide.c_str()};
    DWORD id = CORVANE_EVENT_FAILURE;
    WORD type = EVENTLOG_ERROR_TYPE;
    switch (kind) {
      case EntryKind::kStarted:
        id = CORVANE_EVENT_STARTED, type = EVENTLOG_INFORMATION_TYPE;
        break;
      case EntryKind::kStopped:
        id = CORVANE_EVENT_STOPPED, type = EVENTLOG_INFORMATION_TYPE;
        break;
      case EntryKind::kLost:
        id = CORVANE_EVENT_LOST, type = EVENTLOG_WARNING_TYPE;
        break;
      case EntryKind::kBack:
        id = CORVANE_EVENT_BACK, type = EVENTLOG_INFORMATION_TYPE;
        break;
      case EntryKind::kNotice:
        id = CORVANE_EVENT_NOTICE, type = EVENTLOG_WARNING_TYPE;
        break;
      case EntryKind::kFailure:
        break;
    }
    ReportEventW(source_, type, 0, id, nullptr, 1, 0, strings, nullptr);
  }

 private:
  HANDLE source_;
};

void WINAPI ServiceMain(DWORD, wchar_t**) {
  g_running.handle = RegisterServiceCtrlHandlerExW(kName, OnControl, nullptr);
  if (g_running.handle == nullptr) return;
  Report(SERVICE_START_PENDING);
  int status = common::kExitNotices;
  {
    EventLog log;
    const StartReport start{[] { Report(SERVICE_START_PENDING); }, [] { Report(SERVICE_RUNNING); }};
    status = (*g_running.body)(log, start, [] { return common::stop_request::Requested() != 0; });
  }
  Report(SERVICE_STOPPED, status == common::kExitOk ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR, static_cast<DWORD>(status));
}

}  // namespace

bool HasServiceManager() { return true; }

std::string PathProblem(const std::string& path) {
  const std::wstring wide = common::Widen(path);
  if (wide.size() < 2 || wide[1] != L':' || !iswalpha(wide[0])) return {};
  const std::wstring root = wide.substr(0, 2) + L"\\";
  if (GetDriveTypeW(root.c_str()) != DRIVE_REMOTE) return {};
  return path + " is on the network drive " + common::Narrow(wide.substr(0, 2)) +
         ", which a service does not see (a drive letter is mapped for the user who maps it); give the share's "
         "path instead (\\\\server\\share\\...)";
}

std::string DefaultConversionLog() {
  // The machine's folder for programs' data, as the system sets it for
  // every account, services included.
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
  const std::string path = length > 0 && length < MAX_PATH ? common::Narrow(folder) : std::string("C:\\ProgramData");
  return path + "\\CorvaneConvert\\conversions.jsonl";
}

int Install(const std::vector<std::string>& run_arguments, const std::string& account, std::istream& in,
            std::ostream& out, std::ostream& err) {
  const std::string what = std::string("cannot install the service ") + kShownName;
  const auto manager = Manager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE, what, err);
  if (!manager) return common::kExitNotices;
  const Handle owner(*manager);

  const std::wstring program = ProgramPath();
  // A program path with spaces in quotes: unquoted, it would let a
  // C:\Program.exe run in its place.
  std::string command_line = WindowsArgument(common::Narrow(program));
  for (const std::string& argument : run_arguments) command_line += ' ' + WindowsArgument(argument);
  const std::wstring command = common::Widen(command_line);
  const std::string shown_account = account.empty() ? kNetworkService : account;
  const std::wstring start_name = common::Widen(shown_account);
  // The account is checked, and given its right, before the installed
  // service changes: a service replaced by one that cannot log on is lost.
  Secret password;
  if (!NeedsNoPassword(account)) {
    std::string problem;
    auto sid = AccountSid(account, problem);
    if (!sid) {
      err << "corvane-convert: cannot find the account " << account << ": " << problem << '\n';
      return common::kExitUsage;
    }
    if (!ReadPassword(account, in, err, password)) {
      err << "corvane-convert: no password for " << account << " on standard input\n";
      return common::kExitUsage;
    }
    if (problem = GrantServiceLogon(*sid); !problem.empty()) {
      err << "corvane-convert: cannot let " << account << " log on as a service: " << problem << '\n';
      return common::kExitNotices;
    }
  }

  bool was_running = false;
  SC_HANDLE service = OpenServiceW(owner.get(), kName, SERVICE_ALL_ACCESS);
  if (service != nullptr) {
    const auto ran = StopAndWait(service, err);
    if (!ran) {
      CloseServiceHandle(service);
      return common::kExitNotices;
    }
    was_running = *ran;
    if (!ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              command.c_str(), nullptr, nullptr, nullptr, start_name.c_str(), password.text.c_str(),
                              kDisplayName)) {
      err << Failure(what, GetLastError());
      // As it was: running again with its old settings.
      if (was_running) StartAndWait(service, err);
      CloseServiceHandle(service);
      return common::kExitNotices;
    }
  } else {
    service = CreateServiceW(owner.get(), kName, kDisplayName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                             start_name.c_str(), password.text.c_str());
    if (service == nullptr) {
      err << Failure(what, GetLastError());
      return common::kExitNotices;
    }
  }
  const Handle installed(service);
  Configure(service);
  int status = common::kExitOk;
  if (const DWORD error = RegisterEventSource(program); error != ERROR_SUCCESS) {
    err << Failure("cannot register the Event Log source CorvaneConvert", error);
    status = common::kExitNotices;
  }
  out << "corvane-convert: installed the service " << kShownName << ", which starts at boot as " << shown_account;
  if (was_running) {
    out << "; restarting it with the new settings\n";
    return StartAndWait(service, err) == common::kExitOk ? status : common::kExitNotices;
  }
  out << "; corvane-convert service start starts it now\n";
  return status;
}

int Remove(std::ostream& out, std::ostream& err) {
  bool missing = false;
  const auto found = Service(SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE,
                             std::string("cannot remove the service ") + kShownName, out, err, missing);
  if (!found) {
    if (!missing) return common::kExitNotices;
    RemoveEventSource();
    return kExitNotInstalled;
  }
  const Handle service(*found);
  if (!StopAndWait(service.get(), err)) return common::kExitNotices;
  if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
    err << Failure(std::string("cannot remove the service ") + kShownName, GetLastError());
    return common::kExitNotices;
  }
  RemoveEventSource();
  out << "corvane-convert: removed the service " << kShownName << '\n';
  return common::kExitOk;
}

int Start(std::ostream& out, std::ostream& err) {
  bool missing = false;
  const auto found = Service(SERVICE_START | SERVICE_QUERY_STATUS, std::string("cannot start the service ") + kShownName,
                             out, err, missing);
  if (!found) return missing ? kExitNotInstalled : common::kExitNotices;
  const Handle service(*found);
  if (StartAndWait(service.get(), err) != common::kExitOk) return common::kExitNotices;
  out << "corvane-convert: the service " << kShownName << " runs\n";
  return common::kExitOk;
}

int Stop(std::ostream& out, std::ostream& err) {
  bool missing = false;
  const auto found = Service(SERVICE_STOP | SERVICE_QUERY_STATUS, std::string("cannot stop the service ") + kShownName,
                             out, err, missing);
  if (!found) return missing ? kExitNotInstalled : common::kExitNotices;
  const Handle service(*found);
  const auto ran = StopAndWait(service.get(), err);
  if (!ran) return common::kExitNotices;
  out << "corvane-convert: the service " << kShownName << (*ran ? " stopped" : " was not running") << '\n';
  return common::kExitOk;
}

int Status(std::ostream& out, std::ostream& err) {
  bool missing = false;
  const auto found = Service(SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG,
                             std::string("cannot read the service ") + kShownName, out, err, missing);
  if (!found) return missing ? kExitNotInstalled : common::kExitNotices;
  const Handle service(*found);
  const SERVICE_STATUS_PROCESS status = Query(service.get());
  std::string state = "unknown";
  switch (status.dwCurrentState) {
    case SERVICE_RUNNING:
      state = "running (process " + std::to_string(status.dwProcessId) + ")";
      break;
    case SERVICE_START_PENDING:
      state = "starting";
      break;
    case SERVICE_STOP_PENDING:
      state = "stopping";
      break;
    case SERVICE_STOPPED: {
      const std::string reason = EndReason(status);
      state = reason.empty() ? "stopped" : "stopped: " + reason;
      break;
    }
    default:
      break;
  }
  out << kShownName << ": " << state << '\n';
  DWORD needed = 0;
  QueryServiceConfigW(service.get(), nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (needed != 0 && QueryServiceConfigW(service.get(), config, needed, &needed)) {
    out << "account: " << common::Narrow(config->lpServiceStartName ? config->lpServiceStartName : L"LocalSystem")
        << '\n'
        << "starts: " << (config->dwStartType == SERVICE_AUTO_START ? "at boot" : "when started") << '\n'
        << "command: " << common::Narrow(config->lpBinaryPathName ? config->lpBinaryPathName : L"") << '\n';
  }
  return status.dwCurrentState == SERVICE_RUNNING ? common::kExitOk : kExitStopped;
}

bool RunUnderServiceManager(const ServiceBody& body) {
  g_running.body = &body;
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kName), ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) != FALSE;
}

}  // namespace batch::service_system
