#include "batch/library_command.h"

#include <gtest/gtest.h>

#include <clocale>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lib_conv/method_library_text.h"
#include "tests/support/file_error_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lib_conv_test;
using test_support::FileErrorLine;
using test_support::ReadBytes;
using test_support::Snapshot;
using test_support::TempDir;
using test_support::WriteBytes;

const std::string kTitle = "COMPOUND LIBRARY\r\n";
const std::string kToluene = "Toluene\tanalyte\t 3.50\t12.25\t999.00\t999.00\t100.00\t99.00\t99.00\t99.00\t99.00\r\n";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunLibrary(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = batch::RunLibraryCommand(args, out, err);
  return {status, out.str(), err.str()};
}

std::string WriteLibrary(const TempDir& dir, const std::string& relative) {
  const std::string path = dir.File(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, Text(Preamble() + Section({"Toluene", "12.25", "3.5", 'a', "100"})));
  return path;
}

TEST(LibraryCommand, RejectsAWrongCommandLineAndDoesNothing) {
  // "LIB" stands for a good library, "OUT" for an output file in the folder.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--out", "OUT"},
      {"LIB", "--out"},
      {"LIB", "--out", ""},
      {"LIB", "--out="},
      {"LIB", "LIB"},
      {"--bogus", "LIB"},
  };
  for (auto args : cases) {
    TempDir dir;
    const std::string library = WriteLibrary(dir, "All.m/8261dir/lib8261.ini");
    const auto before = Snapshot(dir.Path().string());
    for (auto& arg : args) {
      if (arg == "LIB") arg = library;
      if (arg == "OUT") arg = dir.File("out.txt");
    }
    const Outcome outcome = RunLibrary(args);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(outcome.err.rfind("corvane-convert: ", 0), 0u) << outcome.err;
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << ::testing::PrintToString(args);
  }
}

TEST(LibraryCommand, ShowsItsHelp) {
  const Outcome outcome = RunLibrary({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("Usage: corvane-convert library LIBRARY [--out FILE]\n", 0), 0u);
  EXPECT_EQ(outcome.err, "");
}

TEST(LibraryCommand, WritesToTheOutputFileAsGiven) {
  for (const std::string form : {"separate", "joined"}) {
    TempDir dir;
    const std::string library = WriteLibrary(dir, "lib8261.ini");
    const std::string output = dir.File("pc-library");
    const Outcome outcome =
        form == "separate" ? RunLibrary({library, "--out", output}) : RunLibrary({"--out=" + output, library});
    EXPECT_EQ(outcome.status, 0) << form;
    EXPECT_EQ(outcome.err, "") << form;
    EXPECT_EQ(ReadBytes(output), kTitle + kToluene) << form;
    EXPECT_FALSE(std::filesystem::exists(output + ".txt")) << form;
  }
}

TEST(LibraryCommand, WritesToTheDefaultNameWithoutOut) {
  TempDir dir;
  const std::string library = WriteLibrary(dir, "HPchem/1/Methods/All.m/8261dir/lib8261.ini");
  const Outcome outcome = RunLibrary({library});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadBytes(dir.File("HPchem/1/Methods/All.txt")), kTitle + kToluene);
  // Again over the PC library it wrote, and in any case.
  const std::string upper = WriteLibrary(dir, "HPchem/1/Methods/BIG.M/8261DIR/LIB8261.INI");
  WriteBytes(dir.File("HPchem/1/Methods/BIG.txt"), kTitle);
  EXPECT_EQ(RunLibrary({upper}).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("HPchem/1/Methods/BIG.txt")), kTitle + kToluene);
}

// The name derived without --out means something only for a method folder's
// library; anywhere else it would name an unrelated file.
TEST(LibraryCommand, DerivesANameOnlyInAMethodFolderAndReplacesOnlyAPcLibrary) {
  for (const char* layout : {"x/methods/Foo/lib8261.ini", "x/Foo.m/lib8261.ini", "x/Foo/8261dir/lib8261.ini",
                             "x/.m/8261dir/lib8261.ini", "x/Foo.m/8261dir/other.ini"}) {
    TempDir dir;
    const std::string library = WriteLibrary(dir, layout);
    WriteBytes(dir.File("x/methodtxt"), "unrelated");
    WriteBytes(dir.File("x/Footxt"), "unrelated");
    const auto before = Snapshot(dir.Path().string());
    const Outcome outcome = RunLibrary({library});
    EXPECT_EQ(outcome.status, 2) << layout;
    EXPECT_NE(outcome.err.find("NAME.m"), std::string::npos) << layout;
    EXPECT_NE(outcome.err.find("--out"), std::string::npos) << layout;
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << layout;
  }
  // A file of another kind at the derived name stays.
  TempDir dir;
  const std::string library = WriteLibrary(dir, "Methods/All.m/8261dir/lib8261.ini");
  WriteBytes(dir.File("Methods/All.txt"), "notes the lab keeps\r\n");
  const Outcome outcome = RunLibrary({library});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, FileErrorLine(dir.File("Methods/All.txt"), "it is not a PC library"));
  EXPECT_EQ(ReadBytes(dir.File("Methods/All.txt")), "notes the lab keeps\r\n");
}

