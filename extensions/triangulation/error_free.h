// Error-free transformations of doubles: a sum or a product as an
// unevaluated pair hi + lo that holds it exactly. For round-to-nearest
// double arithmetic without fused multiply-adds (the module is built with
// -ffp-contract=off); exact as long as nothing overflows or underflows,
// with u = 2^-53:
// - twoSum: a + b = s + t exactly with s = fl(a + b), |t| <= u |s|
//   (Knuth; a difference is the sum with -b; t is NaN on overflow);
// - twoProduct: a b = p + e exactly with p = fl(a b), |e| <= u |p|
//   (Dekker, with Veltkamp's split of each factor into two halves of at
//   most 26 significant bits, whose four products are exact; the split
//   multiplies by 2^27 + 1, so the factors must stay below about 2^995).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_ERROR_FREE_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_ERROR_FREE_H_

namespace sweeptri {

// An unevaluated sum hi + lo.
struct Pair {
  double hi;
  double lo;
};

inline Pair twoSum(double a, double b) {
  const double s = a + b;
  const double bVirtual = s - a;
  const double aVirtual = s - bVirtual;
  return {s, (a - aVirtual) + (b - bVirtual)};
}

// a = hi + lo, each of at most 26 significant bits.
inline Pair halves(double a) {
  const double c = (0x1p27 + 1) * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// a b = hi + lo exactly, given the halves of a and b.
inline Pair twoProduct(double a, Pair ah, double b, Pair bh) {
  const double p = a * b;
  return {p, ((ah.hi * bh.hi - p) + ah.hi * bh.lo + ah.lo * bh.hi) + ah.lo * bh.lo};
}

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_ERROR_FREE_H_
