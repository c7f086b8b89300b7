// Systems without a change notice source of ours: every root is polled.
#include "watch/notice_source.h"

namespace batch {

std::unique_ptr<NoticeSource> MakeSystemNoticeSource() { return nullptr; }

}  // namespace batch
