// The pieces of the sweep on their own: sizing, geometry, queue order,
// boundary hash and the capacity guard. Each test runs inside a call of the
// embedded host so that mxCalloc and the reports behave as in a real call.
#include "triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "mex_host.h"
#include "module_error.h"

namespace sweeptri {
namespace {

using orovela::mexhost::CallResult;

std::function<void()>& callBody() {
  static std::function<void()> body;
  return body;
}

// An entry that runs the body, reporting the module's errors as the real
// entry does.
void trampoline(int, mxArray*[], int, const mxArray*[]) {
  orovela::extension::reportErrors("out of memory", [] { callBody()(); });
}

CallResult inCall(std::function<void()> body) {
  callBody() = std::move(body);
  return orovela::mexhost::call(&trampoline, 0, std::span<const mxArray* const>{});
}

SweepState stateFor(std::int64_t n) {
  SweepState state;
  state.blockCount = blockCountFor(n);
  return state;
}

PointRecord site(double x, double y, std::int32_t index = 0) {
  return PointRecord{x, y, index};
}

TEST(BlockCount, IsTruncatedRootOfNPlusFour) {
  for (const auto& [n, s] : std::vector<std::pair<std::int64_t, std::int32_t>>{
           {1, 2}, {5, 3}, {12, 4}, {0, 2}, {1000000, 1000}, {21, 5}}) {
    EXPECT_EQ(blockCountFor(n), s) << "n = " << n;
  }
}

TEST(BucketIndex, TruncatesAndClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [q, b] : std::vector<std::pair<double, std::int32_t>>{
           {0.0, 0}, {2.7, 2}, {5.999, 5}, {6.0, 5}, {1e300, 5}, {inf, 5},
           {-0.5, 0}, {-inf, 0}, {nan, 0}}) {
    EXPECT_EQ(bucketIndex(q, 6), b) << "q = " << q;
  }
}

TEST(MakeBisector, NormalisesTheLargerComponent) {
  struct Case {
    double x1, y1, x2, y2, a, b, c;
  };
  const std::vector<Case> cases = {
      {0, 0, 1, 0, 1, 0, 0.5},       // horizontal pair: vertical bisector x = c
      {0, 0, 0.5, 1, 0.5, 1, 0.625},
      {3, 1, 3, 5, 0, 1, 3},         // vertical pair: y = (y1 + y2) / 2
      {0, 0, 1, 1, 1, 1, 1},         // |dx| == |dy| takes b = 1
      {2, 0, 0, 0, 1, -0.0, 1},
  };
  const auto result = inCall([&] {
    for (const Case& k : cases) {
      SweepState state = stateFor(10);
      PointRecord s1 = site(k.x1, k.y1), s2 = site(k.x2, k.y2);
      EdgeRecord* e = makeBisector(state, &s1, &s2);
      EXPECT_EQ(e->a, k.a);
      EXPECT_EQ(e->b, k.b);
      EXPECT_EQ(e->c, k.c);
      EXPECT_EQ(e->sites[0], &s1);
      EXPECT_EQ(e->sites[1], &s2);
      EXPECT_EQ(e->marks, 0);  // no endpoint set
    }
  });
  EXPECT_TRUE(result.ok());
}

TEST(IntersectBoundaries, WorkedExampleMeetsAtTheCircumcentre) {
  const auto result = inCall([] {
    SweepState state = stateFor(3);
    state.yMin = 0;
    state.yMax = 1;
    state.yExtent = 1;
    queueInit(state);
    PointRecord a = site(0, 0), b = site(1, 0), c = site(0.5, 1);
    EdgeRecord* first = makeBisector(state, &a, &b);
    EdgeRecord* second = makeBisector(state, &a, &c);
    HalfEdge el1{}, el2{};
    el1.edge = second;
    el1.side = 1;
    el2.edge = first;
    el2.side = 0;
    EXPECT_EQ(second->a * first->b - second->b * first->a, -1.0);  // d as el1, el2 give it
    el1.queueSlot = -1;
    Vertex v{};
    ASSERT_TRUE(intersectBoundaries(state, &el1, &el2, v));
    EXPECT_EQ(v.x, 0.5);
    EXPECT_EQ(v.y, 0.375);
    EXPECT_EQ(pointDistance(v, &a), 0.625);
    EXPECT_EQ(pointDistance(v, &b), 0.625);
    EXPECT_EQ(pointDistance(v, &c), 0.625);
    queueInsert(state, &el1, v, pointDistance(v, &a));
    EXPECT_EQ(queueMinPoint(state).y, 1.0);
    EXPECT_EQ(queueMinPoint(state).x, 0.5);
    // The same pair on the other sides does not meet.
    el1.side = 0;
    el2.side = 1;
    EXPECT_FALSE(intersectBoundaries(state, &el1, &el2, v));
  });
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.warnings.empty());
}

