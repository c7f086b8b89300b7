/*
 * Turns the platform layer's button and icon flags into a MessageBoxW style, and the system's
 * reply back into kAnswerOk or kAnswerCancel.
 */
#include "platform/win32/message_box.h"

#include <string>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, int flags) {
  // Masked first, so that an icon flag in the same int does not hide the choice of buttons.
  UINT style = (flags & kButtonsMask) == kOkCancel ? MB_OKCANCEL : MB_OK;
  if ((flags & kIconStop) != 0) style |= MB_ICONSTOP;
  style |= owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL;
  const std::wstring wide_text = WithCrLf(text);
  const std::wstring wide_caption = Widen(caption);
  return MessageBoxW(owner, wide_text.c_str(), wide_caption.c_str(), style) == IDCANCEL ? kAnswerCancel : kAnswerOk;
}

}  // namespace platform::win32
