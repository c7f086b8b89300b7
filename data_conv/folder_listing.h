// One folder's entries that a search for reports cares about: its folders
// (not links to them) and its files or links named like a report.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/files/raw_file.h"

namespace data_conv {

struct ListedEntry {
  std::string name;  // UTF-8
  bool folder = false;
  // Size, modification time and kind, where the listing tells them (the
  // Windows listing does, for files that are no link).
  std::optional<common::raw_file::Attributes> attributes;
};

// An entry whose kind could not be told, and why.
using OnEntryError = std::function<void(const std::string& name, const std::string& reason)>;

// Lists `folder` (as common::SystemPathText gives it) into `entries`, in no
// order: empty, or the reason the folder could not be listed.
using FolderLister = std::function<std::string(const std::string& folder, std::vector<ListedEntry>& entries,
                                               const OnEntryError& on_entry_error)>;

// With std::filesystem, on every system.
std::string ListFolderPortable(const std::string& folder, std::vector<ListedEntry>& entries,
                               const OnEntryError& on_entry_error);
// The listing searches use: on Windows the system's own, which tells each
// entry's size and time with its name; elsewhere the portable one.
std::string ListFolder(const std::string& folder, std::vector<ListedEntry>& entries,
                       const OnEntryError& on_entry_error);

}  // namespace data_conv
