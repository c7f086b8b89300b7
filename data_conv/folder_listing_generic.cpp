/*
 * Supplies ListFolder through the portable listing; a program can link only one ListFolder
 * definition.
 */
#include "data_conv/folder_listing.h"

namespace data_conv {

std::string ListFolder(const std::string& folder, std::vector<ListedEntry>& entries,
                       const OnEntryError& on_entry_error) {
  return ListFolderPortable(folder, entries, on_entry_error);
}

}  // namespace data_conv
