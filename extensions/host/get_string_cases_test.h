// A table of mxGetString cases for the host's tests: each text, copied into
// an 8-byte buffer of "#######" offered as buflen bytes, gives the status
// and leaves the buffer holding expect.
#ifndef OROVELA_EXTENSIONS_HOST_GET_STRING_CASES_TEST_H_
#define OROVELA_EXTENSIONS_HOST_GET_STRING_CASES_TEST_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "mex_host.h"

namespace orovela::mexhost {

struct GetStringCase {
  const char* text;
  mwSize buflen;
  int status;
  const char* expect;  // buffer contents afterwards
};

inline void expectGetStringCases(std::initializer_list<GetStringCase> cases) {
  for (const GetStringCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.buflen));
    Array text = Array::text(c.text);
    char buf[8] = "#######";
    EXPECT_EQ(mxGetString(text.get(), buf, c.buflen), c.status);
    EXPECT_STREQ(buf, c.expect);
  }
}

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_GET_STRING_CASES_TEST_H_
