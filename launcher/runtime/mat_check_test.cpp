// Damaged and hostile MAT-files: every one gives a clear load error or
// loads whole and saves back to the same values, never a crash, never a
// read outside the file's data, never an allocation out of proportion to
// the file (the sanitizer build caps allocations, below).

#include <matio.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// Any allocation above 256 MB is an error report, not a success: no file
// these tests read may make the reader (or matio) ask for that much.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=256";
}
#endif

namespace rt {
namespace {

using testing::readBytes;
using testing::ScratchDir;

const std::filesystem::path kTestData =
    std::filesystem::path(__FILE__).parent_path() / "testdata";
const std::filesystem::path kRegressions = MAT_REGRESSIONS_DIR;

// The outcome of loading bytes: the error text, or "" and the variables.
struct Outcome {
  std::string error;
  Variables vars;
};

Outcome tryLoad(const std::string& bytes) {
  Outcome o;
  try {
    o.vars = loadFromBytes(bytes, {}, "x.mat");
  } catch (const RuntimeError& e) {
    o.error = e.what();
    EXPECT_EQ(o.error.rfind("Unable to read file x.mat: ", 0), 0u) << o.error;
  }
  return o;
}

// What save() writes for the variables, past the header (which holds the
// time of writing).
std::string savedBody(const Variables& vars) {
  save("roundtrip", vars);
  return readBytes("roundtrip.mat").substr(128);
}

// The same values, foreign ones compared by their kind only.
bool same(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Foreign:
      return true;
    case Kind::Cell:
      if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
      for (std::size_t k = 0; k < a.cells().size(); ++k) {
        if (!same(a.cells()[k], b.cells()[k])) return false;
      }
      return true;
    case Kind::Struct:
      if (a.fields().size() != b.fields().size()) return false;
      for (std::size_t k = 0; k < a.fields().size(); ++k) {
        if (a.fields()[k].first != b.fields()[k].first ||
            !same(a.fields()[k].second, b.fields()[k].second)) {
          return false;
        }
      }
      return true;
    default:
      return a == b;
  }
}

// Loaded variables save, and what was saved loads back to the same values
// and saves to the same bytes: nothing was read from outside the data,
// nothing changed.
void expectRoundTrip(const Variables& vars, const std::string& what) {
  std::string first = savedBody(vars);
  Outcome again = tryLoad(readBytes("roundtrip.mat"));
  ASSERT_EQ(again.error, "") << what;
  ASSERT_EQ(again.vars.size(), vars.size()) << what;
  for (std::size_t k = 0; k < vars.size(); ++k) {
    EXPECT_EQ(again.vars[k].first, vars[k].first) << what;
    EXPECT_TRUE(same(again.vars[k].second, vars[k].second))
        << what << ": " << vars[k].first << " " << describe(vars[k].second)
        << " became " << describe(again.vars[k].second);
  }
  EXPECT_EQ(savedBody(again.vars), first) << what;
}

// The offsets at which the top-level variables of a MAT 5 file start.
std::set<std::size_t> variableStarts(const std::string& f) {
  std::set<std::size_t> at;
  for (std::size_t k = 128; k + 8 <= f.size();) {
    at.insert(k);
    std::uint32_t n;
    std::memcpy(&n, f.data() + k + 4, 4);
    k += 8 + n;
  }
  at.insert(f.size());
  return at;
}

void put32(std::string& f, std::size_t at, std::uint32_t v) {
  std::memcpy(f.data() + at, &v, 4);
}

// The UTF-16 units of a character variable, as matio reads them.
std::vector<std::uint16_t> charUnits(const std::string& file,
                                     const char* name) {
  mat_t* m = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
  if (!m) return {};
  matvar_t* v = Mat_VarRead(m, name);
  std::vector<std::uint16_t> units;
  if (v && v->data && v->data_size == 2) {
    const auto* u = static_cast<const std::uint16_t*>(v->data);
    units.assign(u, u + v->nbytes / 2);
  }
  Mat_VarFree(v);
  Mat_Close(m);
  return units;
}

TEST(MatDamage, FuzzerFindingsGiveALoadErrorOrRoundTripExactly) {
  ScratchDir dir;
  struct Case {
    const char* file;
    const char* error;  // what the message says; nullptr: it loads
  } cases[] = {
      // A 1 x 4000 char holding 4 UTF-16 units.
      {"matfile-char-dims-beyond-data-load-overread.mat",
       "Web: its characters do not match its dimensions"},
      {"matfile-char-dims-beyond-data-save-overflow.mat",
       "texto: an element runs past its end"},
      {"matfile-foreign-rank0-char-save-overflow.mat",
       "its dimensions are damaged"},
      {"matfile-foreign-char-uint32-saved-unreadable.mat",
       "texto: its characters are of an unknown type"},
      // A 1 x 4 char whose UTF-8 data tag claims 1000 bytes.
      {"matfile-utf8-char-size-beyond-file.mat",
       "Web: an element runs past its end"},
      // A lone surrogate: kept as its UTF-16 units, not as text.
      {"matfile-lone-surrogate-roundtrip.mat", nullptr},
  };
  for (const Case& c : cases) {
    std::string bytes = readBytes(kRegressions / c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    Outcome o = tryLoad(bytes);
    if (c.error) {
      EXPECT_NE(o.error.find(c.error), std::string::npos)
          << c.file << ": " << o.error;
      continue;
    }
    ASSERT_EQ(o.error, "") << c.file;
    expectRoundTrip(o.vars, c.file);
  }
  // Whatever else has been saved there since: an error or a round trip.
  for (const auto& e : std::filesystem::directory_iterator(kRegressions)) {
    Outcome o = tryLoad(readBytes(e.path()));
    if (o.error.empty()) expectRoundTrip(o.vars, e.path().filename().string());
  }
  // The surrogate's units come back exactly.
  testing::writeBytes("lone.mat",
                      readBytes(kRegressions /
                                "matfile-lone-surrogate-roundtrip.mat"));
  Variables lone = load("lone", {});
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_EQ(lone[0].second.kind(), Kind::Foreign);
  save("saved", lone);
  std::vector<std::uint16_t> before = charUnits("lone.mat", "Web");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(charUnits("saved.mat", "Web"), before);
}

TEST(MatDamage, AFileCutShortIsALoadErrorUnlessCutBetweenVariables) {
  ScratchDir dir;
  for (const char* name : {"settings-v6.mat", "settings-v7.mat"}) {
    const std::string good = readBytes(kTestData / name);
    const Outcome whole = tryLoad(good);
    ASSERT_EQ(whole.error, "") << name;
    ASSERT_EQ(whole.vars.size(), 2u) << name;  // TEXTOS and otra
    const std::set<std::size_t> starts = variableStarts(good);
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
      Outcome o = tryLoad(good.substr(0, cut));
      if (!starts.count(cut)) {
        EXPECT_NE(o.error, "") << name << " cut at " << cut;
        continue;
      }
      // Between variables the file is a whole, shorter one: the leading
      // variables load as they are.
      ASSERT_EQ(o.error, "") << name << " cut at " << cut;
      ASSERT_LT(o.vars.size(), whole.vars.size());
      for (std::size_t k = 0; k < o.vars.size(); ++k) {
        EXPECT_EQ(o.vars[k], whole.vars[k]) << name << " cut at " << cut;
      }
    }
  }
}

TEST(MatDamage, EveryChangedByteGivesALoadErrorOrAFileThatRoundTrips) {
  ScratchDir dir;
  for (const char* name : {"settings-v6.mat", "settings-v7.mat"}) {
    const std::string good = readBytes(kTestData / name);
    int errors = 0, loads = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (unsigned flip : {0x01u, 0x80u, 0xFFu}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ flip);
        Outcome o = tryLoad(bad);
        if (!o.error.empty()) {
          ++errors;
          continue;
        }
        ++loads;
        expectRoundTrip(o.vars, std::string(name) + " byte " +
                                    std::to_string(at) + " ^ " +
                                    std::to_string(flip));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    // Changes inside the header text, padding and data load; most others
    // are refused.
    EXPECT_GT(errors, 0) << name;
    EXPECT_GT(loads, 0) << name;
  }
}

TEST(MatDamage, EmptyFilesAndHugeDeclaredSizesAreLoadErrors) {
  ScratchDir dir;
  const std::string good = readBytes(kTestData / "settings-v6.mat");
  // The first field of TEXTOS (titulo = 'Orovela'): the first array
  // element after the list of field names.
  const std::size_t names = good.find("directorioPorDefecto");
  ASSERT_NE(names, std::string::npos);
  const std::size_t field = good.find(std::string("\x0e\0\0\0", 4), names);
  ASSERT_NE(field, std::string::npos);
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", "", "the file is empty"});
  cases.push_back({"header cut", good.substr(0, 100), "cut short"});
  {
    std::string f = good;
    put32(f, 132, 0xFFFFFFF8u);  // the first variable's size
    cases.push_back({"variable size", f, "cut short"});
  }
  {
    std::string f = good;  // the field 4 GB long
    put32(f, field + 4, 0xFFFFFFF0u);
    cases.push_back({"field size", f, "TEXTOS.titulo: it is cut short"});
  }
  {
    std::string f = good;  // dimensions 2^31-1 x 2^31-1
    put32(f, field + 8 + 16 + 8, 0x7FFFFFFFu);
    put32(f, field + 8 + 16 + 12, 0x7FFFFFFFu);
    cases.push_back({"dimensions", f, "TEXTOS.titulo: it declares more"});
  }
  {
    std::string f = good;  // dimensions 1 x 2^31-1 for 7 characters
    put32(f, field + 8 + 16 + 12, 0x7FFFFFFFu);
    cases.push_back({"one dimension", f,
                     "TEXTOS.titulo: its characters do not match"});
  }
  {
    // A compressed variable that declares 4 GB inside 30 bytes.
    std::string inner(16, '\0');
    put32(inner, 0, 14);
    put32(inner, 4, 0xFFFFFFF0u);
    uLongf n = compressBound(inner.size());
    std::string z(n, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(z.data()), &n,
                       reinterpret_cast<const Bytef*>(inner.data()),
                       inner.size()),
              Z_OK);
    z.resize(n);
    std::string f = good.substr(0, 128);
    f += std::string("\x0f\0\0\0", 4);
    f += std::string(4, '\0');
    put32(f, 132, static_cast<std::uint32_t>(z.size()));
    f += z;
    cases.push_back({"inflated size", f, "more than its data can hold"});
  }
  for (const Case& c : cases) {
    Outcome o = tryLoad(c.bytes);
    EXPECT_NE(o.error.find(c.error), std::string::npos)
        << c.what << ": " << o.error;
  }
  // A header and nothing else is a file with no variables.
  Outcome header = tryLoad(good.substr(0, 128));
  EXPECT_EQ(header.error, "");
  EXPECT_TRUE(header.vars.empty());
}

