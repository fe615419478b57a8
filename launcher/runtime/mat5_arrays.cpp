// An array's flags, dimensions, name and the data its class calls for;
// see mat5_walker.h.

#include "mat5_walker.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "mat_check.h"

namespace rt::detail::mat5 {

namespace {

// MAT 5 array classes.
enum : std::uint32_t {
  kCell = 1, kStruct = 2, kChar = 4, kSparse = 5, kFirstNumeric = 6,
  kLastNumeric = 15,
};
constexpr std::uint32_t kComplex = 0x800, kGlobal = 0x400, kLogical = 0x200;
constexpr int kMaxDepth = 64;
// No array of a settings file comes near this; it keeps every product of
// dimensions and element sizes far from overflow.
constexpr std::uint64_t kMaxElements = std::uint64_t{1} << 40;

bool isNumericType(std::uint32_t type) {
  return type != miUTF8 && type != miUTF16 && typeSize(type) != 0;
}

std::uint32_t getU32le(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) {
    v = (v << 8) | static_cast<unsigned char>(s[at + k]);
  }
  return v;
}

// Whether the number of the given type at `at` of little-endian data is 0
// (-0 included).
bool isZero(const std::string& s, std::size_t at, std::uint32_t type) {
  const std::size_t size = typeSize(type);
  std::uint64_t bits = 0;
  for (std::size_t k = size; k-- > 0;) {
    bits = (bits << 8) | static_cast<unsigned char>(s[at + k]);
  }
  if (type == miDOUBLE) bits &= ~(std::uint64_t{1} << 63);
  if (type == miSINGLE) bits &= ~(std::uint64_t{1} << 31);
  return bits == 0;
}

}  // namespace

// One array: the contents of an miMATRIX element. `where` names it.
bool Walker::matrix(const Span& s, int depth, bool top,
                    const std::string& where, std::string* nameOut,
                    std::size_t& realEnd) {
  if (depth > kMaxDepth) return fail(where, "arrays nest too deep");
  std::size_t at = s.begin;
  Tag t;
  // Array flags.
  if (!tag(s, at, t, where)) return false;
  if (t.type != miUINT32 || t.nbytes != 8) {
    return fail(where, "its array flags are damaged");
  }
  const std::uint32_t flags = u32(t.data), nzmax = u32(t.data + 4);
  const std::uint32_t cls = flags & 0xFF;
  if (flags & ~(0xFFu | kComplex | kGlobal | kLogical)) {
    return fail(where, "its array flags are damaged");
  }
  at = t.next;
  putU32(out, miUINT32);
  putU32(out, 8);
  putU32(out, flags);
  putU32(out, nzmax);

  // Dimensions.
  if (!tag(s, at, t, where)) return false;
  if (t.type != miINT32 || t.nbytes % 4 != 0 || t.nbytes < 8 ||
      t.nbytes > 4 * 32) {
    return fail(where, "its dimensions are damaged");
  }
  std::vector<std::uint64_t> dims;
  std::uint64_t numel = 1;
  for (std::size_t k = 0; k < t.nbytes / 4; ++k) {
    std::uint32_t d = u32(t.data + 4 * k);
    if (d > 0x7FFFFFFFu) return fail(where, "its dimensions are damaged");
    dims.push_back(d);
    if (d != 0 && numel > kMaxElements / d) {
      return fail(where, "it declares more elements than any file holds");
    }
    numel *= d;
  }
  putData(miINT32, t.data, t.nbytes);
  at = t.next;

  // Name.
  if (!tag(s, at, t, where)) return false;
  if (t.type != miINT8 && t.type != miUINT8) {
    return fail(where, "its name is damaged");
  }
  // A cell's or field's own name means nothing (the cell index or the
  // field name says which it is) and is written empty: matio misreads a
  // field whose array is named, and any name is read as none.
  std::string name;
  if (top) {
    name.assign(reinterpret_cast<const char*>(t.data), t.nbytes);
    if (!isMatName(name)) return fail(where, "its name is damaged");
  }
  at = t.next;
  if (!name.empty() && name.size() <= 4) {
    std::uint32_t head = static_cast<std::uint32_t>(name.size()) << 16 |
                         miINT8;
    putU32(out, head);
    out += name;
    out.append(4 - name.size(), '\0');
  } else {
    putData(miINT8, reinterpret_cast<const unsigned char*>(name.data()),
            name.size());
  }
  if (nameOut) *nameOut = name;
  const std::string here = where.empty() ? name : where;

  const bool complex = flags & kComplex;
  if (cls >= kFirstNumeric && cls <= kLastNumeric) {
    for (int part = 0; part < (complex ? 2 : 1); ++part) {
      if (!tag(s, at, t, here)) return false;
      if (!isNumericType(t.type) ||
          t.nbytes != numel * typeSize(t.type)) {
        return fail(here, "its data do not match its dimensions");
      }
      numbers(cls, flags & kLogical, t);
      at = t.next;
    }
  } else if (cls == kChar) {
    if (complex) return fail(here, "it is a complex character array");
    if (numel == 0 && at == s.end) {
      putData(miUINT16, t.data, 0);  // no data element: write an empty one
    } else if (!chars(s, at, dims, numel, here)) {
      return false;
    }
  } else if (cls == kSparse) {
    if (!sparse(s, at, dims, complex, flags & kLogical, here)) return false;
  } else if (cls == kCell) {
    for (std::uint64_t k = 0; k < numel; ++k) {
      if (!child(s, at, depth, here + "{" + std::to_string(k + 1) + "}")) {
        return false;
      }
    }
  } else if (cls == kStruct) {
    if (!structure(s, at, depth, numel, here)) return false;
  } else {
    return fail(here, "it is of a class (" + std::to_string(cls) +
                          ") that cannot be read");
  }
  realEnd = at;
  return true;
}

