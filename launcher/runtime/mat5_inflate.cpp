// Inflating compressed variables; see mat5_walker.h.

#include "mat5_walker.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace rt::detail::mat5 {

namespace {

// Deflate expands its input at most about 1032 times.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

}  // namespace

// Output grows in two stages, first the 8 tag bytes and then the size they declare, in steps of at
// most 64 KiB, so memory follows what really inflates. On failure `inner` may hold partial data.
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
    // Reached once with the tag complete and again with all declared bytes present. A declared
    // size of 0 leaves the limit at 8, so the next pass goes straight to the end check.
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
        // For n = 30 the bound is 1032 * 30 + 64 = 31024, so a declared 4 GB is refused before the
        // buffer grows.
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
      // A full output buffer can hide the end of the stream, so one spare byte is offered: left
      // unused at Z_STREAM_END, the data ended exactly; filled, there is more.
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
    // Drops the unfilled tail, since the comparison with `limit` counts real bytes only.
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
      // There was room for output, so Z_BUF_ERROR means the input ran out.
      why = rc == Z_BUF_ERROR ? "a compressed variable is cut short"
                              : "a compressed variable is damaged";
      break;
    }
  }
  bool trailing = zs.avail_in != 0;
  // Every break leads here, so zlib's state is released on failure too.
  inflateEnd(&zs);
  if (!ended) return false;
  if (trailing) {
    why = "a compressed variable holds bytes after its data";
    return false;
  }
  return true;
}

}  // namespace rt::detail::mat5
