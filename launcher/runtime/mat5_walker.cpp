// Tags, data elements and the size bounds of an array element; see
// mat5_walker.h.

#include "mat5_walker.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace rt::detail::mat5 {

// The tag at `at`; its data, padded to 8 bytes, must lie inside the span.
bool Walker::tag(const Span& s, std::size_t at, Tag& t,
                 const std::string& where) {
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
void Walker::putData(std::uint32_t type, const unsigned char* data,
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

// A cell or field: a whole miMATRIX element.
bool Walker::child(const Span& s, std::size_t& at, int depth,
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
bool Walker::array(const unsigned char* base, std::size_t begin,
                   std::size_t limit, std::uint64_t declared, int depth,
                   bool top, const std::string& where, std::string* nameOut,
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

}  // namespace rt::detail::mat5
