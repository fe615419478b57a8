// The embedded host: runs extension modules inside our own process, on our
// own arrays, with the same contract a numerical host gives them through
// mex.h. It serves unit tests, fuzzing, benchmarks and command-line front
// ends; the real hosts (Octave, MATLAB) load the same sources as .mex files.
//
// Modules. Each module is compiled once more for this host, with its entry
// renamed (-DmexFunction=<name>_mexFunction) so that any number of modules
// can live in one process. The CMake function orovela_add_extension_module
// does this and adds a registration to every program that links the
// module's <name>_embedded library, so call("<name>", ...) finds it.
// registerModule() adds an entry by hand (e.g. a test module).
//
// A call. call() sets up a call scope, invokes the entry with nlhs, plhs,
// nrhs, prhs and tears the scope down when the entry returns or reports an
// error:
//   - every mxCalloc block not yet freed with mxFree is released;
//   - every array created during the call is released, except those the
//     module stored in plhs[0 .. max(nlhs, 1) - 1], which pass to the caller
//     in CallResult::outputs;
//   - mexErrMsgTxt abandons the call and call() puts the message in
//     CallResult::error. How it leaves is the module's registration's
//     ErrorReport: by throwing (kThrow, as Octave does), or by longjmp
//     (kJump, as the host runtime's libmex does), when no destructor runs in
//     the module's frames. A std::bad_alloc escaping the module is reported
//     as "Out of memory";
//   - mexWarnMsgTxt messages are collected, in order, in
//     CallResult::warnings.
// plhs always has room for at least one array, so a module may set plhs[0]
// with nlhs == 0 (the host's "ans").
//
// Memory limit. mxCalloc and array creation count the bytes they hold live
// in the current call; a request that would take the total above
// CallOptions::allocationLimit (default kDefaultAllocationLimit), a size
// that overflows, or a failing allocation throws std::bad_alloc, never
// gives a null block. A module may catch it and report the error its own
// way; one that leaves the module is reported as kOutOfMemoryMessage.
//
// Text. mxGetString hands a module a char array's text as the real host of
// the platform does: UTF-8 code units on POSIX, the ANSI code page on
// Windows (host_text.h).
//
// Module files. A POSIX module file calls the host through the table of
// host_interface.h and its reports are thrown. A Windows module file is the
// module of the host's 32-bit runtime: it imports libmx.dll and libmex.dll,
// which the test runtime supplies (standin/), over the table of
// runtime_table.h; mxCalloc and mxCreateDoubleMatrix give it null when the
// call cannot have the memory, and its reports leave by longjmp.
//
// Outside a call (e.g. while a test builds its inputs) the mx* functions
// still work; arrays and blocks created there are owned by whoever created
// them, and mexErrMsgTxt throws CallAbandoned to that code.
//
// Threads: each thread has its own current call; a module serves one call
// at a time.
#ifndef OROVELA_EXTENSIONS_HOST_MEX_HOST_H_
#define OROVELA_EXTENSIONS_HOST_MEX_HOST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mex.h"

