// Internal interface of the sweeptri module: the records, pools, geometry,
// boundary list, event queue and sweep that the entry (sweeptri.cpp) drives.
// Exposed in one header so that each piece can be exercised on its own.
//
// The module computes the Delaunay triangulation as the dual of the Voronoi
// diagram, built by a sweepline that moves towards increasing y. Every circle
// event of the sweep is one triangle, written at once as one result row.
//
// Ownership: every record, table and array here comes from mxCalloc (or is
// the result matrix from mxCreateDoubleMatrix) and belongs to the host's
// current call; nothing is ever freed by the module. All working state of a
// call lives in one SweepState that the entry creates anew for every call, so
// nothing survives into the next call.
//
// Memory safety holds whatever the input: every reference a record holds
// points into the site table or into a pool block of the same call, every
// walk is bounded by the sentinels, and the number of circle events is
// bounded by the number of half-edges the site events create. Numerical
// nonsense (overflow, nearly parallel bisectors) can mislead the sweep's
// floating-point decisions, never into a read or write outside those
// arrays; its rows are then mended (result_check.h).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_TRIANGULATION_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_TRIANGULATION_H_

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "mex.h"

namespace sweeptri {

// A site of the table. Sites stay in the table for the whole call, so an
// edge's sites can always be read.
struct PointRecord {
  double x;
  double y;
  std::int32_t index;  // position in X and Y (from 0)
};

// A Voronoi vertex: only the event it starts reads it, so it is passed by
// value and kept by nothing but the queue (as its key and x).
struct Vertex {
  double x;
  double y;
};

// The perpendicular bisector a*x + b*y = c of sites[0] and sites[1]; after
// makeBisector either a == 1 or b == 1.
//
// Its endpoints are only marked as set: nothing reads a Voronoi vertex once
// its circle event is over, so an edge does not hold one.
struct EdgeRecord {
  double a;
  double b;
  double c;
  // For the check of the rows (result_check.h), from the row written at the
  // edge's first endpoint: the coordinates of its corner opposite the edge,
  // the row, and in marks that corner (bits 0 and 1), plus kRunsClockwise
  // when the edge runs sites[0] -> sites[1] clockwise around that row.
  double oppositeX;
  double oppositeY;
  PointRecord* sites[2];
  std::int32_t firstRow;
  std::int32_t marks;  // the check's bits, and kEndpointSet << k for each endpoint k set
};

inline constexpr std::int32_t kRunsClockwise = 4;
inline constexpr std::int32_t kEndpointSet = 8;  // << k for endpoint k
inline constexpr std::int32_t kEndpointMarks = 3 * kEndpointSet;

struct HalfEdge;

// One level of a half-edge's tower in the beach line's skip index
// (BoundaryList): its neighbours among the half-edges that reach that level.
struct SkipLink {
  HalfEdge* next;
  HalfEdge* prev;
};

// Levels of the skip index above the list itself. A half-edge reaches level
// l with probability 4^-l; the sentinels reach the top.
inline constexpr std::int32_t kTopLevel = 15;

// An element of the boundary list and, while it has a pending circle event,
// of the event queue. The event's x and insertion number live here rather
// than in the queue's slots, so that a slot is its key and a pointer and a
// heap move copies 16 bytes (8 with 32-bit pointers); the queue reads them
// only to order equal keys. 64 bytes with 64-bit pointers: one cache line.
struct HalfEdge {
  HalfEdge* left;
  HalfEdge* right;
  EdgeRecord* edge;  // null for the sentinels, deletedMark once unlinked
  SkipLink* tower;   // tower[l - 1] links level l; null at level 0
  double eventX;            // x of the pending circle event's vertex
  std::uint64_t sequence;   // its insertion number: later insertions come first
  std::int32_t firstSlot;   // first hash slot naming it (BoundaryList), or -1
  std::int32_t side;        // 0: edge.sites[0] lies left of it; 1: sites[1]
  std::int32_t queueSlot;   // position in the event queue's heap while queued, else -1
  std::int32_t level;       // height of its tower in the skip index, 0 .. kTopLevel
};
static_assert(sizeof(void*) != 8 || sizeof(HalfEdge) == 64, "a half-edge fills one cache line");

// The distinguished edge value of an unlinked half-edge. Never read or
// written through; only its address is compared.
inline EdgeRecord deletedMarkRecord{};
inline EdgeRecord* const deletedMark = &deletedMarkRecord;

// Free list of one record type. poolTake refills an empty list with one
// block of blockCount records from mxCalloc, aligned to 64 bytes when the
// records are a multiple of that (so that each fills whole cache lines). A
// record on the list holds the link to the next one in its first bytes, so
// the records carry no field for it.
template <class Record>
struct RecordPool {
  Record* freeList = nullptr;
};

template <class Record>
inline Record* poolNextOf(const Record* record) {
  static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) >= sizeof(Record*));
  Record* next;
  std::memcpy(&next, record, sizeof next);
  return next;
}

