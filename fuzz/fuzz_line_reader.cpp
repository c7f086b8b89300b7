// The line reader against a plain model of it: CR LF taken as LF, pieces of
// at most 99 characters ending after a LF, the end-of-file indicator set
// only by a read that runs into the end; and a rewind, from any point, that
// reads the same pieces again. Filler in front of the input moves it across
// the reader's internal 64 KiB chunk.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/line_reader.h"
#include "fuzz/scratch.h"

namespace {

struct Piece {
  std::string text;
  bool eof_after = false;
};

std::vector<Piece> Model(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  std::vector<Piece> pieces;
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '\n' || piece.size() == common::LineReader::kMaxPiece) {
      pieces.push_back({piece, false});
      piece.clear();
    }
  }
  // A last piece cut short by the end of the file is the read that runs into it.
  if (!piece.empty()) pieces.push_back({piece, true});
  return pieces;
}

void RequireReads(common::LineReader& reader, const std::vector<Piece>& expected, std::size_t from) {
  std::string_view line;
  for (std::size_t i = from; i < expected.size(); ++i) {
    fuzz::Require(reader.ReadLine(line), "a piece is delivered");
    fuzz::Require(line == expected[i].text, "the piece is the model's");
    fuzz::Require(reader.Eof() == expected[i].eof_after, "end of file only once a read ran into it");
  }
  for (int again = 0; again < 2; ++again) {
    fuzz::Require(!reader.ReadLine(line) && line.empty(), "no piece after the end");
    fuzz::Require(reader.Eof(), "end of file after the end");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Byte 0: where to rewind; bytes 1 and 2: filler in front, when byte 1
  // is odd: 64 KiB give or take 128 bytes.
  const std::size_t rewind_at = data[0];
  std::string bytes;
  if ((data[1] & 1) != 0) {
    const std::size_t filler = 64 * 1024 - 128 + data[2];
    static const std::string kLine = "filler line\r\n";
    while (bytes.size() < filler) bytes += kLine;
    bytes.resize(filler);
  }
  bytes.append(reinterpret_cast<const char*>(data) + 3, size - 3);

  static const std::filesystem::path file = fuzz::ScratchFolder() / "lines.txt";
  fuzz::WriteFile(file, bytes);
  const std::vector<Piece> expected = Model(bytes);

  common::LineReader reader(file.string());
  std::string_view line;
  const std::size_t first = rewind_at < expected.size() ? rewind_at : expected.size();
  for (std::size_t i = 0; i < first; ++i) reader.ReadLine(line);
  reader.Rewind();
  fuzz::Require(!reader.Eof(), "a rewind clears the end of file");
  RequireReads(reader, expected, 0);
  reader.Rewind();
  RequireReads(reader, expected, 0);
  reader.Close();
  return 0;
}
