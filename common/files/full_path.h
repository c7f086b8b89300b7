// A path as data files are named from it: absolute, without "." and ".."
// steps, whatever form it was given in.
#pragma once

#include <string>

namespace common {

class FullPaths {
 public:
  // Reads the working folder once: paths are made absolute against it.
  FullPaths();

  // The path from the root, without "." and ".." steps; as given when it
  // cannot be made absolute.
  std::string Of(const std::string& path) const;

 private:
  // Of() through std::filesystem: any form of path, step by step.
  std::string Normalised(const std::string& path) const;

  std::string working_folder_;  // empty when unknown
};

}  // namespace common
