/*
 * Runs the data command from its arguments to its exit status. Usage checks come first and return
 * before anything is converted; then the destination is prepared, the pipeline built and the log
 * opened. Each path is searched for reports, which callbacks hand to the pipeline one by one.
 * Finish waits for the conversions, and its totals give the summary and the status. Notices after
 * the usage checks go through the pipeline, so that they are counted and keep their place among
 * the reports.
 */
#include "batch/data_command.h"

#include <optional>

#include "batch/arguments.h"
#include "pipeline/conversion_log.h"
#include "batch/conversion_arguments.h"
#include "pipeline/conversion_pipeline.h"
#include "pipeline/destination.h"
#include "batch/jobs.h"
#include "pipeline/progress.h"
#include "pipeline/up_to_date.h"
#include "batch/usage.h"
#include "watch/destination_lock.h"
#include "common/files/raw_file.h"
#include "common/files/stop_request.h"
#include "data_conv/find_reports.h"
#include "data_conv/report_name.h"

namespace batch {

namespace {

// The options and exit statuses told here must stay in step with the ParseArguments call and the
// returns below.
constexpr const char* kDataHelp =
    "Usage: corvane-convert data --dest DIR [--jobs N] [--changed] [--log FILE] [--] PATH...\n"
    "\n"
    "Converts report files (epatemp.txt) into data files in DIR, one per report,\n"
    "named after the report's data folder. Each PATH is a report file, or a folder\n"
    "searched recursively for files named epatemp.txt (any case), taken in sorted\n"
    "path order. Inside a folder, links to folders are not followed and links to\n"
    "files are. Only regular files are read. A data file is never written over a\n"
    "report. When a later report's data file replaces one written earlier in the\n"
    "same run, a line says so.\n"
    "\n"
    "Every notice is printed as one line on standard error. Exit status: 0 when\n"
    "there was no notice, 1 when there was at least one, 2 for a usage error or a\n"
    "destination that cannot be used (nothing is converted then).\n"
    "\n"
    "Options:\n"
    "  --dest DIR   the folder the data files are written into; made, with its\n"
    "               parents, if it does not exist\n"
    "  --jobs N     convert on N threads (default: the number of cores, at most 4);\n"
    "               the results and messages are the same for every N\n"
    "  --changed    pass over the reports whose data file in DIR is newer than\n"
    "               the report and whole: convert only what is new or changed\n"
    "  --log FILE   add one line per report converted to the conversion log FILE\n"
    "               (JSON lines: which report became which data file, when, the\n"
    "               SHA-256 of both, the outcome and the notices)\n"
    "  --           the arguments after it are paths, even if they begin with -\n"
    "  --help       show this help\n";

}  // namespace

// Only the help text goes to out; usage errors, notices and progress go to err.
int RunDataCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
  const Arguments parsed =
      ParseArguments(args, {{"--dest", "a folder"}, {"--jobs", kJobsWanted}, {"--log", "a file"}}, {"--changed"});
  // Asked before the problem is, so --help is answered even on a line with a usage error.
  if (parsed.help) {
    out << kDataHelp;
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  ConversionOptions options;
  if (const std::string problem = ReadConversionOptions(parsed, options); !problem.empty()) {
    return UsageError(err, problem);
  }
  const std::string& destination = options.destination;
  const std::vector<std::string>& paths = parsed.positional;
  if (paths.empty()) return UsageError(err, "no report or folder given");

  // Checked before the destination is prepared, so that an unusable --log does not leave a newly
  // made folder behind.
  if (const std::string problem = LogPlaceUsageProblem(options, paths); !problem.empty()) {
    return UsageError(err, problem);
  }
  if (!PrepareDestination(destination, err)) return kExitUsage;

  const bool changed_only = parsed.flags.count("--changed") != 0;
  Progress progress_lines(err, progress);
  // Claims are turned on only for --changed, since up_to_date is what asks for them.
  ConversionPipeline pipeline(DestinationPrefix(destination), options.jobs, err, progress_lines,
                              PipelineOptions{.claims = changed_only});
  // Declared after the pipeline and so destroyed before it; Finish below has ended the reporting
  // by then.
  std::optional<ConversionLog> log;
  if (!options.log.empty()) OpenLog(log, options.log, pipeline);
  // It goes on, but a watcher may write the same data files meanwhile.
  if (const std::optional<Keeper> keeper = DestinationLock::KeeperOf(destination)) {
    pipeline.AddMessage(destination + " is kept by " + KeeperText(*keeper) + ", which writes its data files too");
  }
  // A stop request, or a destination that went away, ends the search; what
  // is in hand is finished.
  long long found = 0;
  long long unreadable = 0;
  // --changed judges by the destination as it was when the run began: a
  // data file this run wrote makes no report up to date. A report dated in
  // the future is never up to date, which is said.
  auto up_to_date = [&](const std::string& path) {
    const common::raw_file::Attributes report = common::raw_file::AttributesOf(path);
    // Not passed over: a report that cannot be found still goes to the pipeline, which gives its
    // outcome.
    if (!report.exists) return false;
    // Both must hold: with a claim on the report, even a newer data file does not make it up to
    // date.
    if (pipeline.ClaimOn(path) == ConversionPipeline::Claim::kNone &&
        DataFileIsNewer(pipeline.DataFileFor(path), report.modified)) {
      return true;
    }
    if (const std::string notice = FutureDateNotice(path, report.modified); !notice.empty()) {
      pipeline.AddMessage(notice);
    }
    return false;
  };
  auto convert = [&](const std::string& path) {
    // Counts reports passed over as well, so a folder whose reports are all up to date is not told
    // as one without a report.
    ++found;
    if (!changed_only || !up_to_date(path)) pipeline.AddReport(path);
    return common::stop_request::Requested() == 0 && !pipeline.DestinationGone();
  };
  auto unreadable_folder = [&](const std::string& folder, const std::string& reason) {
    ++unreadable;
    pipeline.AddUnreadableFolder(folder, reason);
  };
  for (const std::string& path : paths) {
    const long long found_before = found;
    const long long unreadable_before = unreadable;
    // Leaving here skips the check below, so a search cut short is not told as a folder without a
    // report.
    if (!data_conv::ForEachReport(path, convert, unreadable_folder)) break;
    // A folder without a report is most likely not the one meant.
    if (found == found_before && unreadable == unreadable_before) {
      pipeline.AddMessage("no report (" + std::string(data_conv::kReportFileName) + ") found under " + path);
    }
  }
  const ConversionTotals totals = pipeline.Finish();
  progress_lines.Summary(totals.reports, totals.data_files_written, totals.reports_with_notices);
  // Messages not tied to a report count too: a run whose only message is a folder without reports
  // ends with kExitNotices.
  return totals.messages == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
