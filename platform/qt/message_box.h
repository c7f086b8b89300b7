// Modal message boxes, with a seam for tests: a queued answer is returned at
// once, without showing the box, and the box is recorded instead.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

namespace platform::qt {

// A box without an icon (the stop icon for MB_ICONSTOP), the given caption
// and OK or OK and Cancel; returns IDOK or IDCANCEL.
int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, int flags);

// A box answered through the seam.
struct AnsweredMessage {
  std::string text;
  std::string caption;
  int flags = 0;
  bool busy = false;  // the busy pointer was showing when the box came
  bool operator==(const AnsweredMessage&) const = default;
};

// The next box shown is answered with `answer` (IDOK or IDCANCEL).
void SetNextAnswer(int answer);
// The boxes answered through the seam since the last call, in order.
std::vector<AnsweredMessage> TakeAnsweredMessages();
// Forgets the queued answers and the record.
void ResetMessageBoxSeam();

}  // namespace platform::qt