template <class Record>
inline void setPoolNext(Record* record, Record* next) {
  std::memcpy(static_cast<void*>(record), &next, sizeof next);
}

// Beach line from left to right between two sentinels, with a hash of
// 2 * blockCount slots by x. Slots 0 and hashSize - 1 hold the sentinels for
// the whole call, which bounds every outward search of findLeftBoundary.
// The slots that name one half-edge are linked through slotNext and
// slotPrev from its firstSlot, so that unlinking it clears them at once;
// a bit in occupied marks each slot that names a half-edge, so that the
// search for the nearest one reads the bits alone.
//
// The hash only gives a place to start from: when the beach line holds
// many half-edges per slot (long beach lines, arcs crowding into a few x
// values) the walk from there would be long. A skip index over the list
// bounds it: each half-edge has a tower of random height (levels drawn from
// a generator seeded the same in every call, so that results repeat), and
// a walk that has not ended after a few steps continues as a finger search
// through the towers, O(log d) expected steps for a distance d along the
// beach line, whatever the input. The towers are raised once walks run
// long (boundary_list.cpp), so that inputs whose walks stay short never pay
// for them.
struct BoundaryList {
  HalfEdge* leftEnd = nullptr;
  HalfEdge* rightEnd = nullptr;
  HalfEdge** hash = nullptr;
  std::int32_t* slotNext = nullptr;
  std::int32_t* slotPrev = nullptr;
  std::uint64_t* occupied = nullptr;
  std::int32_t hashSize = 0;
  PointRecord* bottomSite = nullptr;
  std::int64_t length = 0;                   // half-edges between the sentinels
  bool indexed = false;                      // towers on every half-edge
  std::int64_t stepsPastWalk = 0;            // walked past the short walk, before towers
  std::uint64_t levelDraws = 0;              // state of the tower heights' generator
  SkipLink* freeTowers[kTopLevel + 1] = {};  // free towers, by height
};

// Four slots of the event queue's heap: their keys (eventY as integers in
// the order of the doubles) and their half-edges.
struct QueueLine {
  std::uint64_t keys[4];
  HalfEdge* hes[4];
};
static_assert(sizeof(void*) != 8 || sizeof(QueueLine) == 64, "four heap slots fill one cache line");

// Pending circle events, least first by (eventY, x of the vertex), and among
// equal keys the latest insertion first. That is the order of a queue of
// 4 * blockCount buckets by eventY, each a list sorted by that key with new
// elements in front of equal ones: the bucket index is monotone in eventY
// whenever yMax >= yMin, so the buckets add nothing to the order. A 4-ary
// heap gives it in O(log k) per operation, where bucket lists degrade to
// O(sqrt n) per insertion because pending events crowd into the few buckets
// just above the sweep line. Slot s of the heap lies in lines[(s + 3) / 4]
// at lane (s + 3) % 4, so that the four children of slot s (4s + 1 ..
// 4s + 4) fill line s + 1 exactly: picking the least child and reading its
// half-edge touch one aligned line (64 bytes with 64-bit pointers).
struct EventQueue {
  void* block = nullptr;  // the block from mxCalloc that holds lines
  QueueLine* lines = nullptr;
  std::int64_t count = 0;
  std::int64_t capacity = 0;  // slots; a multiple of 4, less the 3 lanes before slot 0
  std::uint64_t nextSequence = 0;
};

// A growing stack of row edges, each row * 4 + corner (the edge opposite
// that corner). Memory from mxCalloc; a full stack moves to a block twice
// the size (the old one stays with the host until the call ends).
struct EdgeStack {
  std::int64_t* items = nullptr;
  std::int64_t count = 0;
  std::int64_t capacity = 0;
};

