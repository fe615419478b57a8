// The sweep: site events insert a new site's arc into the beach line, circle
// events remove an arc at a Voronoi vertex and write its Delaunay triangle.
#include "module_error.h"
#include "result_check.h"
#include "triangulation.h"

namespace sweeptri {

void emitTriangle(SweepState& state, const PointRecord* s1, const PointRecord* s2,
                  const PointRecord* s3) {
  if (state.triangleCount >= state.triangleCapacity) orovela::extension::fail(kCapacityError);
  checkRow(state, s1, s2, s3);
  double* row = state.writePosition;
  const std::int64_t columnStride = state.triangleCapacity;
  row[0] = static_cast<double>(s1->index) + 1.0;
  row[columnStride] = static_cast<double>(s2->index) + 1.0;
  row[2 * columnStride] = static_cast<double>(s3->index) + 1.0;
  ++state.writePosition;
  ++state.triangleCount;
}

namespace {

// A new site's arc splits the arc above it: two half-edges of the bisector of
// the two sites go in, and the neighbours' circle events are renewed.
void siteEvent(SweepState& state, PointRecord* newSite) {
  HalfEdge* lbnd = findLeftBoundary(state, newSite);
  HalfEdge* rbnd = lbnd->right;
  PointRecord* bot = rightSiteOf(state, lbnd);
  EdgeRecord* e = makeBisector(state, bot, newSite);

  HalfEdge* bis = newHalfEdge(state, e, 0);
  insertAfter(lbnd, bis);
  Vertex p;
  if (intersectBoundaries(state, lbnd, bis, p)) {
    queueReplace(state, lbnd, p, pointDistance(p, newSite));
  }
  HalfEdge* bis2 = newHalfEdge(state, e, 1);
  insertAfter(bis, bis2);
  if (intersectBoundaries(state, bis2, rbnd, p)) {
    queueInsert(state, bis2, p, pointDistance(p, newSite));
  }
}

// The arc between lbnd and its right neighbour vanishes at lbnd's vertex:
// one triangle, two finished half-edges, one new one. lbnd's event leaves
// the queue last, handing its slot to the new half-edge's event if it has
// one (queueHandOver); the events and their order are those of popping it
// first.
void circleEvent(SweepState& state) {
  HalfEdge* lbnd = queueMin(state);
  HalfEdge* llbnd = lbnd->left;
  HalfEdge* rbnd = lbnd->right;
  HalfEdge* rrbnd = rbnd->right;
  // The neighbours' edges meet the new bisector at the end: fetched now,
  // they come from memory while the row is written and the arc removed.
  __builtin_prefetch(llbnd->edge);
  __builtin_prefetch(rrbnd->edge);
  PointRecord* bot = leftSiteOf(state, lbnd);
  PointRecord* top = rightSiteOf(state, rbnd);
  PointRecord* mid = rightSiteOf(state, lbnd);
  emitTriangle(state, bot, top, mid);
  // The check of the row's edges keeps the far corners' coordinates in the
  // edges, read here once while the three sites are at hand.
  PointRecord* const row[3] = {bot, top, mid};
  checkRowNeighbours(state, row, llbnd, rrbnd);
  const auto rowNumber = static_cast<std::int32_t>(state.triangleCount - 1);
  const double botX = bot->x, botY = bot->y, topX = top->x, topY = top->y;
  const double midX = mid->x, midY = mid->y;
  noteRowEdge<1>(state, lbnd->edge, row, topX, topY, rowNumber);
  noteRowEdge<0>(state, rbnd->edge, row, botX, botY, rowNumber);

  setEndpoint(state, lbnd->edge, lbnd->side);
  setEndpoint(state, rbnd->edge, rbnd->side);
  detachHalfEdge(state, lbnd);
  queueRemove(state, rbnd);
  unlinkHalfEdge(state, rbnd);

  std::int32_t side = 0;
  if (bot->y > top->y) {
    PointRecord* lower = top;
    top = bot;
    bot = lower;
    side = 1;
  }
  EdgeRecord* e = makeBisector(state, bot, top);
  HalfEdge* bis = newHalfEdge(state, e, side);
  insertAfter(llbnd, bis);
  // The row's edge opposite mid runs from bot to top, its first two
  // columns: clockwise unless the sites were swapped.
  noteNewRowEdge(e, midX, midY, rowNumber, 2, side == 0);
  setEndpoint(state, e, 1 - side);

  Vertex p;
  if (intersectBoundaries(state, llbnd, bis, p)) {
    queueReplace(state, llbnd, p, pointDistance(p, bot));
  }
  if (intersectBoundaries(state, bis, rrbnd, p)) {
    queueHandOver(state, lbnd, bis, p, pointDistance(p, bot));
  } else {
    queueRemove(state, lbnd);
  }
  poolGive(state.halfEdgePool, lbnd);
}

}  // namespace

void runSweep(SweepState& state) {
  queueInit(state);
  PointRecord* bottomSite = nextSite(state);
  boundaryInit(state, bottomSite);
  PointRecord* newSite = nextSite(state);

  // Ends: every site event consumes a site, and every circle event removes a
  // net one half-edge of the two that each site event adds. So there are at
  // most 2n - 2 circle events and rows, within the capacity.
  //
  // Ends early once the rows are sure to be rebuilt (checkFailed) and the
  // collinear warning is given: the rest of the sweep could only write rows
  // that the rebuild replaces, made from the sites in their order alone, and
  // give no further warning.
  //
  // Ends too when the beach line grows past its limit: the rows are then
  // rebuilt, and the collinear warning is given only if the sweep gave it
  // before it ended.
  const std::int64_t beachLimit = beachLineLimit(state.siteCount);
  for (;;) {
    if (state.checkFailed && state.collinearWarned) break;
    EventPoint star{0, 0};
    const bool queued = !queueIsEmpty(state);
    if (queued) star = queueMinPoint(state);
    if (newSite != nullptr &&
        (!queued || newSite->y < star.y || (newSite->y == star.y && newSite->x < star.x))) {
      siteEvent(state, newSite);
      newSite = nextSite(state);
      if (state.boundary.length > beachLimit) {
        state.checkFailed = true;
        break;
      }
    } else if (queued) {
      circleEvent(state);
    } else {
      break;
    }
  }
}

}  // namespace sweeptri