// A big-endian MAT 5 file: x = [2.5 -3], t = 'ab' and u = 'ñu', every
// number written most significant byte first.
std::string bigEndianFile() {
  std::string f(116, ' ');
  f.replace(0, 10, "MATLAB 5.0");
  f += std::string(8, '\0');
  f += std::string("\x01\x00MI", 4);
  auto be32 = [&](std::uint32_t v) {
    for (int k = 3; k >= 0; --k) f.push_back(static_cast<char>(v >> (8 * k)));
  };
  auto matrix = [&](std::uint32_t cls, const char* name, auto data) {
    std::size_t head = f.size();
    be32(14);
    be32(0);
    be32(6); be32(8); be32(cls); be32(0);          // flags
    be32(5); be32(8); be32(1); be32(2);            // dims 1 x 2
    be32(1); be32(1); f += name; f += std::string(7, '\0');  // name
    data();
    std::uint32_t size = static_cast<std::uint32_t>(f.size() - head - 8);
    for (int k = 0; k < 4; ++k) {
      f[head + 4 + k] = static_cast<char>(size >> (8 * (3 - k)));
    }
  };
  matrix(6, "x", [&] {
    be32(9); be32(16);
    f += std::string("\x40\x04\0\0\0\0\0\0", 8);  // 2.5
    f += std::string("\xc0\x08\0\0\0\0\0\0", 8);  // -3
  });
  matrix(4, "t", [&] {
    be32(4); be32(4);
    f += std::string("\0a\0b", 4);
    f += std::string(4, '\0');
  });
  // UTF-8 whose dimensions count characters: 3 bytes for 1 x 2.
  matrix(4, "u", [&] {
    be32(16); be32(3);
    f += std::string("\xc3\xb1u", 3);
    f += std::string(5, '\0');
  });
  return f;
}

