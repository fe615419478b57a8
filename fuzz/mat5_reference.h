// A small MAT 5 decoder of its own, written apart from the runtime's reader
// so that the two can be compared (matfile_differential_fuzzer.cpp). It
// reads what a MAT 5 file says, in either byte order, with compressed
// variables, and gives every array's values as the host means them:
//   - numbers in their class, whatever type stores them: integers saturate
//     at the class's limits; a floating number going into an integer class
//     is rounded (halves away from zero) and saturated, NaN as 0; a double
//     going into single precision is rounded; a logical array holds 0 and 1;
//   - characters as UTF-16 code units: 8-bit data are Latin-1 characters,
//     UTF-8 data are decoded, and a UTF-8 row whose dimensions count its
//     bytes is a row of its characters;
//   - the names of cell and field arrays mean nothing and are not kept.
// Sizes declared by arrays are taken as bounds only: each array ends where
// its contents end (Octave counts some arrays 4 bytes too long). Anything
// else it does not understand makes decode() fail.

#ifndef OROVELA_FUZZ_MAT5_REFERENCE_H_
#define OROVELA_FUZZ_MAT5_REFERENCE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace matref {

enum class Kind { Numeric, Char, Cell, Struct, Sparse };

struct Array {
  Kind kind = Kind::Numeric;
  // MAT 5 class number: 6 double, 7 single, 8 int8 ... 15 uint64.
  std::uint32_t cls = 6;
  bool logical = false;
  bool complex = false;
  std::vector<std::uint64_t> dims;
  // Numeric: each value's bits in its class's type (real, then imaginary
  // parts). Sparse: the values as doubles' bits. Char: the code units.
  std::vector<std::uint64_t> values;
  // Sparse: column starts and the row index of each value.
  std::vector<std::uint64_t> jc, ir;
  // Cell: the cells; Struct: numel x fields arrays, field by field of each
  // element in turn.
  std::vector<Array> elements;
  std::vector<std::string> fields;

  std::uint64_t numel() const;
  bool operator==(const Array& other) const;
};

struct Variable {
  std::string name;
  Array value;
};

// The variables of a MAT 5 file, in order. False (with a reason) for a
// file that is not MAT 5 or that this decoder does not read whole.
bool decode(std::string_view file, std::vector<Variable>& out,
            std::string& why);

// A numeric value's bits (Array::values) as a double, exactly for every
// class up to 32-bit integers; cls as in Array.
double asDouble(std::uint32_t cls, std::uint64_t bits);

// Readable form, for failure reports.
std::string describe(const Array& a);

}  // namespace matref

#endif  // OROVELA_FUZZ_MAT5_REFERENCE_H_
