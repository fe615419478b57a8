// MAT-files through matio.
//
// Values map onto MAT-file variables as follows: Text <-> 1 x n char
// (written as UTF-16 code units), Real <-> a 2-d numeric or logical array of
// the same class, Cell <-> a 2-d cell array, Struct <-> a 1 x 1 structure,
// Empty <-> 0 x 0 double. Anything else (complex, sparse, N-d, structure
// arrays, character matrices of several rows, function handles, objects) is
// read as a Foreign value that holds the variable as matio read it and
// writes it back unchanged.

#include <matio.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "paths.h"
#include "replace_file.h"
#include "runtime.h"
#include "runtime_internal.h"

namespace rt {

struct ForeignData {
  explicit ForeignData(matvar_t* v) : var(v) {}
  ~ForeignData() { Mat_VarFree(var); }
  ForeignData(const ForeignData&) = delete;
  ForeignData& operator=(const ForeignData&) = delete;
  matvar_t* var;
};

namespace {

// --- text encodings -----------------------------------------------------------

// UTF-8 to UTF-16 code units. A byte that does not begin a valid sequence is
// taken as its own Latin-1 character, so 8-bit text from the exchange files
// keeps its characters.
std::vector<std::uint16_t> toUtf16(const std::string& s) {
  std::vector<std::uint16_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  auto cont = [&](std::size_t k) {
    return k < s.size() &&
           (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3F);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = c;
        len = 1;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) &&
               cont(i + 3)) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) |
           ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) {
        cp = c;
        len = 1;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string fromUtf16(const std::uint16_t* u, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cp = u[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 &&
        u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    }
    detail::appendUtf8(out, cp);
  }
  return out;
}

// --- reading --------------------------------------------------------------------

struct ClassInfo {
  matio_classes cls;
  matio_types type;
  NumericClass numeric;
};

constexpr ClassInfo kClasses[] = {
    {MAT_C_DOUBLE, MAT_T_DOUBLE, NumericClass::Double},
    {MAT_C_SINGLE, MAT_T_SINGLE, NumericClass::Single},
    {MAT_C_INT8, MAT_T_INT8, NumericClass::Int8},
    {MAT_C_UINT8, MAT_T_UINT8, NumericClass::UInt8},
    {MAT_C_INT16, MAT_T_INT16, NumericClass::Int16},
    {MAT_C_UINT16, MAT_T_UINT16, NumericClass::UInt16},
    {MAT_C_INT32, MAT_T_INT32, NumericClass::Int32},
    {MAT_C_UINT32, MAT_T_UINT32, NumericClass::UInt32},
    {MAT_C_INT64, MAT_T_INT64, NumericClass::Int64},
    {MAT_C_UINT64, MAT_T_UINT64, NumericClass::UInt64},
};

template <typename T>
void copyOut(const void* data, std::size_t n, std::vector<double>& out) {
  const T* p = static_cast<const T*>(data);
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<double>(p[i]));
}

// Element data of a numeric variable as doubles; false when its data type
// is not one matio reads numbers in.
bool numbersOf(const matvar_t* v, std::size_t n, std::vector<double>& out) {
  if (n == 0) return true;
  if (!v->data) return false;
  switch (v->data_type) {
    case MAT_T_DOUBLE: copyOut<double>(v->data, n, out); return true;
    case MAT_T_SINGLE: copyOut<float>(v->data, n, out); return true;
    case MAT_T_INT8: copyOut<std::int8_t>(v->data, n, out); return true;
    case MAT_T_UINT8: copyOut<std::uint8_t>(v->data, n, out); return true;
    case MAT_T_INT16: copyOut<std::int16_t>(v->data, n, out); return true;
    case MAT_T_UINT16: copyOut<std::uint16_t>(v->data, n, out); return true;
    case MAT_T_INT32: copyOut<std::int32_t>(v->data, n, out); return true;
    case MAT_T_UINT32: copyOut<std::uint32_t>(v->data, n, out); return true;
    case MAT_T_INT64: copyOut<std::int64_t>(v->data, n, out); return true;
    case MAT_T_UINT64: copyOut<std::uint64_t>(v->data, n, out); return true;
    default: return false;
  }
}

Value foreignCopy(const matvar_t* v) {
  return Value::foreign(
      std::make_shared<ForeignData>(Mat_VarDuplicate(v, 1)));
}

Value toValue(const matvar_t* v);

