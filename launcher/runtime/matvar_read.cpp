// Reading matio's variables into runtime values, after checking that each
// holds exactly the data its class and dimensions call for.

#include <matio.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mat_check.h"
#include "matvar_convert.h"
#include "runtime_internal.h"

namespace rt::detail {

namespace {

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

bool isUtf8(std::string_view s) {
  std::vector<std::uint16_t> units;
  return detail::utf8ToUtf16(s, units);
}

bool isUtf16(const std::uint16_t* u, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    bool high = u[i] >= 0xD800 && u[i] <= 0xDBFF;
    bool low = u[i] >= 0xDC00 && u[i] <= 0xDFFF;
    if (high && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      return false;
    }
  }
  return true;
}

std::string whyUnsound(const matvar_t* v, int depth) {
  if (!v) return "it cannot be read";
  if (depth > 64) return "arrays nest too deep";
  if (v->rank < 2 || !v->dims) return "it has fewer than two dimensions";
  // At most 2^40 elements, and in a 32-bit process few enough that their
  // cell pointers' byte count still fits a size_t.
  constexpr std::size_t kMaxElements = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::uint64_t{1} << 40, SIZE_MAX / 16));
  std::size_t n = 1;
  for (int k = 0; k < v->rank; ++k) {
    std::size_t d = v->dims[k];
    if (d != 0 && n > kMaxElements / d) {
      return "it declares too many elements";
    }
    n *= d;
  }
  const std::size_t ptr = sizeof(matvar_t*);
  switch (v->class_type) {
    case MAT_C_CELL: {
      if (n == 0) return "";
      if (!v->data || v->nbytes != n * ptr) return "its cells are damaged";
      matvar_t* const* c = static_cast<matvar_t* const*>(v->data);
      for (std::size_t k = 0; k < n; ++k) {
        std::string why = whyUnsound(c[k], depth + 1);
        if (!why.empty()) return "cell " + std::to_string(k + 1) + ": " + why;
      }
      return "";
    }
    case MAT_C_STRUCT: {
      const std::size_t nf = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(v));
      char* const* names = Mat_VarGetStructFieldnames(v);
      if (nf != 0 && !names) return "its field names are damaged";
      for (std::size_t k = 0; k < nf; ++k) {
        if (!names[k]) return "its field names are damaged";
      }
      if (n * nf == 0) return "";
      if (!v->data || v->nbytes != n * nf * ptr) return "its fields are damaged";
      matvar_t* const* f = static_cast<matvar_t* const*>(v->data);
      for (std::size_t k = 0; k < n * nf; ++k) {
        std::string why = whyUnsound(f[k], depth + 1);
        if (!why.empty()) return std::string("field ") + names[k % nf] + ": " + why;
      }
      return "";
    }
    case MAT_C_SPARSE: {
      if (v->rank != 2) return "a sparse array must be 2-d";
      const mat_sparse_t* sp = static_cast<const mat_sparse_t*>(v->data);
      // (matio's data_size and nbytes describe the sparse record itself.)
      if (!sp || Mat_SizeOf(v->data_type) == 0 ||
          sp->njc != v->dims[1] + 1 || !sp->jc || sp->jc[0] != 0) {
        return "its sparse data are damaged";
      }
      for (std::size_t j = 1; j < sp->njc; ++j) {
        if (sp->jc[j] < sp->jc[j - 1]) return "its sparse data are damaged";
      }
      const std::size_t nnz = sp->jc[sp->njc - 1];
      if (nnz > sp->nir || nnz > sp->ndata || (sp->nir && !sp->ir) ||
          (sp->ndata && !sp->data)) {
        return "its sparse data are damaged";
      }
      for (std::size_t k = 0; k < nnz; ++k) {
        if (sp->ir[k] >= v->dims[0]) return "its sparse data are damaged";
      }
      if (v->isComplex && sp->ndata) {
        const auto* z = static_cast<const mat_complex_split_t*>(sp->data);
        if (!z->Re || !z->Im) return "its sparse data are damaged";
      }
      return "";
    }
    case MAT_C_CHAR:
    case MAT_C_DOUBLE: case MAT_C_SINGLE: case MAT_C_INT8: case MAT_C_UINT8:
    case MAT_C_INT16: case MAT_C_UINT16: case MAT_C_INT32: case MAT_C_UINT32:
    case MAT_C_INT64: case MAT_C_UINT64: {
      if (n == 0) return "";
      const std::size_t size = Mat_SizeOf(v->data_type);
      if (size == 0 || static_cast<std::size_t>(v->data_size) != size ||
          v->nbytes != n * size || !v->data) {
        return "its data do not match its dimensions";
      }
      if (v->isComplex) {
        const auto* z = static_cast<const mat_complex_split_t*>(v->data);
        if (!z->Re || !z->Im) return "its data do not match its dimensions";
      }
      if (v->class_type == MAT_C_CHAR) {
        switch (v->data_type) {
          case MAT_T_UINT16: case MAT_T_UTF16: case MAT_T_INT16:
          case MAT_T_UINT8: case MAT_T_INT8: case MAT_T_UTF8:
            break;
          default:  // saved, it could not be read back
            return "its characters cannot be read";
        }
      }
      return "";
    }
    default:
      return "it is of a class that cannot be read";
  }
}

