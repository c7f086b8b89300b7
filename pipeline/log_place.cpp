#include "pipeline/log_place.h"

#include "common/files/full_path.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"
#include "data_conv/report_name.h"

namespace batch {

namespace {

// The name every method library has, in any case.
constexpr std::string_view kMethodLibraryName = "lib8261.ini";
constexpr std::string_view kDataFileExtension = ".txt";

// Both paths name one file or folder: by identity where both exist, else
// by their full paths.
bool SamePlace(const std::string& a, const std::string& b) {
  if (common::raw_file::SameFile(a, b)) return true;
  const common::FullPaths full;
  std::string first = full.Of(a);
  std::string second = full.Of(b);
  while (first.size() > 1 && common::EndsInPathSeparator(first)) first.pop_back();
  while (second.size() > 1 && common::EndsInPathSeparator(second)) second.pop_back();
#if defined(_WIN32)
  return common::AsciiLower(first) == common::AsciiLower(second);
#else
  return first == second;
#endif
}

// What the file at `path` is to the conversion, or nothing.
std::string WhatItIs(const std::string& path, const ConversionFiles& files) {
  const std::string name = common::AsciiLower(common::NamePart(path));
  if (data_conv::IsReportFileName(name)) return "a report (" + std::string(data_conv::kReportFileName) + ")";
  if (name == kMethodLibraryName) return "a method library (" + std::string(kMethodLibraryName) + ")";
  for (const std::string& report : files.reports) {
    if (SamePlace(path, report)) return "a report given to convert";
  }
  if (name.ends_with(kDataFileExtension) && SamePlace(common::FolderPart(path), files.destination)) {
    return "a data file's name in the destination " + files.destination;
  }
  return {};
}

}  // namespace

std::string LogPlaceProblem(const std::string& log, const ConversionFiles& files) {
  const std::string target = common::raw_file::ResolveTarget(log).path;
  const std::string what = WhatItIs(target, files);
  if (what.empty()) return {};
  return target == log ? "it is " + what : "it leads to " + target + ", " + what;
}

}  // namespace batch
