/*
 * Follows the "prev" digests from line to line and holds findings back until their outcome is
 * known. Add gives each line of the log to Link, which compares the digest it names with the last
 * whole line, then with the one before a cut line, then with the recent lines. A finding that
 * depends on a later line stays open in pending_ under a ticket. Flush emits from the front only,
 * so an open finding also holds back those behind it. EndOfFile belongs between files, and Finish
 * after the last line.
 */
#include "verify/chain.h"

#include <cstring>

namespace verify {

namespace {

// The kinds that make Intact() false. Others, such as kCutShort and kOwnChain, are told without
// breaking the chain.
bool BreaksTheChain(FindingKind kind) {
  switch (kind) {
    case FindingKind::kNoPrev:
    case FindingKind::kNewChain:
    case FindingKind::kStartNotGiven:
    case FindingKind::kNamesEarlier:
    case FindingKind::kNamesLater:
    case FindingKind::kNamesUnknown: return true;
    default: return false;
  }
}

}  // namespace

Chain::Chain(Emit emit, std::optional<Digest> head) : emit_(std::move(emit)), wanted_head_(head) {}

std::uint64_t Chain::Key(const Digest& digest) {
  // Only the first eight bytes, so two digests can share a key; FindRecent and Add compare the
  // full digest after a hit.
  std::uint64_t key = 0;
  std::memcpy(&key, digest.data(), sizeof key);
  return key;
}

std::optional<Chain::Seen> Chain::FindRecent(const Digest& digest) const {
  const auto found = recent_by_key_.find(Key(digest));
  if (found == recent_by_key_.end()) return std::nullopt;
  const Seen& seen = recent_[found->second - recent_.front().seq];
  if (seen.sha256 != digest) return std::nullopt;
  return seen;
}

std::size_t Chain::Queue(Finding finding, bool final) {
  pending_.push_back({std::move(finding), final, std::nullopt, seq_});
  // Tickets count on from the findings already emitted, so they stay valid when the front is
  // popped. With 3 emitted and 2 waiting, the next one gets ticket 5.
  return first_ticket_ + pending_.size() - 1;
}

Finding& Chain::At(std::size_t ticket) { return pending_[ticket - first_ticket_].finding; }

void Chain::Settle(std::size_t ticket) { pending_[ticket - first_ticket_].final = true; }

// A finding opened at seq_ 10 is still held at 4106 and goes out at 4107 as it stands, unless it
// was settled before. With `all` nothing is held.
void Chain::Flush(bool all) {
  while (!pending_.empty()) {
    Pending& front = pending_.front();
    // What waits longer than the window waits no more: a line named that
    // far off is taken as not there.
    if (!front.final && !all && seq_ - front.seq <= kWindow) break;
    // Whatever still refers to this ticket is forgotten before the pop, since At would reach a
    // wrong element afterwards.
    if (front.awaits) unresolved_.erase(Key(*front.awaits));
    if (cut_ticket_ == first_ticket_) cut_ticket_.reset();
    if (BreaksTheChain(front.finding.kind)) intact_ = false;
    emit_(front.finding);
    pending_.pop_front();
    ++first_ticket_;
  }
}

void Chain::CloseCut(AfterCut after) {
  // With no cut line waiting this does nothing, so Link can call it on every path.
  if (!cut_ticket_) return;
  At(*cut_ticket_).after = after;
  Settle(*cut_ticket_);
  cut_ticket_.reset();
}

void Chain::CloseUnchained() {
  // Told once: by the first line that has a "prev", or by Finish when there was none.
  if (unchained_ == 0 || unchained_told_) return;
  unchained_told_ = true;
  Finding finding(FindingKind::kUnchained, unchained_first_);
  finding.Other(unchained_last_).count = unchained_;
  Queue(finding, true);
}

bool Chain::Link(const Place& at, const LogLine& line) {
  if (line.prev == LogLine::Prev::kAbsent) {
    // Without "prev" a line is only counted while no chained line has been seen; after one it
    // breaks the chain.
    if (chained_) {
      Queue(Finding(FindingKind::kNoPrev, at), true);
      CloseCut(AfterCut::kBroken);
      return false;
    }
    // An earlier version's line at the start of the record.
    if (unchained_++ == 0) unchained_first_ = at;
    unchained_last_ = at;
    CloseCut(AfterCut::kIntact);
    return true;
  }
  chained_ = true;
  CloseUnchained();
  if (line.prev == LogLine::Prev::kNull) {
    if (!whole_in_file_) {
      // The first line of a file: after a rotation the chain starts anew.
      if (lines_in_earlier_files_ && last_whole_) {
        Queue(Finding(FindingKind::kOwnChain, at).Other(last_whole_->at), true);
      }
      CloseCut(AfterCut::kIntact);
      return true;
    }
    // whole_in_file_ is set only after last_whole_, so last_whole_ has a value here.
    Queue(Finding(FindingKind::kNewChain, at).Before(last_whole_->at), true);
    CloseCut(AfterCut::kBroken);
    return false;
  }
  if (last_whole_ && line.prev_sha256 == last_whole_->sha256) {
    CloseCut(AfterCut::kIntact);
    return true;
  }
  // A line cut short is passed over: the line after it names the one before.
  if (before_cut_ && line.prev_sha256 == before_cut_->sha256) {
    CloseCut(AfterCut::kIntact);
    return true;
  }
  CloseCut(AfterCut::kBroken);
  Finding finding(FindingKind::kNamesUnknown, at);
  if (last_whole_) finding.before = last_whole_->at;
  if (const std::optional<Seen> named = FindRecent(line.prev_sha256)) {
    finding.kind = FindingKind::kNamesEarlier;
    finding.other = named->at;
    Queue(finding, true);
    return false;
  }
  // Named: a line further on (moved), or one that is not there.
  if (!last_whole_) finding.kind = FindingKind::kStartNotGiven;
  const std::uint64_t key = Key(line.prev_sha256);
  if (unresolved_.count(key) != 0) {
    Queue(finding, true);
    return false;
  }
  // Left open: Add turns it into kNamesLater if the named line turns up, else Flush emits it with
  // the kind it has now.
  const std::size_t ticket = Queue(finding, false);
  pending_.back().awaits = line.prev_sha256;
  unresolved_.insert({key, {line.prev_sha256, ticket}});
  return false;
}

void Chain::Tell(Finding finding) {
  Queue(std::move(finding), true);
  Flush(false);
}

void Chain::Add(const Place& at, const Digest& sha256, bool ended, const LineVerdict& verdict, const LogLine* line) {
  ++seq_;
  // A cut line left open at the end of one file is settled by the first line of another.
  if (cut_ticket_ && cut_log_ != at.log) CloseCut(AfterCut::kNotLast);
  const LineKind kind = verdict.kind;
  // A line without its LF is passed over by the next writer, as one cut short.
  const bool cut_short = kind == LineKind::kCutShort || !ended;
  if (kind != LineKind::kOurs && kind != LineKind::kCutShort) {
    const FindingKind what = kind == LineKind::kNotJson   ? FindingKind::kNotJson
                             : kind == LineKind::kNotOurs ? FindingKind::kNotOurs
                                                          : FindingKind::kTooLong;
    Queue(Finding(what, at).Detail(verdict.why), true);
  }
  bool linked = true;
  if (kind == LineKind::kOurs) {
    // The wanted head is in place only if its own link holds and so does that of the next line
    // with a "prev".
    const bool head_before = wanted_is_last_;
    linked = Link(at, *line);
    if (head_before && line->prev != LogLine::Prev::kAbsent) {
      wanted_is_last_ = false;
      wanted_in_place_ = wanted_in_place_ && linked;
    }
  }
  if (kind == LineKind::kCutShort || (kind == LineKind::kOurs && !ended)) {
    CloseCut(AfterCut::kIntact);  // the write after it was cut short too
    Finding finding(FindingKind::kCutShort, at);
    if (kind == LineKind::kOurs) finding.detail = "its line end is missing";
    cut_ticket_ = Queue(finding, false);
    cut_log_ = at.log;
  }
  // Such a line does not become last_whole_ or the head, so the next line is measured against the
  // one before it.
  if (!ended) {
    Flush(false);
    return;
  }
  // The finding that waits for this line: it was moved.
  if (const auto waiting = unresolved_.find(Key(sha256));
      waiting != unresolved_.end() && waiting->second.sha256 == sha256) {
    const std::size_t ticket = waiting->second.ticket;
    At(ticket).kind = FindingKind::kNamesLater;
    At(ticket).other = at;
    // The entry is erased below, so awaits is cleared to keep Flush from erasing by the same key
    // again.
    pending_[ticket - first_ticket_].awaits.reset();
    Settle(ticket);
    unresolved_.erase(waiting);
  }
  // The first line with this digest counts; a later duplicate does not move the place.
  if (wanted_head_ && !wanted_at_ && sha256 == *wanted_head_) {
    wanted_at_ = at;
    wanted_in_place_ = linked;
    wanted_is_last_ = true;
  }
  const Seen seen{seq_, at, sha256, cut_short};
  recent_.push_back(seen);
  recent_by_key_[Key(sha256)] = seq_;
  if (recent_.size() > kWindow) {
    const auto latest = recent_by_key_.find(Key(recent_.front().sha256));
    // A later line with the same key may have taken over the entry, which then has to stay.
    if (latest != recent_by_key_.end() && latest->second == recent_.front().seq) recent_by_key_.erase(latest);
    recent_.pop_front();
  }
  // Has to come before last_whole_ is overwritten. After a cut line that has its LF, the next line
  // may name either that line or the one before it.
  before_cut_ = cut_short ? last_whole_ : std::nullopt;
  last_whole_ = seen;
  if (!cut_short) whole_in_file_ = true;
  head_ = sha256;
  head_at_ = at;
  Flush(false);
}

// last_whole_ is kept, so the first line of the next file may name the last one of this file or
// start anew with a null "prev".
void Chain::EndOfFile() {
  lines_in_earlier_files_ = lines_in_earlier_files_ || last_whole_.has_value();
  whole_in_file_ = false;
  before_cut_.reset();
}

// The head's finding is queued last and so comes out last. Flush(true) then emits the findings
// still open as they are.
void Chain::Finish() {
  CloseUnchained();
  CloseCut(AfterCut::kLast);
  if (wanted_head_) {
    Finding finding(FindingKind::kHeadFound, {});
    finding.sha256 = *wanted_head_;
    if (!wanted_at_) {
      finding.kind = FindingKind::kHeadNotFound;
    } else {
      finding.at = *wanted_at_;
      if (!wanted_in_place_) finding.kind = FindingKind::kHeadOutOfPlace;
    }
    Queue(finding, true);
  }
  Flush(true);
}

}  // namespace verify
