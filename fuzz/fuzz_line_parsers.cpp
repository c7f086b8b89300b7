// Hands arbitrary bytes, as one line, to every line parser of the report
// reader, from a buffer of exactly the line's length: a read past the line
// trips AddressSanitizer. What each parser takes must come from the line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "data_conv/data_conv_record.h"
#include "data_conv/header_parse.h"
#include "data_conv/row_parse.h"
#include "fuzz/scratch.h"
#include "tests/data_conv/exact_line.h"

namespace {

bool Within(std::string_view part, std::string_view line) { return part.size() <= line.size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const report_builder::ExactLine exact(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view line = exact.View();
  auto record = std::make_unique<data_conv::DataConvRecord>();

  data_conv::ParseHeaderLine(*record, line);
  fuzz::Require(Within(record->DataFileText.View(), line), "the Data File value comes from the line");
  fuzz::Require(Within(record->SampleText.View(), line), "the Sample value comes from the line");

  if (data_conv::IsCompoundRow(line)) {
    data_conv::ParseCompoundName(*record, line);
    data_conv::ParseCompoundFields(*record, line);
    fuzz::Require(record->CompoundName.size() + record->TokenText.size() <= line.size(),
                  "the name and the first field come from the line");
    fuzz::Require(record->ScanPos >= 0 && static_cast<std::size_t>(record->ScanPos) <= line.size(),
                  "the scan ends within the line");
  }
  return 0;
}
