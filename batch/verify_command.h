#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batch {

// corvane-convert verify [--dest DIR] [--reports] [--head HASH] [--json]
// [--jobs N] LOG...: checks the conversion log LOG (several: one record,
// oldest first) and the files it names. One line per finding on `out`,
// then the summary and the head; usage errors on `err`. Returns 0 when
// everything verifies, 1 when something does not, 2 for a usage error or
// a log that cannot be opened. Writes nothing.
int RunVerifyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace batch
