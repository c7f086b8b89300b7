// Texts between the program's 8-bit strings and Qt: the local 8-bit
// encoding, which is also how file names are handed to the C library.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace platform::qt {

inline QString ToQString(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace platform::qt
