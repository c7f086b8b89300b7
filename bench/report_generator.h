// Realistic report and method library texts for benchmarks.
#pragma once

#include <random>
#include <string>

namespace bench {

// A report with `rows` compound rows, CR LF line ends.
std::string MakeReport(int rows, std::mt19937& random);

// Rows of a report of about `bytes` bytes.
int RowsForSize(std::size_t bytes);

// A method library with `sections` compound sections.
std::string MakeLibrary(int sections);

}  // namespace bench