inline void pushEdge(EdgeStack& stack, std::int64_t row, std::int32_t corner) {
  if (stack.count == stack.capacity) {
    const std::int64_t grown = stack.capacity < 64 ? 64 : 2 * stack.capacity;
    auto* items = static_cast<std::int64_t*>(mxCalloc(static_cast<mwSize>(grown), sizeof(std::int64_t)));
    if (stack.count > 0) std::memcpy(items, stack.items, static_cast<std::size_t>(stack.count) * sizeof(std::int64_t));
    stack.items = items;
    stack.capacity = grown;
  }
  stack.items[stack.count++] = row * 4 + corner;
}

// All working state of one call.
struct SweepState {
  bool presorted = false;
  std::int64_t triangleCapacity = 0;
  std::int64_t triangleCount = 0;
  double* writePosition = nullptr;  // next row of column 1 of the result

  PointRecord* sites = nullptr;
  std::int64_t siteCount = 0;
  std::int64_t siteIteratorPosition = 0;

  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double xExtent = 0, yExtent = 0;
  std::int32_t blockCount = 0;
  bool collinearWarned = false;

  void** recordBlocks = nullptr;  // the blocks of takeRecordBlock
  std::int64_t recordBlockCount = 0;
  std::int64_t recordBlockCapacity = 0;
  RecordPool<EdgeRecord> edgePool;
  RecordPool<HalfEdge> halfEdgePool;
  BoundaryList boundary;
  EventQueue queue;

  // Check of the rows as the sweep writes them (result_check.cpp). While
  // rowCheck is on, every row and every Delaunay edge the sweep completes is
  // tested with exact predicates. checkFailed records a row that is not
  // strictly clockwise or holds a site inside, or an edge whose rows do not
  // pair up (after which the checks stop and the rows are rebuilt, and the
  // sweep ends as soon as the collinear warning is given too); the sweep
  // also sets it, and ends at once, when the beach line outgrows
  // beachLineLimit. Paired edges that are not locally Delaunay go to
  // suspects and are flipped after the sweep.
  bool rowCheck = false;
  bool checkFailed = false;
  bool suitsFilter = false;  // the sites suit the exact tests' filter as they are
  std::int32_t* rowNeighbours = nullptr;  // 3 per row: 1 + the row across
                                          // the edge opposite each corner,
                                          // 0 while unpaired
  std::int64_t pairedEdges = 0;  // pairs written to rowNeighbours
  EdgeStack suspects;
};

// The warning of intersectBoundaries, given at most once per call.
inline constexpr const char* kCollinearWarning =
    "Degenerate case: collinear points. Possible incorrect triangulation.";
inline constexpr const char* kCapacityError = "Not enough triangles allocated.";

// ---- Sizing -------------------------------------------------------------

// s = trunc(sqrt(n + 4)); at least 2.
std::int32_t blockCountFor(std::int64_t siteCount);

// trunc(q) limited to 0 .. size - 1; a q that is not a number gives 0.
inline std::int32_t bucketIndex(double q, std::int32_t size) {
  if (!(q > 0)) return 0;
  if (q >= static_cast<double>(size)) return size - 1;
  return static_cast<std::int32_t>(q);
}

// ---- Pools ------------------------------------------------------------------

// A zeroed block of the given size from mxCalloc for the sweep's records
// (pools, towers), listed so that releaseSweepRecords can give it back.
void* takeRecordBlock(SweepState& state, std::size_t bytes);

// Gives back every block of takeRecordBlock and the queue's lines, once
// the sweep is over: nothing after it reads a half-edge, an edge, a tower
// or the queue, and the check and the repair that follow can reuse the
// memory instead of adding to the peak. REQUIRES: the sweep is over.
void releaseSweepRecords(SweepState& state);

template <class Record>
inline void poolInit(RecordPool<Record>& pool) {
  pool.freeList = nullptr;
}