TEST(IntersectBoundaries, NoPointForSentinelsOrASharedRightSite) {
  const auto result = inCall([] {
    SweepState state = stateFor(3);
    PointRecord a = site(0, 0), b = site(1, 0), c = site(0.5, 1);
    HalfEdge sentinel{}, h1{}, h2{};
    h1.edge = makeBisector(state, &a, &c);
    h2.edge = makeBisector(state, &b, &c);
    Vertex v{};
    EXPECT_FALSE(intersectBoundaries(state, &sentinel, &h1, v));
    EXPECT_FALSE(intersectBoundaries(state, &h1, &sentinel, v));
    EXPECT_FALSE(intersectBoundaries(state, &h1, &h2, v));  // both end at c
  });
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.warnings.empty());
}

TEST(IntersectBoundaries, ParallelBisectorsWarnOncePerCall) {
  const auto twice = [] {
    SweepState state = stateFor(3);
    PointRecord a = site(0, 0), b = site(1, 0), c = site(2, 0);
    HalfEdge h1{}, h2{};
    h1.edge = makeBisector(state, &a, &b);
    h2.edge = makeBisector(state, &b, &c);
    Vertex v{};
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(intersectBoundaries(state, &h1, &h2, v));
    EXPECT_TRUE(state.collinearWarned);
  };
  for (int call = 0; call < 2; ++call) {
    const auto result = inCall(twice);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.warnings, std::vector<std::string>{kCollinearWarning});
  }
}

TEST(SetEndpoint, SecondEndpointCompletesTheEdge) {
  const auto result = inCall([] {
    SweepState state = stateFor(3);
    PointRecord a = site(0, 0), b = site(1, 0);
    EdgeRecord* e = makeBisector(state, &a, &b);
    setEndpoint(state, e, 1);
    EXPECT_EQ(e->marks, kEndpointSet << 1);
    setEndpoint(state, e, 0);
    // The finished edge is the next record handed out; its sites stay.
    EXPECT_EQ(poolTake(state, state.edgePool), e);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(b.x, 1);
  });
  EXPECT_TRUE(result.ok());
}

TEST(RecordPool, RefillsInBlocksOfBlockCount) {
  const auto result = inCall([] {
    SweepState state = stateFor(5);  // s = 3
    std::vector<EdgeRecord*> taken;
    for (int i = 0; i < 7; ++i) taken.push_back(poolTake(state, state.edgePool));
    // Records of one block are adjacent; a fourth starts a new block.
    EXPECT_EQ(taken[1], taken[0] + 1);
    EXPECT_EQ(taken[2], taken[0] + 2);
    EXPECT_EQ(taken[4], taken[3] + 1);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end());
    poolGive(state.edgePool, taken[5]);
    EXPECT_EQ(poolTake(state, state.edgePool), taken[5]);
  });
  EXPECT_TRUE(result.ok());
}