bool Walker::chars(const Span& s, std::size_t& at,
                   const std::vector<std::uint64_t>& dims, std::uint64_t numel,
                   const std::string& here) {
  Tag t;
  if (!tag(s, at, t, here)) return false;
  at = t.next;
  // Signed and UTF-16 units are written as the unsigned ones they are
  // bit for bit: matio writes character data of those types wrongly.
  switch (t.type) {
    case miUINT16:
    case miUTF16:
    case miINT16:
      if (t.nbytes != 2 * numel) break;
      putData(miUINT16, t.data, t.nbytes);
      return true;
    case miUINT8:
    case miINT8:
      if (t.nbytes != numel) break;
      putData(miUINT8, t.data, t.nbytes);
      return true;
    case miUTF8: {
      // Dimensions that count bytes (as Octave writes them), or, for a
      // row, characters; the latter becomes UTF-16 so that the data
      // size matches the dimensions.
      if (t.small) ++shortUtf8_;
      if (t.nbytes == numel) {
        putData(t.type, t.data, t.nbytes);
        return true;
      }
      std::vector<std::uint16_t> units;
      if (dims.size() == 2 && dims[0] == 1 &&
          utf8ToUtf16({reinterpret_cast<const char*>(t.data), t.nbytes},
                      units) &&
          units.size() == numel) {
        // Units of this machine's order, written little-endian.
        putU32(out, miUINT16);
        putU32(out, static_cast<std::uint32_t>(2 * units.size()));
        for (std::uint16_t u : units) {
          out.push_back(static_cast<char>(u & 0xFF));
          out.push_back(static_cast<char>(u >> 8));
        }
        out.append(pad8(2 * units.size()) - 2 * units.size(), '\0');
        return true;
      }
      break;
    }
    default:
      return fail(here, "its characters are of an unknown type");
  }
  return fail(here, "its characters do not match its dimensions");
}

