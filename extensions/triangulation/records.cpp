// Records and geometry of the sweep: bisectors, their intersections and the
// completion of edges.
#include <cmath>

#include "triangulation.h"

namespace sweeptri {

std::int32_t blockCountFor(std::int64_t siteCount) {
  return static_cast<std::int32_t>(std::sqrt(static_cast<double>(siteCount + 4)));
}

void* takeRecordBlock(SweepState& state, std::size_t bytes) {
  if (state.recordBlockCount == state.recordBlockCapacity) {
    // The list doubles; it holds a pointer per block of about sqrt(n) records.
    const std::int64_t grown = state.recordBlockCapacity < 64 ? 64 : 2 * state.recordBlockCapacity;
    auto* list = static_cast<void**>(mxCalloc(static_cast<mwSize>(grown), sizeof(void*)));
    for (std::int64_t i = 0; i < state.recordBlockCount; ++i) list[i] = state.recordBlocks[i];
    if (state.recordBlocks != nullptr) mxFree(state.recordBlocks);
    state.recordBlocks = list;
    state.recordBlockCapacity = grown;
  }
  void* block = mxCalloc(static_cast<mwSize>(bytes), 1);
  state.recordBlocks[state.recordBlockCount++] = block;
  return block;
}

void releaseSweepRecords(SweepState& state) {
  for (std::int64_t i = 0; i < state.recordBlockCount; ++i) mxFree(state.recordBlocks[i]);
  if (state.recordBlocks != nullptr) mxFree(state.recordBlocks);
  state.recordBlocks = nullptr;
  state.recordBlockCount = 0;
  state.recordBlockCapacity = 0;
  poolInit(state.edgePool);
  poolInit(state.halfEdgePool);
  for (SkipLink*& head : state.boundary.freeTowers) head = nullptr;
  if (state.queue.block != nullptr) mxFree(state.queue.block);
  state.queue = EventQueue{};
}

EdgeRecord* makeBisector(SweepState& state, PointRecord* s1, PointRecord* s2) {
  EdgeRecord* e = poolTake(state, state.edgePool);
  e->sites[0] = s1;
  e->sites[1] = s2;
  e->marks = 0;

  const double dx = s2->x - s1->x;
  const double dy = s2->y - s1->y;
  const double c = s1->x * dx + s1->y * dy + (dx * dx + dy * dy) * 0.5;
  if (std::fabs(dx) > std::fabs(dy)) {
    e->a = 1.0;
    e->b = dy / dx;
    e->c = c / dx;
  } else {
    e->b = 1.0;
    e->a = dx / dy;
    e->c = c / dy;
  }
  return e;
}

bool intersectBoundaries(SweepState& state, HalfEdge* el1, HalfEdge* el2, Vertex& v) {
  EdgeRecord* e1 = el1->edge;
  EdgeRecord* e2 = el2->edge;
  if (e1 == nullptr || e2 == nullptr) return false;
  if (e1->sites[1] == e2->sites[1]) return false;

  const double d = e1->a * e2->b - e1->b * e2->a;
  // Written so that a d that is not a number also counts as parallel, and
  // as one test of the magnitude: the sign of d is as good as random.
  if (!(std::fabs(d) >= 1e-10)) {
    if (!state.collinearWarned) {
      mexWarnMsgTxt(kCollinearWarning);
      state.collinearWarned = true;
    }
    return false;
  }
  const double xi = (e1->c * e2->b - e2->c * e1->b) / d;
  const double yi = (e2->c * e1->a - e1->c * e2->a) / d;

  // The half-edge whose upper site (sites[1]) comes first in site order
  // decides; chosen without branches, since either is as likely.
  const PointRecord* t1 = e1->sites[1];
  const PointRecord* t2 = e2->sites[1];
  const bool firstLower = (t1->y < t2->y) | ((t1->y == t2->y) & (t1->x < t2->x));
  const HalfEdge* el = firstLower ? el1 : el2;
  const double siteX = firstLower ? t1->x : t2->x;
  const bool rightOfSite = xi >= siteX;
  if (rightOfSite == (el->side == 0)) return false;
  v = Vertex{xi, yi};
  return true;
}

void setEndpoint(SweepState& state, EdgeRecord* e, std::int32_t k) {
  e->marks |= kEndpointSet << k;
  if ((e->marks & kEndpointMarks) != kEndpointMarks) return;
  poolGive(state.edgePool, e);
}

}  // namespace sweeptri
