// Texts and captions of the message boxes shared by both conversions.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr std::string_view kMessageCaption = "Message";
inline constexpr std::string_view kFileErrorCaption = "FileError";
inline constexpr std::string_view kFileErrorText =
    "Can't perform one of the following file operations: Open, Seek, Read, Close";

// "File:\n" + path + "\n" + "not valid", as both readers show it.
inline std::string NotValidText(std::string_view path) {
  std::string text = "File:\n";
  text += path;
  text += "\nnot valid";
  return text;
}

}  // namespace common
