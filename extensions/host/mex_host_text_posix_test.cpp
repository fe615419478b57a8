// mxGetString on POSIX gives a char array's UTF-8 code units as they are,
// as Octave does.
#include <gtest/gtest.h>

#include <string>

#include "mex_host.h"

namespace {

using orovela::mexhost::Array;

TEST(MexHostText, ComesAsItsUtf8Units) {
  struct Case {
    const char* text;
    mwSize buflen;
    int status;
    const char* expect;  // buffer contents afterwards
  };
  const Case cases[] = {
      {"\xc3\xb1u", 4, 0, "\xc3\xb1u"},  // one character, two bytes
      {"\xc3\xb1u", 3, 1, "#######"},    // no room for the terminator
      {"\xe2\x82\xac\xe2\x82\xac", 7, 0, "\xe2\x82\xac\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80", 5, 0, "\xf0\x9f\x98\x80"},
      {"x\xff", 3, 0, "x\xff"},  // not UTF-8: the bytes as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.buflen));
    Array text = Array::text(c.text);
    char buf[8] = "#######";
    EXPECT_EQ(mxGetString(text.get(), buf, c.buflen), c.status);
    EXPECT_STREQ(buf, c.expect);
  }
}

}  // namespace
