// make_fuzz_seeds DIR: writes the seed corpus of each fuzz target into
// DIR/<target>/, from the same builders the tests make their reports and
// method libraries with.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/sha256.h"
#include "pipeline/conversion_log.h"
#include "tests/data_conv/report_builder.h"
#include "tests/lib_conv/method_library_text.h"

namespace {

namespace fs = std::filesystem;
using Seeds = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// Most texts start from one typical report and change a single thing. 149-rows meets the limit of
// 149 rows that fuzz_report_conversion checks in its output, and 160-rows goes past it.
Seeds Reports() {
  using namespace report_builder;
  const std::string typical = TypicalReport(3);
  std::string lf_only;
  // Dropping every CR matters to fuzz_report_conversion: it compares the LF and CR LF conversions
  // only for input without a CR, and this seed brings a whole report to that check.
  for (char c : typical) {
    if (c != '\r') lf_only += c;
  }
  std::string no_row;
  for (int i = 0; i < 55; ++i) no_row += "  line without a row\r\n";
  std::string long_line = typical;
  // The added line shifts the report down by one line, so this seed tests both the overlong line
  // and header lines that are not where they usually stand.
  long_line.insert(0, std::string(250, 'x') + "\r\n");
  std::string with_nul = typical;
  // Overwrites the first n, giving "Be", NUL, "zene" at an unchanged length. The report has to
  // contain Benzene: on a miss, npos + 2 wraps round to 1 and the NUL would land on the second
  // byte of the text.
  with_nul[with_nul.find("Benzene") + 2] = '\0';
  // Cuts just before the marker. Were the marker absent, find would return npos and the seed would
  // equal the typical one.
  const std::string cut = typical.substr(0, typical.find(kEndMarker));
  return {
      {"typical", typical},
      {"one-row", TypicalReport(1)},
      {"149-rows", TypicalReport(149)},
      {"160-rows", TypicalReport(160)},
      {"lf-only", lf_only},
      {"no-first-row", no_row},
      {"long-line", long_line},
      {"nul-in-row", with_nul},
      {"no-end-marker", cut},
      {"sample-with-id", PadTo(Header("Sample    :", "CCV"), 55) + "Inst : 5973\r\n" + Row(1, "Benzene", "5.91", "78", "842m") + "\r\n" + kEndMarker},
      {"empty", ""},
  };
}

// Both line endings, a missing final break, a cut inside a section and a text without the expected
// start are covered here. Text and CrLf turn line lists into bytes, so the cases are put together
// as lists of lines first.
Seeds Libraries() {
  using namespace lib_conv_test;
  const Lines three = Preamble() + Sections(1, 3);
  // The name has blanks on both sides and the first number has letters after it, so the seed
  // exercises trimming and number parsing as well as the surrogate letter.
  Lines surrogate = Preamble() + Section({"  Toluene   ", "12.5abc", "3.5", 's', "100"});
  return {
      {"three", Text(three)},
      {"three-crlf", CrLf(Text(three))},
      {"no-final-break", Text(three, false)},
      {"surrogate", Text(surrogate)},
      {"gaps", Text(Preamble() + Sections(1, 1) + Filler(16) + Sections(2, 1) + Filler(17) + Sections(3, 1))},
      {"160-sections", Text(Preamble() + Sections(1, 160))},
      {"cut-in-section", Text(First(three, 2 + 16 + 5), false)},
      {"not-valid", Text(Filler(5) + Lines{"format=8261"} + Sections(1, 1))},
      {"empty", ""},
  };
}

// Each seed's bytes are the path itself, and nothing opens it, so the files need not exist.
Seeds ReportPaths() {
  return {
      {"windows", "C:\\Data\\0309A\\A0309001.D\\epatemp.txt"},
      {"posix", "/data/0309A/A0309001.D/epatemp.txt"},
      {"no-extension", "C:\\Data\\SAMPLE1\\epatemp.txt"},
      {"two-dots", "C:\\Data\\B12.MS.D\\epatemp.txt"},
      {"dot-above", "C:\\DATA.1\\SAMPLE1\\epatemp.txt"},
      {"long-name", "C:\\X\\A0309001.D\\epatemp_backup_copy.txt"},
      {"bare", "epatemp.txt"},
  };
}

// The paths differ in separator style and depth. The bare name has no separator at all, so
// DefaultLibraryNameFor takes its fallback and gives library.txt alone.
Seeds LibraryPaths() {
  return {
      {"method", "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini"},
      {"posix", "/data/HPchem/1/Methods/All.m/8261dir/lib8261.ini"},
      {"mixed", "C:/a\\b/lib8261.ini"},
      {"root", "C:\\lib8261.ini"},
      {"bare", "lib8261.ini"},
  };
}

// The reports and libraries again, behind the line reader target's three
// control bytes: rewind after 5 pieces; no filler, or filler that puts the
// input's start right at the reader's 64 KiB chunk boundary.
Seeds LineSeeds() {
  Seeds seeds;
  // The kind goes into the seed name because both sets have a text called "empty"; without it the
  // second would overwrite the first on disk. The 11 reports and 9 libraries give 40 seeds, two
  // for each text.
  for (const auto& [kind, texts] : {std::pair{"report-", Reports()}, std::pair{"library-", Libraries()}}) {
    for (const auto& [name, bytes] : texts) {
      // The length 3 is needed: built from the literal alone, the string would end at the first
      // NUL and hold one control byte instead of three.
      seeds.emplace_back(kind + name, std::string("\x05\x00\x00", 3) + bytes);
      seeds.emplace_back(kind + name + "-at-chunk-end", std::string("\x05\x01\x80", 3) + bytes);
    }
  }
  return seeds;
}

// Every distinct line of the report seeds, one seed each.
Seeds ReportLines() {
  // Lines are taken from the front of each report, at most 40 of them. The index in the name keeps
  // equal lines apart, so a repeated line gets a seed for each place it stands in.
  Seeds seeds;
  for (const auto& [name, bytes] : Reports()) {
    std::size_t start = 0;
    // A text ending in a line break leaves start equal to the size, so no extra empty line follows
    // it. The 55 lines of no-first-row stop at index 39.
    for (int n = 0; start < bytes.size() && n < 40; ++n) {
      std::size_t end = bytes.find('\n', start);
      // A last line without a break runs to the end of the text; start then becomes size + 1,
      // which ends the loop.
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      seeds.emplace_back(name + "-" + std::to_string(n), line);
      start = end + 1;
    }
  }
  return seeds;
}

// Conversion logs as the writer makes them: chained, cut short, of an
// earlier version, with names that are not UTF-8.
Seeds Logs() {
  batch::ConversionLogEntry entry;
  entry.report_path = "C:\\Data\\0309A\\A0309001.D\\epatemp.txt";
  entry.report_size = 6120;
  entry.report_mtime = 1797883979000000000;
  entry.report_sha256 = common::Sha256Hex("report");
  entry.data_file = batch::ConversionLogEntry::DataFile{"D:\\Corvane4\\A0309001.txt", common::Sha256Hex("data")};
  // The byte 0xFC cannot occur in UTF-8, so this notice exercises the log's "_hex" form of a text.
  entry.notices = {"Message: M\xfcller"};
  const batch::ConversionLogSource source{"LABPC", "LAB\\jsmith", "1.0.0"};
  std::string chained;
  std::string previous;
  for (int i = 0; i < 3; ++i) {
    const std::string line = batch::ConversionLogLine(entry, source, 1797883985123456789 + i,
                                                      i == 0 ? std::nullopt : std::optional(common::Sha256Hex(previous)));
    chained += line;
    // Drops the line end, so the digest the next line carries covers the text of this line alone.
    previous = line.substr(0, line.size() - 1);
    entry.outcome = i == 0 ? data_conv::ReportOutcome::kNotValid : data_conv::ReportOutcome::kInUse;
    if (i == 1) entry.data_file.reset();
  }
  // Turns the last line into one without a link by cutting at "prev" and closing the object again.
  // This relies on "prev" being the last member; rfind passes over the same characters if they
  // stand earlier in the line.
  const std::string unchained = previous.substr(0, previous.rfind(",\"prev\":")) + "}\n";
  return {
      {"chained", chained},
      {"cut-short", chained.substr(0, chained.size() - 40)},
      {"unchained-start", unchained + unchained + chained},
      {"one-line", previous},
      {"nul-tail", chained + std::string(64, '\0')},
  };
}

// Command lines for fuzz_command_line: the command's number (data 0,
// library 1, watch 2, service 3; +4 escapes control characters, +8 as on a
// terminal), then the arguments, each ended by NUL.
Seeds CommandLines() {
  // The command is stored as a raw byte, not a digit, so command 0 makes a seed that starts with
  // NUL.
  const auto line = [](char command, std::initializer_list<std::string> args) {
    std::string bytes(1, command);
    for (const std::string& arg : args) bytes += arg + '\0';
    // The last argument ends with the input and needs no NUL. The size check protects the command
    // byte, which would be popped if there were no arguments.
    if (args.size() > 0) bytes.pop_back();
    return bytes;
  };
  // The numbers are sums: 12 is data with 4 and 8 added, 5 is library with 4, and 10 is watch with
  // 8.
  return {
      {"data", line(0, {"--dest", "out", "tree"})},
      {"data-every-option",
       line(12, {"--jobs", "2", "--changed", "--log", "log.jsonl", "--dest=out", "--", "tree/S1.D"})},
      {"data-help", line(0, {"--help"})},
      {"library", line(1, {"All.m/8261dir/lib8261.ini"})},
      {"library-out", line(5, {"--out", "pc.txt", "All.m/8261dir/lib8261.ini"})},
      {"watch-once", line(2, {"--once", "--settle", "0", "--dest", "out", "tree"})},
      {"watch-every-option", line(10, {"--interval", "0.05", "--settle", "1.5", "--rescan", "1", "--poll", "--jobs",
                                       "1", "--log", "log.jsonl", "--dest", "out", "--", "tree"})},
      {"watch-notify", line(2, {"--notify", "--dest", "out", "tree", "missing"})},
      {"service-run", line(3, {"run", "--dest", "out", "--rescan", "5", "--notify", "--log", "log.jsonl", "tree"})},
      {"service-install", line(3, {"install", "--dest", "out", "--account", ".\\lab", "tree"})},
      {"service-status", line(3, {"status"})},
      {"service-help", line(3, {"run", "--help"})},
  };
}

// Stops at the first seed that cannot be written and leaves the earlier ones in place. A folder
// that cannot be created throws instead of returning false.
bool WriteSeeds(const fs::path& folder, const Seeds& seeds) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : seeds) {
    // Binary mode keeps CR, LF and NUL bytes as built. A rerun replaces seeds of the same name but
    // does not remove others from the folder.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (folder / name).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

// Exits with 2 for wrong usage, 1 when a seed could not be written and 0 when all were.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  // The && chain stops at the first failure, so later targets then get no seeds. Each subfolder is
  // named after the target it feeds.
  const bool ok = WriteSeeds(root / "fuzz_report_conversion", Reports()) &&
                  WriteSeeds(root / "fuzz_method_library", Libraries()) &&
                  WriteSeeds(root / "fuzz_data_file_name", ReportPaths()) &&
                  WriteSeeds(root / "fuzz_default_library_name", LibraryPaths()) &&
                  WriteSeeds(root / "fuzz_line_reader", LineSeeds()) &&
                  WriteSeeds(root / "fuzz_line_parsers", ReportLines()) &&
                  WriteSeeds(root / "fuzz_command_line", CommandLines()) &&
                  WriteSeeds(root / "fuzz_conversion_log", Logs());
  return ok ? 0 : 1;
}
