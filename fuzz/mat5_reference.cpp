// The reference MAT 5 decoder; see mat5_reference.h.

#include "mat5_reference.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace matref {

namespace {

constexpr int kMaxDepth = 64;
constexpr std::uint64_t kMaxNumel = std::uint64_t{1} << 32;
// Inflated variables beyond this are not read (the runtime's bound is
// deflate's ratio; a fuzzer's inputs stay far below either).
constexpr std::size_t kMaxInflated = std::size_t{64} << 20;

struct Failure {
  std::string why;
};

[[noreturn]] void refuse(const std::string& why) { throw Failure{why}; }

// A data element: its type, size and bytes.
struct Element {
  std::uint32_t type;
  std::uint32_t size;
  const unsigned char* bytes;
};

class Reader {
 public:
  Reader(const unsigned char* data, bool bigEndian)
      : data_(data), big_(bigEndian) {}

  std::uint64_t word(const unsigned char* p, int n) const {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) {
      const int at = big_ ? k : n - 1 - k;
      v = (v << 8) | p[at];
    }
    return v;
  }
  std::uint32_t u32(std::size_t at) const {
    return static_cast<std::uint32_t>(word(data_ + at, 4));
  }

  // The element at `at`, inside [at, end); `at` moves past it and its
  // padding.
  Element element(std::size_t& at, std::size_t end) const {
    if (at > end || end - at < 8) refuse("an element is cut short");
    const std::uint32_t first = u32(at);
    Element e;
    if (first >> 16) {
      e.type = first & 0xFFFF;
      e.size = first >> 16;
      if (e.size > 4) refuse("a short element is too long");
      e.bytes = data_ + at + 4;
      at += 8;
      return e;
    }
    e.type = first;
    e.size = u32(at + 4);
    const std::uint64_t padded = (std::uint64_t{e.size} + 7) / 8 * 8;
    if (padded > end - at - 8) refuse("an element runs past its parent");
    e.bytes = data_ + at + 8;
    at += 8 + static_cast<std::size_t>(padded);
    return e;
  }

  Array array(std::size_t& at, std::size_t end, int depth,
              std::string* name) const;

 private:
  void numbers(const Element& e, Array& a) const;
  void chars(const Element& e, Array& a) const;
  void sparse(std::size_t& at, std::size_t end, Array& a) const;

  const unsigned char* data_;
  bool big_;
};

std::size_t typeSize(std::uint32_t type) {
  switch (type) {
    case 1: case 2: case 16: return 1;   // int8, uint8, utf8
    case 3: case 4: case 17: return 2;   // int16, uint16, utf16
    case 5: case 6: case 7: return 4;    // int32, uint32, single
    case 9: case 12: case 13: return 8;  // double, int64, uint64
    default: return 0;
  }
}

// A stored number, widened without loss.
struct Stored {
  bool floating;
  bool negative;
  std::uint64_t magnitude;  // integers
  double real;              // floating ones
};

Stored stored(std::uint32_t type, std::uint64_t raw) {
  Stored s{false, false, raw, 0};
  auto signedOf = [&](int bits) {
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    if (raw & sign) {
      s.negative = true;
      // Two's complement magnitude within `bits` bits.
      const std::uint64_t mask =
          bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      s.magnitude = ((~raw) & mask) + 1;
    }
  };
  switch (type) {
    case 1: signedOf(8); break;
    case 3: signedOf(16); break;
    case 5: signedOf(32); break;
    case 12: signedOf(64); break;
    case 7: {
      float f;
      const std::uint32_t b = static_cast<std::uint32_t>(raw);
      std::memcpy(&f, &b, 4);
      s.floating = true;
      s.real = f;
      break;
    }
    case 9:
      s.floating = true;
      std::memcpy(&s.real, &raw, 8);
      break;
    default:
      break;
  }
  return s;
}

bool isZero(const Stored& s) {
  return s.floating ? s.real == 0 : s.magnitude == 0;
}