TEST(MatCheck, BigEndianFilesReadAsTheirValues) {
  ScratchDir dir;
  Outcome o = tryLoad(bigEndianFile());
  ASSERT_EQ(o.error, "");
  ASSERT_EQ(o.vars.size(), 3u);
  EXPECT_EQ(o.vars[0].second, Value::row({2.5, -3}));
  EXPECT_EQ(o.vars[1].second, Value("ab"));
  EXPECT_EQ(o.vars[2].second, Value("\xc3\xb1u"));
  expectRoundTrip(o.vars, "big-endian");
}

TEST(MatCheck, TextsLoadOnlyWhenSavingThemGivesTheSameCharacters) {
  ScratchDir dir;
  // Character rows as matio writes them, in each data type.
  struct Case {
    const char* what;
    matio_types type;
    std::string data;  // raw element data
    std::size_t cols;
    bool text;         // loads as a text (else carried as it is)
  } cases[] = {
      {"UTF-16 with a pair", MAT_T_UINT16, std::string("a\0=\xd8\x00\xde", 6), 3,
       true},
      {"lone high surrogate", MAT_T_UINT16, std::string("a\0=\xd8", 4), 2,
       false},
      {"lone low surrogate", MAT_T_UINT16, std::string("\x00\xdc", 2), 1,
       false},
      {"UTF-8", MAT_T_UTF8, "\xc3\xb1u", 3, true},
      {"not UTF-8", MAT_T_UTF8, "\xe9t", 2, false},
      // (matio writes 8-bit characters as UTF-8 data, here not UTF-8)
      {"8-bit", MAT_T_UINT8, "\xe9t", 2, false},
  };
  for (const Case& c : cases) {
    mat_t* m = Mat_CreateVer("c.mat", nullptr, MAT_FT_MAT5);
    std::size_t dims[2] = {1, c.cols};
    matvar_t* v = Mat_VarCreate("t", MAT_C_CHAR, c.type, 2, dims,
                                const_cast<char*>(c.data.data()),
                                MAT_F_DONT_COPY_DATA);
    ASSERT_NE(v, nullptr);
    v->nbytes = c.data.size();
    Mat_VarWrite(m, v, MAT_COMPRESSION_NONE);
    Mat_VarFree(v);
    Mat_Close(m);
    Variables got = load("c", {});
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].second.isText(), c.text) << c.what;
    expectRoundTrip(got, c.what);
  }
}

