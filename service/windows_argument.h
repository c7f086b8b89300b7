// One argument of a Windows command line, quoted so that the C runtime's
// and CommandLineToArgvW's parsing give it back as it is.
#pragma once

#include <string>

namespace batch {

// As it is when it holds no blank and no quote ("--dest", "D:\Data\");
// else in quotes, with the backslashes before a quote, and before the
// closing one, doubled: "C:\Program Files\x.exe", "D:\Lab Data\\".
std::string WindowsArgument(const std::string& argument);

}  // namespace batch