bool Walker::sparse(const Span& s, std::size_t& at,
                    const std::vector<std::uint64_t>& dims, bool complex,
                    bool logical, const std::string& here) {
  if (dims.size() != 2) return fail(here, "a sparse array must be 2-d");
  Tag t;
  std::size_t irAt = out.size() + 8;
  if (!tag(s, at, t, here)) return false;
  // (matio writes the indices as miUINT32, MATLAB and Octave as miINT32.)
  if ((t.type != miINT32 && t.type != miUINT32) || t.nbytes % 4 != 0) {
    return fail(here, "its row indices are damaged");
  }
  const std::uint64_t nir = t.nbytes / 4;
  putData(t.type, t.data, t.nbytes);
  at = t.next;
  std::size_t jcAt = out.size() + 8;
  if (!tag(s, at, t, here)) return false;
  if ((t.type != miINT32 && t.type != miUINT32) ||
      t.nbytes != 4 * (dims[1] + 1)) {
    return fail(here, "its column starts are damaged");
  }
  putData(t.type, t.data, t.nbytes);
  at = t.next;
  std::uint32_t prev = 0;
  for (std::uint64_t j = 0; j <= dims[1]; ++j) {
    std::uint32_t c = getU32le(out, jcAt + 4 * j);
    if ((j == 0 && c != 0) || c < prev || c > nir) {
      return fail(here, "its column starts are damaged");
    }
    prev = c;
  }
  for (std::uint32_t k = 0; k < prev; ++k) {
    if (getU32le(out, irAt + 4 * k) >= dims[0]) {
      return fail(here, "its row indices are damaged");
    }
  }
  for (int part = 0; part < (complex ? 2 : 1); ++part) {
    if (!tag(s, at, t, here)) return false;
    if (!isNumericType(t.type) || t.nbytes != nir * typeSize(t.type)) {
      return fail(here, "its data do not match its row indices");
    }
    std::size_t dataAt = out.size() + 8;
    putData(t.type, t.data, t.nbytes);
    at = t.next;
    if (logical && t.type != miUINT8) {
      // matio writes a logical sparse array's values as bytes whatever
      // type they were read in: given as bytes, 1 for true.
      std::string bytes;
      for (std::uint64_t k = 0; k < nir; ++k) {
        bytes.push_back(isZero(out, dataAt + k * typeSize(t.type), t.type)
                            ? '\0' : '\1');
      }
      out.resize(dataAt - 8);
      putData(miUINT8, reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size());
    }
  }
  return true;
}

bool Walker::structure(const Span& s, std::size_t& at, int depth,
                       std::uint64_t numel, const std::string& here) {
  Tag t;
  if (!tag(s, at, t, here)) return false;
  if (t.type != miINT32 || t.nbytes != 4) {
    return fail(here, "its field-name length is damaged");
  }
  const std::uint32_t len = u32(t.data);
  if (len == 0 || len > 4096) {
    return fail(here, "its field-name length is damaged");
  }
  at = t.next;
  putU32(out, 4u << 16 | miINT32);
  putU32(out, len);
  if (!tag(s, at, t, here)) return false;
  if ((t.type != miINT8 && t.type != miUINT8) || t.nbytes % len != 0) {
    return fail(here, "its field names are damaged");
  }
  const std::size_t nfields = t.nbytes / len;
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (std::size_t k = 0; k < nfields; ++k) {
    const char* slot = reinterpret_cast<const char*>(t.data) + k * len;
    const void* nul = std::memchr(slot, '\0', len);
    std::string n(slot, nul ? static_cast<const char*>(nul) - slot : len);
    if (!nul || !isMatName(n) || !seen.insert(n).second) {
      return fail(here, "its field names are damaged");
    }
    names.push_back(n);
  }
  putData(miINT8, t.data, t.nbytes);
  at = t.next;
  if (nfields == 0) return true;  // any number of elements, none stored
  if (numel > kMaxElements / nfields) {
    return fail(here, "it declares more elements than any file holds");
  }
  for (std::uint64_t e = 0; e < numel; ++e) {
    for (std::size_t k = 0; k < nfields; ++k) {
      std::string w = here;
      if (numel > 1) w += "(" + std::to_string(e + 1) + ")";
      if (!child(s, at, depth, w + "." + names[k])) return false;
    }
  }
  return true;
}

}  // namespace rt::detail::mat5
