// The beach line: a doubly linked list of half-edges between two sentinels,
// entered through a hash of 2 * blockCount slots by x. A slot is cleared as
// the half-edge it names is unlinked, so that every slot names a half-edge
// of the list or nothing.
#include "skip_index.h"
#include "triangulation.h"

namespace sweeptri {
namespace {

// Steps of the walk from the hash slot before the rest of the way is
// searched through the skip index. On scattered points the walk ends within
// a few steps, where it reads half-edges next to each other in the list;
// the index's search costs more per step and pays off on longer ways.
constexpr int kWalkSteps = 16;

// Until the towers are raised, walks go on past kWalkSteps: scattered
// points give a few such walks now and then, which cost less than keeping
// towers on every half-edge. The towers are raised when one walk reaches
// kLongestWalk steps, or when the steps past kWalkSteps of all walks so far
// exceed the sites taken plus the hash size. Either way a walk costs at
// most kLongestWalk steps, and all walks before the towers at most
// kWalkSteps + 1 steps per site plus the hash size.
constexpr int kLongestWalk = 256;

// Whether the walk, at its step past kWalkSteps, goes on through the
// towers (raised now if need be).
bool searchOn(SweepState& state, int steps) {
  BoundaryList& list = state.boundary;
  if (list.indexed) return true;
  ++list.stepsPastWalk;
  if (steps < kLongestWalk && list.stepsPastWalk <= state.siteIteratorPosition + list.hashSize) {
    return false;
  }
  buildIndex(state);
  return true;
}

inline void markOccupied(BoundaryList& list, std::int32_t b) {
  list.occupied[b >> 6] |= std::uint64_t{1} << (b & 63);
}

inline void markFree(BoundaryList& list, std::int32_t b) {
  list.occupied[b >> 6] &= ~(std::uint64_t{1} << (b & 63));
}

// The nearest occupied slot to b, where b itself is free: the one below
// when both are as near, as a search that tries b - i before b + i for
// i = 1, 2, ... finds it. Both exist: the end slots hold the sentinels.
std::int32_t nearestOccupied(const BoundaryList& list, std::int32_t b) {
  const std::uint64_t* bits = list.occupied;
  const std::int32_t bit = b & 63;
  std::int32_t word = b >> 6;
  std::uint64_t below = bits[word] & ((std::uint64_t{1} << bit) - 1);
  while (below == 0) below = bits[--word];
  const std::int32_t lower = word * 64 + 63 - __builtin_clzll(below);
  word = b >> 6;
  std::uint64_t above = bit == 63 ? 0 : bits[word] & ~((std::uint64_t{2} << bit) - 1);
  while (above == 0) above = bits[++word];
  const std::int32_t upper = word * 64 + __builtin_ctzll(above);
  return b - lower <= upper - b ? lower : upper;
}

// Takes slot b off the chain of the half-edge it names.
inline void detachSlot(BoundaryList& list, std::int32_t b) {
  const std::int32_t next = list.slotNext[b], previous = list.slotPrev[b];
  if (previous >= 0) {
    list.slotNext[previous] = next;
  } else {
    list.hash[b]->firstSlot = next;
  }
  if (next >= 0) list.slotPrev[next] = previous;
}

// Slot b, free or just taken off its chain, names he: first on he's chain.
inline void nameInSlot(BoundaryList& list, std::int32_t b, HalfEdge* he) {
  list.hash[b] = he;
  markOccupied(list, b);
  list.slotPrev[b] = -1;
  list.slotNext[b] = he->firstSlot;
  if (he->firstSlot >= 0) list.slotPrev[he->firstSlot] = b;
  he->firstSlot = b;
}

HalfEdge* blankHalfEdge(SweepState& state, EdgeRecord* edge, std::int32_t side) {
  HalfEdge* he = poolTake(state, state.halfEdgePool);
  he->edge = edge;
  he->side = side;
  he->queueSlot = -1;
  he->firstSlot = -1;
  he->level = 0;
  he->tower = nullptr;
  return he;
}

}  // namespace

void boundaryInit(SweepState& state, PointRecord* bottomSite) {
  BoundaryList& list = state.boundary;
  poolInit(state.halfEdgePool);
  list.bottomSite = bottomSite;
  list.hashSize = 2 * state.blockCount;
  const auto slots = static_cast<mwSize>(list.hashSize);
  list.hash = static_cast<HalfEdge**>(mxCalloc(slots, sizeof(HalfEdge*)));
  list.slotNext = static_cast<std::int32_t*>(mxCalloc(slots, sizeof(std::int32_t)));
  list.slotPrev = static_cast<std::int32_t*>(mxCalloc(slots, sizeof(std::int32_t)));
  list.occupied = static_cast<std::uint64_t*>(mxCalloc(slots / 64 + 1, sizeof(std::uint64_t)));
  for (std::int32_t i = 0; i < list.hashSize; ++i) list.hash[i] = nullptr;

  list.length = 0;
  list.indexed = false;
  list.stepsPastWalk = 0;
  list.levelDraws = 0;
  for (SkipLink*& head : list.freeTowers) head = nullptr;
  list.leftEnd = blankHalfEdge(state, nullptr, 0);
  list.rightEnd = blankHalfEdge(state, nullptr, 0);
  raiseSentinelTowers(state);
  list.leftEnd->left = nullptr;
  list.leftEnd->right = list.rightEnd;
  list.rightEnd->left = list.leftEnd;
  list.rightEnd->right = nullptr;
  // The sentinels' slots are on no chain: they never change.
  list.hash[0] = list.leftEnd;
  list.hash[list.hashSize - 1] = list.rightEnd;
  markOccupied(list, 0);
  markOccupied(list, list.hashSize - 1);
}

HalfEdge* newHalfEdge(SweepState& state, EdgeRecord* edge, std::int32_t side) {
  HalfEdge* he = blankHalfEdge(state, edge, side);
  ++state.boundary.length;
  if (state.boundary.indexed) raiseTower(state, he);
  return he;
}

void detachHalfEdge(SweepState& state, HalfEdge* he) {
  he->left->right = he->right;
  he->right->left = he->left;
  he->edge = deletedMark;
  BoundaryList& list = state.boundary;
  --list.length;
  const std::int32_t latest = he->firstSlot;
  for (std::int32_t b = latest; b >= 0; b = list.slotNext[b]) {
    list.hash[b] = nullptr;
    markFree(list, b);
  }
  he->firstSlot = -1;
  // The slot that named it last goes on naming the place where it stood,
  // through a neighbour: a later search from that slot would otherwise
  // start from the nearest slot still in use, which on grids and other
  // regular points is far away (nearly every slot is free by the time a
  // site looks it up). Only that slot is handed on, so that an unlink
  // stays as cheap as its chain.
  HalfEdge* heir = he->left != list.leftEnd ? he->left : he->right != list.rightEnd ? he->right : nullptr;
  if (latest >= 0 && heir != nullptr) nameInSlot(list, latest, heir);
  lowerTower(list, he);
}

HalfEdge* hashSlot(const SweepState& state, std::int32_t b) {
  const BoundaryList& list = state.boundary;
  if (b < 0 || b >= list.hashSize) return nullptr;
  return list.hash[b];
}

HalfEdge* findLeftBoundary(SweepState& state, const PointRecord* p) {
  BoundaryList& list = state.boundary;
  const std::int32_t b =
      bucketIndex((p->x - state.xMin) / state.xExtent * list.hashSize, list.hashSize);

  HalfEdge* he = list.hash[b];
  if (he == nullptr) he = list.hash[nearestOccupied(list, b)];

  // Right while p is right of the next half-edge, or left until p is right
  // of one; past kWalkSteps through the skip index once it stands, which
  // ends where the walk would wherever only a prefix of the beach line is
  // left of p.
  if (he == list.leftEnd || (he != list.rightEnd && isRightOf(he, p))) {
    for (int steps = 0;; ++steps) {
      HalfEdge* next = he->right;
      if (next == list.rightEnd || !isRightOf(next, p)) break;
      if (steps >= kWalkSteps && searchOn(state, steps)) {
        he = searchRightFrom(list, next, p);
        break;
      }
      he = next;
    }
  } else {
    for (int steps = 0;; ++steps) {
      he = he->left;
      if (he == list.leftEnd || isRightOf(he, p)) break;
      if (steps >= kWalkSteps && searchOn(state, steps)) {
        he = searchLeftFrom(list, he, p);
        break;
      }
    }
  }

  // The slot remembers the answer (the end slots never change).
  if (b > 0 && b < list.hashSize - 1 && list.hash[b] != he) {
    if (list.hash[b] != nullptr) detachSlot(list, b);
    nameInSlot(list, b, he);
  }
  return he;
}

}  // namespace sweeptri
