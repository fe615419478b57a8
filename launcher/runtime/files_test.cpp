// Text files, on every platform.

#include <gtest/gtest.h>

#include "runtime.h"
#include "test_support.h"

namespace rt {
namespace {

using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;
using namespace std::string_literals;

// Pins what fopen, fgetl, fprintf and fclose do by comparing raw bytes in a scratch directory.
// Input is laid down with writeBytes, and output is read with readBytes after fclose, since until
// then it may still sit in the stream's buffer. A format written with a doubled backslash here
// reaches fprintf with a single one, and fprintf expands the escape itself.
const char kInvalidFid[] =
    "Invalid file identifier.  Use fopen to generate a valid file identifier.";

TEST(Fgetl, DropsOnlyTheLineFeedAndGivesMinusOneAtTheEnd) {
  ScratchDir dir;
  // The s suffix makes a std::string of the full length; a plain literal would be cut at the first
  // zero byte.
  writeBytes("TEMPORAL",
             "D:\\\r\n\"C:\\Apps\\Orovela\"  \r\nhttp://x\n\nnul\0\0\nlast"s);
  double fid = fopen("TEMPORAL");
  // 1 and 2 belong to stdout and stderr, so an opened file starts at 3.
  ASSERT_GE(fid, 3);
  EXPECT_EQ(fgetl(fid), Value("D:\\\r"));
  EXPECT_EQ(fgetl(fid), Value("\"C:\\Apps\\Orovela\"  \r"));
  EXPECT_EQ(fgetl(fid), Value("http://x"));
  EXPECT_EQ(fgetl(fid), Value(""));
  EXPECT_EQ(fgetl(fid), Value("nul\0\0"s));  // zeros stay
  EXPECT_EQ(fgetl(fid), Value("last"));  // no line feed at the end
  EXPECT_EQ(fgetl(fid), Value(-1.0));
  EXPECT_EQ(fgetl(fid), Value(-1.0));
  EXPECT_EQ(fclose(fid), 0);
  // The first fclose removed the entry, so the second finds nothing to close.
  EXPECT_EQ(fclose(fid), -1);
}

TEST(Fgetl, TextModeReadsCrLfAsLf) {
  ScratchDir dir;
  writeBytes("f", "a\r\nb\rc\n");
  double fid = fopen("f", "rt");
  EXPECT_EQ(fgetl(fid), Value("a"));
  EXPECT_EQ(fgetl(fid), Value("b\rc"));
  fclose(fid);
}

TEST(Files, InvalidIdentifierIsTheHostsRuntimeError) {
  ScratchDir dir;
  double fid = fopen("missing");
  EXPECT_EQ(fid, -1);
  // The unary plus turns each lambda into a plain function pointer, which gives the list one
  // element type to loop over.
  for (auto op : {+[](double f) { fgetl(f); },
                  +[](double f) { fprintf(f, "x\n"); }}) {
    try {
      op(fid);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.what(), kInvalidFid);
    }
  }
  EXPECT_EQ(fopen("x", "q"), -1);  // not a mode
}

TEST(Fprintf, TheStartUpScriptFormatsWithCrLf) {
  ScratchDir dir;
  std::filesystem::create_directory("inst");
  std::string disco = "\"" + (dir.path() / "inst").string() + "\"";
  // The installation directory without its quotes, then \orovela.bat.
  std::string script = disco.substr(1, disco.size() - 2) + "\\orovela.bat";
  // The name has a backslash before orovela.bat and the file is read back below as a member of
  // inst, so the test also relies on fopen taking a backslash as a separator.
  double f = fopen(script, "w+t");
  ASSERT_GE(f, 3);
  fprintf(f, "@echo off\\n");
  fprintf(f, "%s\\n", {Value(disco.substr(1, 2))});
  // The argument keeps its opening quote and loses the closing one, which the format puts back
  // after win32.
  fprintf(f, "cd %s\\\\lib\\\\bin\\\\win32\"\\n",
          {Value(disco.substr(0, disco.size() - 1))});
  fprintf(f, "..\\\\..\\\\..\\\\orovela.exe\\n");
  fclose(f);
  std::string inst = (dir.path() / "inst").string();
  EXPECT_EQ(readBytes(dir.path() / "inst" / "orovela.bat"),
            "@echo off\r\n" + inst.substr(0, 2) + "\r\ncd \"" + inst +
                "\\lib\\bin\\win32\"\r\n..\\..\\..\\orovela.exe\r\n");
}

TEST(Fprintf, EscapesConversionsAndReuse) {
  ScratchDir dir;
  struct Case {
    const char* format;
    std::vector<Value> args;
    std::string written;
  } cases[] = {
      {"a\\\\b\\tc\\n", {}, "a\\b\tc\n"},
      {"100%%\\n", {}, "100%\n"},
      {"%s", {Value("x\\n")}, "x\\n"},  // escapes only in the format
      {"[%5s|%-3s]", {Value("ab"), Value("c")}, "[   ab|c  ]"},
      {"%d,", {Value::row({1, 2, 3})}, "1,2,3,"},
      {"%d", {Value(2.5)}, "2.500000e+00"},
      {"%.2f %g", {Value(3.14159), Value(1e10)}, "3.14 1e+10"},
      {"%s=%d\\n", {Value("a"), Value(1.0), Value("b"), Value(2.0)},
       "a=1\nb=2\n"},
      {"%c%c", {Value::row({72, 105})}, "Hi"},
      {"%x", {Value(255.0)}, "ff"},
      {"%d %d\\n", {Value(1.0)}, "1 "},  // stops at the first unfilled one
      {"plain\\n", {Value(1.0)}, "plain\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    double f = fopen("out", "w");
    // Without t in the mode a line feed stays one byte, so the count returned equals the size of
    // the expected text.
    int n = fprintf(f, c.format, c.args);
    fclose(f);
    EXPECT_EQ(readBytes("out"), c.written);
    EXPECT_EQ(n, static_cast<int>(c.written.size()));
  }
}

TEST(Fopen, ModesCreateEmptyAppendAndText) {
  ScratchDir dir;
  writeBytes("f", "old\n");
  double a = fopen("f", "a");
  fprintf(a, "more\\n");
  fclose(a);
  EXPECT_EQ(readBytes("f"), "old\nmore\n");
  double w = fopen("f", "wt");
  fprintf(w, "x\\ny\\n");
  fclose(w);
  EXPECT_EQ(readBytes("f"), "x\r\ny\r\n");
  // Reading without t shows the CR that "wt" put on disk.
  double r = fopen("f", "r");
  EXPECT_EQ(fgetl(r), Value("x\r"));
  fclose(r);
  // fopen creates a file but not the directory for it.
  EXPECT_EQ(fopen("nodir/f", "w"), -1);
}

}  // namespace
}  // namespace rt