// The value in class cls (6..15), as that class's bits.
std::uint64_t inClass(std::uint32_t cls, const Stored& s) {
  if (cls == 6 || cls == 7) {
    double d;
    if (s.floating) {
      d = s.real;
    } else {
      // Exactly representable or correctly rounded by the conversion of a
      // 64-bit integer.
      d = s.negative ? -static_cast<double>(s.magnitude)
                     : static_cast<double>(s.magnitude);
      if (s.negative && s.magnitude == (std::uint64_t{1} << 63)) d = -0x1p63;
    }
    if (cls == 6) {
      std::uint64_t b;
      std::memcpy(&b, &d, 8);
      return b;
    }
    float f;
    if (std::isnan(d)) {
      f = std::numeric_limits<float>::quiet_NaN();
    } else if (std::fabs(d) >= 0x1.ffffffp127) {
      f = d > 0 ? HUGE_VALF : -HUGE_VALF;
    } else {
      f = static_cast<float>(d);
    }
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  // Integer classes: 8 int8, 9 uint8, 10 int16, 11 uint16, 12 int32,
  // 13 uint32, 14 int64, 15 uint64.
  const int bits = 8 << ((cls - 8) / 2);
  const bool isSigned = (cls % 2) == 0;
  const std::uint64_t maxPos =
      isSigned ? (std::uint64_t{1} << (bits - 1)) - 1
               : (bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1);
  const std::uint64_t maxNeg = isSigned ? std::uint64_t{1} << (bits - 1) : 0;
  bool negative;
  std::uint64_t magnitude;
  if (s.floating) {
    if (std::isnan(s.real)) return 0;
    // Halves away from zero (d - trunc(d) is exact).
    const double t = std::trunc(s.real);
    const double r = std::fabs(s.real - t) >= 0.5 ? t + std::copysign(1.0, s.real) : t;
    negative = r < 0;
    const double m = std::fabs(r);
    if (m >= 0x1p64) {
      magnitude = ~std::uint64_t{0};
    } else {
      magnitude = static_cast<std::uint64_t>(m);
    }
  } else {
    negative = s.negative;
    magnitude = s.magnitude;
  }
  std::uint64_t v;
  if (negative) {
    magnitude = std::min(magnitude, maxNeg);
    v = ~magnitude + 1;  // two's complement
  } else {
    v = std::min(magnitude, maxPos);
  }
  return bits == 64 ? v : v & ((std::uint64_t{1} << bits) - 1);
}

void Reader::numbers(const Element& e, Array& a) const {
  const std::size_t size = typeSize(e.type);
  if (size == 0 || e.type == 16 || e.type == 17) {
    refuse("numbers of an unknown type");
  }
  if (e.size != a.numel() * size) refuse("numbers do not match dimensions");
  for (std::uint64_t k = 0; k < a.numel(); ++k) {
    const Stored s = stored(e.type, word(e.bytes + k * size, static_cast<int>(size)));
    if (a.logical) {
      a.values.push_back(isZero(s) ? 0 : 1);
    } else {
      a.values.push_back(inClass(a.cls, s));
    }
  }
}

// Appends the UTF-16 units of strict UTF-8 text; false when it is not.
bool utf8Units(const unsigned char* p, std::size_t n,
               std::vector<std::uint64_t>& out) {
  for (std::size_t i = 0; i < n;) {
    const unsigned c = p[i];
    std::uint32_t cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if (c >= 0xC2 && c < 0xE0) {
      cp = c & 0x1F;
      len = 2;
    } else if (c >= 0xE0 && c < 0xF0) {
      cp = c & 0x0F;
      len = 3;
    } else if (c >= 0xF0 && c < 0xF5) {
      cp = c & 0x07;
      len = 4;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    if (cp >= 0x10000) {
      out.push_back(0xD800 + ((cp - 0x10000) >> 10));
      out.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out.push_back(cp);
    }
    i += len;
  }
  return true;
}

void Reader::chars(const Element& e, Array& a) const {
  const std::uint64_t n = a.numel();
  switch (e.type) {
    case 1: case 2:
      if (e.size != n) refuse("characters do not match dimensions");
      for (std::uint64_t k = 0; k < n; ++k) a.values.push_back(e.bytes[k]);
      return;
    case 3: case 4: case 17:
      if (e.size != 2 * n) refuse("characters do not match dimensions");
      for (std::uint64_t k = 0; k < n; ++k) {
        a.values.push_back(word(e.bytes + 2 * k, 2));
      }
      return;
    case 16: {
      if (!utf8Units(e.bytes, e.size, a.values)) refuse("UTF-8 that is not");
      if (a.values.size() == n) return;
      // A row whose dimensions count the bytes: a row of its characters.
      if (a.dims.size() == 2 && a.dims[0] == 1 && e.size == n) {
        a.dims[1] = a.values.size();
        return;
      }
      refuse("characters do not match dimensions");
    }
    default:
      refuse("characters of an unknown type");
  }
}

void Reader::sparse(std::size_t& at, std::size_t end, Array& a) const {
  if (a.dims.size() != 2) refuse("a sparse array that is not 2-d");
  const Element ir = element(at, end);
  const Element jc = element(at, end);
  if ((ir.type != 5 && ir.type != 6) || (jc.type != 5 && jc.type != 6) ||
      ir.size % 4 || jc.size != 4 * (a.dims[1] + 1)) {
    refuse("sparse indices are damaged");
  }
  for (std::uint64_t j = 0; j <= a.dims[1]; ++j) {
    a.jc.push_back(word(jc.bytes + 4 * j, 4));
    if ((j == 0 && a.jc[0] != 0) || (j > 0 && a.jc[j] < a.jc[j - 1])) {
      refuse("sparse column starts are damaged");
    }
  }
  const std::uint64_t nnz = a.jc.back();
  if (nnz > ir.size / 4) refuse("sparse indices are damaged");
  for (std::uint64_t k = 0; k < nnz; ++k) {
    a.ir.push_back(word(ir.bytes + 4 * k, 4));
    if (a.ir.back() >= a.dims[0]) refuse("a sparse row index is outside");
  }
  for (int part = 0; part < (a.complex ? 2 : 1); ++part) {
    const Element e = element(at, end);
    const std::size_t size = typeSize(e.type);
    if (size == 0 || e.type == 16 || e.type == 17 || e.size != (ir.size / 4) * size) {
      refuse("sparse values do not match the indices");
    }
    for (std::uint64_t k = 0; k < nnz; ++k) {
      const Stored s = stored(e.type, word(e.bytes + k * size, static_cast<int>(size)));
      a.values.push_back(a.logical ? (isZero(s) ? 0 : 1) : inClass(6, s));
    }
  }
}

Array Reader::array(std::size_t& at, std::size_t end, int depth,
                    std::string* name) const {
  if (depth > kMaxDepth) refuse("arrays nest too deep");
  if (end - at < 8 || u32(at) != 14) refuse("an array is expected");
  const std::uint64_t declared = u32(at + 4);
  at += 8;
  if (declared > end - at) refuse("an array runs past its parent");
  const std::size_t limit = at + static_cast<std::size_t>(declared);
  Array a;
  if (declared == 0) {
    a.dims = {0, 0};
    return a;  // [] written as an empty element
  }
  const Element flags = element(at, limit);
  if (flags.type != 6 || flags.size != 8) refuse("array flags are damaged");
  const std::uint32_t f = static_cast<std::uint32_t>(word(flags.bytes, 4));
  a.cls = f & 0xFF;
  a.complex = f & 0x800;
  a.logical = f & 0x200;
  const Element dims = element(at, limit);
  if (dims.type != 5 || dims.size < 8 || dims.size % 4) {
    refuse("dimensions are damaged");
  }
  std::uint64_t numel = 1;
  for (std::uint32_t k = 0; k < dims.size / 4; ++k) {
    const std::uint64_t d = word(dims.bytes + 4 * k, 4);
    if (d > 0x7FFFFFFF) refuse("dimensions are damaged");
    a.dims.push_back(d);
    numel *= d;
    if (numel > kMaxNumel) refuse("too many elements");
  }
  const Element nameEl = element(at, limit);
  if (nameEl.type != 1 && nameEl.type != 2) refuse("a name is damaged");
  if (name) name->assign(reinterpret_cast<const char*>(nameEl.bytes), nameEl.size);

  if (a.cls >= 6 && a.cls <= 15) {
    a.kind = Kind::Numeric;
    for (int part = 0; part < (a.complex ? 2 : 1); ++part) {
      numbers(element(at, limit), a);
    }
  } else if (a.cls == 4) {
    a.kind = Kind::Char;
    if (a.complex) refuse("complex characters");
    if (at == limit && numel == 0) return a;
    chars(element(at, limit), a);
  } else if (a.cls == 5) {
    a.kind = Kind::Sparse;
    sparse(at, limit, a);
  } else if (a.cls == 1) {
    a.kind = Kind::Cell;
    for (std::uint64_t k = 0; k < numel; ++k) {
      a.elements.push_back(array(at, limit, depth + 1, nullptr));
    }
  } else if (a.cls == 2) {
    a.kind = Kind::Struct;
    const Element len = element(at, limit);
    if (len.type != 5 || len.size != 4) refuse("field-name length is damaged");
    const std::uint64_t width = word(len.bytes, 4);
    const Element names = element(at, limit);
    if (width == 0 || (names.type != 1 && names.type != 2) ||
        names.size % width) {
      refuse("field names are damaged");
    }
    for (std::uint64_t k = 0; k < names.size / width; ++k) {
      const char* slot = reinterpret_cast<const char*>(names.bytes) + k * width;
      a.fields.emplace_back(slot, strnlen(slot, width));
    }
    if (!a.fields.empty() && numel > kMaxNumel / a.fields.size()) {
      refuse("too many elements");
    }
    for (std::uint64_t k = 0; k < numel * a.fields.size(); ++k) {
      a.elements.push_back(array(at, limit, depth + 1, nullptr));
    }
  } else {
    refuse("a class that is not read");
  }
  return a;
}

bool inflateAll(const unsigned char* data, std::size_t n, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(n);
  unsigned char buf[16384];
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(reinterpret_cast<char*>(buf), sizeof buf - z.avail_out);
  } while (rc != Z_STREAM_END && out.size() <= kMaxInflated &&
           (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  return rc == Z_STREAM_END && out.size() <= kMaxInflated;
}

}  // namespace

std::uint64_t Array::numel() const {
  std::uint64_t n = 1;
  for (std::uint64_t d : dims) n *= d;
  return n;
}

bool Array::operator==(const Array& o) const {
  return kind == o.kind && cls == o.cls && logical == o.logical &&
         complex == o.complex && dims == o.dims && values == o.values &&
         jc == o.jc && ir == o.ir && elements == o.elements &&
         fields == o.fields;
}

bool decode(std::string_view file, std::vector<Variable>& out,
            std::string& why) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 128) {
    why = "shorter than a header";
    return false;
  }
  bool big;
  if (p[126] == 'I' && p[127] == 'M') {
    big = false;
  } else if (p[126] == 'M' && p[127] == 'I') {
    big = true;
  } else {
    why = "no byte-order mark";
    return false;
  }
  const Reader top(p, big);
  const std::uint64_t version = top.word(p + 124, 2);
  if (version != 0x0100) {
    why = "not MAT 5";
    return false;
  }
  try {
    std::size_t at = 128;
    while (at < file.size()) {
      if (file.size() - at < 8) refuse("a variable is cut short");
      const std::uint32_t type = top.u32(at);
      Variable v;
      if (type == 14) {
        v.value = top.array(at, file.size(), 0, &v.name);
        at = (at + 7) / 8 * 8;
      } else if (type == 15) {
        const std::uint64_t n = top.u32(at + 4);
        if (n > file.size() - at - 8) refuse("a variable is cut short");
        std::string inner;
        if (!inflateAll(p + at + 8, static_cast<std::size_t>(n), inner)) {
          refuse("a compressed variable does not inflate");
        }
        const Reader r(reinterpret_cast<const unsigned char*>(inner.data()),
                       big);
        std::size_t in = 0;
        v.value = r.array(in, inner.size(), 0, &v.name);
        at += 8 + static_cast<std::size_t>(n);
      } else {
        refuse("an element that is no variable");
      }
      out.push_back(std::move(v));
    }
  } catch (const Failure& f) {
    why = f.why;
    return false;
  }
  return true;
}