// The queue against a plain model: pop order is (eventY, x) ascending with
// the latest insertion first among equal keys, through any mix of
// insertions, renewals, removals and hand-overs of the least element's
// slot to a new event. Keys come from a small set, negative
// and -0 included, to force ties.
TEST(EventQueue, PopsInKeyOrderLatestFirstAmongEquals) {
  const auto result = inCall([] {
    SweepState state = stateFor(50);
    state.yMin = -2;
    state.yMax = 10;
    state.yExtent = 12;
    queueInit(state);
    std::mt19937 random(7);
    std::vector<HalfEdge> hes(400);
    for (HalfEdge& h : hes) h.queueSlot = -1;
    struct Model {
      double y, x;
      int order;
      HalfEdge* he;
    };
    std::vector<Model> model;
    int order = 0;
    const auto queueAt = [&](HalfEdge* he, bool renew) {
      const double y = static_cast<double>(random() % 5) - 2;
      const Vertex v{static_cast<double>(random() % 3), y == 0 && random() % 2 == 0 ? -0.0 : y};
      const double offset = static_cast<double>(random() % 4) * 0.5;
      if (renew) {
        queueReplace(state, he, v, offset);
      } else {
        queueInsert(state, he, v, offset);
      }
      return Model{v.y + offset, v.x, order++, he};
    };
    for (int round = 0; round < 3000; ++round) {
      const int op = static_cast<int>(random() % 6);
      if (op < 2) {  // insert an idle half-edge
        auto idle = std::find_if(hes.begin(), hes.end(), [](const HalfEdge& h) {
          return h.queueSlot < 0;
        });
        if (idle == hes.end()) continue;
        model.push_back(queueAt(&*idle, false));
      } else if (op == 2 && !model.empty()) {  // remove an arbitrary element
        const std::size_t k = random() % model.size();
        queueRemove(state, model[k].he);
        EXPECT_LT(model[k].he->queueSlot, 0);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
      } else if (op == 3 && !model.empty()) {  // renew an arbitrary element
        const std::size_t k = random() % model.size();
        model[k] = queueAt(model[k].he, true);
      } else if (op == 4 && !model.empty()) {  // the least hands its slot over
        auto least = std::min_element(model.begin(), model.end(), [](const Model& a, const Model& b) {
          return std::tie(a.y, a.x, b.order) < std::tie(b.y, b.x, a.order);
        });
        auto idle = std::find_if(hes.begin(), hes.end(), [](const HalfEdge& h) {
          return h.queueSlot < 0;
        });
        if (idle == hes.end()) continue;
        HalfEdge* from = queueMin(state);
        ASSERT_EQ(from, least->he);
        const double y = static_cast<double>(random() % 5) - 2;
        const Vertex v{static_cast<double>(random() % 3), y};
        const double offset = static_cast<double>(random() % 4) * 0.5;
        queueHandOver(state, from, &*idle, v, offset);
        EXPECT_LT(from->queueSlot, 0);
        model.erase(least);
        model.push_back(Model{v.y + offset, v.x, order++, &*idle});
      } else if (!model.empty()) {  // pop the least
        auto least = std::min_element(model.begin(), model.end(), [](const Model& a, const Model& b) {
          return std::tie(a.y, a.x, b.order) < std::tie(b.y, b.x, a.order);
        });
        const EventPoint star = queueMinPoint(state);
        EXPECT_EQ(star.y, least->y);
        EXPECT_EQ(star.x, least->x);
        HalfEdge* he = queuePopMin(state);
        ASSERT_EQ(he, least->he);
        EXPECT_LT(he->queueSlot, 0);
        model.erase(least);
      }
      EXPECT_EQ(queueIsEmpty(state), model.empty());
    }
  });
  EXPECT_TRUE(result.ok());
}

// Renewing a half-edge that is not queued queues it.
TEST(EventQueue, RenewingAnUnqueuedElementQueuesIt) {
  const auto result = inCall([] {
    SweepState state = stateFor(5);
    state.yExtent = 1;
    queueInit(state);
    HalfEdge he{};
    he.queueSlot = -1;
    queueReplace(state, &he, Vertex{0.5, 0.25}, 0.5);
    EXPECT_FALSE(queueIsEmpty(state));
    EXPECT_EQ(queueMinPoint(state).y, 0.75);
    EXPECT_EQ(queuePopMin(state), &he);
  });
  EXPECT_TRUE(result.ok());
}

TEST(EventQueue, RemovingAnUnqueuedElementChangesNothing) {
  const auto result = inCall([] {
    SweepState state = stateFor(5);
    state.yExtent = 1;
    queueInit(state);
    HalfEdge queued{}, idle{};
    queued.queueSlot = idle.queueSlot = -1;
    queueInsert(state, &queued, Vertex{0, 0.5}, 0.25);
    queueRemove(state, &idle);
    EXPECT_EQ(state.queue.count, 1);
    EXPECT_EQ(queuePopMin(state), &queued);
    queueRemove(state, &queued);  // popped: no longer queued
    EXPECT_TRUE(queueIsEmpty(state));
  });
  EXPECT_TRUE(result.ok());
}

