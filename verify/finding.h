// What verify finds, one finding at a time, and what it sums up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/sha256.h"

namespace verify {

// A line of the record: which log file (its place among those given) and
// which line of it, from 1.
struct Place {
  std::size_t log = 0;
  std::uint64_t line = 0;
  bool operator==(const Place&) const = default;
};

enum class FindingKind {
  // The log files.
  kLogUnreadable,  // a read that failed halfway
  kLogEmpty,     // a file without a line (told, not a failure)
  kNotALog,      // a file that is not a conversion log at all: none of its first lines is
  kCutShort,     // a line cut short by a power cut or a full disk (or the file cut there)
  kNotJson,      // a whole line that is not JSON
  kNotOurs,      // a line that is JSON but not a line of the log
  kTooLong,      // a line longer than any of the log's
  // The chain.
  kUnchained,      // the lines of an earlier version at the start, without "prev" (told, not a failure)
  kOwnChain,       // a file after the first starts with "prev":null (told, not a failure)
  kNoPrev,         // a line without "prev" after chained lines
  kNewChain,       // "prev":null after lines of the same file
  kStartNotGiven,  // the first line names a line before it that is not in the files given
  kNamesEarlier,   // a line names an earlier line than the one before it
  kNamesLater,     // a line names a line that comes after it
  kNamesUnknown,   // a line names a line that is in none of the files
  // The data files, reports and the head.
  kChanged,
  kMissing,
  kUnreadable,  // a data file that is there but cannot be read
  kUnaccounted,
  kReportChanged,
  kReportMissing,
  kReportUnreadable,
  kHeadFound,       // the head given is in its place (told, not a failure)
  kHeadNotFound,    // the head given is in no file
  kHeadOutOfPlace,  // it is, but the links around it do not hold
};

// Whether a finding of that kind fails the verification.
bool Fails(FindingKind kind);

// For a line cut short: what comes after it.
enum class AfterCut {
  kIntact,  // the next line follows on from the last whole line before it: nothing else lost
  kBroken,  // the next line does not follow on
  kLast,    // it is the last line of the record
  kNotLast, // it is the last line of its file, and other files follow
};

struct Finding {
  Finding() = default;
  Finding(FindingKind what, const Place& where) : kind(what), at(where) {}
  Finding& Before(const Place& place) { return before = place, *this; }
  Finding& Other(const Place& place) { return other = place, *this; }
  Finding& Detail(std::string text) { return detail = std::move(text), *this; }
  Finding& Path(std::string bytes) { return path = std::move(bytes), *this; }

  FindingKind kind = FindingKind::kCutShort;
  Place at;                   // the line it is about (for files alone: line 0)
  Place before;               // for a broken link: the line before it
  Place other;                // the line named, or the last line of a range
  std::uint64_t count = 0;    // for kUnchained: how many lines
  AfterCut after = AfterCut::kIntact;
  std::string detail;         // what is wrong with a line; a system's reason
  std::string path;           // a data file or report, its exact bytes
  std::string converted;      // when its line was written
  std::optional<common::Sha256::Digest> sha256;      // as the log has it
  std::optional<common::Sha256::Digest> sha256_now;  // as the file has it now
};

struct Summary {
  std::uint64_t lines = 0;
  bool chain_intact = true;
  std::uint64_t unchained = 0;
  std::uint64_t cut_short = 0;
  std::uint64_t not_log_lines = 0;  // not JSON, not ours, too long
  std::uint64_t verified = 0;
  std::uint64_t changed = 0;
  std::uint64_t missing = 0;
  std::uint64_t unreadable = 0;
  std::optional<std::uint64_t> unaccounted;  // with a destination folder only
  std::optional<std::uint64_t> reports_verified;  // with --reports only
  std::uint64_t reports_changed = 0;
  std::uint64_t reports_missing = 0;
  std::uint64_t reports_unreadable = 0;
  std::optional<common::Sha256::Digest> head;  // of the last whole line
  Place head_at;
  bool failed = false;  // some finding fails
};

}  // namespace verify
