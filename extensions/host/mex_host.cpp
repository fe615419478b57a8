// The embedded host: our arrays, the call scope and the module registry.
// See mex_host.h for the contract.
#include "mex_host.h"

#include "error_jump.h"
#include "host_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

using orovela::mexhost::ArrayClass;

// One host array. Exactly one of the storages is in use, chosen by cls; it
// holds at least m * n elements (more after mxSetM shrank the row count:
// the data stays in place).
struct mxArray_tag {
  ArrayClass cls = ArrayClass::kDouble;
  bool complex = false;
  mwSize m = 0;
  mwSize n = 0;
  std::vector<double> re;
  std::vector<double> im;
  std::vector<std::uint8_t> bytes;
  std::vector<char> chars;  // UTF-8 code units
};

namespace orovela::mexhost {
namespace {

// Everything a call holds. Destroying it releases every block and every
// array still owned by the call.
struct CallContext {
  explicit CallContext(std::size_t limitBytes) : limit(limitBytes) {}
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;
  ~CallContext() {
    for (auto& [block, size] : blocks) std::free(block);
  }

  std::size_t limit;
  std::size_t live = 0;
  std::unordered_map<void*, std::size_t> blocks;
  std::unordered_map<const mxArray*, std::unique_ptr<mxArray>> arrays;
  std::vector<std::string> warnings;
  // A call whose error report leaves by longjmp keeps the message here.
  bool jumps = false;
  std::string jumpMessage;
};

thread_local CallContext* currentCall = nullptr;

// The host's own failures throw, whatever the module's error report: they
// arise with the host's frames (and their destructors) still live. No
// memory is std::bad_alloc, so that a module may report it its own way;
// call() reports one that leaves the module as kOutOfMemoryMessage.
[[noreturn]] void outOfMemory() { throw std::bad_alloc(); }

// Counts bytes against the current call's limit; reports an error when the
// limit would be passed. Outside a call nothing is counted.
void charge(std::size_t bytes) {
  CallContext* call = currentCall;
  if (call == nullptr) return;
  if (bytes > call->limit || call->live > call->limit - bytes) outOfMemory();
  call->live += bytes;
}

void uncharge(std::size_t bytes) {
  if (currentCall != nullptr) currentCall->live -= bytes;
}

// m * n * elementSize, or an out-of-memory report if it overflows.
std::size_t storageBytes(mwSize m, mwSize n, std::size_t elementSize) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (n != 0 && m > kMax / n) outOfMemory();
  std::size_t count = m * n;
  if (elementSize != 0 && count > kMax / elementSize) outOfMemory();
  return count * elementSize;
}

std::size_t elementSize(const mxArray& array) {
  switch (array.cls) {
    case ArrayClass::kDouble:
      return array.complex ? 2 * sizeof(double) : sizeof(double);
    case ArrayClass::kChar:
      return sizeof(char);
    case ArrayClass::kUint8:
      return 1;
  }
  return 1;
}

// Sizes the storage of an array for count elements, zero-filling new ones.
void resizeStorage(mxArray& array, std::size_t count) {
  try {
    switch (array.cls) {
      case ArrayClass::kDouble:
        array.re.resize(count);
        if (array.complex) array.im.resize(count);
        break;
      case ArrayClass::kChar:
        array.chars.resize(count);
        break;
      case ArrayClass::kUint8:
        array.bytes.resize(count);
        break;
    }
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}

std::size_t storageCount(const mxArray& array) {
  switch (array.cls) {
    case ArrayClass::kDouble:
      return array.re.size();
    case ArrayClass::kChar:
      return array.chars.size();
    case ArrayClass::kUint8:
      return array.bytes.size();
  }
  return 0;
}

// A new zeroed array. Inside a call it belongs to the call until it is
// passed out through plhs; outside one, to the caller.
mxArray* newArray(ArrayClass cls, bool complex, mwSize m, mwSize n) {
  auto array = std::make_unique<mxArray>();
  array->cls = cls;
  array->complex = complex;
  array->m = m;
  array->n = n;
  std::size_t bytes = storageBytes(m, n, elementSize(*array));
  charge(bytes);
  CallContext* call = currentCall;
  try {
    resizeStorage(*array, m * n);
    if (call == nullptr) return array.release();
    mxArray* raw = array.get();
    call->arrays.emplace(raw, std::move(array));
    return raw;
  } catch (...) {
    uncharge(bytes);
    throw;
  }
}

std::unique_ptr<mxArray> copyOf(const mxArray& array) {
  try {
    return std::make_unique<mxArray>(array);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}

struct Registration {
  ModuleEntry entry;
  ErrorReport report;
};

std::map<std::string, Registration, std::less<>>& registry() {
  static std::map<std::string, Registration, std::less<>> modules;
  return modules;
}

// Installs a call context for the lifetime of the guard, restoring the
// previous one (a module may be called from inside another call).
class CallScope {
 public:
  explicit CallScope(CallContext& context) : previous_(currentCall) {
    currentCall = &context;
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() { currentCall = previous_; }

 private:
  CallContext* previous_;
};

}  // namespace

// ---- Array ----------------------------------------------------------------

void Array::Deleter::operator()(mxArray* array) const { delete array; }

Array::Array(mxArray* adopted) : array_(adopted) {}

Array::Array(const Array& other)
    : array_(other.array_ ? new mxArray(*other.array_) : nullptr) {}

Array& Array::operator=(const Array& other) {
  if (this != &other) {
    array_.reset(other.array_ ? new mxArray(*other.array_) : nullptr);
  }
  return *this;
}

Array::~Array() = default;

namespace {

template <typename T>
void fill(std::vector<T>& storage, std::span<const T> values,
          const char* what) {
  if (values.empty()) return;
  if (values.size() != storage.size()) {
    throw std::invalid_argument(std::string(what) +
                                ": value count differs from M x N");
  }
  std::copy(values.begin(), values.end(), storage.begin());
}

// Builds an array outside any call, so that it belongs to the Array.
Array makeOwned(ArrayClass cls, bool complex, mwSize m, mwSize n) {
  CallContext* saved = currentCall;
  currentCall = nullptr;
  try {
    Array array(newArray(cls, complex, m, n));
    currentCall = saved;
    return array;
  } catch (...) {
    currentCall = saved;
    throw;
  }
}

}  // namespace

Array Array::doubleMatrix(mwSize m, mwSize n, std::span<const double> values) {
  Array array = makeOwned(ArrayClass::kDouble, false, m, n);
  fill(array.array_->re, values, "doubleMatrix");
  return array;
}

Array Array::scalar(double value) {
  return doubleMatrix(1, 1, std::span<const double>(&value, 1));
}

Array Array::complexMatrix(mwSize m, mwSize n, std::span<const double> real,
                           std::span<const double> imag) {
  Array array = makeOwned(ArrayClass::kDouble, true, m, n);
  fill(array.array_->re, real, "complexMatrix");
  fill(array.array_->im, imag, "complexMatrix");
  return array;
}

Array Array::uint8Matrix(mwSize m, mwSize n,
                         std::span<const std::uint8_t> bytes) {
  Array array = makeOwned(ArrayClass::kUint8, false, m, n);
  fill(array.array_->bytes, bytes, "uint8Matrix");
  return array;
}

Array Array::text(std::string_view utf8) {
  return charMatrix(1, utf8.size(), utf8);
}

Array Array::charMatrix(mwSize m, mwSize n, std::string_view units) {
  Array array = makeOwned(ArrayClass::kChar, false, m, n);
  fill(array.array_->chars, std::span<const char>(units), "charMatrix");
  return array;
}

ArrayClass Array::arrayClass() const { return array_->cls; }
mwSize Array::rows() const { return array_->m; }
mwSize Array::cols() const { return array_->n; }
bool Array::isComplex() const { return array_->complex; }

std::span<const double> Array::real() const {
  return std::span<const double>(array_->re).first(array_->m * array_->n);
}
std::span<const double> Array::imag() const {
  return std::span<const double>(array_->im).first(array_->m * array_->n);
}
std::span<const std::uint8_t> Array::bytes() const {
  return std::span<const std::uint8_t>(array_->bytes)
      .first(array_->m * array_->n);
}
std::string_view Array::chars() const {
  return std::string_view(array_->chars.data(), array_->m * array_->n);
}

// ---- registry and calls ---------------------------------------------------

bool registerModule(std::string_view name, ModuleEntry entry, ErrorReport report) {
  registry().insert_or_assign(std::string(name), Registration{entry, report});
  return true;
}

ModuleEntry findModule(std::string_view name) {
  auto& modules = registry();
  auto found = modules.find(name);
  return found == modules.end() ? nullptr : found->second.entry;
}

std::vector<std::string> moduleNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : registry()) names.push_back(name);
  return names;
}

CallResult call(ModuleEntry entry, int nlhs,
                std::span<const mxArray* const> inputs,
                const CallOptions& options) {
  if (nlhs < 0) throw std::invalid_argument("nlhs must not be negative");
  if (inputs.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::invalid_argument("too many inputs");
  }
  CallResult result;
  CallContext context(options.allocationLimit);
  context.jumps = options.errorReport == ErrorReport::kJump;
  {
    CallScope scope(context);
    std::vector<mxArray*> plhs(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1),
                               nullptr);
    std::vector<const mxArray*> prhs(inputs.begin(), inputs.end());
    try {
      if (!context.jumps) {
        entry(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
      } else if (!runWithJumpTarget(entry, nlhs, plhs.data(),
                                    static_cast<int>(prhs.size()), prhs.data())) {
        throw CallAbandoned(std::move(context.jumpMessage));
      }
      for (mxArray* out : plhs) {
        auto owned = context.arrays.find(out);
        if (out == nullptr) {
          result.outputs.emplace_back();
        } else if (owned != context.arrays.end()) {
          // Passed out: no longer the call's, so no longer counted.
          context.live -= storageCount(*out) * elementSize(*out);
          result.outputs.emplace_back(owned->second.release());
          context.arrays.erase(owned);
        } else {
          // An input (or another array the call does not own) handed back:
          // the caller gets its own copy.
          result.outputs.emplace_back(copyOf(*out).release());
        }
      }
    } catch (const CallAbandoned& abandoned) {
      result.outputs.clear();
      result.error = abandoned.message();
    } catch (const std::bad_alloc&) {
      result.outputs.clear();
      result.error = kOutOfMemoryMessage;
    } catch (const std::exception& failure) {
      result.outputs.clear();
      result.error = failure.what();
    }
  }
  result.warnings = std::move(context.warnings);
  return result;
}

CallResult call(std::string_view module, int nlhs,
                std::span<const Array> inputs, const CallOptions& options) {
  auto& modules = registry();
  auto found = modules.find(module);
  if (found == modules.end()) {
    CallResult result;
    result.error = "'" + std::string(module) + "' undefined";
    return result;
  }
  std::vector<const mxArray*> raw;
  raw.reserve(inputs.size());
  for (const Array& input : inputs) raw.push_back(input.get());
  CallOptions registered = options;
  registered.errorReport = found->second.report;
  return call(found->second.entry, nlhs, raw, registered);
}

CallResult call(std::string_view module, int nlhs,
                std::initializer_list<Array> inputs,
                const CallOptions& options) {
  return call(module, nlhs, std::span<const Array>(inputs.begin(), inputs.size()),
              options);
}

std::size_t liveCallBytes() {
  return currentCall == nullptr ? 0 : currentCall->live;
}

}  // namespace orovela::mexhost