template <class Record>
inline Record* poolTake(SweepState& state, RecordPool<Record>& pool) {
  if (pool.freeList == nullptr) {
    const std::int32_t s = state.blockCount;
    constexpr std::uintptr_t kLine = 64;
    constexpr std::uintptr_t align = sizeof(Record) % kLine == 0 ? kLine : 1;
    auto* raw = static_cast<unsigned char*>(
        takeRecordBlock(state, static_cast<std::size_t>(s) * sizeof(Record) + align - 1));
    const std::uintptr_t skip = (align - reinterpret_cast<std::uintptr_t>(raw) % align) % align;
    auto* block = reinterpret_cast<Record*>(raw + skip);
    for (std::int32_t i = 0; i + 1 < s; ++i) setPoolNext(&block[i], &block[i + 1]);
    setPoolNext<Record>(&block[s - 1], nullptr);
    pool.freeList = block;
  }
  Record* record = pool.freeList;
  pool.freeList = poolNextOf(record);
  return record;
}

template <class Record>
inline void poolGive(RecordPool<Record>& pool, Record* record) {
  setPoolNext(record, pool.freeList);
  pool.freeList = record;
}

// ---- Geometry -------------------------------------------------------------

EdgeRecord* makeBisector(SweepState& state, PointRecord* s1, PointRecord* s2);

// The vertex where the edges of el1 and el2 meet on the sides the half-edges
// stand for, or null. Nearly parallel edges give null and the collinear
// warning (once per call).
// Returns whether there is one, and sets v to it.
bool intersectBoundaries(SweepState& state, HalfEdge* el1, HalfEdge* el2, Vertex& v);

// Whether p lies right of he. REQUIRES: he has a real edge.
inline bool isRightOf(const HalfEdge* he, const PointRecord* p) {
  const EdgeRecord* e = he->edge;
  const PointRecord* t = e->sites[1];
  const bool rightOfSite = p->x > t->x;
  if (rightOfSite && he->side == 0) return true;
  if (!rightOfSite && he->side == 1) return false;
  bool above;
  if (e->a == 1.0) {
    const double dyp = p->y - t->y;
    const double dxp = p->x - t->x;
    bool fast = false;
    if ((!rightOfSite && e->b < 0.0) || (rightOfSite && e->b >= 0.0)) {
      above = dyp >= dxp * e->b;
      fast = above;
    } else {
      above = p->x + p->y * e->b > e->c;
      if (e->b < 0.0) above = !above;
      if (!above) fast = true;
    }
    if (!fast) {
      const double dxs = t->x - e->sites[0]->x;
      above = e->b * (dxp * dxp - dyp * dyp) < dyp * (e->b * e->b * dxs + 2.0 * dxp + dxs);
      if (e->b < 0.0) above = !above;
    }
  } else {
    const double yl = e->c - e->a * p->x;
    const double t1 = p->y - yl;
    const double t2 = p->x - t->x;
    const double t3 = yl - t->y;
    above = t1 * t1 > t2 * t2 + t3 * t3;
  }
  return he->side == 0 ? above : !above;
}

// Marks endpoint k of e as set; completes the edge (giving it back to its
// pool) when the other endpoint is already set.
void setEndpoint(SweepState& state, EdgeRecord* e, std::int32_t k);

inline double pointDistance(const Vertex& v, const PointRecord* q) {
  const double dx = v.x - q->x;
  const double dy = v.y - q->y;
  return std::sqrt(dx * dx + dy * dy);
}

// ---- Boundary list ----------------------------------------------------------

// Initialises the half-edge pool, allocates and clears the hash and places
// the sentinels. REQUIRES: blockCount, bounds and bottomSite are set.
void boundaryInit(SweepState& state, PointRecord* bottomSite);

// A new half-edge, which goes into the list at once (insertAfter).
HalfEdge* newHalfEdge(SweepState& state, EdgeRecord* edge, std::int32_t side);

// Links he's tower into the skip index at its place in the list.
// REQUIRES: he->level > 0, he linked into the list.
void linkTower(HalfEdge* he);

inline void insertAfter(HalfEdge* lb, HalfEdge* he) {
  he->left = lb;
  he->right = lb->right;
  lb->right->left = he;
  lb->right = he;
  if (he->level > 0) linkTower(he);
}

// Takes he out of the list and the skip index and clears the hash slots
// that name it; the record stays the caller's (it may still be queued).
void detachHalfEdge(SweepState& state, HalfEdge* he);

// detachHalfEdge, then gives he back to its pool: nothing else holds an
// unlinked half-edge (it is out of the queue and the sweep drops it).
inline void unlinkHalfEdge(SweepState& state, HalfEdge* he) {
  detachHalfEdge(state, he);
  poolGive(state.halfEdgePool, he);
}

