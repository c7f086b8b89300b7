// Runs the installed-style binary: exit status, standard error through a
// pipe, and the same bytes under a comma-decimal locale.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

struct Result {
  int status;
  std::string output;
};

Result Shell(const std::string& command) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

TEST(Cli, ConvertsTheSameBytesInAnyLocaleAndReportsThroughItsExitStatus) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "S.D");
  for (const char* out : {"c", "de"}) std::filesystem::create_directory(dir.Path() / out);
  test_support::WriteBytes(dir.File("S.D/epatemp.txt"), report_builder::TypicalReport(60));
  const std::string cli = Quote(CORVANE_CLI_PATH);
  const std::string report = Quote(dir.File("S.D/epatemp.txt"));

  const auto c = Shell("LC_ALL=C " + cli + " data --dest " + Quote(dir.File("c")) + " " + report);
  const auto de = Shell("LC_ALL=de_DE.UTF-8 " + cli + " data --dest " + Quote(dir.File("de")) + " " + report);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.output, "");  // not a terminal: no progress lines
  EXPECT_EQ(de.status, 0);
  EXPECT_EQ(test_support::ReadBytes(dir.File("de/S.txt")), test_support::ReadBytes(dir.File("c/S.txt")));

  const auto missing = Shell(cli + " data --dest " + Quote(dir.File("c")) + " " + Quote(dir.File("none.txt")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output,
            "FileError: Can't perform one of the following file operations: Open, Seek, Read, Close\n");
  EXPECT_EQ(Shell(cli + " data " + report).status, 2);
  EXPECT_EQ(Shell(cli + " bogus").status, 2);
  EXPECT_EQ(Shell(cli).status, 2);
  const auto version = Shell(cli + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("corvane-convert ", 0), 0u);
}

}  // namespace
