// The skip index over the beach line (BoundaryList in triangulation.h):
// towers of random height on the half-edges, each level a doubly linked
// list of the half-edges that reach it, in beach-line order. The
// boundary list keeps it in step with the list itself; findLeftBoundary
// searches it when the walk from the hash slot runs long.
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_SKIP_INDEX_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_SKIP_INDEX_H_

#include "triangulation.h"

namespace sweeptri {

// A free tower of the given height (1 .. kTopLevel), from the free list of
// that height, refilled in blocks from mxCalloc.
SkipLink* takeTower(SweepState& state, std::int32_t level);

// The height of a new half-edge's tower: l with probability 3/4 * 4^-l,
// from the leading bits of a 64-bit linear congruential generator (its
// high bits are the well mixed ones); the same sequence in every call.
inline constexpr std::uint64_t kLevelMultiplier = 6364136223846793005u;
inline constexpr std::uint64_t kLevelIncrement = 1442695040888963407u;

// The height that the generator's state `bits` (just stepped) gives.
inline std::int32_t levelOf(std::uint64_t bits) {
  if ((bits >> 62) != 0) [[likely]] return 0;
  const std::int32_t level = __builtin_clzll(bits | 1) / 2;
  return level < kTopLevel ? level : kTopLevel;
}

inline std::int32_t drawLevel(BoundaryList& list) {
  list.levelDraws = list.levelDraws * kLevelMultiplier + kLevelIncrement;
  return levelOf(list.levelDraws);
}

// Gives a new half-edge a tower of random height (level 0: none).
inline void raiseTower(SweepState& state, HalfEdge* he) {
  he->level = drawLevel(state.boundary);
  he->tower = he->level > 0 ? takeTower(state, he->level) : nullptr;
}

// Gives both sentinels towers of full height, linked to each other.
void raiseSentinelTowers(SweepState& state);

// Raises a tower on every half-edge of the list and links them: from then
// on newHalfEdge raises one on every new half-edge. Until then the index is
// the sentinels alone, and costs nothing where every walk stays short.
// The heights are those of drawing one per half-edge in list order, left
// to right; the list is walked from both ends at once (the generator run
// backwards from its state after `length` draws for the right half), so
// that the two walks' cache misses overlap.
void buildIndex(SweepState& state);

// Takes he's tower out of the index and back to its free list.
void unlinkTower(BoundaryList& list, HalfEdge* he);
inline void lowerTower(BoundaryList& list, HalfEdge* he) {
  if (he->level > 0) unlinkTower(list, he);
}

// The half-edge immediately left of p, searched through the towers from a
// half-edge known to lie left of p or at it: `from` is leftEnd or p is
// right of it. The answer h is a place where the predicate changes: h is
// leftEnd or p is right of h, and h.right is rightEnd or p is not right of
// it. Wherever the predicate holds on a prefix of the beach line only,
// that is the one half-edge a walk along the list finds.
HalfEdge* searchRightFrom(const BoundaryList& list, HalfEdge* from, const PointRecord* p);

// As searchRightFrom, from a half-edge other than leftEnd that p is not
// right of: the answer lies left of `from`.
HalfEdge* searchLeftFrom(const BoundaryList& list, HalfEdge* from, const PointRecord* p);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_SKIP_INDEX_H_
