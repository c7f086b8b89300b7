// Modal message boxes of the Qt backend.
#pragma once

#include <QWidget>
#include <string_view>

namespace platform::qt {

// A box without an icon (the stop icon for MB_ICONSTOP), the given caption
// and OK or OK and Cancel; returns IDOK or IDCANCEL.
int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, int flags);

}  // namespace platform::qt
