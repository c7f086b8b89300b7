// The data file's name from an arbitrary report path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data_conv/output_name.h"
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  // The stem must hold neither kind of separator, whichever platform runs this.
  const std::string stem = data_conv::DataFileStem(path);
  fuzz::Require(stem.size() <= path.size(), "the stem is taken out of the path");
  fuzz::Require(stem.find_first_of("\\/") == std::string::npos, "the stem names no folder");
  fuzz::Require(data_conv::DataFilePath("D:\\Out\\", path) == "D:\\Out\\" + stem + ".txt",
                "the data file is the destination, the stem and .txt");
  return 0;
}
