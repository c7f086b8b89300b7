/*
 * Splits a form's filter string at its bars and builds one Qt name filter from each label and the
 * patterns after it.
 */
#include "platform/qt/name_filters.h"

#include "platform/qt/qt_text.h"

namespace platform::qt {

QStringList NameFilters(std::string_view filter) {
  QStringList filters;
  // Splitting an empty string still gives one empty part, which would become a filter without a
  // label.
  if (filter.empty()) return filters;
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  // Labels sit at even positions: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All
  // (*)".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QStringList patterns;
    if (i + 1 < parts.size()) {
      for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        if (trimmed.isEmpty()) continue;
        patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
      }
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

}  // namespace platform::qt
