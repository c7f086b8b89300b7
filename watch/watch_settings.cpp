/*
 * Writes milliseconds as seconds, without trailing zeros.
 */
#include "watch/watch_settings.h"

namespace batch {

std::string SecondsText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps leading zeros: 50 gives "1050", then "050", then "05".
    std::string decimals = std::to_string(1000 + ms % 1000).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

}  // namespace batch
