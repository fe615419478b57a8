#include "common/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/locale.h"
#include "common/system_code_page.h"

namespace remcalc {
namespace {

const CodePage& cp1252 = CodePage::windows1252();

TEST(CodePage, Windows1252ToUtf8) {
  EXPECT_EQ(cp1252.toUtf8("Calculo remoto..."), "Calculo remoto...");
  EXPECT_EQ(cp1252.toUtf8("C\xE1lculo"), "C\xC3\xA1lculo") << "0xE1 is á";
  EXPECT_EQ(cp1252.toUtf8("\x80 \x9F \xFF"), "\xE2\x82\xAC \xC5\xB8 \xC3\xBF");
  EXPECT_EQ(cp1252.toUtf8("\x81"), "\xC2\x81") << "undefined byte kept";
}

TEST(CodePage, Utf8ToWindows1252) {
  EXPECT_EQ(cp1252.fromUtf8("C\xC3\xA1lculo \xE2\x82\xAC"), "C\xE1lculo \x80");
  EXPECT_EQ(cp1252.fromUtf8("\xE2\x88\x9A x"), "? x") << "no such byte";
  EXPECT_EQ(cp1252.fromUtf8("\xF0\x9F\x98\x80!"), "?!") << "one ? per char";
  EXPECT_EQ(cp1252.fromUtf8("a\xC3"), "a?") << "truncated sequence";
  EXPECT_EQ(cp1252.fromUtf8("\xC0\xAF"), "??") << "overlong form";
}

TEST(CodePage, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp1252.fromUtf8(cp1252.toUtf8(all)), all);
}

TEST(CodePage, AnotherUpperHalf) {
  // Three bytes of Windows-1250; the rest left as their own values.
  CodePage::HighHalf high{};
  for (std::size_t i = 0; i < high.size(); ++i) high[i] = 0x80 + i;
  high[0xB3 - 0x80] = U'\u0142';  // ł
  high[0xF3 - 0x80] = U'\u00F3';  // ó
  high[0x9F - 0x80] = U'\u017A';  // ź
  high[0xF1 - 0x80] = U'\u0144';  // ń where Windows-1252 has ñ
  const CodePage cp1250("windows-1250", high);
  EXPECT_EQ(cp1250.toUtf8("\xB3\xF3" "d\x9F"), "\xC5\x82\xC3\xB3" "d\xC5\xBA");
  EXPECT_EQ(cp1250.fromUtf8("\xC5\x82\xC3\xB3" "d\xC5\xBA"), "\xB3\xF3" "d\x9F");
  EXPECT_EQ(cp1250.fromUtf8("A\xC3\xB1o"), "A?o") << "no ñ in this one";
  EXPECT_EQ(cp1250.name(), "windows-1250");
}

// The system's code page as the environment sets it: REMCALC_CODE_PAGE
// names the code page expected there (CMakeLists.txt runs this case under
// a Polish locale, or a Wine prefix whose ANSI code page is 1250).
TEST(SystemCodePage, FollowsTheEnvironment) {
  const char* expected = std::getenv("REMCALC_CODE_PAGE");
  const CodePage system = systemCodePage();
  if (expected == nullptr || std::string(expected) == "1252") {
    EXPECT_EQ(system.toUtf8("A\xF1o \x80"), "A\xC3\xB1o \xE2\x82\xAC")
        << system.name();
    return;
  }
  ASSERT_EQ(std::string(expected), "1250");
  EXPECT_EQ(system.toUtf8("\xB3\xF3" "d\x9F"), "\xC5\x82\xC3\xB3" "d\xC5\xBA")
      << system.name();
  // The Polish decimal comma, as a byte of that code page.
  EXPECT_EQ(userDecimalSeparator(system), ',');
}

}  // namespace
}  // namespace remcalc
