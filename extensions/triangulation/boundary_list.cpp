// The beach line: a doubly linked list of half-edges between two sentinels,
// entered through a hash of 2 * blockCount slots by x whose stale slots are
// cleaned lazily when read.
#include "triangulation.h"

namespace sweeptri {

void boundaryInit(SweepState& state, PointRecord* bottomSite) {
  BoundaryList& list = state.boundary;
  poolInit(state.halfEdgePool);
  list.bottomSite = bottomSite;
  list.hashSize = 2 * state.blockCount;
  list.hash = static_cast<HalfEdge**>(
      mxCalloc(static_cast<mwSize>(list.hashSize), sizeof(HalfEdge*)));
  for (std::int32_t i = 0; i < list.hashSize; ++i) list.hash[i] = nullptr;

  list.leftEnd = newHalfEdge(state, nullptr, 0);
  list.rightEnd = newHalfEdge(state, nullptr, 0);
  list.leftEnd->left = nullptr;
  list.leftEnd->right = list.rightEnd;
  list.rightEnd->left = list.leftEnd;
  list.rightEnd->right = nullptr;
  list.hash[0] = list.leftEnd;
  list.hash[list.hashSize - 1] = list.rightEnd;
}

HalfEdge* newHalfEdge(SweepState& state, EdgeRecord* edge, std::int32_t side) {
  HalfEdge* he = poolTake(state, state.halfEdgePool);
  he->edge = edge;
  he->side = side;
  he->vertex = nullptr;
  he->queueSlot = -1;
  he->hashRefs = 0;
  return he;
}

HalfEdge* hashSlot(SweepState& state, std::int32_t b) {
  BoundaryList& list = state.boundary;
  if (b < 0 || b >= list.hashSize) return nullptr;
  HalfEdge* he = list.hash[b];
  if (he == nullptr || he->edge != deletedMark) return he;
  list.hash[b] = nullptr;
  if (--he->hashRefs == 0) poolGive(state.halfEdgePool, he);
  return nullptr;
}

HalfEdge* findLeftBoundary(SweepState& state, const PointRecord* p) {
  BoundaryList& list = state.boundary;
  const std::int32_t b =
      bucketIndex((p->x - state.xMin) / state.xExtent * list.hashSize, list.hashSize);

  HalfEdge* he = hashSlot(state, b);
  if (he == nullptr) {
    // Ends within hashSize steps: the first and last slots hold the sentinels.
    for (std::int32_t i = 1;; ++i) {
      if ((he = hashSlot(state, b - i)) != nullptr) break;
      if ((he = hashSlot(state, b + i)) != nullptr) break;
    }
  }

  if (he == list.leftEnd || (he != list.rightEnd && isRightOf(he, p))) {
    do {
      he = he->right;
    } while (he != list.rightEnd && isRightOf(he, p));
    he = he->left;
  } else {
    do {
      he = he->left;
    } while (he != list.leftEnd && !isRightOf(he, p));
  }

  if (b > 0 && b < list.hashSize - 1) {
    if (list.hash[b] != nullptr) --list.hash[b]->hashRefs;
    list.hash[b] = he;
    ++he->hashRefs;
  }
  return he;
}

}  // namespace sweeptri
