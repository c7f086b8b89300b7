// The reading of a conversion log, from its JSON up: any bytes as one JSON
// text, which once read must write back and read back the same; and as a
// log, whose lines verify counts and names as they are, whatever they hold.
// The files a fuzzed log names are not read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json_reader.h"
#include "common/json_text.h"
#include "fuzz/scratch.h"
#include "verify/verify.h"

namespace {

// The value as JSON text, its strings escaped as the log writer escapes them.
void Write(const common::JsonValue& value, std::string& out) {
  switch (value.Type()) {
    case common::JsonType::kNull: out += "null"; return;
    case common::JsonType::kFalse: out += "false"; return;
    case common::JsonType::kTrue: out += "true"; return;
    // A number is copied as its text, never converted, so the comparison in CheckJson is exact
    // even for digits a double could not hold.
    case common::JsonType::kNumber: out += value.Text(); return;
    case common::JsonType::kString:
      fuzz::Require(common::IsUtf8(value.Text()), "a string read is UTF-8");
      common::AppendJsonString(out, value.Text());
      return;
    case common::JsonType::kArray:
    case common::JsonType::kObject: {
      const bool object = value.Is(common::JsonType::kObject);
      out += object ? '{' : '[';
      std::size_t count = 0;
      // Members and elements are walked alike, as siblings until one does not exist. The count
      // made on the way decides the commas and is then held against Size().
      for (common::JsonValue item = value.First(); item.Exists(); item = item.Next(), ++count) {
        if (count > 0) out += ',';
        if (object) {
          common::AppendJsonString(out, item.Key());
          out += ':';
        }
        // Recurses once for each level of nesting, so the stack used grows with the depth Parse
        // accepted.
        Write(item, out);
      }
      fuzz::Require(count == value.Size(), "the size is the number of members or elements");
      out += object ? '}' : ']';
      return;
    }
  }
}

// The input itself is not what the result is compared with, since blanks and escapes may be
// spelled otherwise: "[1, 2]" is written as "[1,2]", and that second text must come back
// unchanged.
void CheckJson(std::string_view text) {
  common::JsonDocument document;
  common::JsonError error;
  if (!document.Parse(text, error)) {
    // An offset equal to the size is allowed: a text that breaks off has its error at the end, and
    // an empty one at 0.
    fuzz::Require(error.offset <= text.size(), "the error lies within the text");
    fuzz::Require(!error.what.empty(), "the error says what is wrong");
    fuzz::Require(!document.Root().Exists(), "no value after an error");
    return;
  }
  std::string written;
  Write(document.Root(), written);
  common::JsonDocument again;
  // This call also fills the document that is written out next, so it is more than a check.
  fuzz::Require(again.Parse(written, error), "what was read writes back as JSON");
  std::string rewritten;
  Write(again.Root(), rewritten);
  fuzz::Require(rewritten == written, "written back, it reads the same");
}

void CheckLog(std::string_view bytes) {
  static const std::string file = (fuzz::ScratchFolder() / "conversions.jsonl").string();
  fuzz::WriteFile(file, bytes);
  std::uint64_t lines = 0;
  // Counts a last line without a LF too: "a\nb" gives 2, "a\n" gives 1, no bytes give 0.
  for (std::size_t start = 0; start < bytes.size(); ++lines) {
    const std::size_t end = bytes.find('\n', start);
    start = end == std::string_view::npos ? bytes.size() : end + 1;
  }
  verify::Options options;
  options.logs = {file};
  options.files = false;
  options.head = common::Sha256::Digest{};  // looked for, never there
  verify::Verification verification(options);
  fuzz::Require(verification.Open().empty(), "the log opens");
  bool not_a_log = false;
  bool head_told = false;
  // Only one log is given, hence index 0. Line numbers are checked from above only, so 0 passes.
  // The flags are or-ed, so that a later finding does not clear them.
  const verify::Summary summary = verification.Run([&](const verify::Finding& finding) {
    fuzz::Require(finding.at.log == 0 && finding.at.line <= lines, "a finding names a line of the log");
    fuzz::Require(finding.other.line <= lines && finding.before.line <= lines, "and names only lines of the log");
    not_a_log = not_a_log || finding.kind == verify::FindingKind::kNotALog;
    head_told = head_told || finding.kind == verify::FindingKind::kHeadNotFound;
  });
  // Reading must stop short of the end once the file is found not to be a log; with no lines at
  // all, that finding itself would fail here.
  fuzz::Require(not_a_log ? summary.lines < lines : summary.lines == lines, "every line of a log is counted");
  fuzz::Require(head_told && summary.failed, "a head that is not there is told");
  fuzz::Require(summary.cut_short + summary.not_log_lines <= summary.lines, "each line told once");
  // Only a LF makes a line whole: "x" must leave no head, "x\n" must give one, whatever the line
  // holds.
  fuzz::Require(not_a_log || summary.head.has_value() == (bytes.find('\n') != std::string_view::npos),
                "a head once there is a whole line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckJson(bytes);
  CheckLog(bytes);
  return 0;
}
