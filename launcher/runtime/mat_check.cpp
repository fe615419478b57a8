// Checking MAT-files before matio reads them; see mat_check.h.

#include "mat_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace rt::detail {

namespace {

// MAT 5 element types and array classes.
enum : std::uint32_t {
  miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5,
  miUINT32 = 6, miSINGLE = 7, miDOUBLE = 9, miINT64 = 12, miUINT64 = 13,
  miMATRIX = 14, miCOMPRESSED = 15, miUTF8 = 16, miUTF16 = 17,
};
enum : std::uint32_t {
  kCell = 1, kStruct = 2, kChar = 4, kSparse = 5, kFirstNumeric = 6,
  kLastNumeric = 15,
};
constexpr std::uint32_t kComplex = 0x800, kGlobal = 0x400, kLogical = 0x200;
constexpr int kMaxDepth = 64;
// No array of a settings file comes near this; it keeps every product of
// dimensions and element sizes far from overflow.
constexpr std::uint64_t kMaxElements = std::uint64_t{1} << 40;
// Deflate expands its input at most about 1032 times.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::size_t pad8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Size of one element of a numeric or character data type; 0 for others.
std::size_t typeSize(std::uint32_t type) {
  switch (type) {
    case miINT8: case miUINT8: case miUTF8: return 1;
    case miINT16: case miUINT16: case miUTF16: return 2;
    case miINT32: case miUINT32: case miSINGLE: return 4;
    case miDOUBLE: case miINT64: case miUINT64: return 8;
    default: return 0;
  }
}

bool isNumericType(std::uint32_t type) {
  return type != miUTF8 && type != miUTF16 && typeSize(type) != 0;
}

void putU32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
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

// A stretch of bytes being read: [begin, end) of base.
struct Span {
  const unsigned char* base;
  std::size_t begin, end;
};

struct Tag {
  std::uint32_t type;
  std::uint32_t nbytes;
  const unsigned char* data;
  std::size_t next;  // offset of the element after this one (padded)
  bool small;        // the short form, data inside the tag
};

// Walks a MAT 5 element tree, checking it and writing its plain form.
class Walker {
 public:
  explicit Walker(bool swap) : swap_(swap) {}

  std::string out;
  std::string why;

  bool fail(const std::string& where, const std::string& what) {
    if (why.empty()) why = where.empty() ? what : where + ": " + what;
    return false;
  }

  std::uint32_t u32(const unsigned char* p) const {
    if (swap_) {
      return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
             std::uint32_t{p[2]} << 8 | p[3];
    }
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[1]} << 8 | p[0];
  }

  // The tag at `at`; its data, padded to 8 bytes, must lie inside the span.
  bool tag(const Span& s, std::size_t at, Tag& t, const std::string& where) {
    if (s.end - at < 8) return fail(where, "it is cut short");
    std::uint32_t w = u32(s.base + at);
    if (w >> 16) {  // the short form: size in the upper half, data inside
      t.type = w & 0xFFFF;
      t.nbytes = w >> 16;
      if (t.nbytes > 4) return fail(where, "an element's size is damaged");
      t.data = s.base + at + 4;
      t.next = at + 8;
      t.small = true;
      return true;
    }
    t.type = w;
    t.nbytes = u32(s.base + at + 4);
    if (t.nbytes > s.end - at - 8 || pad8(t.nbytes) > s.end - at - 8) {
      return fail(where, "an element runs past its end (cut short or "
                         "damaged)");
    }
    t.data = s.base + at + 8;
    t.next = at + 8 + pad8(t.nbytes);
    t.small = false;
    return true;
  }

  // Writes a data element in full form, in little-endian order, padded.
  void putData(std::uint32_t type, const unsigned char* data,
               std::size_t nbytes) {
    putU32(out, type);
    putU32(out, static_cast<std::uint32_t>(nbytes));
    std::size_t size = typeSize(type);
    if (swap_ && size > 1) {
      for (std::size_t i = 0; i < nbytes; i += size) {
        for (std::size_t k = size; k-- > 0;) {
          out.push_back(static_cast<char>(data[i + k]));
        }
      }
    } else {
      out.append(reinterpret_cast<const char*>(data), nbytes);
    }
    out.append(pad8(nbytes) - nbytes, '\0');
  }

