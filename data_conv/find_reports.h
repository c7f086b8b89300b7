// Finds the reports under a folder: every file named epatemp.txt (any case),
// in byte-wise order of the full paths, without holding the whole list.
// Links to folders are not followed; links to files are taken like files.
#pragma once

#include <functional>
#include <string>

#include "common/files/raw_file.h"
#include "data_conv/folder_listing.h"

namespace data_conv {

struct FoundReport {
  const std::string& path;  // the folder as given, then the names found
  // The report's attributes as the folder listing gave them, where it does;
  // null where a status call must tell.
  const common::raw_file::Attributes* listed = nullptr;
};

struct ReportSearch {
  // Each report, in order, until it returns false.
  std::function<bool(const FoundReport& report)> on_report;
  // Each folder that could not be listed, and each entry whose kind could
  // not be told, with the system's reason.
  std::function<void(const std::string& path, const std::string& reason)> on_error;
  // Each folder entered, before its reports; may be left empty.
  std::function<void(const std::string& folder)> on_folder;
  // How folders are listed (a test may give the portable listing on every
  // system).
  FolderLister list = ListFolder;
};

// Searches `folder`; false when on_report stopped the search.
bool FindReports(const std::string& folder, const ReportSearch& search);

// The same with only the reports' paths and the failures.
bool FindReports(const std::string& folder, const std::function<bool(const std::string& path)>& on_report,
                 const std::function<void(const std::string& path, const std::string& reason)>& on_error);

// A path as a user gives one: a folder is searched, anything else is taken
// for a report. False when on_report stopped.
bool ForEachReport(const std::string& path, const std::function<bool(const std::string& path)>& on_report,
                   const std::function<void(const std::string& path, const std::string& reason)>& on_error);

}  // namespace data_conv