// Field and cell arrays carry names that mean nothing; Octave ignores them.
// Field a's array named "abcde" and the nested structure's array named
// (files saved by Octave, then renamed), and every field and cell named,
// with names of the short form, the long form and one that is no
// identifier: each loads as Octave reads it.
TEST(MatCheck, NamedFieldAndCellArraysReadAsUnnamed) {
  ScratchDir dir;
  auto structOf = [](std::vector<std::pair<std::string, Value>> fields) {
    Value s = Value::structure();
    for (auto& [name, value] : fields) s.setField(name, value);
    return s;
  };
  const Value flat = structOf({{"a", Value(7.0)},
                               {"b", Value("txt")},
                               {"c", Value::cell(1, 1, {Value(3.0)})},
                               {"d", structOf({{"k", Value(1.0)}})}});
  const struct {
    const char* file;
    Value want;
  } cases[] = {
      {"matfile-struct-field-array-named.mat", flat},
      {"matfile-struct-fields-all-named-misread.mat", flat},
      {"matfile-nested-struct-array-named.mat",
       structOf({{"sub", structOf({{"k", Value::matrix(1, 2, {1, -2},
                                                       NumericClass::Int8)}})}})},
  };
  for (const auto& c : cases) {
    Outcome o = tryLoad(readBytes(kRegressions / c.file));
    ASSERT_EQ(o.error, "") << c.file;
    ASSERT_EQ(o.vars.size(), 1u) << c.file;
    EXPECT_EQ(o.vars[0].first, "s") << c.file;
    EXPECT_EQ(o.vars[0].second, c.want)
        << c.file << ": " << describe(o.vars[0].second);
    expectRoundTrip(o.vars, c.file);
  }
}