  // One array: the contents of an miMATRIX element. `where` names it.
  bool matrix(const Span& s, int depth, bool top, const std::string& where,
              std::string* nameOut, std::size_t& realEnd) {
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
    std::string name(reinterpret_cast<const char*>(t.data), t.nbytes);
    if ((top || !name.empty()) && !isMatName(name)) {
      return fail(where, "its name is damaged");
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
        putData(t.type, t.data, t.nbytes);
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

  bool chars(const Span& s, std::size_t& at,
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

  bool sparse(const Span& s, std::size_t& at,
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

  bool structure(const Span& s, std::size_t& at, int depth,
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

  // A cell or field: a whole miMATRIX element.
  bool child(const Span& s, std::size_t& at, int depth,
             const std::string& where) {
    if (s.end - at < 8) return fail(where, "it is cut short");
    if (u32(s.base + at) != miMATRIX) return fail(where, "an array is damaged");
    return array(s.base, at + 8, s.end, u32(s.base + at + 4), depth + 1,
                 false, where, nullptr, at);
  }

  // Writes the miMATRIX element whose contents start at `begin` and whose
  // tag declares `declared` bytes, reading nothing at or past `limit`.
  // `realEnd` is where its contents really end. An empty element stands for
  // [] and is written as a 0 x 0 double.
  //
  // Octave writes UTF-8 character data of up to four bytes in the short
  // form but counts it as 4 bytes longer, in its array and in every array
  // around it. So a declared size may exceed the contents by 4 for each
  // such element inside, and by nothing else.
  bool array(const unsigned char* base, std::size_t begin, std::size_t limit,
             std::uint64_t declared, int depth, bool top,
             const std::string& where, std::string* nameOut,
             std::size_t& realEnd) {
    const std::size_t end =
        begin + static_cast<std::size_t>(
                    std::min<std::uint64_t>(declared, limit - begin));
    const std::uint64_t before = shortUtf8_;
    std::size_t head = out.size();
    putU32(out, miMATRIX);
    putU32(out, 0);
    if (declared == 0 && !top) {
      static const unsigned char kEmpty[] = {
          6, 0, 0, 0, 8, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,   // flags: double
          5, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // dims 0 x 0
          1, 0, 0, 0, 0, 0, 0, 0,                           // name ""
          9, 0, 0, 0, 0, 0, 0, 0};                          // no data
      out.append(reinterpret_cast<const char*>(kEmpty), sizeof kEmpty);
      realEnd = begin;
    } else if (!matrix(Span{base, begin, end}, depth, top, where, nameOut,
                       realEnd)) {
      return false;
    }
    const std::uint64_t extra = declared - (realEnd - begin);
    if (extra % 4 != 0 || extra / 4 > shortUtf8_ - before) {
      const std::string here = where.empty() && nameOut ? *nameOut : where;
      return fail(here, declared > limit - begin
                            ? "it is cut short (or its size is damaged)"
                            : "its size does not match its contents");
    }
    std::uint32_t size = static_cast<std::uint32_t>(out.size() - head - 8);
    for (int k = 0; k < 4; ++k) {
      out[head + 4 + k] = static_cast<char>(size >> (8 * k));
    }
    return true;
  }

  bool swapped() const { return swap_; }

 private:
  bool swap_;
  std::uint64_t shortUtf8_ = 0;  // short-form UTF-8 character data seen
};

// Inflates a compressed variable: one miMATRIX element, at most as long as
// it declares, whose declared size the compressed bytes can hold, and
// nothing after it.
bool inflateVariable(const unsigned char* data, std::size_t n, bool swap,
                     std::string& inner, std::string& why) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    why = "it cannot be inflated";
    return false;
  }
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(n);
  std::uint64_t limit = 8;  // the tag first, then what it declares
  bool sized = false, ended = false;
  int rc = Z_OK;
  while (!ended) {
    if (inner.size() == limit) {
      if (!sized) {
        Walker w(swap);
        std::uint32_t type = w.u32(reinterpret_cast<const unsigned char*>(
            inner.data()));
        std::uint64_t declared = w.u32(reinterpret_cast<const unsigned char*>(
            inner.data() + 4));
        if (type != miMATRIX) {
          why = "a compressed variable is damaged";
          break;
        }
        if (declared > kMaxDeflateRatio * n + 64) {
          why = "a compressed variable declares more than its data can hold";
          break;
        }
        limit = 8 + declared;
        sized = true;
        continue;
      }
      // Everything declared is there: the stream must end here.
      unsigned char extra;
      zs.next_out = &extra;
      zs.avail_out = 1;
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END && zs.avail_out == 1) {
        ended = true;
      } else if (zs.avail_out == 0) {
        why = "a compressed variable holds more than it declares";
      } else {
        why = "a compressed variable is cut short or damaged";
      }
      break;
    }
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(limit - inner.size(), 1 << 16));
    std::size_t had = inner.size();
    inner.resize(had + want);
    zs.next_out = reinterpret_cast<Bytef*>(inner.data() + had);
    zs.avail_out = static_cast<uInt>(want);
    rc = inflate(&zs, Z_NO_FLUSH);
    inner.resize(had + want - zs.avail_out);
    if (rc == Z_STREAM_END) {
      // Less than declared may be Octave's count (see Walker::array); the
      // array itself decides.
      if (!sized) {
        why = "a compressed variable is cut short";
        break;
      }
      ended = true;
    } else if (rc != Z_OK) {
      why = rc == Z_BUF_ERROR ? "a compressed variable is cut short"
                              : "a compressed variable is damaged";
      break;
    }
  }
  bool trailing = zs.avail_in != 0;
  inflateEnd(&zs);
  if (!ended) return false;
  if (trailing) {
    why = "a compressed variable holds bytes after its data";
    return false;
  }
  return true;
}

}  // namespace

