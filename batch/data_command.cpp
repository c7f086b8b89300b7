#include "batch/data_command.h"

#include <filesystem>
#include <memory>

#include "batch/progress.h"
#include "batch/report_walk.h"
#include "batch/usage.h"
#include "common/messages.h"
#include "data_conv/convert_report_file.h"
#include "platform/console/console_backend.h"

namespace batch {

namespace {

constexpr const char* kDataHelp =
    "Usage: corvane-convert data --dest DIR PATH...\n"
    "\n"
    "Converts report files (epatemp.txt) into data files in DIR, one per report,\n"
    "named after the report's data folder. Each PATH is a report file, or a folder\n"
    "searched recursively for files named epatemp.txt (any case), taken in sorted\n"
    "path order.\n"
    "\n"
    "Every notice is printed as one line on standard error. Exit status: 0 when\n"
    "there was no notice, 1 when there was at least one, 2 for a usage error.\n";

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

int RunDataCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
  std::string destination;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kDataHelp;
      return kExitOk;
    }
    if (arg == "--dest") {
      if (i + 1 >= args.size()) return UsageError(err, "--dest needs a folder");
      destination = args[++i];
      if (destination.empty()) return UsageError(err, "--dest needs a folder");
    } else if (arg.rfind("--dest=", 0) == 0) {
      destination = arg.substr(7);
      if (destination.empty()) return UsageError(err, "--dest needs a folder");
    } else if (arg == "--") {
      paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (destination.empty()) return UsageError(err, "missing --dest DIR");
  if (paths.empty()) return UsageError(err, "no report or folder given");

  platform::ConsoleBackend ui(err);
  Progress progress_lines(err, progress);
  // The record is large; it lives on the heap and serves every report.
  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = EndsInSeparator(destination)
                                  ? destination
                                  : destination + static_cast<char>(std::filesystem::path::preferred_separator);
  long long reports = 0;
  long long with_notices = 0;

  auto convert = [&](const std::string& path) {
    ++reports;
    progress_lines.Report(reports, path);
    const long long before = ui.MessageCount();
    record->InputFiles[1] = path;
    record->CurrentFile = 1;
    data_conv::ConvertReportFile(*record, path, ui);
    if (ui.MessageCount() != before) ++with_notices;
  };
  auto unreadable_folder = [&](const std::string&) {
    ui.MessageBox(common::kFileErrorText, common::kFileErrorCaption, platform::MB_OKCANCEL);
  };

  for (const std::string& path : paths) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      WalkReports(path, convert, unreadable_folder);
    } else {
      convert(path);
    }
  }
  progress_lines.Summary(reports, with_notices);
  return ui.MessageCount() == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
