// The search for reports, with the system's own folder listing and with the
// portable one: the same reports in the same order, the same failures.
#include "data_conv/find_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files/path_text.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// What one search told, in the order of its callbacks. Nothing is sorted here, so comparing two of
// these also compares their order.
struct Found {
  std::vector<std::string> reports;  // relative to the root, '/' between names
  std::vector<std::string> folders;
  std::vector<std::string> errors;
};

// Runs one search with the given listing and records its callbacks. The search must return true
// even when the root cannot be listed, since the missing folder case comes through here too.
Found Search(const std::string& root, const data_conv::FolderLister& list) {
  Found found;
  const auto relative = [&](const std::string& path) {
    // Relies on every path beginning with the root exactly as it was passed in; the root itself
    // becomes an empty string, and its child A.D becomes "/A.D".
    std::string rest = path.substr(root.size());
    for (char& c : rest) {
      if (common::kSystemSeparators.find(c) != std::string_view::npos) c = '/';
    }
    return rest;
  };
  data_conv::ReportSearch search;
  search.on_report = [&](const data_conv::FoundReport& report) {
    found.reports.push_back(relative(report.path));
    // Where the listing tells a report's size, it tells its real one.
    if (report.listed != nullptr) {
      // Put writes a single byte into each report. For a linked report this asks for the size of
      // the file behind the link, not that of the link.
      EXPECT_EQ(report.listed->size, 1) << report.path;
    }
    return true;
  };
  search.on_error = [&](const std::string& path, const std::string&) { found.errors.push_back(relative(path)); };
  search.on_folder = [&](const std::string& folder) { found.folders.push_back(relative(folder)); };
  search.list = list;
  EXPECT_TRUE(data_conv::FindReports(root, search));
  return found;
}

void Put(const TempDir& dir, const std::string& relative) {
  fs::create_directories((dir.Path() / relative).parent_path());
  test_support::WriteBytes(dir.File(relative), "x");
}

TEST(FindReports, GivesEveryReportInPathOrderWithEitherListing) {
  TempDir dir;
  // Created out of order and in mixed case, with two near misses, notes.txt and epatemp.txt.bak,
  // that must not count as reports.
  for (const char* report : {"seq/B.D/epatemp.txt", "seq/A.D/EPATEMP.TXT", "seq/A-1.D/epatemp.txt",
                             "seq/A.D/sub/Epatemp.txt", "seq/A.D/notes.txt", "seq/C.D/epatemp.txt.bak"}) {
    Put(dir, report);
  }
  fs::create_directories(dir.Path() / "seq/Empty.D");
#if !defined(_WIN32)
  // A link to a folder is not followed; a link to a report is taken.
  fs::create_directory_symlink(dir.Path() / "seq/A.D", dir.Path() / "seq/Link.D");
  fs::create_directories(dir.Path() / "seq/L.D");
  fs::create_symlink(dir.Path() / "seq/B.D/epatemp.txt", dir.Path() / "seq/L.D/epatemp.txt");
#endif
  const std::string root = dir.File("seq");
  const Found native = Search(root, data_conv::ListFolder);
  const Found portable = Search(root, data_conv::ListFolderPortable);
  // A-1.D comes before A.D because '-' sorts before '.' in ASCII.
  std::vector<std::string> reports = {"/A-1.D/epatemp.txt", "/A.D/EPATEMP.TXT", "/A.D/sub/Epatemp.txt",
                                      "/B.D/epatemp.txt"};
  // The empty string is the root. Folders without a report, such as C.D and Empty.D, are told as
  // well, but the linked folder Link.D is not.
  std::vector<std::string> folders = {"", "/A-1.D", "/A.D", "/A.D/sub", "/B.D", "/C.D", "/Empty.D"};
#if !defined(_WIN32)
  // L.D sorts after the other names, so appending keeps both lists in order.
  reports.push_back("/L.D/epatemp.txt");
  folders.push_back("/L.D");
#endif
  EXPECT_EQ(native.reports, reports);
  EXPECT_EQ(native.folders, folders);
  EXPECT_TRUE(native.errors.empty());
  EXPECT_EQ(portable.reports, native.reports);
  EXPECT_EQ(portable.folders, native.folders);
  EXPECT_EQ(portable.errors, native.errors);
}

TEST(FindReports, AFolderThatCannotBeListedIsToldAndTheRestSearched) {
  TempDir dir;
  Put(dir, "seq/A.D/epatemp.txt");
  Put(dir, "seq/B.D/epatemp.txt");
  for (const data_conv::FolderLister& list : {data_conv::FolderLister(data_conv::ListFolder),
                                              data_conv::FolderLister(data_conv::ListFolderPortable)}) {
    const Found missing = Search(dir.File("nowhere"), list);
    EXPECT_TRUE(missing.reports.empty());
    // The folder that failed is the root itself, hence the empty relative path.
    EXPECT_EQ(missing.errors, std::vector<std::string>{""});
  }
}

}  // namespace
