// The runtime's MAT reader against a decoder of our own written apart from
// it (mat5_reference.h): the input is a MAT-file. Whenever the runtime
// loads a MAT 5 file that the reference decodes:
//   - the same variables, in the same order, and every value the runtime
//     models (texts, numbers of double and up to 32-bit integer classes,
//     logicals, cells, structures) is the reference's, numbers bit for
//     bit; values carried unread are compared through the next check;
//   - what the runtime saves of them, decoded by the reference, is what
//     the reference decoded from the input, every variable exactly (carried
//     ones included).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "mat5_reference.h"
#include "runtime.h"
#include "scratch_dir.h"

namespace {

using matref::Array;
using matref::Kind;

// MAT 5 class number of a runtime class.
std::uint32_t classNumber(rt::NumericClass c) {
  switch (c) {
    case rt::NumericClass::Double: return 6;
    case rt::NumericClass::Single: return 7;
    case rt::NumericClass::Int8: return 8;
    case rt::NumericClass::UInt8:
    case rt::NumericClass::Logical: return 9;
    case rt::NumericClass::Int16: return 10;
    case rt::NumericClass::UInt16: return 11;
    case rt::NumericClass::Int32: return 12;
    case rt::NumericClass::UInt32: return 13;
    case rt::NumericClass::Int64: return 14;
    case rt::NumericClass::UInt64: return 15;
  }
  return 0;
}

std::string utf8Of(const std::vector<std::uint64_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint64_t cp = units[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool is2d(const Array& a, std::size_t rows, std::size_t cols) {
  return a.dims.size() == 2 && a.dims[0] == rows && a.dims[1] == cols;
}

// "" when the runtime's value is the reference's array, else what differs.
std::string differ(const rt::Value& v, const Array& a, const std::string& at) {
  const std::string here = at + ": " + rt::describe(v) + " against " +
                           matref::describe(a);
  switch (v.kind()) {
    case rt::Kind::Foreign:
      return "";
    case rt::Kind::Empty:
      return a.kind == Kind::Numeric && a.cls == 6 && !a.logical &&
                     is2d(a, 0, 0)
                 ? ""
                 : here;
    case rt::Kind::Text:
      if (a.kind != Kind::Char || a.dims.size() != 2 ||
          !(a.dims[0] == 1 || (a.dims[0] == 0 && a.dims[1] == 0)) ||
          utf8Of(a.values) != v.text()) {
        return here;
      }
      return "";
    case rt::Kind::Real: {
      if (a.kind != Kind::Numeric || a.complex ||
          !is2d(a, v.rows(), v.cols()) ||
          a.cls != classNumber(v.numericClass()) ||
          a.logical != (v.numericClass() == rt::NumericClass::Logical) ||
          a.values.size() != v.reals().size()) {
        return here;
      }
      for (std::size_t k = 0; k < a.values.size(); ++k) {
        const double want = matref::asDouble(a.cls, a.values[k]);
        if (std::memcmp(&want, &v.reals()[k], sizeof want) != 0) return here;
      }
      return "";
    }
    case rt::Kind::Cell: {
      if (a.kind != Kind::Cell || !is2d(a, v.rows(), v.cols())) return here;
      for (std::size_t k = 0; k < v.cells().size(); ++k) {
        std::string why = differ(v.cells()[k], a.elements[k],
                                 at + "{" + std::to_string(k + 1) + "}");
        if (!why.empty()) return why;
      }
      return "";
    }
    case rt::Kind::Struct: {
      if (a.kind != Kind::Struct || !is2d(a, 1, 1) ||
          a.fields.size() != v.fields().size()) {
        return here;
      }
      for (std::size_t k = 0; k < a.fields.size(); ++k) {
        if (a.fields[k] != v.fields()[k].first) return here;
        std::string why = differ(v.fields()[k].second, a.elements[k],
                                 at + "." + a.fields[k]);
        if (!why.empty()) return why;
      }
      return "";
    }
  }
  return here;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::filesystem::path input =
      fuzzing::writeScratchFile("input.mat", data, size);
  rt::Variables loaded;
  try {
    loaded = rt::load(input.string(), {});
  } catch (const rt::RuntimeError&) {
    return 0;
  }
  std::vector<matref::Variable> want;
  std::string why;
  if (!matref::decode(
          {reinterpret_cast<const char*>(data), size}, want, why)) {
    return 0;  // MAT 4, or beyond what the reference reads
  }
  FUZZ_CHECK(want.size() == loaded.size(),
             "the runtime loads %zu variables, the reference %zu",
             loaded.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    FUZZ_CHECK(loaded[k].first == want[k].name, "variable %zu: %s against %s",
               k + 1, loaded[k].first.c_str(), want[k].name.c_str());
    const std::string diff =
        differ(loaded[k].second, want[k].value, want[k].name);
    FUZZ_CHECK(diff.empty(), "loaded otherwise: %s", diff.c_str());
  }

  const std::filesystem::path saved = fuzzing::freshScratchPath("saved.mat");
  try {
    rt::save(saved.string(), loaded);
  } catch (const rt::RuntimeError& e) {
    FUZZ_CHECK(false, "what loaded cannot be saved: %s", e.what());
  }
  std::vector<matref::Variable> again;
  const std::string bytes = fuzzing::readWholeFile(saved);
  FUZZ_CHECK(matref::decode(bytes, again, why),
             "the reference cannot decode the saved file: %s", why.c_str());
  FUZZ_CHECK(again.size() == want.size(), "%zu variables saved of %zu",
             again.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    FUZZ_CHECK(again[k].name == want[k].name && again[k].value == want[k].value,
               "variable %s saved as %s, was %s", want[k].name.c_str(),
               matref::describe(again[k].value).c_str(),
               matref::describe(want[k].value).c_str());
  }
  return 0;
}