// A MAT 5 file of one 1 x n variable "x" of class `cls` (a logical one
// when `logical`) whose numbers are stored as the data type `type`;
// `values` are the stored numbers' bits, in the file's byte order.
std::string numericFile(std::uint32_t cls, bool logical, std::uint32_t type,
                        const std::vector<std::uint64_t>& values,
                        bool bigEndian) {
  std::string f(116, ' ');
  f.replace(0, 10, "MATLAB 5.0");
  f += std::string(8, '\0');
  f += bigEndian ? std::string("\x01\x00MI", 4) : std::string("\x00\x01IM", 4);
  auto put = [&](std::uint64_t v, int size) {
    for (int k = 0; k < size; ++k) {
      const int shift = 8 * (bigEndian ? size - 1 - k : k);
      f.push_back(static_cast<char>(v >> shift));
    }
  };
  const int size = type == 1 || type == 2   ? 1
                   : type == 3 || type == 4 ? 2
                   : type == 5 || type == 6 || type == 7 ? 4
                                                         : 8;
  const std::uint32_t n = static_cast<std::uint32_t>(values.size());
  const std::uint32_t data = n * size, padded = (data + 7) / 8 * 8;
  put(14, 4);
  put(16 + 16 + 16 + 8 + padded, 4);
  put(6, 4); put(8, 4); put(cls | (logical ? 0x200 : 0), 4); put(0, 4);
  put(5, 4); put(8, 4); put(1, 4); put(n, 4);
  put(1, 4); put(1, 4); f += "x"; f += std::string(7, '\0');
  put(type, 4); put(data, 4);
  for (std::uint64_t v : values) put(v, size);
  f += std::string(padded - data, '\0');
  return f;
}

std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

std::uint64_t bitsOf(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}

