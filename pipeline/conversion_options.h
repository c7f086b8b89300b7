// What a conversion run over many reports is told: where the data files go,
// on how many threads they are written, and the conversion log.
#pragma once

#include <string>

namespace batch {

struct ConversionOptions {
  std::string destination;  // as given
  unsigned jobs = 0;
  std::string log;  // from the root; empty for none
};

}  // namespace batch
