// The chain of a record's lines: every line of the log names the line
// before it by its SHA-256 ("prev"), so that a line removed, changed,
// inserted or moved breaks a link. Fed the lines of the record in order, it
// tells each broken link, naming the line it names where that is among the
// lines near it (kWindow lines either side), and the lines that are not
// the log's. Findings come out in the order of their lines, at most
// kWindow lines late.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "verify/finding.h"
#include "verify/log_line.h"

namespace verify {

class Chain {
 public:
  static constexpr std::uint64_t kWindow = 4096;

  using Emit = std::function<void(const Finding&)>;
  // `head`: a head noted earlier, looked for.
  Chain(Emit emit, std::optional<Digest> head);

  // The next line: its place, its SHA-256, whether an LF ends it, what it
  // is (with what is wrong with it), and for a line of the log what it says.
  void Add(const Place& at, const Digest& sha256, bool ended, const LineVerdict& verdict, const LogLine* line);
  // A finding of another kind, told in its place among the chain's.
  void Tell(Finding finding);
  // The file of the place last added has no more lines.
  void EndOfFile();
  // No more lines: what is pending comes out. Then the summary's chain
  // figures and the head hold.
  void Finish();

  bool Intact() const { return intact_; }
  std::uint64_t Unchained() const { return unchained_; }
  // The last whole line: the chain's head.
  const std::optional<Digest>& Head() const { return head_; }
  const Place& HeadAt() const { return head_at_; }

 private:
  struct Seen {
    std::uint64_t seq = 0;
    Place at;
    Digest sha256{};
    bool cut_short = false;  // a line cut short, which the next writer passes over
  };
  struct Pending {
    Finding finding;
    bool final = false;
    std::optional<Digest> awaits;  // the SHA-256 of a line it waits for
    std::uint64_t seq = 0;  // of its line
  };

  static std::uint64_t Key(const Digest& digest);
  std::optional<Seen> FindRecent(const Digest& digest) const;
  std::size_t Queue(Finding finding, bool final);
  Finding& At(std::size_t ticket);
  void Settle(std::size_t ticket);
  void Flush(bool all);
  // Checks the link of the line at `at`; true when it holds.
  bool Link(const Place& at, const LogLine& line);
  void CloseCut(AfterCut after);
  void CloseUnchained();

  Emit emit_;
  std::uint64_t seq_ = 0;
  bool intact_ = true;

  // The lines of the last kWindow, and by the first bytes of its SHA-256
  // the latest of them.
  std::deque<Seen> recent_;
  std::unordered_map<std::uint64_t, std::uint64_t> recent_by_key_;

  std::optional<Seen> last_whole_;      // the line a next line names
  std::optional<Seen> before_cut_;      // when that one is cut short, the whole line before it
  bool whole_in_file_ = false;          // a whole line other than one cut short in this file
  bool lines_in_earlier_files_ = false;
  bool chained_ = false;                // a line with "prev" was seen

  std::uint64_t unchained_ = 0;
  Place unchained_first_;
  Place unchained_last_;
  bool unchained_told_ = false;
  std::optional<std::size_t> cut_ticket_;  // a line cut short, waiting for the line after it
  std::size_t cut_log_ = 0;                // the file it is in

  // Names of lines not seen yet: by key, the ticket of the finding that
  // waits for it (one: a second line naming the same is told at once).
  struct Unresolved {
    Digest sha256;
    std::size_t ticket;
  };
  std::unordered_map<std::uint64_t, Unresolved> unresolved_;

  std::deque<Pending> pending_;
  std::size_t first_ticket_ = 0;  // the ticket of pending_.front()

  std::optional<Digest> head_;
  Place head_at_;

  // The head given: where it is, and whether its links hold.
  std::optional<Digest> wanted_head_;
  std::optional<Place> wanted_at_;
  bool wanted_in_place_ = true;
  bool wanted_is_last_ = false;  // no line of the log came after it yet
};

}  // namespace verify
