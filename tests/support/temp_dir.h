// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "common/files/native_path.h"

namespace test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder's path with a trailing separator, as a destination folder is
  // held.
  std::string Folder() const {
    return common::FromPath(path_) + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  // A UTF-8 path under the folder.
  std::string File(const std::string& relative) const {
    return common::FromPath((path_ / common::ToPath(relative)).make_preferred());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