// Integers saturate at the class's limits, as Octave reads them; a
// floating number going into an integer class is rounded (halves away
// from zero) and saturated, NaN as 0, as the runtime's own conversion does
// (Octave reads every such number as 0); a logical array holds 1 for each
// number that is not 0.
TEST(MatCheck, NumbersStoredInAnotherTypeConvertAsTheHostDoes) {
  ScratchDir dir;
  enum : std::uint32_t { kDouble = 6, kInt8 = 8, kUInt8, kInt16, kUInt16,
                         kInt32, kUInt32 };
  enum : std::uint32_t { miINT8 = 1, miUINT8, miINT16, miUINT16, miINT32,
                         miUINT32, miSINGLE, miDOUBLE = 9, miINT64 = 12,
                         miUINT64 };
  const double nan = std::nan(""), inf = HUGE_VAL;
  auto i64 = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
  struct Case {
    const char* what;
    std::uint32_t cls;
    bool logical;
    std::uint32_t type;
    std::vector<std::uint64_t> stored;
    NumericClass as;
    std::vector<double> want;
  } cases[] = {
      {"uint16 of int8", kUInt16, false, miINT8,
       {i64(-5) & 0xFF, 7, 0x80, 127}, NumericClass::UInt16, {0, 7, 0, 127}},
      {"uint32 of uint64", kUInt32, false, miUINT64,
       {(std::uint64_t{1} << 40) + 5, 3, ~std::uint64_t{0}},
       NumericClass::UInt32, {4294967295.0, 3, 4294967295.0}},
      {"int16 of uint32", kInt16, false, miUINT32, {70000, 5},
       NumericClass::Int16, {32767, 5}},
      {"uint8 of int16", kUInt8, false, miINT16,
       {i64(-1) & 0xFFFF, 300, 255}, NumericClass::UInt8, {0, 255, 255}},
      {"int32 of int64", kInt32, false, miINT64,
       {i64(-5000000000), i64(-7)}, NumericClass::Int32, {-2147483648.0, -7}},
      {"double of uint32", kDouble, false, miUINT32, {4000000000u, 7},
       NumericClass::Double, {4e9, 7}},
      {"double of int64", kDouble, false, miINT64,
       {i64(-(std::int64_t{1} << 62)), 9}, NumericClass::Double,
       {-4611686018427387904.0, 9}},
      {"double of single", kDouble, false, miSINGLE, {bitsOf(0.1f)},
       NumericClass::Double, {static_cast<double>(0.1f)}},
      {"int8 of double", kInt8, false, miDOUBLE,
       {bitsOf(3.5), bitsOf(-3.5), bitsOf(2.5), bitsOf(-200.0), bitsOf(nan),
        bitsOf(inf), bitsOf(-inf), bitsOf(0.49999999999999994)},
       NumericClass::Int8, {4, -4, 3, -128, 0, 127, -128, 0}},
      {"uint8 of single", kUInt8, false, miSINGLE,
       {bitsOf(3.7f), bitsOf(-1.0f), bitsOf(1e10f)}, NumericClass::UInt8,
       {4, 0, 255}},
      {"logical of double", kUInt8, true, miDOUBLE,
       {bitsOf(0.0), bitsOf(2.0), bitsOf(-1.0), bitsOf(-0.0), bitsOf(nan)},
       NumericClass::Logical, {0, 1, 1, 0, 1}},
      {"logical of uint8", kUInt8, true, miUINT8, {0, 2, 1},
       NumericClass::Logical, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    for (bool big : {false, true}) {
      const std::string what =
          std::string(c.what) + (big ? ", big-endian" : "");
      Outcome o = tryLoad(numericFile(c.cls, c.logical, c.type, c.stored, big));
      ASSERT_EQ(o.error, "") << what;
      ASSERT_EQ(o.vars.size(), 1u) << what;
      EXPECT_EQ(o.vars[0].second, Value::matrix(1, c.want.size(), c.want, c.as))
          << what << ": " << describe(o.vars[0].second);
      expectRoundTrip(o.vars, what);
    }
  }
}

// A double saved into an integer class is rounded the same way, on every
// platform's C library (MinGW's round() takes 0.49999999999999994 to 1).
TEST(MatCheck, DoublesSavedIntoAnIntegerClassRoundHalvesAwayFromZero) {
  ScratchDir dir;
  save("r", {{"x", Value::matrix(1, 6, {0.49999999999999994, 0.5, -0.5, 2.5,
                                        -2.5, -0.49999999999999994},
                                 NumericClass::Int16)}});
  Variables got = load("r", {});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second,
            Value::matrix(1, 6, {0, 1, -1, 3, -3, 0}, NumericClass::Int16))
      << describe(got[0].second);
}

// 64-bit integers and single precision are carried as they were read; what
// is written back holds the converted numbers.
TEST(MatCheck, CarriedNumbersStoredInAnotherTypeAreSavedConverted) {
  ScratchDir dir;
  const struct {
    std::uint32_t cls, type;
    std::uint64_t stored;
    matio_classes readAs;
    std::uint64_t savedBits;
  } cases[] = {
      {14, 13, ~std::uint64_t{0}, MAT_C_INT64, 0x7FFFFFFFFFFFFFFFu},  // int64 of uint64
      {15, 12, ~std::uint64_t{0}, MAT_C_UINT64, 0},  // uint64 of int64 -1
      {14, 9, bitsOf(-1e19), MAT_C_INT64, 0x8000000000000000u},  // int64 of double
      {7, 9, bitsOf(1e300), MAT_C_SINGLE, 0x7F800000u},  // single of double: Inf
      {7, 9, bitsOf(0.1), MAT_C_SINGLE, bitsOf(0.1f)},
  };
  for (const auto& c : cases) {
    testing::writeBytes("in.mat", numericFile(c.cls, false, c.type, {c.stored},
                                              false));
    save("out", load("in", {}));
    mat_t* m = Mat_Open("out.mat", MAT_ACC_RDONLY);
    ASSERT_NE(m, nullptr);
    matvar_t* v = Mat_VarRead(m, "x");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->class_type, c.readAs);
    std::uint64_t bits = 0;
    ASSERT_TRUE(v->data);
    std::memcpy(&bits, v->data, v->class_type == MAT_C_SINGLE ? 4 : 8);
    EXPECT_EQ(bits, c.savedBits) << "class " << c.cls << " of type " << c.type;
    Mat_VarFree(v);
    Mat_Close(m);
  }
}

}  // namespace
}  // namespace rt
