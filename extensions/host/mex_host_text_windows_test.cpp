// mxGetString on Windows gives a char array's text in the system's ANSI
// code page, as the host's runtime does: Windows-1252 in the tests' Wine
// prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "get_string_cases_test.h"

namespace orovela::mexhost {
namespace {

TEST(MexHostText, ComesInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "the tests' Wine prefix must use Windows-1252";
  expectGetStringCases({
      {"\xc3\xb1u", 3, 0, "\xf1u"},  // one character, one byte
      {"\xc3\xb1u", 2, 1, "#######"},  // no room for the terminator
      {"\xe2\x82\xac\xe2\x82\xac", 3, 0, "\x80\x80"},
      {"\xe6\xb8\xac", 4, 0, "?"},  // not in the code page: its default character
      {"x\xff", 3, 0, "x\xff"},     // not UTF-8: taken as the code page's bytes
  });
}

}  // namespace
}  // namespace orovela::mexhost
