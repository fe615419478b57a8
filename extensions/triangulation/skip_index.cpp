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

void buildIndex(SweepState& state) {
  BoundaryList& list = state.boundary;
  list.indexed = true;
  HalfEdge* last[kTopLevel];
  for (HalfEdge*& he : last) he = list.leftEnd;
  for (HalfEdge* he = list.leftEnd->right; he != list.rightEnd; he = he->right) {
    raiseTower(state, he);
    for (std::int32_t l = 0; l < he->level; ++l) {
      last[l]->tower[l].next = he;
      he->tower[l].prev = last[l];
      last[l] = he;
    }
  }
  for (std::int32_t l = 0; l < kTopLevel; ++l) {
    last[l]->tower[l].next = list.rightEnd;
    list.rightEnd->tower[l].prev = last[l];
  }
}

void linkTower(HalfEdge* he) {
  // The nearest half-edge to the left that reaches each level: the walk
  // ends at leftEnd at the latest, which reaches every level.
  HalfEdge* before = he->left;
  for (std::int32_t l = 1; l <= he->level; ++l) {
    while (before->level < l) before = prevAt(before, l - 1);
    HalfEdge* after = before->tower[l - 1].next;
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