TEST(BoundaryList, SetUpPlacesSentinelsInTheEndSlots) {
  const auto result = inCall([] {
    SweepState state = stateFor(5);
    state.xMin = 0;
    state.xMax = 6;
    state.xExtent = 6;
    PointRecord bottom = site(1, 0);
    boundaryInit(state, &bottom);
    const BoundaryList& list = state.boundary;
    ASSERT_EQ(list.hashSize, 6);
    EXPECT_EQ(list.hash[0], list.leftEnd);
    EXPECT_EQ(list.hash[5], list.rightEnd);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(list.hash[i], nullptr);
    EXPECT_EQ(list.leftEnd->right, list.rightEnd);
    EXPECT_EQ(list.rightEnd->left, list.leftEnd);
    EXPECT_EQ(leftSiteOf(state, list.leftEnd), &bottom);
    EXPECT_EQ(rightSiteOf(state, list.rightEnd), &bottom);

    // On an empty beach line every point is right of leftEnd; the interior
    // slot it hashes to remembers the answer.
    PointRecord p = site(3.5, 1);
    EXPECT_EQ(findLeftBoundary(state, &p), list.leftEnd);
    EXPECT_EQ(list.hash[3], list.leftEnd);
    EXPECT_EQ(list.leftEnd->firstSlot, 3);
    PointRecord edge = site(6, 1);  // hashes to the last slot, which never changes
    EXPECT_EQ(findLeftBoundary(state, &edge), list.leftEnd);
    EXPECT_EQ(list.hash[5], list.rightEnd);
  });
  EXPECT_TRUE(result.ok());
}

// A beach line over x in [0, 6] with six hash slots, from the site (0, 0),
// and the bisector of that site and (3, 1): the body runs inside one call.
CallResult onSixSlots(const std::function<void(SweepState&, EdgeRecord*)>& body) {
  return inCall([&body] {
    SweepState state = stateFor(5);
    state.xMin = 0;
    state.xMax = 6;
    state.xExtent = 6;
    PointRecord bottom = site(0, 0), other = site(3, 1);
    boundaryInit(state, &bottom);
    body(state, makeBisector(state, &bottom, &other));
  });
}

TEST(BoundaryList, UnlinkingBetweenTheSentinelsClearsEverySlotThatNamesIt) {
  const auto result = onSixSlots([](SweepState& state, EdgeRecord* e) {
    BoundaryList& list = state.boundary;
    const PointRecord& bottom = *e->sites[0];
    const PointRecord& other = *e->sites[1];
    HalfEdge* he = newHalfEdge(state, e, 0);
    insertAfter(list.leftEnd, he);
    EXPECT_EQ(rightSiteOf(state, he), &other);
    EXPECT_EQ(leftSiteOf(state, he), &bottom);
    // Points far to the right of the bisector's line: he is left of them.
    PointRecord p2 = site(2.5, 9), p3 = site(3.5, 9), p1 = site(1.5, 9);
    ASSERT_EQ(findLeftBoundary(state, &p2), he);
    ASSERT_EQ(findLeftBoundary(state, &p3), he);
    EXPECT_EQ(hashSlot(state, 2), he);
    EXPECT_EQ(hashSlot(state, 3), he);
    EXPECT_EQ(hashSlot(state, -1), nullptr);
    EXPECT_EQ(hashSlot(state, 6), nullptr);
    // Slot 1 is free and as near to slot 0 as to slot 2: the search starts
    // from the lower one (leftEnd), and the walk ends at he all the same.
    EXPECT_EQ(findLeftBoundary(state, &p1), he);
    EXPECT_EQ(hashSlot(state, 1), he);

    unlinkHalfEdge(state, he);
    EXPECT_EQ(he->edge, deletedMark);
    EXPECT_EQ(list.leftEnd->right, list.rightEnd);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(hashSlot(state, i), nullptr) << i;
    EXPECT_EQ(newHalfEdge(state, e, 1), he);  // back in the pool at once

    // A slot that names another half-edge moves off that one's chain.
    HalfEdge* first = newHalfEdge(state, e, 0);
    insertAfter(list.leftEnd, first);
    ASSERT_EQ(findLeftBoundary(state, &p2), first);
    unlinkHalfEdge(state, first);
    EXPECT_EQ(findLeftBoundary(state, &p2), list.leftEnd);
    EXPECT_EQ(hashSlot(state, 2), list.leftEnd);
    EXPECT_EQ(list.leftEnd->firstSlot, 2);
  });
  EXPECT_TRUE(result.ok());
}

