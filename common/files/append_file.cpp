/*
 * Finds how an open file ends by searching backwards for its last two LFs, then hashes the line
 * between them in a forward pass. AppendAfter hands the result to its callback, which makes the
 * bytes to append.
 */
#include "common/files/append_file.h"

#include <algorithm>
#include <vector>

#include "common/files/raw_file.h"

namespace common {

AppendFile::End AppendFile::EndAt(long long size) const {
  End end;
  if (!readable_) return end;
  const int file = static_cast<int>(handle_);
  // Back from the end in pieces, to the last LF and the one before it.
  constexpr std::size_t kPiece = 16 * 1024;
  std::vector<char> piece(kPiece);
  long long last_lf = -1;
  // Stays 0 when the file holds a single LF: its one whole line starts the file.
  long long line_start = 0;
  for (long long piece_end = size; piece_end > 0;) {
    const long long piece_start = piece_end > static_cast<long long>(kPiece) ? piece_end - static_cast<long long>(kPiece) : 0;
    const auto length = static_cast<std::size_t>(piece_end - piece_start);
    // A short read returns with `known` still false, even if `inside_line` is already set.
    if (raw_file::ReadAt(file, piece.data(), length, piece_start) != static_cast<long long>(length)) return end;
    if (piece_end == size) end.inside_line = piece[length - 1] != '\n';
    bool found = false;
    for (std::size_t i = length; i-- > 0;) {
      if (piece[i] != '\n') continue;
      if (last_lf < 0) {
        last_lf = piece_start + static_cast<long long>(i);
      } else {
        line_start = piece_start + static_cast<long long>(i) + 1;
        found = true;
        break;
      }
    }
    if (found) break;
    piece_end = piece_start;
  }
  // For "ab\ncd\nef", last_lf is 5 and line_start 3, so "cd" is hashed; a CR before the LF would
  // be hashed too.
  if (last_lf >= 0) {
    Sha256 hash;
    for (long long at = line_start; at < last_lf;) {
      const auto length = static_cast<std::size_t>(std::min<long long>(last_lf - at, static_cast<long long>(kPiece)));
      if (raw_file::ReadAt(file, piece.data(), length, at) != static_cast<long long>(length)) return end;
      hash.Update(std::string_view(piece.data(), length));
      at += static_cast<long long>(length);
    }
    end.last_line = hash.Finish();
  }
  // An empty file also gets here, without a `last_line`.
  end.known = true;
  return end;
}

}  // namespace common
