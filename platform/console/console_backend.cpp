#include "platform/console/console_backend.h"

#include <atomic>
#include <string>

#include "common/messages.h"

namespace platform {

namespace {
std::atomic<bool> g_escape{false};
}  // namespace

std::string PrintedText(std::string_view text) {
  if (!g_escape.load(std::memory_order_relaxed)) return std::string(text);
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string printed;
  printed.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      printed += "\\x";
      printed += kHex[byte >> 4];
      printed += kHex[byte & 0xF];
    } else {
      printed += c;
    }
  }
  return printed;
}

void EscapeControlCharacters(bool escape) { g_escape.store(escape); }

int ConsoleBackend::MessageBox(std::string_view text, std::string_view caption, int /*buttons*/) {
  std::string flat;
  flat.reserve(text.size());
  for (char c : text) flat += c == '\n' ? ' ' : c;
  std::string line(caption);
  line += ": ";
  line += PrintedText(flat);
  line += '\n';
  out_ << line << std::flush;
  ++message_count_;
  return IDOK;
}

int ConsoleBackend::FileErrorBox(std::string_view path, std::string_view reason) {
  std::string text(common::kFileErrorText);
  for (const std::string_view part : {path, reason}) {
    if (part.empty()) continue;
    text += ": ";
    text += part;
  }
  return MessageBox(text, common::kFileErrorCaption, MB_OKCANCEL);
}

std::optional<std::string> ConsoleBackend::RunFileDialog(const FileDialogRequest& /*request*/) { return std::nullopt; }

}  // namespace platform
