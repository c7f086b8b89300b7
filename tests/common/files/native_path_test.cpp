// The one conversion between the program's UTF-8 and the system's paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files/native_path.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

struct Text {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};
void PrintTo(const Text& text, std::ostream* os) { *os << text.name; }

class RoundTrips : public ::testing::TestWithParam<Text> {};

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

TEST_P(RoundTrips, WidenAndNarrowAgain) {
  const Text& t = GetParam();
  const std::wstring wide = common::Widen(t.utf8);
  if (sizeof(wchar_t) == 2) {
    EXPECT_EQ(wide, Wide(t.utf16));
  }
  EXPECT_EQ(common::Narrow(wide), t.utf8);
  EXPECT_EQ(common::FromPath(common::ToPath(t.utf8)), t.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RoundTrips,
    ::testing::Values(Text{"Empty", "", u""}, Text{"Ascii", "C:\\Data\\A0309001.D", u"C:\\Data\\A0309001.D"},
                      Text{"German", "Köln Ühlenbrück", u"Köln Ühlenbrück"},
                      Text{"Polish", "Łódź próbka źdźbło", u"Łódź próbka źdźbło"},
                      Text{"Japanese", "日本語サンプル", u"日本語サンプル"},
                      // Beyond the first plane: a surrogate pair in UTF-16.
                      Text{"Supplementary", "\xF0\x9F\xA7\xAA", u"\U0001F9EA"}),
    [](const auto& test) { return std::string(test.param.name); });

// What is not UTF-8 or not paired UTF-16 becomes U+FFFD, one per byte, and
// never runs past the text.
TEST(NativeText, MalformedInputBecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\xFF" "b", "a" + replacement + "b"},
      {"\xC3", replacement},                         // cut off at the end
      {"\xE6\x97", replacement + replacement},       // cut off in the middle
      {"\xC0\xAF", replacement + replacement},       // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(common::Narrow(common::Widen(in)), out) << in;
  if (sizeof(wchar_t) == 2) {
    EXPECT_EQ(common::Narrow(std::wstring(1, static_cast<wchar_t>(0xD800))), replacement);
    EXPECT_EQ(common::Narrow(std::wstring{static_cast<wchar_t>(0xDC00), L'x'}), replacement + "x");
  }
}

#if defined(_WIN32)

TEST(SystemPath, IsTheExtendedFormOfTheFullPath) {
  const std::string part(60, 'x');
  const std::string tail = "\\" + part + "\\" + part + "\\" + part + "\\" + part + "\\" + part + "\\Köln.txt";
  // Any length, and names such as CON that Windows otherwise takes for a device.
  EXPECT_EQ(common::SystemPath("C:\\Out\\CON.D\\A.txt"), L"\\\\?\\C:\\Out\\CON.D\\A.txt");
  EXPECT_EQ(common::SystemPath("C:\\Out" + tail), L"\\\\?\\C:\\Out" + common::Widen(tail));
  // Forward slashes and "." or ".." parts are not taken in the extended form.
  EXPECT_EQ(common::SystemPath("C:/Out/./skip/.." + tail), L"\\\\?\\C:\\Out" + common::Widen(tail));
  EXPECT_EQ(common::SystemPath("\\\\server\\share" + tail), L"\\\\?\\UNC\\server\\share" + common::Widen(tail));
  // Extended and device paths stay as given.
  EXPECT_EQ(common::SystemPath("\\\\?\\C:\\Out" + tail), common::Widen("\\\\?\\C:\\Out" + tail));
  EXPECT_EQ(common::SystemPath("\\\\.\\pipe\\x"), L"\\\\.\\pipe\\x");
  // Relative paths are made absolute as Windows resolves them.
  wchar_t folder[4096];
  const DWORD length = GetCurrentDirectoryW(4096, folder);
  ASSERT_GT(length, 0u);
  std::wstring current(folder, length);
  if (current.back() != L'\\') current += L'\\';
  EXPECT_EQ(common::SystemPath("Out" + tail), L"\\\\?\\" + current + L"Out" + common::Widen(tail));
}

#else

TEST(SystemPath, IsThePathItselfOnPosix) {
  EXPECT_EQ(common::SystemPath("/out/Łódź/../x"), "/out/Łódź/../x");
}

#endif

}  // namespace
