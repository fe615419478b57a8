// MAT-files: round trips through matio, and Octave as an independent reader
// and writer.

#include <sys/stat.h>

#include <matio.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "runtime.h"
#include "test_support.h"

namespace rt {
namespace {

using testing::readBytes;
using testing::ScratchDir;

// Runs Octave on `code` in the working directory; returns its stdout.
std::string octave(const std::string& code) {
  std::string file = "octave-script.m";
  testing::writeBytes(file, code + "\n");
  std::string out;
  FILE* p = ::popen("octave-cli -q -f -H --no-gui octave-script.m 2>&1", "r");
  if (!p) return "popen failed";
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (rc != 0) out += "\n[octave exit " + std::to_string(rc) + "]";
  std::remove(file.c_str());
  return out;
}

Value sampleStruct() {
  Value s = Value::structure();
  s.setField("HelpHome", Value("C:\\Archivos de programa\\Orovela"));
  s.setField("titulo", Value("Ayuda en línea ñ €"));
  s.setField("vacio", Value(""));
  s.setField("nada", Value());
  s.setField("m", Value::matrix(2, 3, {1, 2, 3, 4, 5, 6.5}));
  s.setField("u8", Value::matrix(1, 2, {7, 255}, NumericClass::UInt8));
  s.setField("flag", Value::matrix(1, 1, {1}, NumericClass::Logical));
  s.setField("lineas", Value::cellColumn({Value("uno"), Value(2.0)}));
  Value inner = Value::structure();
  inner.setField("q", Value("dentro"));
  s.setField("sub", inner);
  return s;
}

TEST(MatFile, RoundTripKeepsEveryKindOfValue) {
  ScratchDir dir;
  Value s = sampleStruct();
  save("ES", {{"TEXTOS", s}, {"otro", Value(5.0)}});
  EXPECT_TRUE(std::filesystem::exists("ES.mat"));
  Variables all = load("ES", {});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, "TEXTOS");
  EXPECT_EQ(all[0].second, s) << describe(all[0].second);
  EXPECT_EQ(all[1].second, Value(5.0));
  // Only the named variables are taken, whatever else the file holds.
  Variables some = load("ES", {"ButtonName", "otro", "pepe"});
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0].first, "otro");
}

TEST(MatFile, NewFilesAreUncompressedMat5WithUtf16TextOctaveReads) {
  ScratchDir dir;
  save("EN", {{"TEXTOS", sampleStruct()}});
  std::string bytes = readBytes("EN.mat");
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 10), "MATLAB 5.0");
  // The first element's type: miMATRIX (14), not miCOMPRESSED (15).
  EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[128])), 14);
  std::string out = octave(
      "load('EN.mat');"
      "f = fopen('t.txt', 'w'); fprintf(f, '%s|%s|', TEXTOS.HelpHome, "
      "TEXTOS.titulo); fclose(f);"
      "printf('%d %d %d %s %s\\n', isempty(TEXTOS.vacio), ischar(TEXTOS.vacio),"
      " TEXTOS.m(2,3) == 6.5, class(TEXTOS.u8), TEXTOS.sub.q);"
      "printf('%d %d\\n', islogical(TEXTOS.flag), iscell(TEXTOS.lineas));");
  EXPECT_EQ(out, "1 1 1 uint8 dentro\n1 1\n");
  // Octave holds text as UTF-8: the characters came through whole.
  EXPECT_EQ(readBytes("t.txt"),
            "C:\\Archivos de programa\\Orovela|Ayuda en línea ñ €|");
}

TEST(MatFile, EightBitTextIsStoredAsItsLatin1Characters) {
  ScratchDir dir;
  // "línea" as a Windows code page file holds it: one byte 0xED.
  save("x", {{"t", Value(std::string("l\xED" "nea"))}});
  EXPECT_EQ(octave("load('x.mat'); printf('%d ', double(t));"),
            // Octave gives the UTF-8 bytes of í.
            "108 195 173 110 101 97 ");
  EXPECT_EQ(load("x", {"t"})[0].second, Value("línea"));
}

