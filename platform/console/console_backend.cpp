/*
 * Turns message boxes into single lines on a stream, with no wait for an answer. FileErrorBox
 * builds its text and passes it to MessageBox, which flattens line feeds and sends the text, but
 * not the caption, through PrintedText. Whether that escapes anything depends on one flag shared
 * by the whole program.
 */
#include "platform/console/console_backend.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/messages.h"

namespace platform {

namespace {

std::atomic<bool> g_escape{false};

// The length of the well-formed UTF-8 sequence that `text` starts with, or 0
// when its first byte begins none.
std::size_t SequenceLength(std::string_view text) {
  // Past the end this reads 0, which lies in no continuation range, so a sequence cut short yields
  // length 0.
  const auto at = [text](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const auto in = [](unsigned byte, unsigned low, unsigned high) { return byte >= low && byte <= high; };
  const unsigned lead = at(0);
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
  // No overlong form, no surrogate, nothing beyond U+10FFFF.
  if (in(lead, 0xE0, 0xEF)) {
    // ED A0 80 would encode the surrogate U+D800; the limit of 9F after ED rejects it.
    const bool second = in(at(1), lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
    return second && in(at(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(lead, 0xF0, 0xF4)) {
    // F4 90 80 80 would be U+110000, hence the limit of 8F after F4.
    const bool second = in(at(1), lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF);
    return second && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

void AppendEscaped(std::string& printed, std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0x1B has the halves 1 and 11 and prints as \x1B.
    printed += "\\x";
    printed += kHex[byte >> 4];
    printed += kHex[byte & 0xF];
  }
}

}  // namespace

std::string PrintedText(std::string_view text) {
  if (!g_escape.load(std::memory_order_relaxed)) return std::string(text);
  std::string printed;
  printed.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    const auto byte = static_cast<unsigned char>(rest.front());
    const std::size_t length = SequenceLength(rest);
    // A byte that begins no sequence is taken alone, so the loop moves on at least one byte each
    // round.
    const std::string_view character = rest.substr(0, length == 0 ? 1 : length);
    // C0 and DEL; C1 as UTF-8 (U+0080 to U+009F) and as the single bytes
    // 0x80 to 0x9F, which a terminal that is not set to UTF-8 obeys.
    const bool control = byte < 0x20 || byte == 0x7F || (length == 0 && byte <= 0x9F) ||
                         (byte == 0xC2 && length == 2 && static_cast<unsigned char>(rest[1]) <= 0x9F);
    if (control) {
      AppendEscaped(printed, character);
    } else {
      printed += character;
    }
    i += character.size();
  }
  return printed;
}

void EscapeControlCharacters(bool escape) { g_escape.store(escape); }

int ConsoleBackend::MessageBox(std::string_view text, std::string_view caption, int /*buttons*/) {
  std::string flat;
  flat.reserve(text.size());
  // Line feeds become spaces before PrintedText sees them; afterwards they would already read \x0A
  // on an escaping terminal.
  for (char c : text) flat += c == '\n' ? ' ' : c;
  std::string line(caption);
  line += ": ";
  line += PrintedText(flat);
  line += '\n';
  out_ << line << std::flush;
  ++message_count_;
  // Nobody can press Cancel here, so even an MB_OKCANCEL box answers IDOK.
  return IDOK;
}

int ConsoleBackend::FileErrorBox(std::string_view path, std::string_view reason) {
  std::string text(common::kFileErrorText);
  for (const std::string_view part : {path, reason}) {
    // An empty path or reason is left out together with its ": ".
    if (part.empty()) continue;
    text += ": ";
    text += part;
  }
  return MessageBox(text, common::kFileErrorCaption, MB_OKCANCEL);
}

std::optional<std::string> ConsoleBackend::RunFileDialog(const FileDialogRequest& /*request*/) { return std::nullopt; }

}  // namespace platform