double asDouble(std::uint32_t cls, std::uint64_t bits) {
  switch (cls) {
    case 6: { double d; std::memcpy(&d, &bits, 8); return d; }
    case 7: {
      const std::uint32_t b = static_cast<std::uint32_t>(bits);
      float f;
      std::memcpy(&f, &b, 4);
      return f;
    }
    case 8: return static_cast<std::int8_t>(bits);
    case 10: return static_cast<std::int16_t>(bits);
    case 12: return static_cast<std::int32_t>(bits);
    case 14: return static_cast<double>(static_cast<std::int64_t>(bits));
    default: return static_cast<double>(bits);
  }
}

std::string describe(const Array& a) {
  std::ostringstream s;
  static const char* kinds[] = {"numeric", "char", "cell", "struct", "sparse"};
  s << kinds[static_cast<int>(a.kind)] << " class " << a.cls
    << (a.logical ? " logical" : "") << (a.complex ? " complex" : "") << " [";
  for (std::size_t k = 0; k < a.dims.size(); ++k) s << (k ? " " : "") << a.dims[k];
  s << "]";
  if (a.kind == Kind::Numeric || a.kind == Kind::Sparse) {
    s << " {";
    for (std::size_t k = 0; k < a.values.size() && k < 8; ++k) {
      s << (k ? " " : "") << asDouble(a.kind == Kind::Sparse ? 6 : a.cls, a.values[k]);
    }
    s << "}";
  } else if (a.kind == Kind::Char) {
    s << " '";
    for (std::size_t k = 0; k < a.values.size() && k < 40; ++k) {
      const std::uint64_t u = a.values[k];
      if (u >= 32 && u < 127) {
        s << static_cast<char>(u);
      } else {
        s << "\\u" << std::hex << u << std::dec;
      }
    }
    s << "'";
  } else if (a.kind == Kind::Struct) {
    s << " fields";
    for (const std::string& f : a.fields) s << " " << f;
  }
  return s.str();
}

}  // namespace matref