TEST(MatFile, FieldsTheProgramDoesNotTouchPassThroughAnOctaveFile) {
  ScratchDir dir;
  std::string made = octave(
      "TEXTOS.HelpHome = 'viejo'; TEXTOS.n = [1 2; 3 4];"
      "TEXTOS.c = {'a', int16(-2); 'b', []}; TEXTOS.m = ['abcd'; 'efgh'];"
      "TEXTOS.cx = [1+2i 3]; TEXTOS.sp = sparse([0 1; 2 0]);"
      "TEXTOS.arr = struct('k', {1, 2}); TEXTOS.s.q = true;"
      "TEXTOS.u = 'Menú'; TEXTOS.directorioPorDefecto = 'x';"
      "other = 5; ref = TEXTOS;"
      "save('-v7', 'ES.mat', 'TEXTOS', 'other'); save('-v7', 'ref.mat', 'ref');"
      "printf('ok');");
  ASSERT_EQ(made, "ok");
  Variables v = load("ES", {"TEXTOS", "pepe"});
  ASSERT_EQ(v.size(), 1u);
  Value t = v[0].second;
  ASSERT_TRUE(t.isStruct());
  t.setField("HelpHome", Value("D:\\"));
  t.setField("directorioPorDefecto", Value("/work/dir"));
  save("ES", {{"TEXTOS", t}}, "w");
  std::string out = octave(
      "load('ref.mat'); load('ES.mat');"
      "printf('%s|', strjoin(who(), ','));"
      "printf('%s|%s|', TEXTOS.HelpHome, TEXTOS.directorioPorDefecto);"
      "ref.HelpHome = 'D:\\'; ref.directorioPorDefecto = '/work/dir';"
      "printf('%d|%s', isequal(TEXTOS, ref), strjoin(fieldnames(TEXTOS)', ','));");
  // Only TEXTOS is left; the two fields changed in place, no duplicate.
  EXPECT_EQ(out,
            "TEXTOS,ref|D:\\|/work/dir|1|HelpHome,n,c,m,cx,sp,arr,s,u,"
            "directorioPorDefecto");
}

// Compares two values as Octave holds them: class, shape, flags and every
// bit of the data (characters by code, numbers by their bytes), recursively.
const char* const kSameFunction = R"(1;
function r = same(a, b)
  r = strcmp(class(a), class(b)) && isequal(size(a), size(b)) && ...
      issparse(a) == issparse(b) && isreal(a) == isreal(b);
  if ~r
    return;
  end
  if iscell(a)
    for k = 1:numel(a)
      r = r && same(a{k}, b{k});
    end
  elseif isstruct(a)
    r = isequal(fieldnames(a), fieldnames(b));
    f = fieldnames(a);
    for k = 1:numel(a)
      for j = 1:numel(f)
        r = r && same(a(k).(f{j}), b(k).(f{j}));
      end
    end
  elseif ischar(a)
    r = isequal(double(a), double(b));
  elseif isnumeric(a) && ~issparse(a)
    r = isequal(typecast(real(a(:)), 'uint8'), typecast(real(b(:)), 'uint8')) && ...
        isequal(typecast(imag(a(:)), 'uint8'), typecast(imag(b(:)), 'uint8'));
  else
    r = isequaln(a, b);
  end
end
)";

TEST(MatFile, HostFieldsOfEveryClassPassThroughBitForBit) {
  ScratchDir dir;
  // Octave writes the short UTF-8 data of c22 with a size it cannot read
  // back itself, so the reference is built anew rather than loaded.
  const std::string fields =
      "T.HelpHome = 'viejo';"
      "T.i64 = [intmin('int64'), int64(2)^53 + 1, intmax('int64')];"
      "T.u64 = [intmax('uint64'), uint64(2)^53 + 1, uint64(0)];"
      "T.c22 = ['ab'; 'cd'];"             // UTF-8 data in a short element
      "T.cutf = ['\xc3\xb1x'; '\xc3\xb1y'];"  // rows of UTF-8 bytes
      "T.bad8 = char([233 116]);"          // not UTF-8
      "T.sgl = single([1.5 NaN -0 Inf]);"
      "T.i8 = int8([-128 127]); T.u32 = uint32(4294967295);"
      "T.lg = [true false]; T.nan = [NaN -Inf 0 -0];"
      "T.e10 = zeros(1, 0); T.c05 = char(zeros(0, 5)); T.ec = cell(0, 3);"
      "T.nd = reshape(1:8, 2, 2, 2); T.sp = sparse([0 1; 2 0]);"
      "T.cxi = complex(int16([1 0]), int16([2 -3]));"
      "T.cel = {int64(5), '\xc3\xb1', {[]}};"
      "T.arr = struct('k', {int8(1), 'x'});"
      "T.sub.deep.u = intmax('uint64');"
      "T.directorioPorDefecto = 'x'; T.ultimo = 'despu\xc3\xa9s';";
  std::string made = octave(
      fields +
      "TEXTOS = T; save('-v6', 'ES.mat', 'TEXTOS'); save('-v7', 'EN.mat', 'TEXTOS');"
      "printf('ok');");
  ASSERT_EQ(made, "ok");
  for (const char* file : {"ES", "EN"}) {
    Variables v = load(file, {"TEXTOS"});
    ASSERT_EQ(v.size(), 1u) << file;
    Value t = v[0].second;
    ASSERT_TRUE(t.isStruct()) << file;
    t.setField("HelpHome", Value("D:\\ayuda"));
    t.setField("directorioPorDefecto", Value("/w"));
    save(file, {{"TEXTOS", t}});
    // What the runtime writes, it reads back.
    EXPECT_NO_THROW(load(file, {})) << file;
  }
  std::string out = octave(
      std::string(kSameFunction) + fields +
      "ref = T; ref.HelpHome = 'D:\\ayuda'; ref.directorioPorDefecto = '/w';"
      "for file = {'ES.mat', 'EN.mat'}"
      "  T = load(file{1}).TEXTOS; f = fieldnames(ref);"
      "  if ~isequal(fieldnames(T), f) printf('%s: fields %s\\n', file{1}, strjoin(fieldnames(T)', ',')); end;"
      "  for k = 1:numel(f)"
      "    if ~isfield(T, f{k}) || ~same(T.(f{k}), ref.(f{k})) printf('%s: %s\\n', file{1}, f{k}); end;"
      "  end;"
      "end; printf('done');");
  EXPECT_EQ(out, "done");
}

