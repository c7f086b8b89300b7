// Where the conversion log may not go: into a file the conversion reads or
// writes. A log appended to a report would feed the next conversion of it,
// and one appended to a data file would break the SHA-256 its own line
// gives.
#pragma once

#include <string>
#include <vector>

namespace batch {

// What a run reads and writes besides the reports found in folders.
struct ConversionFiles {
  std::string destination;           // the folder the data files go into
  std::vector<std::string> reports;  // reports given by their own path, whatever their name
};

// Why `log` would go into a file the conversion reads or writes, links
// followed to the file they end in: "it is a report (epatemp.txt)", "it
// leads to /d/out/A.txt, a data file's name in the destination /d/out". A
// report, a method library, a report given by its path and a NAME.txt in
// the destination are refused; empty when the log may go there.
std::string LogPlaceProblem(const std::string& log, const ConversionFiles& files);

}  // namespace batch