// The slot that named an unlinked half-edge last names its left
// neighbour from then on (its right one when the left is the sentinel);
// the half-edge's other slots are cleared.
TEST(BoundaryList, UnlinkingHandsTheLatestSlotToANeighbour) {
  const auto result = onSixSlots([](SweepState& state, EdgeRecord* e) {
    BoundaryList& list = state.boundary;
    HalfEdge* left = newHalfEdge(state, e, 0);
    HalfEdge* right = newHalfEdge(state, e, 0);
    insertAfter(list.leftEnd, left);
    insertAfter(left, right);
    // Both lie left of these points; the walk ends at the right one.
    PointRecord p3 = site(3.5, 9), p2 = site(2.5, 9);
    ASSERT_EQ(findLeftBoundary(state, &p3), right);
    ASSERT_EQ(findLeftBoundary(state, &p2), right);  // slot 2, named last
    unlinkHalfEdge(state, right);
    EXPECT_EQ(hashSlot(state, 2), left);
    EXPECT_EQ(hashSlot(state, 3), nullptr);
    EXPECT_EQ(left->firstSlot, 2);
    EXPECT_EQ(findLeftBoundary(state, &p3), left);

    // With the sentinel on its left, the right neighbour takes the slot.
    HalfEdge* last = newHalfEdge(state, e, 0);
    insertAfter(left, last);
    unlinkHalfEdge(state, left);  // named by slots 2 and 3, 3 last
    EXPECT_EQ(hashSlot(state, 3), last);
    EXPECT_EQ(hashSlot(state, 2), nullptr);
    EXPECT_EQ(last->firstSlot, 3);
    EXPECT_EQ(list.slotNext[3], -1);
  });
  EXPECT_TRUE(result.ok());
}

TEST(BoundaryList, SitesOnOneVerticalLineAllStartFromSlotZero) {
  const auto result = inCall([] {
    SweepState state = stateFor(5);
    state.xMin = 2;
    state.xMax = 2;
    state.xExtent = 0;  // (x - xMin) / 0 is not a number at x = xMin
    PointRecord bottom = site(2, 0);
    boundaryInit(state, &bottom);
    PointRecord p = site(2, 1);
    EXPECT_EQ(findLeftBoundary(state, &p), state.boundary.leftEnd);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(state.boundary.hash[i], nullptr);
  });
  EXPECT_TRUE(result.ok());
}

TEST(EmitTriangle, WritesOneBasedColumnsAndStopsAtCapacity) {
  std::vector<double> matrix(6, 0.0);
  const auto result = inCall([&] {
    SweepState state = stateFor(3);
    state.triangleCapacity = 2;
    state.writePosition = matrix.data();
    PointRecord a = site(0, 0, 0), b = site(1, 0, 1), c = site(0, 1, 4);
    emitTriangle(state, &a, &b, &c);
    emitTriangle(state, &c, &a, &b);
    EXPECT_EQ(state.triangleCount, 2);
    emitTriangle(state, &a, &b, &c);
    ADD_FAILURE() << "emitTriangle returned past its capacity";
  });
  EXPECT_EQ(result.error, std::optional<std::string>(kCapacityError));
  EXPECT_EQ(matrix, (std::vector<double>{1, 5, 2, 1, 5, 2}));
}

// The sweep over sites given in site order, its row check on, with the
// check already failed or not: the rows written and the warnings given.
struct SweepOutcome {
  std::int64_t rows = 0;
  std::vector<std::string> warnings;
  bool failed = false;           // the rows go to the rebuild
  std::int64_t beachLine = 0;    // half-edges left on the beach line
};

SweepOutcome sweepOf(std::vector<PointRecord> sites, bool failedBefore) {
  const auto n = static_cast<std::int64_t>(sites.size());
  std::vector<double> matrix(static_cast<std::size_t>(3 * (2 * n + 100)), 0.0);
  std::vector<std::int32_t> neighbours(matrix.size(), 0);
  SweepOutcome outcome;
  const auto result = inCall([&] {
    SweepState state = stateFor(n);
    state.sites = sites.data();
    state.siteCount = n;
    state.triangleCapacity = 2 * n + 100;
    state.writePosition = matrix.data();
    state.rowCheck = true;
    state.checkFailed = failedBefore;
    state.rowNeighbours = neighbours.data();
    state.xMin = state.xMax = sites[0].x;
    for (const PointRecord& p : sites) {
      state.xMin = std::min(state.xMin, p.x);
      state.xMax = std::max(state.xMax, p.x);
    }
    state.yMin = sites.front().y;
    state.yMax = sites.back().y;
    state.xExtent = state.xMax - state.xMin;
    state.yExtent = state.yMax - state.yMin;
    runSweep(state);
    outcome.rows = state.triangleCount;
    outcome.failed = state.checkFailed;
    outcome.beachLine = state.boundary.length;
  });
  EXPECT_TRUE(result.ok()) << result.error.value_or("");
  outcome.warnings = result.warnings;
  return outcome;
}