TEST(MatFile, Mat73FilesAreRefusedAndReplacedByMat5) {
  ScratchDir dir;
  mat_t* m = Mat_CreateVer("v73.mat", nullptr, MAT_FT_MAT73);
  ASSERT_NE(m, nullptr);
  double d = 1;
  std::size_t dims[2] = {1, 1};
  matvar_t* var = Mat_VarCreate("a", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &d, 0);
  Mat_VarWrite(m, var, MAT_COMPRESSION_NONE);
  Mat_VarFree(var);
  Mat_Close(m);
  // HDF5's sizes cannot be checked before matio allocates by them.
  try {
    load("v73", {});
    ADD_FAILURE() << "a MAT 7.3 file loaded";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.what(), "Unable to read file v73.mat: it is a MAT 7.3 "
                           "(HDF5) file, which is not read.");
  }
  save("v73", {{"TEXTOS", sampleStruct()}});
  EXPECT_EQ(readBytes("v73.mat").substr(0, 10), "MATLAB 5.0");
  EXPECT_EQ(load("v73", {"TEXTOS"})[0].second, sampleStruct());
}

TEST(MatFile, Mat4FilesAreRead) {
  ScratchDir dir;
  ASSERT_EQ(octave("x = [1 2; 3 4.5]; t = 'abc'; save('-v4', 'v4.mat', 'x', 't');"
                   "printf('ok');"),
            "ok");
  Variables v = load("v4", {});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].second, Value::matrix(2, 2, {1, 3, 2, 4.5}));
  EXPECT_EQ(v[1].second, Value("abc"));
  save("again", v);
  ASSERT_EQ(load("again", {}).size(), 2u);
  EXPECT_EQ(octave("load('again.mat'); printf('%s %g', t, x(2, 2));"), "abc 4.5");
  // Cut inside its data, it is a load error.
  std::string bytes = readBytes("v4.mat");
  testing::writeBytes("cut.mat", bytes.substr(0, bytes.size() - 3));
  EXPECT_THROW(load("cut", {}), RuntimeError);
}

TEST(MatFile, ReplacementIsAtomicAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  save("ES", {{"TEXTOS", Value("old")}});
  ::chmod("ES.mat", 0600);
  std::string before = readBytes("ES.mat");
  // A second name for the old file: had the save written into the old file
  // in place (where an interruption leaves it truncated), this would change.
  std::filesystem::create_hard_link("ES.mat", "old-link.mat");
  save("ES", {{"TEXTOS", Value("new")}});
  EXPECT_EQ(readBytes("old-link.mat"), before);
  EXPECT_EQ(load("ES", {})[0].second, Value("new"));
  struct stat st;
  ASSERT_EQ(::stat("ES.mat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // permissions kept
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2);  // ES.mat and the link
}

TEST(MatFile, ErrorsAreRuntimeErrors) {
  ScratchDir dir;
  EXPECT_THROW(load("ES", {"TEXTOS"}), RuntimeError);
  testing::writeBytes("junk.mat", "not a MAT-file at all");
  EXPECT_THROW(load("junk", {}), RuntimeError);
  EXPECT_THROW(save("nodir\\ES", {{"a", Value(1.0)}}), RuntimeError);
  EXPECT_FALSE(std::filesystem::exists("nodir"));
}

TEST(MatFile, ExtensionIsAppendedOnlyWhenMissing) {
  ScratchDir dir;
  save("dialogicons.mat", {{"questIconMap", Value::matrix(1, 3, {0, 0.5, 1})}});
  EXPECT_TRUE(std::filesystem::exists("dialogicons.mat"));
  EXPECT_FALSE(std::filesystem::exists("dialogicons.mat.mat"));
  std::filesystem::create_directory("sub");
  save("sub\\ES", {{"a", Value(1.0)}});
  EXPECT_TRUE(std::filesystem::exists("sub/ES.mat"));
  EXPECT_EQ(load("sub\\ES", {"a"}).size(), 1u);
}

}  // namespace
}  // namespace rt