// The working folder, changed for the life of the object.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// Without --out the method folder is judged on the library's full path, so a
// path typed from inside the method folder, or with "." and ".." steps,
// names the usual PC library and nothing else; one whose full path lies
// elsewhere is still refused.
TEST(LibraryCommand, JudgesTheMethodFolderOnTheFullPath) {
  struct Case {
    std::string folder;  // the working folder, under the temporary one
    std::string typed;   // "~" stands for the temporary folder's full path
    int status;
  };
  std::vector<Case> cases = {
      {"Methods/All.m", "8261dir/lib8261.ini", 0},
      {"Methods/All.m/8261dir", "lib8261.ini", 0},
      {"Methods", "./All.m/./8261dir/lib8261.ini", 0},
      {"", "./Methods/../Methods/All.m/8261dir/lib8261.ini", 0},
      {"Methods/All.m/8261dir", "../../All.m/8261dir/lib8261.ini", 0},
      {"Methods/All.m/8261dir/sub", "../lib8261.ini", 0},
      {"Methods/All.m/8261dir/sub", "../../8261dir/lib8261.ini", 0},
      // All.m/lib8261.ini, beside the method folder's 8261dir.
      {"Methods/All.m/8261dir", "../lib8261.ini", 2},
      {"Methods/All.m/8261dir", "../8261dir/sub/../../lib8261.ini", 2},
  };
#if defined(_WIN32)
  // Either separator, a path relative to a drive's own current folder, and
  // the extended form.
  const std::string drive = TempDir().Path().root_name().string();
  cases.push_back({"Methods/All.m/8261dir", ".\\lib8261.ini", 0});
  cases.push_back({"Methods", drive + "All.m\\8261dir\\lib8261.ini", 0});
  cases.push_back({"Methods", drive + "All.m/8261dir/../8261dir/lib8261.ini", 0});
  cases.push_back({"", "\\\\?\\~\\Methods\\All.m\\8261dir\\lib8261.ini", 0});
#endif
  for (const Case& c : cases) {
    TempDir dir;
    WriteLibrary(dir, "Methods/All.m/8261dir/lib8261.ini");
    WriteLibrary(dir, "Methods/All.m/lib8261.ini");
    std::filesystem::create_directories(dir.Path() / "Methods/All.m/8261dir/sub");
    auto expected = Snapshot(dir.Path().string());
    if (c.status == 0) expected["Methods/All.txt"] = kTitle + kToluene;
    std::string typed = c.typed;
    if (const auto mark = typed.find('~'); mark != std::string::npos) typed.replace(mark, 1, dir.Path().string());
    Outcome outcome;
    {
      InFolder in(dir.Path() / common::ToPath(c.folder));
      outcome = RunLibrary({typed});
    }
    EXPECT_EQ(outcome.status, c.status) << c.folder << " " << typed << ": " << outcome.err;
    EXPECT_EQ(outcome.err.empty(), c.status == 0) << outcome.err;
    if (c.status != 0) {
      EXPECT_NE(outcome.err.find("NAME.m"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(Snapshot(dir.Path().string()), expected) << c.folder << " " << typed;
  }
}

// A library that cannot be read says so, whatever its layout: a mistyped
// name is not answered with the layout rule.
TEST(LibraryCommand, SaysALibraryIsNotThereBeforeItsLayout) {
  for (const std::string typed :
       {"All.m/8261dir/lib8621.ini", "All.m/8261dir/lib8261.ini.bak", "elsewhere/lib8261.ini", "All.m/8261dir"}) {
    TempDir dir;
    WriteLibrary(dir, "All.m/8261dir/lib8261.ini");
    const auto before = Snapshot(dir.Path().string());
    const std::string library = dir.File(typed);
    const Outcome outcome = RunLibrary({library});
    EXPECT_EQ(outcome.status, 1) << typed;
    EXPECT_EQ(outcome.err.rfind(std::string(test_support::kFileErrorLineStart) + library + ": ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.find("NAME.m"), std::string::npos) << outcome.err;
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << typed;
  }
}

TEST(LibraryCommand, PrintsEachNoticeAndExitsWith1) {
  struct Case {
    const char* name;
    std::string library;  // relative to the folder
    std::string text;     // of the library; none when empty
    std::string output;
    std::string err;  // "%" stands for the library's path, "@" for the output's
  };
  // A library that gives a notice writes nothing: an earlier PC library of
  // that name stays.
  const Case cases[] = {
      {"not a method library", "lib8261.ini", "[info]\n", "out.txt", "Message: File: % not valid\n"},
      {"mistyped library", "lib8621.ini", "", "out.txt", FileErrorLine("%", test_support::NoSuchFileReason())},
      {"output folder missing", "lib8261.ini", Text(Preamble() + Section(Numbered(1))), "nowhere/out.txt",
       FileErrorLine("@", test_support::NoSuchFolderReason())},
      {"output is the library", "lib8261.ini", Text(Preamble() + Section(Numbered(1))), "lib8261.ini",
       FileErrorLine("@", "it is the method library itself")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string library = dir.File(c.library);
    if (!c.text.empty()) WriteBytes(library, c.text);
    if (c.output == "out.txt") WriteBytes(dir.File(c.output), "an earlier PC library");
    const auto before = test_support::Snapshot(dir.Path().string());
    const Outcome outcome = RunLibrary({library, "--out", dir.File(c.output)});
    std::string err = c.err;
    if (const auto mark = err.find('%'); mark != std::string::npos) err.replace(mark, 1, library);
    if (const auto mark = err.find('@'); mark != std::string::npos) err.replace(mark, 1, dir.File(c.output));
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_EQ(outcome.err, err) << c.name;
    EXPECT_EQ(test_support::Snapshot(dir.Path().string()), before) << c.name;
  }
}

// The command sets no locale of its own, so the one it runs in must not show
// in the numbers: a comma-decimal locale, set in this process, gives the
// same bytes, with '.' in every number.
TEST(LibraryCommand, WritesPointDecimalsUnderACommaDecimalLocale) {
  TempDir dir;
  const std::string library = WriteLibrary(dir, "lib8261.ini");
  test_support::CommaDecimalLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  const Outcome outcome = RunLibrary({library, "--out", dir.File("pc.txt")});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadBytes(dir.File("pc.txt")), kTitle + kToluene);
}

}  // namespace
