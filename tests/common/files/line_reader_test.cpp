#include "common/files/line_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/files/file_error.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

// Every piece the reader delivers, and whether end of file was set after each.
struct Read {
  std::vector<std::string> pieces;
  std::vector<bool> eof_after;
};

Read ReadAll(const std::string& bytes) {
  test_support::TempDir dir;
  const std::string path = dir.File("in.txt");
  test_support::WriteBytes(path, bytes);
  common::LineReader reader(path);
  Read read;
  std::string_view piece;
  for (int guard = 0; guard < 1000; ++guard) {
    const bool got = reader.ReadLine(piece);
    if (!got) {
      EXPECT_TRUE(reader.Eof());
      break;
    }
    read.pieces.emplace_back(piece);
    read.eof_after.push_back(reader.Eof());
  }
  return read;
}

TEST(LineReader, TranslatesLineEndsAsTheWindowsTextModeDoes) {
  struct Case {
    std::string bytes;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a\n", "b\n"}},
      {"a\nb", {"a\n", "b"}},
      {"a\rb\r\r\n", {"a\rb\r\n"}},             // a lone CR is kept
      {"x\r", {"x\r"}},                          // CR at the very end stays
      {std::string("n\0l\x1a\n", 5), {std::string("n\0l\x1a\n", 5)}},  // NUL and Ctrl-Z are ordinary
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.bytes).pieces, c.pieces) << c.bytes;
}

TEST(LineReader, SplitsLongLinesIntoPiecesOf99AfterTranslation) {
  const std::string a98(98, 'a');
  const std::string a99(99, 'a');
  // 98 characters and a newline fit one read.
  EXPECT_EQ(ReadAll(a98 + "\r\n").pieces, (std::vector<std::string>{a98 + "\n"}));
  // 99 characters: the newline comes as a piece of its own.
  EXPECT_EQ(ReadAll(a99 + "\r\nz\n").pieces, (std::vector<std::string>{a99, "\n", "z\n"}));
  // 250 characters: 99, 99, 52 and the newline.
  const auto long_line = ReadAll(std::string(250, 'b') + "\n").pieces;
  ASSERT_EQ(long_line.size(), 3u);
  EXPECT_EQ(long_line[0].size(), 99u);
  EXPECT_EQ(long_line[2], std::string(52, 'b') + "\n");
}

TEST(LineReader, SetsEndOfFileOnlyWhenAReadRunsIntoIt) {
  // A last line with its line break does not reach the end; one without does.
  EXPECT_EQ(ReadAll("a\nb\n").eof_after, (std::vector<bool>{false, false}));
  EXPECT_EQ(ReadAll("a\nb").eof_after, (std::vector<bool>{false, true}));
  // Exactly 99 characters at the end: the read stops before looking further.
  EXPECT_EQ(ReadAll(std::string(99, 'c')).eof_after, (std::vector<bool>{false}));
}

TEST(LineReader, RewindReadsAgainAndClearsEndOfFile) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir.File("f"), "one\ntwo");
  common::LineReader reader(dir.File("f"));
  std::string_view piece;
  while (reader.ReadLine(piece)) {
  }
  ASSERT_TRUE(reader.Eof());
  reader.Rewind();
  EXPECT_FALSE(reader.Eof());
  ASSERT_TRUE(reader.ReadLine(piece));
  EXPECT_EQ(piece, "one\n");
}

TEST(LineReader, ReadsAcrossItsInternalBufferBoundary) {
  // CR LF split over the 64 KiB chunk boundary still reads as one LF.
  std::string bytes(64 * 1024 - 1, 'x');
  bytes += "\r\nend\n";
  const auto read = ReadAll(bytes);
  ASSERT_FALSE(read.pieces.empty());
  EXPECT_EQ(read.pieces.back(), "end\n");
  EXPECT_EQ(read.pieces[read.pieces.size() - 2].back(), '\n');
}

// A file cut short, grown or rewritten after its first chunk was read is
// told as changed; one left alone is not (POSIX: on Windows the reader
// keeps others from writing the file while it reads).
TEST(LineReader, TellsAFileThatChangedWhileItWasRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool changed;
  };
  const Case cases[] = {
      {"left alone", [](const std::string&) {}, false},
#if !defined(_WIN32)
      {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 1000); }, true},
      {"grown",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << "more\n";
       },
       true},
      {"rewritten in place",
       [](const std::string& path) {
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(100000);
         file << "changed";
         file.close();
         test_support::SetModifiedFromNow(path, std::chrono::seconds(10));
       },
       true},
#endif
  };
  for (const Case& c : cases) {
    for (const bool to_end : {false, true}) {
      test_support::TempDir dir;
      const std::string path = dir.File("in.txt");
      test_support::WriteBytes(path, std::string(200000, 'a') + "\n");
      common::LineReader reader(path);
      std::string_view piece;
      ASSERT_TRUE(reader.ReadLine(piece));
      c.change(path);
      if (to_end) reader.ReadToEnd();
      EXPECT_EQ(reader.Changed(), c.changed) << c.name << (to_end ? ", read to its end" : "");
    }
  }
}

TEST(LineReader, FailsOnMissingFilesAndFolders) {
  test_support::TempDir dir;
  EXPECT_THROW(common::LineReader(dir.File("missing")), common::FileError);
  EXPECT_THROW(
      {
        common::LineReader reader(dir.Path().string());
        std::string_view piece;
        reader.ReadLine(piece);
      },
      common::FileError);
}

}  // namespace