inline PointRecord* leftSiteOf(const SweepState& state, const HalfEdge* he) {
  if (he->edge == nullptr) return state.boundary.bottomSite;
  return he->side == 0 ? he->edge->sites[0] : he->edge->sites[1];
}

inline PointRecord* rightSiteOf(const SweepState& state, const HalfEdge* he) {
  if (he->edge == nullptr) return state.boundary.bottomSite;
  return he->side == 0 ? he->edge->sites[1] : he->edge->sites[0];
}

// The half-edge in slot b, or null (also for b outside the hash). A slot
// never names an unlinked half-edge.
HalfEdge* hashSlot(const SweepState& state, std::int32_t b);

// The half-edge immediately left of p.
HalfEdge* findLeftBoundary(SweepState& state, const PointRecord* p);

// ---- Event queue -------------------------------------------------------------

void queueInit(SweepState& state);
// Queues he with the event at vertex v, eventY = v.y + offset, in front of
// any element with an equal key. REQUIRES: he not queued.
void queueInsert(SweepState& state, HalfEdge* he, const Vertex& v, double offset);
// queueRemove(he) then queueInsert(he, v, offset), in one step.
void queueReplace(SweepState& state, HalfEdge* he, const Vertex& v, double offset);
// Dequeues he; nothing if he is not queued.
void queueRemove(SweepState& state, HalfEdge* he);
inline bool queueIsEmpty(const SweepState& state) { return state.queue.count == 0; }

struct EventPoint {
  double x;
  double y;
};
// (x of the least element's vertex, its eventY). REQUIRES: queue not empty.
EventPoint queueMinPoint(SweepState& state);
// The least element, left queued. REQUIRES: queue not empty.
HalfEdge* queueMin(const SweepState& state);
// queueRemove(from) then queueInsert(to, v, offset), in one step: to takes
// from's slot with its new key and moves from there. A circle event hands
// the slot of the arc that vanishes to the new half-edge's event, so that
// the heap does not move the last entry down from the top only to move the
// new one up again. The order of the events is the same either way: it is
// a strict order of the keys (the insertion numbers are unique), and the
// heap yields it whatever its shape. REQUIRES: from queued, to not queued.
void queueHandOver(SweepState& state, HalfEdge* from, HalfEdge* to, const Vertex& v, double offset);
// Dequeues and returns the least element. REQUIRES: queue not empty.
inline HalfEdge* queuePopMin(SweepState& state) {
  HalfEdge* least = queueMin(state);
  queueRemove(state, least);
  return least;
}

// ---- Sweep ------------------------------------------------------------------

// The next site of the ordered table, or null after the last one.
inline PointRecord* nextSite(SweepState& state) {
  if (state.siteIteratorPosition >= state.siteCount) return nullptr;
  return &state.sites[state.siteIteratorPosition++];
}

// Writes one row (1-based indices) or reports kCapacityError when the result
// matrix is full.
void emitTriangle(SweepState& state, const PointRecord* s1, const PointRecord* s2,
                  const PointRecord* s3);

// The longest beach line the sweep keeps, in half-edges, for siteCount
// sites: an eighth of the sites, but never fewer than kShortBeachLine.
// Every half-edge on it costs its record, its share of an edge record and
// of the queue, and its tower: about 130 bytes with 64-bit pointers. Points
// on circles, curves and long east-west lines keep one to two half-edges
// per site on the beach line, which would hold over 250 bytes per point at
// once; beyond this length the rows are rebuilt instead (delaunay_build.h),
// whose memory does not depend on the points' shape. Short inputs, whose
// memory does not matter, always run the whole sweep.
inline constexpr std::int64_t kShortBeachLine = 1 << 14;
inline std::int64_t beachLineLimit(std::int64_t siteCount) {
  return siteCount / 8 > kShortBeachLine ? siteCount / 8 : kShortBeachLine;
}

// Runs the sweep over the ordered site table. REQUIRES: at least one site;
// bounds, blockCount, point and edge pools and the write position are set.
// A beach line that grows past beachLineLimit ends the sweep with
// checkFailed set, so that the rows are rebuilt.
void runSweep(SweepState& state);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_TRIANGULATION_H_
