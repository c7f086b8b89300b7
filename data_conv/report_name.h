// The name the data system gives every report: epatemp.txt, in any case.
#pragma once

#include <string_view>

#include "common/files/path_text.h"

namespace data_conv {

inline constexpr std::string_view kReportFileName = "epatemp.txt";

// Called for every name in a folder searched: most differ in length already.
inline bool IsReportFileName(std::string_view name) {
  return name.size() == kReportFileName.size() && common::AsciiLower(name) == kReportFileName;
}

}  // namespace data_conv
