/*
 * Checks the credential filter on its own, then the file that a trace writes for one step and one
 * exchange, and last that a trace without a usable directory stays off.
 */
#include "common/run_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

TEST(RunTrace, CredentialsNeverReachTheFile) {
  // In the second case the user information reaches to the last @ before the path, so "a@b" goes
  // as a whole; in the third the @ comes after the slash and stays. The fifth ends without a
  // newline, and none is added.
  struct Case { const char* in; const char* out; } cases[] = {
      {"http://u:p@h:8/x?y=1", "http://<removed>@h:8/x?y=1"},
      {"\"https://a@b@host/x\" and ftp://h/", "\"https://<removed>@host/x\" and ftp://h/"},
      {"http://host/path@x", "http://host/path@x"},
      {"Authorization: Basic dTpw\r\nAccept: */*\r\n",
       "Authorization: <removed>\r\nAccept: */*\r\n"},
      {"set-cookie: s=1\nProxy-Authorization: x", "set-cookie: <removed>\nProxy-Authorization: <removed>"},
      {"no address here", "no address here"},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutCredentials(c.in), c.out) << c.in;
}

TEST(RunTrace, WritesOneNewFilePerTraceAndNothingWhenOff) {
  testing::TempDir dir;
  // Both may start within the same millisecond, so the random part has to keep their names apart.
  RunTrace first(dir.path()), second(dir.path());
  ASSERT_TRUE(first.on());
  ASSERT_TRUE(second.on());
  EXPECT_NE(first.file(), second.file());
  first.step("read");
  soap::HttpResponse reply;
  reply.headers = "HTTP/1.1 200 OK\r\nSet-Cookie: id=7\r\n";
  reply.body = "<r/>";
  first.request("POST", "http://k:v@h/", "SOAPAction: \"a\"\r\n", "<q/>");
  first.response(reply, 0.5);
  // The file can be read while `first` still exists because no record leaves it open.
  std::ifstream in(first.file(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  for (const char* part : {"] read (", "--- POST http://<removed>@h/",
                           "SOAPAction: \"a\"", "<q/>", "response after 0.500 s",
                           "Set-Cookie: <removed>", "<r/>"})
    EXPECT_NE(text.str().find(part), std::string::npos) << part;

  // A missing directory is not created, and step() on the resulting trace does nothing.
  RunTrace off(dir.path() / "missing");
  EXPECT_FALSE(off.on());
  off.step("nothing");
  EXPECT_FALSE(RunTrace().on());
}

}  // namespace
}  // namespace remcalc