Value textOf(const matvar_t* v, std::size_t n) {
  if (n == 0) return Value("");
  if (!v->data) return foreignCopy(v);
  switch (v->data_type) {
    case MAT_T_UINT16:
    case MAT_T_UTF16:
    case MAT_T_INT16:
      return Value(fromUtf16(static_cast<const std::uint16_t*>(v->data), n));
    case MAT_T_UTF8:
      return Value(std::string(static_cast<const char*>(v->data), v->nbytes));
    case MAT_T_UINT8:
    case MAT_T_INT8: {
      std::string s;
      const unsigned char* p = static_cast<const unsigned char*>(v->data);
      for (std::size_t i = 0; i < n; ++i) detail::appendUtf8(s, p[i]);
      return Value(std::move(s));
    }
    default:
      return foreignCopy(v);
  }
}

Value toValue(const matvar_t* v) {
  if (!v) return Value();
  if (v->rank != 2 || v->isComplex) return foreignCopy(v);
  std::size_t rows = v->dims[0], cols = v->dims[1];
  std::size_t n = rows * cols;
  switch (v->class_type) {
    case MAT_C_CHAR:
      if (rows > 1) return foreignCopy(v);
      return textOf(v, n);
    case MAT_C_CELL: {
      std::vector<Value> cells;
      matvar_t** c = static_cast<matvar_t**>(v->data);
      for (std::size_t k = 0; k < n; ++k) {
        cells.push_back(c ? toValue(c[k]) : Value());
      }
      return Value::cell(rows, cols, std::move(cells));
    }
    case MAT_C_STRUCT: {
      if (n != 1) return foreignCopy(v);
      Value s = Value::structure();
      unsigned nf = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(v));
      char* const* names = Mat_VarGetStructFieldnames(v);
      for (unsigned k = 0; k < nf; ++k) {
        matvar_t* f =
            Mat_VarGetStructFieldByIndex(const_cast<matvar_t*>(v), k, 0);
        s.setField(names[k], toValue(f));
      }
      return s;
    }
    default:
      break;
  }
  for (const ClassInfo& ci : kClasses) {
    if (ci.cls != v->class_type) continue;
    std::vector<double> data;
    data.reserve(n);
    if (!numbersOf(v, n, data)) return foreignCopy(v);
    NumericClass cls = ci.numeric;
    if (v->isLogical) cls = NumericClass::Logical;
    if (n == 0 && cls == NumericClass::Double && rows == 0 && cols == 0) {
      return Value();
    }
    return Value::matrix(rows, cols, std::move(data), cls);
  }
  return foreignCopy(v);
}

// --- writing ----------------------------------------------------------------------

template <typename T>
std::vector<unsigned char> packAs(const std::vector<double>& d) {
  std::vector<unsigned char> bytes(d.size() * sizeof(T));
  for (std::size_t i = 0; i < d.size(); ++i) {
    T t = static_cast<T>(d[i]);
    std::memcpy(bytes.data() + i * sizeof(T), &t, sizeof(T));
  }
  return bytes;
}

std::vector<unsigned char> pack(NumericClass cls,
                                const std::vector<double>& d) {
  switch (cls) {
    case NumericClass::Double: return packAs<double>(d);
    case NumericClass::Single: return packAs<float>(d);
    case NumericClass::Int8: return packAs<std::int8_t>(d);
    case NumericClass::UInt8:
    case NumericClass::Logical: return packAs<std::uint8_t>(d);
    case NumericClass::Int16: return packAs<std::int16_t>(d);
    case NumericClass::UInt16: return packAs<std::uint16_t>(d);
    case NumericClass::Int32: return packAs<std::int32_t>(d);
    case NumericClass::UInt32: return packAs<std::uint32_t>(d);
    case NumericClass::Int64: return packAs<std::int64_t>(d);
    case NumericClass::UInt64: return packAs<std::uint64_t>(d);
  }
  return {};
}

// A new matio variable for the value; the caller owns it.
matvar_t* toMatvar(const std::string& name, const Value& v) {
  std::size_t dims[2] = {v.rows(), v.cols()};
  switch (v.kind()) {
    case Kind::Empty: {
      std::size_t zero[2] = {0, 0};
      return Mat_VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, zero,
                           nullptr, 0);
    }
    case Kind::Text: {
      std::vector<std::uint16_t> u = toUtf16(v.text());
      std::size_t d[2] = {u.empty() ? 0u : 1u, u.size()};
      return Mat_VarCreate(name.c_str(), MAT_C_CHAR, MAT_T_UINT16, 2, d,
                           u.empty() ? nullptr : u.data(), 0);
    }
    case Kind::Real: {
      const ClassInfo* info = &kClasses[0];
      NumericClass cls = v.numericClass();
      NumericClass look = cls == NumericClass::Logical ? NumericClass::UInt8
                                                       : cls;
      for (const ClassInfo& ci : kClasses) {
        if (ci.numeric == look) info = &ci;
      }
      std::vector<unsigned char> bytes = pack(cls, v.reals());
      return Mat_VarCreate(name.c_str(), info->cls, info->type, 2, dims,
                           bytes.empty() ? nullptr : bytes.data(),
                           cls == NumericClass::Logical ? MAT_F_LOGICAL : 0);
    }
    case Kind::Cell: {
      std::vector<matvar_t*> cells;
      for (const Value& c : v.cells()) cells.push_back(toMatvar("", c));
      return Mat_VarCreate(name.c_str(), MAT_C_CELL, MAT_T_CELL, 2, dims,
                           cells.empty() ? nullptr : cells.data(), 0);
    }
    case Kind::Struct: {
      std::vector<const char*> names;
      for (const auto& f : v.fields()) names.push_back(f.first.c_str());
      std::size_t one[2] = {1, 1};
      matvar_t* s = Mat_VarCreateStruct(
          name.c_str(), 2, one, names.empty() ? nullptr : names.data(),
          static_cast<unsigned>(names.size()));
      for (const auto& f : v.fields()) {
        Mat_VarSetStructFieldByName(s, f.first.c_str(), 0,
                                    toMatvar(f.first, f.second));
      }
      return s;
    }
    case Kind::Foreign: {
      matvar_t* d = Mat_VarDuplicate(v.foreignData()->var, 1);
      std::free(d->name);
      d->name = strdup(name.c_str());
      return d;
    }
  }
  return nullptr;
}

