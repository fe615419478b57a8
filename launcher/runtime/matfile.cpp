// MAT-files through matio.
//
// Values map onto MAT-file variables as follows: Text <-> 1 x n char
// (written as UTF-16 code units), Real <-> a 2-d numeric or logical array of
// the same class, Cell <-> a 2-d cell array, Struct <-> a 1 x 1 structure,
// Empty <-> 0 x 0 double. Anything else is read as a Foreign value that
// holds the variable as matio read it and writes it back unchanged
// (matvar_read.cpp).
//
// A file is read into memory and checked whole first (mat_check.h); matio
// only ever reads a file that passed, and a MAT 5 file in its plain form.

#include <matio.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>

#include "mat_check.h"
#include "matvar_convert.h"
#include "numeric_cast.h"
#include "paths.h"
#include "replace_file.h"
#include "runtime.h"
#include "runtime_internal.h"

namespace rt {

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
    detail::appendUtf16(out, cp);
    i += len;
  }
  return out;
}

// --- writing ----------------------------------------------------------------------

template <typename T>
std::vector<unsigned char> packAs(const std::vector<double>& d) {
  std::vector<unsigned char> bytes(d.size() * sizeof(T));
  for (std::size_t i = 0; i < d.size(); ++i) {
    T t = detail::numericCast<T>(d[i]);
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
      const detail::ClassInfo* info = &detail::kClasses[0];
      NumericClass cls = v.numericClass();
      NumericClass look = cls == NumericClass::Logical ? NumericClass::UInt8
                                                       : cls;
      for (const detail::ClassInfo& ci : detail::kClasses) {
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
      // Field names, ended by a null pointer (the form both matio 1.5.23
      // and 1.5.30 take without a deprecation).
      std::vector<const char*> names;
      for (const auto& f : v.fields()) names.push_back(f.first.c_str());
      names.push_back(nullptr);
      std::size_t one[2] = {1, 1};
      matvar_t* s = Mat_VarCreateStruct2(name.c_str(), 2, one, names.data());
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

namespace {

// A failed load; its text is the reason, completed by loadFromBytes().
struct LoadFailure {
  std::string why;
};

// Bytes handed to matio, which reads only named files: a file of their
// own in the temporary directory, removed when done.
class ScratchMatFile {
 public:
  explicit ScratchMatFile(std::string_view bytes) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = ".";
    // The runtime's names are UTF-8 (paths.h); string() would give the
    // ANSI code page on Windows.
    const std::u8string near = (dir / "helpboot-load.mat").u8string();
    std::string why;
    path_ = sys::createTempBeside(std::string(near.begin(), near.end()), why);
    if (path_.empty()) throw LoadFailure{"no scratch file for it: " + why};
    std::FILE* f = sys::openFile(path_, "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
      sys::removeFile(path_);
      throw LoadFailure{"no scratch file for it"};
    }
  }
  ~ScratchMatFile() { sys::removeFile(path_); }
  ScratchMatFile(const ScratchMatFile&) = delete;
  ScratchMatFile& operator=(const ScratchMatFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Variables readChecked(std::string_view bytes,
                      const std::vector<std::string>& names) {
  // Checked whole before matio sees it; a MAT 5 file is given to matio in
  // its plain form. A MAT 7.3 file is an HDF5 file whose sizes nothing here
  // can check before matio allocates by them (one changed byte asks for
  // tens of gigabytes), so it is refused; the host writes MAT 5.
  const detail::MatFormat format = detail::sniffMatFormat(bytes);
  if (format == detail::MatFormat::Mat73) {
    throw LoadFailure{"it is a MAT 7.3 (HDF5) file, which is not read"};
  }
  std::string image;
  std::string why;
  mat_ft expected = MAT_FT_MAT4;
  if (format == detail::MatFormat::Mat5) {
    if (!detail::canonicalMat5(bytes, image, why)) throw LoadFailure{why};
    bytes = image;
    expected = MAT_FT_MAT5;
  } else {
    why = detail::checkMat4(bytes);
    if (!why.empty()) throw LoadFailure{why};
  }
  ScratchMatFile scratch(bytes);
  MatFile mat(Mat_Open(scratch.path().c_str(), MAT_ACC_RDONLY));
  if (!mat || Mat_GetVersion(mat.get()) != expected) {
    throw LoadFailure{"it is not a MAT-file or of an unknown version"};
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
    why = detail::whyUnsound(var.get());
    if (!why.empty()) throw LoadFailure{n + ": " + why};
    out.emplace_back(n, detail::toValue(var.get()));
  }
  return out;
}

}  // namespace

Variables loadFromBytes(std::string_view bytes,
                        const std::vector<std::string>& names,
                        std::string_view label) {
  quietMatio();
  try {
    return readChecked(bytes, names);
  } catch (const LoadFailure& f) {
    throw RuntimeError("Unable to read file " + std::string(label) + ": " +
                       f.why + ".");
  }
}

Variables load(std::string_view name, const std::vector<std::string>& names) {
  std::string file = detail::matFileName(name);
  if (std::string why = sys::whyUnreadable(file); !why.empty()) {
    throw RuntimeError("Unable to read file " + file + ": " + why + ".");
  }
  std::string bytes;
  std::FILE* f = sys::openFile(file, "rb");
  if (!f) throw RuntimeError("Unable to read file " + file + ".");
  char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw RuntimeError("Unable to read file " + file + ".");
  return loadFromBytes(bytes, names, file);
}

void save(std::string_view name, const Variables& variables,
          std::string_view mode) {
  quietMatio();
  if (mode != "w") {
    throw RuntimeError("save: only mode \"w\" is supported, not \"" +
                       std::string(mode) + "\".");
  }
  std::string file = detail::matFileName(name);

  // Always MAT 5: MAT 4 cannot hold texts as UTF-16 nor structures, and
  // load() does not read MAT 7.3.
  const mat_ft version = MAT_FT_MAT5;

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
