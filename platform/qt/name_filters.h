// File dialog filters: "Label|pattern;pattern|Label|pattern" as the forms
// give them, into Qt's name filters.
#pragma once

#include <QStringList>
#include <string_view>

namespace platform::qt {

// One Qt filter per label: the label, then its patterns in parentheses, so
// that a dialog hiding the filter details shows the label as written. "*.*"
// means every file ("*"); a label without a pattern also shows every file.
QStringList NameFilters(std::string_view filter);

}  // namespace platform::qt