// Kept exactly as read (the caller has checked it with whyUnsound).
Value foreignCopy(const matvar_t* v) {
  matvar_t* copy = Mat_VarDuplicate(v, 1);
  if (!copy) throw RuntimeError("out of memory");
  return Value::foreign(std::make_shared<ForeignData>(copy));
}

template <typename T>
std::vector<double> numbersAs(const void* data, std::size_t n) {
  const T* p = static_cast<const T*>(data);
  return std::vector<double>(p, p + n);
}

// Element data as doubles, for the classes whose every value a double holds
// exactly: double itself and the integers up to 32 bits. matio has read the
// data in the class's own type.
bool numbersOf(const matvar_t* v, std::size_t n, std::vector<double>& out) {
  if (n == 0) return true;
  switch (v->data_type) {
    case MAT_T_DOUBLE: out = numbersAs<double>(v->data, n); return true;
    case MAT_T_INT8: out = numbersAs<std::int8_t>(v->data, n); return true;
    case MAT_T_UINT8: out = numbersAs<std::uint8_t>(v->data, n); return true;
    case MAT_T_INT16: out = numbersAs<std::int16_t>(v->data, n); return true;
    case MAT_T_UINT16: out = numbersAs<std::uint16_t>(v->data, n); return true;
    case MAT_T_INT32: out = numbersAs<std::int32_t>(v->data, n); return true;
    case MAT_T_UINT32: out = numbersAs<std::uint32_t>(v->data, n); return true;
    default: return false;
  }
}

// A character row as text, when saving the text gives back the same
// characters: UTF-16 without a lone surrogate, valid UTF-8, or 8-bit
// characters. Otherwise the row is kept as it was read.
Value textOf(const matvar_t* v, std::size_t n) {
  switch (v->data_type) {
    case MAT_T_UINT16:
    case MAT_T_UTF16: {
      const std::uint16_t* u = static_cast<const std::uint16_t*>(v->data);
      if (!isUtf16(u, n)) return foreignCopy(v);
      return Value(fromUtf16(u, n));
    }

    case MAT_T_UTF8: {
      std::string s(static_cast<const char*>(v->data), n);
      if (!isUtf8(s)) return foreignCopy(v);
      return Value(std::move(s));
    }
    case MAT_T_UINT8: {  // each byte a character (matio saves them as UTF-16)
      std::string s;
      const unsigned char* p = static_cast<const unsigned char*>(v->data);
      for (std::size_t i = 0; i < n; ++i) appendUtf8(s, p[i]);
      return Value(std::move(s));
    }
    default:
      return foreignCopy(v);
  }
}

}  // namespace

Value toValue(const matvar_t* v) {
  if (v->rank != 2 || v->isComplex || v->isGlobal) return foreignCopy(v);
  // The logical flag on any class but uint8 (a character array, a cell,
  // a structure, another number class): kept as read, flag and all, since
  // a model of the array would lose it (the host reads such characters as
  // logical values).
  if (v->isLogical && v->class_type != MAT_C_UINT8) return foreignCopy(v);
  std::size_t rows = v->dims[0], cols = v->dims[1];
  std::size_t n = rows * cols;
  switch (v->class_type) {
    case MAT_C_CHAR:
      if (rows == 0 && cols == 0) return Value("");
      if (rows != 1 || n == 0) return foreignCopy(v);
      return textOf(v, n);
    case MAT_C_CELL: {
      std::vector<Value> cells;
      matvar_t* const* c = static_cast<matvar_t* const*>(v->data);
      for (std::size_t k = 0; k < n; ++k) cells.push_back(toValue(c[k]));
      return Value::cell(rows, cols, std::move(cells));
    }
    case MAT_C_STRUCT: {
      if (n != 1) return foreignCopy(v);
      Value s = Value::structure();
      unsigned nf = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(v));
      char* const* names = Mat_VarGetStructFieldnames(v);
      matvar_t* const* f = static_cast<matvar_t* const*>(v->data);
      for (unsigned k = 0; k < nf; ++k) s.setField(names[k], toValue(f[k]));
      return s;
    }
    default:
      break;
  }
  for (const ClassInfo& ci : kClasses) {
    if (ci.cls != v->class_type) continue;
    NumericClass cls = ci.numeric;
    if (cls == NumericClass::Single || cls == NumericClass::Int64 ||
        cls == NumericClass::UInt64) {
      return foreignCopy(v);
    }
    if (v->isLogical) cls = NumericClass::Logical;
    std::vector<double> data;
    if (!numbersOf(v, n, data)) return foreignCopy(v);
    if (n == 0 && cls == NumericClass::Double && rows == 0 && cols == 0) {
      return Value();
    }
    return Value::matrix(rows, cols, std::move(data), cls);
  }
  return foreignCopy(v);
}

std::string whyUnsound(const matvar_t* v) { return whyUnsound(v, 0); }

}  // namespace rt::detail
