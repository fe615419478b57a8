// The embedded host's contract, exercised through small modules of the
// test's own. Leaks of call-scoped memory show up in the sanitizer build.
#include "mex_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "get_string_cases_test.h"
#include "runtime_table.h"

namespace orovela::mexhost {
namespace {

// What the probe modules saw, for the test to inspect after the call.
struct Seen {
  std::vector<std::size_t> live;
  bool destructorRan = false;
} seen;

void leakyModule(int, mxArray* plhs[], int, const mxArray*[]) {
  seen = {};
  void* kept = mxCalloc(1000, 8);
  seen.live.push_back(liveCallBytes());
  void* freed = mxCalloc(10, 1);
  mxFree(freed);
  seen.live.push_back(liveCallBytes());
  mxCreateDoubleMatrix(50, 50, mxREAL);  // never passed out
  plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
  mxGetPr(plhs[0])[0] = 7;
  (void)kept;  // released by the host when the call ends
}

struct Marker {
  ~Marker() { seen.destructorRan = true; }
};

void failingModule(int, mxArray* plhs[], int, const mxArray*[]) {
  seen = {};
  Marker marker;
  mxCalloc(4096, 1);
  plhs[0] = mxCreateDoubleMatrix(2, 2, mxREAL);
  mexWarnMsgTxt("first");
  mexWarnMsgTxt("second");
  mexErrMsgTxt("Something went wrong");
}

void echoFirstInput(int, mxArray* plhs[], int, const mxArray* prhs[]) {
  plhs[0] = const_cast<mxArray*>(prhs[0]);
}

void callocModule(int, mxArray*[], int, const mxArray* prhs[]) {
  const double* request = mxGetPr(prhs[0]);
  void* block = mxCalloc(static_cast<mwSize>(request[0]),
                         static_cast<mwSize>(request[1]));
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < static_cast<std::size_t>(request[0] * request[1]);
       ++i) {
    if (bytes[i] != 0) mexErrMsgTxt("block not zeroed");
  }
}

void twoOutputs(int nlhs, mxArray* plhs[], int, const mxArray*[]) {
  plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (nlhs > 1) plhs[1] = nullptr;  // left unset on purpose
}

TEST(MexHostArrays, StorageIsColumnByColumn) {
  const double values[] = {1, 3, 2, 4};  // [1 2; 3 4]
  Array a = Array::doubleMatrix(2, 2, values);
  EXPECT_EQ(mxGetM(a.get()), 2u);
  EXPECT_EQ(mxGetN(a.get()), 2u);
  EXPECT_EQ(mxGetNumberOfElements(a.get()), 4u);
  EXPECT_EQ(mxGetPr(a.get())[1 + 0 * 2], 3);  // element (1, 0)
  EXPECT_EQ(mxGetPr(a.get())[0 + 1 * 2], 2);  // element (0, 1)
  EXPECT_TRUE(mxIsDouble(a.get()));
  EXPECT_FALSE(mxIsComplex(a.get()));
  EXPECT_FALSE(mxIsChar(a.get()));
  EXPECT_FALSE(mxIsUint8(a.get()));
}

TEST(MexHostArrays, ClassesAndTheirData) {
  const std::uint8_t raw[] = {9, 8, 7, 6, 5, 4};
  Array bytes = Array::uint8Matrix(3, 2, raw);
  EXPECT_TRUE(mxIsUint8(bytes.get()));
  EXPECT_FALSE(mxIsDouble(bytes.get()));
  // The same call that gives a double array's values gives these bytes.
  EXPECT_EQ(0, std::memcmp(mxGetPr(bytes.get()), raw, sizeof raw));
  EXPECT_EQ(mxGetData(bytes.get()), static_cast<void*>(mxGetPr(bytes.get())));

  Array text = Array::text("abc");
  EXPECT_TRUE(mxIsChar(text.get()));
  EXPECT_EQ(mxGetM(text.get()), 1u);
  EXPECT_EQ(mxGetN(text.get()), 3u);

  const double re[] = {1, 2};
  const double im[] = {-1, -2};
  Array z = Array::complexMatrix(1, 2, re, im);
  EXPECT_TRUE(mxIsDouble(z.get()));
  EXPECT_TRUE(mxIsComplex(z.get()));
  EXPECT_EQ(z.imag()[1], -2);

  Array empty = Array::uint8Matrix(0, 5);
  EXPECT_EQ(mxGetNumberOfElements(empty.get()), 0u);
  EXPECT_EQ(mxGetPr(empty.get()), nullptr);

  EXPECT_THROW(Array::doubleMatrix(2, 2, std::vector<double>{1, 2, 3}),
               std::invalid_argument);
}

TEST(MexHostArrays, SetMKeepsTheDataInPlace) {
  const double values[] = {1, 2, 3, 4, 5, 6};
  Array a = Array::doubleMatrix(6, 1, values);
  const double* before = mxGetPr(a.get());
  mxSetM(a.get(), 4);
  EXPECT_EQ(mxGetPr(a.get()), before);
  EXPECT_EQ(a.rows(), 4u);
  EXPECT_EQ(std::vector<double>(a.real().begin(), a.real().end()),
            (std::vector<double>{1, 2, 3, 4}));
  // Growing again covers the new elements: the old ones are still there.
  mxSetM(a.get(), 8);
  EXPECT_EQ(std::vector<double>(a.real().begin(), a.real().end()),
            (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(MexHostStrings, GetStringFitsOrWritesNothing) {
  expectGetStringCases({
      {"abc", 4, 0, "abc"},      // exact fit with the terminator
      {"abc", 8, 0, "abc"},
      {"abc", 3, 1, "#######"},  // no room for the terminator
      {"abc", 0, 1, "#######"},
      {"", 1, 0, ""},
  });
  char buf[8] = "#######";
  Array number = Array::scalar(1);
  EXPECT_EQ(mxGetString(number.get(), buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "#######");
}

// Text is stored as UTF-8 code units, one per element, so the element count
// bounds the bytes mxGetString gives on every platform: a buffer of 2c + 1
// bytes always takes the name, whatever its characters (five euro signs
// are 15 elements). What the bytes are is the platform's
// (mex_host_text_<platform>_test.cpp).
TEST(MexHostStrings, TextIsStoredAsUtf8Units) {
  struct Case {
    const char* utf8;
    mwSize elements;
  };
  const Case cases[] = {
      {"a\xc3\xb1", 3},
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 15},
      {"\xf0\x9f\x98\x80", 4},
      {"x\xff", 2},  // not UTF-8: the bytes pass through as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    Array text = Array::text(c.utf8);
    EXPECT_EQ(mxGetM(text.get()), 1u);
    EXPECT_EQ(mxGetNumberOfElements(text.get()), c.elements);
    EXPECT_EQ(text.chars(), c.utf8);
    std::vector<char> buf(2 * c.elements + 1, '#');
    ASSERT_EQ(mxGetString(text.get(), buf.data(), buf.size()), 0);
  }
}

TEST(MexHostStrings, MultiRowTextComesColumnByColumn) {
  Array text = Array::charMatrix(2, 2, "acbd");  // ['ab'; 'cd']
  char buf[8];
  ASSERT_EQ(mxGetString(text.get(), buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "acbd");
}

TEST(MexHostCalls, CallScopeReleasesEverythingButTheOutputs) {
  CallResult result = call(&leakyModule, 0, {});
  ASSERT_TRUE(result.ok()) << *result.error;
  ASSERT_EQ(result.outputs.size(), 1u);  // plhs[0] passes out with nlhs 0
  EXPECT_EQ(result.outputs[0].real()[0], 7);
  ASSERT_EQ(seen.live.size(), 2u);
  EXPECT_EQ(seen.live[0], 8000u);
  EXPECT_EQ(seen.live[1], 8000u);  // the freed block no longer counts
}

TEST(MexHostCalls, ErrorReportAbandonsTheCall) {
  CallResult result = call(&failingModule, 1, {});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(*result.error, "Something went wrong");
  EXPECT_TRUE(result.outputs.empty());
  EXPECT_EQ(result.warnings, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(seen.destructorRan);
}

TEST(MexHostCalls, CallocIsZeroedAndBounded) {
  struct Case {
    double count, size;
    std::size_t limit;
    bool ok;
  };
  // Each factor fits a size_t, their product does not (in any width).
  const double halfWidth = std::ldexp(1.0, std::numeric_limits<std::size_t>::digits / 2);
  const Case cases[] = {
      {100, 8, kDefaultAllocationLimit, true},
      {0, 8, kDefaultAllocationLimit, true},
      {1024, 1024, 1024 * 1024, true},
      {1024, 1025, 1024 * 1024, false},  // above the limit
      {halfWidth, halfWidth, kDefaultAllocationLimit, false},  // count x size overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
    const double request[] = {c.count, c.size};
    Array input = Array::doubleMatrix(1, 2, request);
    const mxArray* inputs[] = {input.get()};
    CallOptions options;
    options.allocationLimit = c.limit;
    CallResult result = call(&callocModule, 0, inputs, options);
    EXPECT_EQ(result.ok(), c.ok);
    if (!c.ok) {
      ASSERT_TRUE(result.error.has_value());
      EXPECT_EQ(*result.error, kOutOfMemoryMessage);
    }
  }
}

TEST(MexHostCalls, ArrayCreationCountsAgainstTheLimit) {
  CallOptions options;
  options.allocationLimit = 1000;
  CallResult result = call(
      [](int, mxArray* plhs[], int, const mxArray*[]) {
        plhs[0] = mxCreateDoubleMatrix(100, 100, mxREAL);
      },
      1, {}, options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(*result.error, kOutOfMemoryMessage);
}

TEST(MexHostCalls, OutputsTheModuleDidNotSetAreEmpty) {
  CallResult result = call(&twoOutputs, 2, {});
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.outputs.size(), 2u);
  EXPECT_TRUE(result.outputs[0]);
  EXPECT_FALSE(result.outputs[1]);
}

TEST(MexHostCalls, AnInputHandedBackIsCopied) {
  Array input = Array::scalar(5);
  const mxArray* inputs[] = {input.get()};
  CallResult result = call(&echoFirstInput, 1, inputs);
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result.outputs[0]);
  EXPECT_NE(result.outputs[0].get(), input.get());
  EXPECT_EQ(result.outputs[0].real()[0], 5);
}

TEST(MexHostRegistry, CallsByName) {
  registerModule("mex_host_test_echo", &echoFirstInput);
  EXPECT_EQ(findModule("mex_host_test_echo"), &echoFirstInput);
  CallResult result = call("mex_host_test_echo", 1, {Array::text("hi")});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.outputs[0].chars(), "hi");

  CallResult missing = call("no_such_module", 1, {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(*missing.error, "'no_such_module' undefined");
}

TEST(MexHostRegistry, AModuleFileThatDoesNotLoadIsNotRegistered) {
  std::string error;
  EXPECT_FALSE(loadModule("mex_host_test_missing", "no-such-module-file", error));
  EXPECT_NE(error.find("no-such-module-file"), std::string::npos) << error;
  EXPECT_EQ(findModule("mex_host_test_missing"), nullptr);
}

// The host runtime's interface (runtime_table.h), in a call whose reports
// leave by longjmp: memory it cannot give is null, not a report; a class
// test is one byte; mexErrMsgTxt leaves the entry at once, and the call
// reports the message.
struct RuntimeProbe {
  void* tooLarge = reinterpret_cast<void*>(1);
  void* small = nullptr;
  mxArray* negative = reinterpret_cast<mxArray*>(1);
  mxArray* tooLargeArray = reinterpret_cast<mxArray*>(1);
  unsigned char isChar = 9, isDouble = 9;
  int rows = -1;
  bool returned = false;
};
RuntimeProbe runtimeProbe;

void runtimeModule(int, mxArray*[], int, const mxArray* prhs[]) {
  const RuntimeTable& runtime = *runtimeTable();
  runtimeProbe.tooLarge = runtime.calloc(4096, 1);
  runtimeProbe.small = runtime.calloc(16, 1);
  runtimeProbe.negative = runtime.createDoubleMatrix(-1, 3, mxREAL);
  runtimeProbe.tooLargeArray = runtime.createDoubleMatrix(1000, 1000, mxREAL);
  runtimeProbe.isChar = runtime.isChar(prhs[0]);
  runtimeProbe.isDouble = runtime.isDouble(prhs[0]);
  runtimeProbe.rows = runtime.getM(prhs[0]);
  runtime.errMsgTxt("stopped here");
  runtimeProbe.returned = true;
}

TEST(MexHostRuntimeTable, BehavesAsTheHostRuntime) {
  Array input = Array::text("abc");
  const mxArray* inputs[] = {input.get()};
  CallOptions options;
  options.allocationLimit = 1024;
  options.errorReport = ErrorReport::kJump;
  CallResult result = call(&runtimeModule, 0, inputs, options);
  EXPECT_EQ(runtimeProbe.tooLarge, nullptr);
  EXPECT_NE(runtimeProbe.small, nullptr);
  EXPECT_EQ(runtimeProbe.negative, nullptr);
  EXPECT_EQ(runtimeProbe.tooLargeArray, nullptr);
  EXPECT_EQ(runtimeProbe.isChar, 1);
  EXPECT_EQ(runtimeProbe.isDouble, 0);
  EXPECT_EQ(runtimeProbe.rows, 1);
  EXPECT_FALSE(runtimeProbe.returned);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(*result.error, "stopped here");
  EXPECT_TRUE(result.outputs.empty());
  EXPECT_EQ(liveCallBytes(), 0u);  // the call's blocks went with it
}

}  // namespace
}  // namespace orovela::mexhost
