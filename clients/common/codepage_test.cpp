#include "common/codepage.h"

#include <gtest/gtest.h>

namespace remcalc {
namespace {

TEST(Codepage, Windows1252ToUtf8) {
  EXPECT_EQ(windows1252ToUtf8("Calculo remoto..."), "Calculo remoto...");
  EXPECT_EQ(windows1252ToUtf8("C\xE1lculo"), "C\xC3\xA1lculo")
      << "0xE1 is á";
  EXPECT_EQ(windows1252ToUtf8("\x80 \x9F \xFF"),
            "\xE2\x82\xAC \xC5\xB8 \xC3\xBF");
  EXPECT_EQ(windows1252ToUtf8("\x81"), "\xC2\x81") << "undefined byte kept";
}

TEST(Codepage, Utf8ToWindows1252) {
  EXPECT_EQ(utf8ToWindows1252("C\xC3\xA1lculo \xE2\x82\xAC"), "C\xE1lculo \x80");
  EXPECT_EQ(utf8ToWindows1252("\xE2\x88\x9A x"), "? x") << "no such byte";
  EXPECT_EQ(utf8ToWindows1252("\xF0\x9F\x98\x80!"), "?!") << "one ? per char";
  EXPECT_EQ(utf8ToWindows1252("a\xC3"), "a?") << "truncated sequence";
  EXPECT_EQ(utf8ToWindows1252("\xC0\xAF"), "??") << "overlong form";
}

TEST(Codepage, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(all)), all);
}

}  // namespace
}  // namespace remcalc
