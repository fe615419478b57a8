// Checking a MAT-file whole before the MAT library reads it.
//
// matio trusts what a file declares: sizes, counts, dimensions. A file cut
// short or with one byte changed can make it read past its buffers or ask
// for gigabytes. So the runtime reads a file's bytes first and checks every
// element against the bytes that really hold it; only a file that passes
// is given to matio, and a MAT 5 file is given to it in one plain form that
// matio reads reliably (see canonicalMat5).
//
// Every function here works on the file's bytes in memory and never
// allocates more than a small multiple of their size (inflated data of a
// compressed variable is bounded by what deflate can expand its bytes to).

#ifndef OROVELA_LAUNCHER_RUNTIME_MAT_CHECK_H_
#define OROVELA_LAUNCHER_RUNTIME_MAT_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::detail {

enum class MatFormat { Mat4, Mat5, Mat73 };

// The format a file announces, decided as matio decides it: a 128-byte
// header whose version is 0x0100 (MAT 5) or 0x0200 (MAT 7.3, an HDF5 file)
// with the byte-order mark "IM" or "MI"; anything else can only be MAT 4.
MatFormat sniffMatFormat(std::string_view file);

// Checks a MAT 5 file (uncompressed or with compressed variables, either
// byte order) and gives in `image` the same variables as an uncompressed
// little-endian MAT 5 file in which every data element has a full 8-byte
// tag, names of one to four bytes and a structure's field-name length have
// the short form, cells and fields have empty names, numeric data are in
// their class's own type (converted as numeric_cast.h says, a logical
// array's as 0 and 1), and a character row of UTF-8 whose dimensions count
// characters becomes UTF-16. Returns false with the reason in `why` (a
// phrase such as "it is cut short", naming the variable or field where
// one is concerned) when the file is not sound. Sound means:
//   - every element lies inside its parent and the file, whole; nothing
//     is left over; a compressed variable inflates to exactly one array;
//   - every array has flags, at least two dimensions, a name (a variable
//     has an identifier; a cell's or field's name, whatever it holds, is
//     read as none), and
//     exactly the data its class and dimensions call for: numeric and
//     character data of exactly dims x element size bytes, numel cells,
//     numel x fields structure fields with distinct identifier names, a
//     sparse array whose column starts rise from 0 and whose row indices
//     lie inside it;
//   - no two variables share a name; arrays nest at most 64 deep;
//   - classes are cell, structure, character, sparse and numeric; objects,
//     function handles and opaque classes are refused.
bool canonicalMat5(std::string_view file, std::string& image,
                   std::string& why);

// Checks a MAT 4 file: a sequence of full or character matrices (sparse
// ones are refused), each header, name and data inside the file, names
// distinct. Returns "" when sound, else the reason.
std::string checkMat4(std::string_view file);

// A variable or field name as MATLAB allows it: a letter, then letters,
// digits and underscores, 63 at most.
bool isMatName(std::string_view s);

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) into UTF-16 code units appended to `out`; false when the bytes
// are not UTF-8.
bool utf8ToUtf16(std::string_view s, std::vector<std::uint16_t>& out);

// Appends the UTF-16 code units of the code point cp (at most 0x10FFFF).
void appendUtf16(std::vector<std::uint16_t>& out, std::uint32_t cp);

}  // namespace rt::detail

#endif  // OROVELA_LAUNCHER_RUNTIME_MAT_CHECK_H_