// ---- the interface the modules call ---------------------------------------

using orovela::mexhost::currentCall;

mwSize mxGetM(const mxArray* array) { return array->m; }
mwSize mxGetN(const mxArray* array) { return array->n; }
mwSize mxGetNumberOfElements(const mxArray* array) {
  return array->m * array->n;
}

void* mxGetData(const mxArray* array) {
  auto* a = const_cast<mxArray*>(array);
  switch (a->cls) {
    case ArrayClass::kDouble:
      return a->re.empty() ? nullptr : a->re.data();
    case ArrayClass::kChar:
      return a->chars.empty() ? nullptr : a->chars.data();
    case ArrayClass::kUint8:
      return a->bytes.empty() ? nullptr : a->bytes.data();
  }
  return nullptr;
}

// Modules read a uint8 array's bytes through this same call.
double* mxGetPr(const mxArray* array) {
  return static_cast<double*>(mxGetData(array));
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return orovela::mexhost::newArray(ArrayClass::kDouble, complexity == mxCOMPLEX,
                                    m, n);
}

// Growing past the elements the array already holds reallocates (pointers
// taken earlier go stale), so that the data always covers M x N elements.
void mxSetM(mxArray* array, mwSize m) {
  std::size_t have = orovela::mexhost::storageCount(*array);
  std::size_t size = orovela::mexhost::elementSize(*array);
  orovela::mexhost::storageBytes(m, array->n, size);  // overflow check
  std::size_t want = m * array->n;
  if (want > have) {
    // Only arrays of the current call are counted against its limit.
    bool counted = currentCall != nullptr && currentCall->arrays.count(array);
    if (counted) orovela::mexhost::charge((want - have) * size);
    orovela::mexhost::resizeStorage(*array, want);
  }
  array->m = m;
}

