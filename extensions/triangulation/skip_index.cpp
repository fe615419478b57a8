// The skip index over the beach line (skip_index.h).
#include "skip_index.h"

#include <cstring>

namespace sweeptri {
namespace {

// The neighbours at level l >= 0: the list itself at level 0.
inline HalfEdge* nextAt(const HalfEdge* he, std::int32_t l) {
  return l == 0 ? he->right : he->tower[l - 1].next;
}

inline HalfEdge* prevAt(const HalfEdge* he, std::int32_t l) {
  return l == 0 ? he->left : he->tower[l - 1].prev;
}

}  // namespace

// A free tower holds the link to the next free one of its height in its
// first bytes.
SkipLink* takeTower(SweepState& state, std::int32_t level) {
  SkipLink*& head = state.boundary.freeTowers[level];
  if (head == nullptr) {
    // Heights above 1 are rarer by 4 per level; their blocks are smaller.
    std::int32_t count = state.blockCount >> (2 * (level - 1));
    if (count < 4) count = 4;
    auto* block = static_cast<SkipLink*>(
        mxCalloc(static_cast<mwSize>(count) * static_cast<mwSize>(level), sizeof(SkipLink)));
    for (std::int32_t i = 0; i < count; ++i) {
      SkipLink* tower = block + static_cast<std::ptrdiff_t>(i) * level;
      SkipLink* next = i + 1 < count ? tower + level : nullptr;
      std::memcpy(static_cast<void*>(tower), &next, sizeof next);
    }
    head = block;
  }
  SkipLink* tower = head;
  std::memcpy(&head, static_cast<const void*>(tower), sizeof head);
  return tower;
}

namespace {

// Carries on down from z, which reaches level l and whose neighbour there
// is bound (rightEnd, or a half-edge p is not right of), to the last
// half-edge before bound that p is right of, or z itself.
HalfEdge* descend(HalfEdge* z, HalfEdge* bound, std::int32_t l, const PointRecord* p) {
  while (l > 0) {
    --l;
    for (;;) {
      HalfEdge* y = nextAt(z, l);
      if (y == bound) break;
      if (!isRightOf(y, p)) {
        bound = y;
        break;
      }
      z = y;
    }
  }
  return z;
}

}  // namespace

void raiseSentinelTowers(SweepState& state) {
  BoundaryList& list = state.boundary;
  HalfEdge* ends[2] = {list.leftEnd, list.rightEnd};
  for (HalfEdge* end : ends) {
    end->level = kTopLevel;
    end->tower = takeTower(state, kTopLevel);
  }
  for (std::int32_t l = 0; l < kTopLevel; ++l) {
    list.leftEnd->tower[l] = SkipLink{list.rightEnd, nullptr};
    list.rightEnd->tower[l] = SkipLink{nullptr, list.leftEnd};
  }
}

namespace {

// The generator's state after `steps` more draws from `state`: the affine
// step s -> a s + c composed `steps` times, by squaring.
std::uint64_t drawsAhead(std::uint64_t state, std::uint64_t steps) {
  std::uint64_t a = kLevelMultiplier, c = kLevelIncrement;
  for (; steps != 0; steps >>= 1) {
    if ((steps & 1) != 0) state = a * state + c;
    c = a * c + c;
    a *= a;
  }
  return state;
}

// The inverse of the multiplier modulo 2^64 (it is odd), by Newton's
// iteration: each step doubles the correct low bits.
constexpr std::uint64_t inverseMultiplier() {
  std::uint64_t inverse = kLevelMultiplier;
  for (int i = 0; i < 6; ++i) inverse *= 2 - kLevelMultiplier * inverse;
  return inverse;
}
static_assert(inverseMultiplier() * kLevelMultiplier == 1);

}  // namespace

void buildIndex(SweepState& state) {
  BoundaryList& list = state.boundary;
  list.indexed = true;
  // Position i (from 0, left to right) takes the state after i + 1 draws.
  // The left walk steps the generator on; the right walk starts from the
  // state after `length` draws and steps it back.
  std::uint64_t leftDraws = list.levelDraws;
  std::uint64_t rightDraws = drawsAhead(list.levelDraws, static_cast<std::uint64_t>(list.length));
  list.levelDraws = rightDraws;
  constexpr std::uint64_t kInverse = inverseMultiplier();
  HalfEdge* last[kTopLevel];   // the left walk's latest of each level
  HalfEdge* first[kTopLevel];  // the right walk's latest of each level
  for (HalfEdge*& he : last) he = list.leftEnd;
  for (HalfEdge*& he : first) he = list.rightEnd;
  HalfEdge* x = list.leftEnd->right;
  HalfEdge* y = list.rightEnd->left;
  // The walks meet when x has passed y; a half-edge is raised by one walk.
  while (x != y->right) {
    leftDraws = leftDraws * kLevelMultiplier + kLevelIncrement;
    if (const std::int32_t level = levelOf(leftDraws); level > 0) {
      x->level = level;
      x->tower = takeTower(state, level);
      for (std::int32_t l = 0; l < level; ++l) {
        last[l]->tower[l].next = x;
        x->tower[l].prev = last[l];
        last[l] = x;
      }
    }
    x = x->right;
    if (x == y->right) break;
    if (const std::int32_t level = levelOf(rightDraws); level > 0) {
      y->level = level;
      y->tower = takeTower(state, level);
      for (std::int32_t l = 0; l < level; ++l) {
        first[l]->tower[l].prev = y;
        y->tower[l].next = first[l];
        first[l] = y;
      }
    }
    rightDraws = (rightDraws - kLevelIncrement) * kInverse;
    y = y->left;
  }
  for (std::int32_t l = 0; l < kTopLevel; ++l) {
    last[l]->tower[l].next = first[l];
    first[l]->tower[l].prev = last[l];
  }
}

void linkTower(HalfEdge* he) {
  // At each level the nearest half-edges on either side that reach it:
  // one step left and one right at the level below, until either side
  // reaches one, and the other neighbour is its link. The walks end at the
  // sentinels at the latest, which reach every level. Walking both ways
  // takes fewer steps, and the two loads of a step are independent, so
  // that their cache misses overlap.
  HalfEdge* before = he->left;
  HalfEdge* after = he->right;
  for (std::int32_t l = 1; l <= he->level; ++l) {
    for (;;) {
      if (before->level >= l) {
        after = before->tower[l - 1].next;
        break;
      }
      if (after->level >= l) {
        before = after->tower[l - 1].prev;
        break;
      }
      before = prevAt(before, l - 1);
      after = nextAt(after, l - 1);
    }
    he->tower[l - 1] = SkipLink{after, before};
    before->tower[l - 1].next = he;
    after->tower[l - 1].prev = he;
  }
}

void unlinkTower(BoundaryList& list, HalfEdge* he) {
  const std::int32_t level = he->level;
  for (std::int32_t l = 0; l < level; ++l) {
    const SkipLink link = he->tower[l];
    link.prev->tower[l].next = link.next;
    link.next->tower[l].prev = link.prev;
  }
  SkipLink*& head = list.freeTowers[level];
  std::memcpy(static_cast<void*>(he->tower), &head, sizeof head);
  head = he->tower;
  he->tower = nullptr;
  he->level = 0;
}

HalfEdge* searchRightFrom(const BoundaryList& list, HalfEdge* from, const PointRecord* p) {
  // Up while the next half-edge at the level is still left of p, one level
  // each time the walk stands on a taller tower; then down from there.
  HalfEdge* x = from;
  std::int32_t l = 0;
  for (;;) {
    HalfEdge* y = nextAt(x, l);
    if (y == list.rightEnd || !isRightOf(y, p)) return descend(x, y, l, p);
    x = y;
    if (x->level > l) ++l;
  }
}

HalfEdge* searchLeftFrom(const BoundaryList& list, HalfEdge* from, const PointRecord* p) {
  HalfEdge* x = from;
  std::int32_t l = 0;
  for (;;) {
    HalfEdge* y = prevAt(x, l);
    if (y == list.leftEnd || isRightOf(y, p)) return descend(y, x, l, p);
    x = y;
    if (x->level > l) ++l;
  }
}

}  // namespace sweeptri