TEST(RunSweep, EndsEarlyOnlyWhenTheRowsAreRebuiltAndTheWarningIsGiven) {
  // Three sites in general position under three on a level line, whose
  // vertical bisectors are parallel: the warning comes after rows.
  const std::vector<PointRecord> warnedLast = {site(0, 0, 0),  site(10, 1, 1), site(3, 7, 2),
                                               site(1, 20, 3), site(5, 20, 4), site(9, 20, 5)};
  // The same level line first, with sites above it: the warning comes first.
  const std::vector<PointRecord> warnedFirst = {site(1, 0, 0),  site(5, 0, 1),  site(9, 0, 2),
                                                site(0, 10, 3), site(10, 11, 4), site(3, 17, 5)};
  const std::vector<std::string> warned{kCollinearWarning};
  for (const auto* sites : {&warnedLast, &warnedFirst}) {
    const SweepOutcome whole = sweepOf(*sites, false);
    const SweepOutcome failed = sweepOf(*sites, true);
    EXPECT_EQ(whole.warnings, warned);
    EXPECT_EQ(failed.warnings, warned) << "a failed check must not lose a later warning";
    EXPECT_GT(whole.rows, 0);
  }
  // Rows that are rebuilt stop once the warning is out, and not before.
  EXPECT_GT(sweepOf(warnedLast, true).rows, 0);
  EXPECT_EQ(sweepOf(warnedFirst, true).rows, 0);
  // A failed check without a warning goes on to the end.
  const std::vector<PointRecord> plain = {site(0, 0, 0), site(10, 1, 1), site(3, 7, 2), site(6, 12, 3)};
  EXPECT_EQ(sweepOf(plain, true).rows, sweepOf(plain, false).rows);
  EXPECT_TRUE(sweepOf(plain, true).warnings.empty());
}

// Four sites on a level line, one ulp up or down, and one above them: the
// sweep's first row (the sites at 10, 15 and 30) holds the site at 20,
// which the arcs beside its vanishing one name. No repair can mend that,
// so the sweep ends there (the warning is out already) instead of writing
// two more rows for the rebuild to replace.
TEST(RunSweep, EndsAtARowThatHoldsTheSiteOfANeighbouringArc) {
  const double y = 4478000;
  const double up = std::nextafter(y, INFINITY), down = std::nextafter(y, 0.0);
  const std::vector<PointRecord> sites = {site(437030, down, 3), site(437010, y, 0), site(437020, y, 2),
                                          site(437015, up, 1), site(437000, y + 5, 4)};
  const SweepOutcome outcome = sweepOf(sites, false);
  EXPECT_EQ(outcome.rows, 1);
  EXPECT_EQ(outcome.warnings, std::vector<std::string>{kCollinearWarning});
}

// Points on a parabola keep nearly every arc on the beach line until the
// end (their circle events lie far above them): the sweep stops once the
// beach line passes its limit and leaves the rows to the rebuild. Scattered
// points, whose beach line stays short, sweep to the end.
TEST(RunSweep, StopsWhenTheBeachLineOutgrowsItsLimit) {
  const std::int64_t n = 3 * kShortBeachLine;
  ASSERT_EQ(beachLineLimit(n), kShortBeachLine);
  std::vector<PointRecord> parabola, scattered;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = 2.0 * static_cast<double>(i) / static_cast<double>(n) - 1.0;
    parabola.push_back(site(x, x * x, static_cast<std::int32_t>(i)));
    scattered.push_back(site(unit(random), unit(random), static_cast<std::int32_t>(i)));
  }
  for (auto* sites : {&parabola, &scattered}) {
    std::sort(sites->begin(), sites->end(), [](const PointRecord& a, const PointRecord& b) {
      return a.y < b.y || (a.y == b.y && a.x < b.x);
    });
  }
  const SweepOutcome stopped = sweepOf(parabola, false);
  EXPECT_TRUE(stopped.failed);
  EXPECT_GT(stopped.beachLine, kShortBeachLine);
  EXPECT_LE(stopped.beachLine, kShortBeachLine + 2);
  const SweepOutcome whole = sweepOf(scattered, false);
  EXPECT_FALSE(whole.failed);
  EXPECT_GT(whole.rows, 2 * n - 100);
}

}  // namespace
}  // namespace sweeptri