struct MatCloser {
  void operator()(mat_t* m) const { Mat_Close(m); }
};
using MatFile = std::unique_ptr<mat_t, MatCloser>;

struct VarFreer {
  void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using MatVar = std::unique_ptr<matvar_t, VarFreer>;

// matio prints its own diagnostics; the runtime reports errors itself.
// The log function's message parameter is char* in older matio releases and
// const char* in newer ones; this fits either.
template <typename... Args>
void ignoreLog(Args...) {}

void quietMatio() {
  static bool done = false;
  if (!done) {
    Mat_LogInitFunc("helpboot", &ignoreLog);
    done = true;
  }
}

}  // namespace

Variables load(std::string_view name, const std::vector<std::string>& names) {
  quietMatio();
  std::string file = detail::matFileName(name);
  if (std::string why = sys::whyUnreadable(file); !why.empty()) {
    throw RuntimeError("Unable to read file " + file + ": " + why + ".");
  }
  MatFile mat(Mat_Open(file.c_str(), MAT_ACC_RDONLY));
  if (!mat) {
    throw RuntimeError("Unable to read file " + file +
                       ": not a MAT-file or of an unknown version.");
  }
  // The names in the file, in its order.
  std::vector<std::string> inFile;
  while (matvar_t* info = Mat_VarReadNextInfo(mat.get())) {
    if (info->name) inFile.emplace_back(info->name);
    Mat_VarFree(info);
  }
  Variables out;
  for (const std::string& n : inFile) {
    bool wanted = names.empty();
    for (const std::string& w : names) wanted = wanted || w == n;
    if (!wanted) continue;
    MatVar var(Mat_VarRead(mat.get(), n.c_str()));
    if (!var) {
      throw RuntimeError("Unable to read variable " + n + " from file " +
                         file + ".");
    }
    out.emplace_back(n, toValue(var.get()));
  }
  return out;
}

void save(std::string_view name, const Variables& variables,
          std::string_view mode) {
  quietMatio();
  if (mode != "w") {
    throw RuntimeError("save: only mode \"w\" is supported, not \"" +
                       std::string(mode) + "\".");
  }
  std::string file = detail::matFileName(name);

  // The version of the file being replaced, when it is one matio reads;
  // MAT 4 cannot hold texts as UTF-16 nor structures, so it becomes MAT 5.
  mat_ft version = MAT_FT_MAT5;
  if (sys::exists(file)) {
    if (MatFile old{Mat_Open(file.c_str(), MAT_ACC_RDONLY)}) {
      if (Mat_GetVersion(old.get()) == MAT_FT_MAT73) version = MAT_FT_MAT73;
    }
  }

  // Written beside the target, then renamed over it: the old file stays
  // whole until the new one is complete.
  std::string why;
  const std::string tmp = sys::createTempBeside(file, why);
  if (tmp.empty()) {
    throw RuntimeError("Unable to write file " + file + ": " + why + ".");
  }
  auto fail = [&](const std::string& why) {
    sys::removeFile(tmp);
    throw RuntimeError("Unable to write file " + file + ": " + why + ".");
  };
  {
    MatFile out(Mat_CreateVer(tmp.c_str(), nullptr, version));
    if (!out) fail("cannot create it");
    for (const auto& [varName, value] : variables) {
      MatVar var(toMatvar(varName, value));
      if (!var || Mat_VarWrite(out.get(), var.get(), MAT_COMPRESSION_NONE)) {
        fail("cannot write variable " + varName);
      }
    }
  }
  if (!sys::replaceFile(tmp, file, why)) fail(why);
}

}  // namespace rt