bool mxIsChar(const mxArray* array) { return array->cls == ArrayClass::kChar; }
bool mxIsUint8(const mxArray* array) {
  return array->cls == ArrayClass::kUint8;
}
bool mxIsDouble(const mxArray* array) {
  return array->cls == ArrayClass::kDouble;
}
bool mxIsComplex(const mxArray* array) { return array->complex; }

// The text is the array's own code units, or the platform's form of them
// (host_text.h), which is never longer: it fits in any buffer sized from
// the element count with room for the terminator.
int mxGetString(const mxArray* array, char* buf, mwSize buflen) {
  if (array == nullptr || array->cls != ArrayClass::kChar) return 1;
  std::string_view text(array->chars.data(), array->m * array->n);
  std::string converted;
  if (orovela::mexhost::convertToHostText(text, converted)) text = converted;
  const std::size_t length = text.size();
  if (buf == nullptr || length >= buflen) return 1;
  if (length != 0) std::memcpy(buf, text.data(), length);
  buf[length] = '\0';
  return 0;
}

void* mxCalloc(mwSize count, mwSize size) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (size != 0 && count > kMax / size) orovela::mexhost::outOfMemory();
  std::size_t bytes = count * size;
  // A zero-byte request still gets a distinct block, so mxFree works on it.
  std::size_t held = bytes == 0 ? 1 : bytes;
  orovela::mexhost::charge(held);
  void* block = std::calloc(held, 1);
  if (block == nullptr) {
    orovela::mexhost::uncharge(held);
    orovela::mexhost::outOfMemory();
  }
  if (currentCall != nullptr) {
    try {
      currentCall->blocks.emplace(block, held);
    } catch (const std::bad_alloc&) {
      std::free(block);
      orovela::mexhost::uncharge(held);
      orovela::mexhost::outOfMemory();
    }
  }
  return block;
}

// Inside a call, only blocks of that call are freed; any other pointer is
// left alone (a module never frees memory it did not obtain in the call).
void mxFree(void* block) {
  if (block == nullptr) return;
  if (currentCall == nullptr) {
    std::free(block);
    return;
  }
  auto found = currentCall->blocks.find(block);
  if (found == currentCall->blocks.end()) return;
  currentCall->live -= found->second;
  currentCall->blocks.erase(found);
  std::free(block);
}

// In a call that jumps, nothing with a destructor is live in this frame
// when it leaves: the message is copied first, the copy's temporaries gone.
void mexErrMsgTxt(const char* message) {
  if (currentCall != nullptr && currentCall->jumps) {
    currentCall->jumpMessage.assign(message == nullptr ? "" : message);
    orovela::mexhost::jumpToCaller();
  }
  throw orovela::mexhost::CallAbandoned(message == nullptr ? "" : message);
}

void mexWarnMsgTxt(const char* message) {
  std::string text = message == nullptr ? "" : message;
  if (currentCall == nullptr) {
    std::fprintf(stderr, "warning: %s\n", text.c_str());
    return;
  }
  currentCall->warnings.push_back(std::move(text));
}