bool isMatName(std::string_view s) {
  if (s.empty() || s.size() > 63) return false;
  auto alpha = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  if (!alpha(s[0])) return false;
  for (char c : s) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

bool canonicalMat5(std::string_view file, std::string& image,
                   std::string& why) {
  const unsigned char* base =
      reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 128) {
    why = "it is cut short";
    return false;
  }
  Walker w(base[126] == 'M');
  w.out.assign(file.data(), 116);
  w.out.append(8, '\0');  // no subsystem data
  w.out += '\0';
  w.out += '\1';
  w.out += "IM";
  std::set<std::string> names;
  std::size_t at = 128;
  while (at < file.size()) {
    if (file.size() - at < 8) {
      why = "it is cut short";
      return false;
    }
    std::uint32_t type = w.u32(base + at);
    std::uint64_t nbytes = w.u32(base + at + 4);
    std::string name;
    const std::string where = "variable " + std::to_string(names.size() + 1);
    bool ok;
    std::size_t next = 0;
    if (type == miMATRIX) {
      ok = w.array(base, at + 8, file.size(), nbytes, 0, true, "", &name,
                   next);
    } else if (type == miCOMPRESSED) {
      if (nbytes > file.size() - at - 8) {
        why = "it is cut short (or a variable's size is damaged)";
        return false;
      }
      std::string inner;
      if (!inflateVariable(base + at + 8, nbytes, w.swapped(), inner, why)) {
        return false;
      }
      const unsigned char* ib =
          reinterpret_cast<const unsigned char*>(inner.data());
      std::size_t end = 0;
      ok = w.array(ib, 8, inner.size(), w.u32(ib + 4), 0, true, "", &name,
                   end);
      if (ok && end != inner.size()) {
        ok = w.fail(name, "it holds more than its data");
      }
      next = at + 8 + nbytes;
    } else {
      why = "it holds an element of type " + std::to_string(type) +
            " where a variable belongs (damaged)";
      return false;
    }
    if (!ok) {
      why = w.why.empty() ? "a variable is damaged" : w.why;
      if (name.empty()) why = where + ": " + why;
      return false;
    }
    if (!names.insert(name).second) {
      why = "it holds two variables named " + name;
      return false;
    }
    at = next;
  }
  image = std::move(w.out);
  return true;
}

}  // namespace rt::detail
