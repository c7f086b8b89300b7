/*
 * Supplies the default file error box, whose answer comes from the backend's own MessageBox.
 */
#include "platform/backend/backend.h"

#include "common/messages.h"

namespace platform {

int Backend::FileErrorBox(std::string_view /*path*/, std::string_view /*reason*/) {
  return MessageBox(common::kFileErrorText, common::kFileErrorCaption, MB_OKCANCEL);
}

}  // namespace platform
