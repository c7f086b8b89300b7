/*
 * Uses the named font when it is installed, and otherwise the application's font at the same pixel
 * size, squeezed when it stands in for MS Sans Serif.
 */
#include "platform/qt/form_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <cmath>
#include <cstdlib>

#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

// MS Sans Serif at a character height of 11 pixels averages 5 pixels a
// character.
constexpr double kMsSansSerifWidthPerPixelHeight = 5.0 / 11.0;
constexpr int kNarrowestStretch = 75;

}  // namespace

QFont FormFont(const std::string& name, int height) {
  // The sign is dropped, so -11 and 11 both give 11 pixels. A height of 0 becomes 11, since a
  // pixel size must be above zero.
  const int pixels = std::abs(height) > 0 ? std::abs(height) : 11;
  const QString family = ToQString(name);
  if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
  }

  QFont fallback = QApplication::font();
  fallback.setStyleHint(QFont::SansSerif);
  fallback.setPixelSize(pixels);
  if (family.compare(QStringLiteral("MS Sans Serif"), Qt::CaseInsensitive) == 0) {
    const double wanted = kMsSansSerifWidthPerPixelHeight * pixels;
    const int average = QFontMetrics(fallback).averageCharWidth();
    // At 11 pixels the wanted average is 5. A fallback averaging 6 is stretched to 83 percent; one
    // averaging 7 would need 71 and is held at 75. A fallback that is already narrow enough is not
    // widened.
    if (average > wanted) {
      const int stretch = static_cast<int>(std::lround(100.0 * wanted / average));
      fallback.setStretch(stretch < kNarrowestStretch ? kNarrowestStretch : stretch);
    }
  }
  return fallback;
}

}  // namespace platform::qt
