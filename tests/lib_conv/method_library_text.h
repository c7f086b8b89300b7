// Small method libraries built line by line for the tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/messages.h"
#include "lib_conv/library_record.h"
#include "platform/headless/headless_backend.h"

namespace lib_conv_test {

using Lines = std::vector<std::string>;

// The "FileError" box as the headless backend records it.
inline const std::string kFileErrorBox =
    std::string(common::kFileErrorCaption) + "|" + std::string(common::kFileErrorText) + "|1";

inline Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The texts of one compound section as the library holds them.
struct Compound {
  std::string name;
  std::string a;  // line 2
  std::string b;  // line 3
  char kind;      // the 11th character of line 6
  std::string c;  // line 7
};

inline Compound Numbered(int i) {
  const std::string n = std::to_string(i);
  return {"C" + n, n + ".25", n + ".5", 'a', "1" + n};
}

// Lines 0 to 15 of a section.
inline Lines Section(const Compound& c) {
  Lines lines = {"[cmpd]",   "name=" + c.name,           "ra=" + c.a, "rtb=" + c.b, "resp=1.0", "ion=91",
                 std::string("kind......") + c.kind, "value=" + c.c};
  for (int i = 8; i <= 15; ++i) lines.push_back("q" + std::to_string(i) + "=0");
  return lines;
}

inline Lines Sections(int first, int count) {
  Lines lines;
  for (int i = first; i < first + count; ++i) lines = lines + Section(Numbered(i));
  return lines;
}

// The lines before the first section; line 2 marks the file.
inline Lines Preamble() { return {"[info]", "format=8261"}; }

// Lines that are neither headers nor markers.
inline Lines Filler(int count) { return Lines(static_cast<std::size_t>(count), "; skip"); }

inline Lines First(const Lines& lines, std::size_t count) { return Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)); }

inline std::string Text(const Lines& lines, bool final_break = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || final_break) text += '\n';
  }
  return text;
}

inline std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every slot named "old<k>" with values 9 and the surrogate flag set, so a
// test sees which slots a call wrote.
inline void FillOld(lib_conv::LibraryRecord& record) {
  for (int k = 0; k < lib_conv::kLibrarySlots; ++k) {
    const auto slot = static_cast<std::size_t>(k);
    record.CompoundNames[slot] = "old" + std::to_string(k);
    record.ValuesA[slot] = record.ValuesB[slot] = record.ValuesC[slot] = 9.0f;
    record.SurrogateFlags[slot] = 1;
  }
}

inline std::vector<std::string> Names(const lib_conv::LibraryRecord& record, int from, int to) {
  std::vector<std::string> names;
  for (int k = from; k <= to; ++k) names.push_back(record.CompoundNames[static_cast<std::size_t>(k)]);
  return names;
}

// Each message box shown, as "caption|text|buttons".
inline std::vector<std::string> Shown(const platform::HeadlessBackend& ui) {
  std::vector<std::string> shown;
  for (const auto& m : ui.messages) shown.push_back(m.caption + "|" + m.text + "|" + std::to_string(m.buttons));
  return shown;
}

}  // namespace lib_conv_test
