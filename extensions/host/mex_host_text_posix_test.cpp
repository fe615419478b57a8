// mxGetString on POSIX gives a char array's UTF-8 code units as they are,
// as Octave does.
#include <gtest/gtest.h>

#include "get_string_cases_test.h"

namespace orovela::mexhost {
namespace {

TEST(MexHostText, ComesAsItsUtf8Units) {
  expectGetStringCases({
      {"\xc3\xb1u", 4, 0, "\xc3\xb1u"},  // one character, two bytes
      {"\xc3\xb1u", 3, 1, "#######"},    // no room for the terminator
      {"\xe2\x82\xac\xe2\x82\xac", 7, 0, "\xe2\x82\xac\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80", 5, 0, "\xf0\x9f\x98\x80"},
      {"x\xff", 3, 0, "x\xff"},  // not UTF-8: the bytes as they are
  });
}

}  // namespace
}  // namespace orovela::mexhost
