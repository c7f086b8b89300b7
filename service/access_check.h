// Whether a watch can still do its job: read each of its folders and write
// data files into its destination. Asked again at each look; what changed
// since the last is told once, as a line.
#pragma once

#include <string>
#include <vector>

namespace batch {

struct AccessChange {
  bool usable = false;  // the folder came back, or was lost
  std::string line;     // what to tell, without a line end
};

class AccessCheck {
 public:
  AccessCheck(std::vector<std::string> folders, std::string destination);

  // Asks the system again. At the first call, only what cannot be used is a
  // change; later, whatever went or came back, and a problem whose reason
  // changed.
  std::vector<AccessChange> Check();
  // The same for the folders alone, while the destination is not made yet
  // and its line is told by what waits for it.
  std::vector<AccessChange> CheckFolders();

 private:
  std::vector<AccessChange> Changes(bool with_destination);

  struct Watched {
    std::string path;
    bool write = false;   // the destination
    std::string problem;  // at the last check; empty when it could be used
  };
  std::vector<Watched> watched_;
};

}  // namespace batch