namespace orovela::mexhost {

// The entry every module exports, as the host sees it.
using ModuleEntry = void (*)(int nlhs, mxArray* plhs[], int nrhs,
                             const mxArray* prhs[]);

// 8 GiB, or all a 32-bit process can address.
inline constexpr std::size_t kDefaultAllocationLimit = static_cast<std::size_t>(
    std::min<std::uint64_t>(std::uint64_t{8} << 30, SIZE_MAX));
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

enum class ArrayClass { kDouble, kChar, kUint8 };

// How mexErrMsgTxt leaves a call (see "A call" above). The host's own
// failures inside its functions (out of memory) always throw; a module
// file reaches the host through a table whose functions report them at
// their boundary the module's way.
enum class ErrorReport { kThrow, kJump };

// What mexErrMsgTxt throws. It deliberately does not derive from
// std::exception, so that a module's own catch (const std::exception&)
// cannot swallow an error report.
class CallAbandoned {
 public:
  explicit CallAbandoned(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// An owning handle to one host array. Copying copies the data. The
// accessors read the array as it is now, including any changes a module
// made (mxSetM).
class Array {
 public:
  Array() = default;  // holds no array
  // Takes ownership of an array made outside a call (or passed out of one).
  explicit Array(mxArray* adopted);
  Array(const Array& other);
  Array& operator=(const Array& other);
  Array(Array&&) noexcept = default;
  Array& operator=(Array&&) noexcept = default;
  ~Array();

  // An M x N real double matrix; values in storage order (column by
  // column), M x N of them or none for all zeros.
  static Array doubleMatrix(mwSize m, mwSize n,
                            std::span<const double> values = {});
  // A 1 x 1 real double.
  static Array scalar(double value);
  // An M x N complex double matrix; both parts M x N long or empty.
  static Array complexMatrix(mwSize m, mwSize n, std::span<const double> real,
                             std::span<const double> imag);
  // An M x N uint8 array; bytes in storage order, M x N of them or none.
  static Array uint8Matrix(mwSize m, mwSize n,
                           std::span<const std::uint8_t> bytes = {});
  // A 1 x c char row holding the bytes of text, normally UTF-8; c is the
  // number of bytes. Text is stored as UTF-8 code units, one per element,
  // as Octave stores it, so a buffer sized from a char array's element
  // count (plus the terminator) always takes its mxGetString copy.
  static Array text(std::string_view utf8);
  // An M x N char array of code units in storage order.
  static Array charMatrix(mwSize m, mwSize n, std::string_view units);

  mxArray* get() const { return array_.get(); }
  explicit operator bool() const { return array_ != nullptr; }
  // Gives up ownership.
  mxArray* release() { return array_.release(); }

  // REQUIRES: *this holds an array.
  ArrayClass arrayClass() const;
  mwSize rows() const;
  mwSize cols() const;
  bool isComplex() const;
  // The first rows() x cols() elements of the array's data.
  std::span<const double> real() const;   // REQUIRES: kDouble
  std::span<const double> imag() const;   // REQUIRES: complex kDouble
  std::span<const std::uint8_t> bytes() const;  // REQUIRES: kUint8
  std::string_view chars() const;         // REQUIRES: kChar

 private:
  struct Deleter {
    void operator()(mxArray* array) const;
  };
  std::unique_ptr<mxArray, Deleter> array_;
};

struct CallOptions {
  std::size_t allocationLimit = kDefaultAllocationLimit;
  // For call(entry, ...); a call by name takes the registration's.
  ErrorReport errorReport = ErrorReport::kThrow;
};

struct CallResult {
  // max(nlhs, 1) entries; an entry the module did not set holds no array.
  std::vector<Array> outputs;
  // The message of the error report that abandoned the call, if any.
  std::optional<std::string> error;
  std::vector<std::string> warnings;

  bool ok() const { return !error.has_value(); }
};

// Adds a module under a name; a later registration of the same name
// replaces the earlier one. Returns true so that it can initialise a static.
bool registerModule(std::string_view name, ModuleEntry entry,
                    ErrorReport report = ErrorReport::kThrow);
// The entry registered under the name, or null.
ModuleEntry findModule(std::string_view name);
std::vector<std::string> moduleNames();

// Loads a module file (a shared library exporting mexFunction, as
// orovela_add_extension_module builds it for this host: <name>_module) and
// registers its entry under the name, replacing any earlier registration.
// The path is UTF-8 and taken as the platform takes paths (drive letters
// and backslashes on Windows). The library stays loaded until the process
// ends. Its error reports leave as the platform's module files expect
// (module_library.h). On failure returns false and sets error to a message
// naming the file.
bool loadModule(std::string_view name, const std::string& path,
                std::string& error);

// Calls a module by name. An unknown name gives an error result
// "'<name>' undefined" without calling anything.
// REQUIRES: nlhs >= 0.
CallResult call(std::string_view module, int nlhs,
                std::span<const Array> inputs, const CallOptions& options = {});
CallResult call(std::string_view module, int nlhs,
                std::initializer_list<Array> inputs,
                const CallOptions& options = {});
// Calls an entry directly with raw input arrays (which stay the caller's).
CallResult call(ModuleEntry entry, int nlhs,
                std::span<const mxArray* const> inputs,
                const CallOptions& options = {});

// Bytes held live by mxCalloc blocks and arrays of the current call; 0
// outside a call. For tests of modules that must free what they take.
std::size_t liveCallBytes();

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_MEX_HOST_H_
