// The name of a report's data file, taken from the report's path: the data
// folder's name without its extension. Both '\' and '/' separate folders.
#pragma once

#include <string>

namespace data_conv {

// C:\Data\0309A\A0309001.D\epatemp.txt gives A0309001.
std::string DataFileStem(std::string report_path);

// destination + stem + ".txt"
std::string DataFilePath(const std::string& destination_folder, const std::string& report_path);

}  // namespace data_conv
