// The conversion log's line for an arbitrary entry, read back by a JSON
// parser: it is one line of valid JSON with nothing raw that could break it
// or drive a terminal, and every field comes back, texts that are not UTF-8
// (through their "_hex" twins), numbers and times at any value included.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/scratch.h"
#include "pipeline/conversion_log.h"
#include "tests/support/log_line_check.h"

namespace {

// 64 lower-case hex digits, as a SHA-256 is written.
std::string Digest(FuzzedDataProvider& input) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string digest;
  for (int i = 0; i < 64; ++i) digest += kHex[input.ConsumeIntegral<unsigned>() % 16];
  return digest;
}

std::string Text(FuzzedDataProvider& input) { return input.ConsumeRandomLengthString(300); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  batch::ConversionLogSource source;
  source.host = Text(input);
  source.account = Text(input);
  source.version = Text(input);
  batch::ConversionLogEntry entry;
  entry.report_path = Text(input);
  if (input.ConsumeBool()) entry.report_size = input.ConsumeIntegralInRange<long long>(0, INT64_MAX);
  if (input.ConsumeBool()) entry.report_mtime = input.ConsumeIntegral<std::int64_t>();
  if (input.ConsumeBool()) entry.report_sha256 = Digest(input);
  if (input.ConsumeBool()) entry.data_file = batch::ConversionLogEntry::DataFile{Text(input), Digest(input)};
  entry.outcome = input.PickValueInArray({data_conv::ReportOutcome::kWritten, data_conv::ReportOutcome::kNotValid,
                                          data_conv::ReportOutcome::kEndedEarly, data_conv::ReportOutcome::kInUse,
                                          data_conv::ReportOutcome::kFailed});
  entry.watched = input.PickValueInArray({"", "by notice", "polled"});
  for (int count = input.ConsumeIntegralInRange(0, 6); count > 0; --count) entry.notices.push_back(Text(input));
  const std::int64_t time = input.ConsumeIntegral<std::int64_t>();

  const std::optional<std::string> prev = input.ConsumeBool() ? std::optional(Digest(input)) : std::nullopt;
  const std::string line = batch::ConversionLogLine(entry, source, time, prev);
  const std::string problem = test_support::LogLineProblem(line, entry, source, time);
  if (!problem.empty()) std::fprintf(stderr, "%s\n%s", problem.c_str(), line.c_str());
  fuzz::Require(problem.empty(), "the log line gives back every field through a JSON parser");
  return 0;
}
