// The beach line's search on long beach lines: findLeftBoundary against a
// plain walk of the whole list, with the hash made useless so that every
// search goes through the skip index.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "skip_index.h"
#include "testing/in_call.h"
#include "triangulation.h"

namespace sweeptri {
namespace {

using testing::inCall;

struct Family {
  std::string name;
  std::vector<PointRecord> sites;  // in site order
  // Whether the list the test builds keeps its order for most searches
  // (p right of a prefix only); scattered points without their circle
  // events give a list in no such order, where only the answer's own
  // neighbourhood can be checked.
  bool ordered;
};

void sortSites(std::vector<PointRecord>& sites) {
  std::sort(sites.begin(), sites.end(), [](const PointRecord& p, const PointRecord& q) {
    return p.y < q.y || (p.y == q.y && p.x < q.x);
  });
}

// Inputs whose beach line grows long or whose arcs crowd together, and a
// scattered one; from 0.5 to 1.5 thousand sites.
std::vector<Family> hostileFamilies() {
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Family> families;
  auto add = [&](std::string name, auto point, int n, bool ordered = true) {
    Family f{std::move(name), {}, ordered};
    for (int i = 0; i < n; ++i) {
      const auto [x, y] = point(i, n);
      f.sites.push_back(PointRecord{x, y, i});
    }
    sortSites(f.sites);
    families.push_back(std::move(f));
  };
  auto ring = [](double r, double phase) {
    return [=](int i, int n) {
      const double a = 2 * M_PI * (i + phase) / n;
      return std::pair{r * std::cos(a), r * std::sin(a)};
    };
  };
  add("co-circular ring", ring(1, 0), 1200);
  add("two rings 1e-9 apart", [&](int i, int n) {
    return i % 2 == 0 ? ring(1, 0)(i / 2, n / 2) : ring(1 + 1e-9, 0.5)(i / 2, n / 2);
  }, 1200);
  add("parabola", [&](int, int) {
    const double x = u(random);
    return std::pair{x, x * x};
  }, 1000);
  add("concave curve", [&](int, int) {
    const double x = u(random);
    return std::pair{x, -0.01 * x * x};
  }, 1000);
  add("dense north-south lines", [&](int i, int n) {
    return std::pair{(i % 5) * 100.0, 1000.0 * (i / 5) / n};
  }, 1500);
  add("vertical line", [](int i, int) { return std::pair{3.0, 0.5 * i}; }, 500);
  add("scattered", [&](int, int) { return std::pair{u(random), u(random)}; }, 1500, false);
  return families;
}

// Every level of the index lists, in beach-line order, exactly the
// half-edges whose towers reach it, each linked both ways.
void expectTowersConsistent(const BoundaryList& list, const std::string& name) {
  for (std::int32_t l = 1; l <= kTopLevel; ++l) {
    HalfEdge* expected = list.leftEnd;
    for (HalfEdge* he = list.leftEnd->right;; he = he->right) {
      if (he != list.rightEnd && he->level < l) continue;
      ASSERT_EQ(expected->tower[l - 1].next, he) << name << " level " << l;
      ASSERT_EQ(he->tower[l - 1].prev, expected) << name << " level " << l;
      if (he == list.rightEnd) break;
      expected = he;
    }
  }
}

// Runs the site events of a family without its circle events, so that the
// list only grows, and drops a sixth of its half-edges now and then; every
// search is compared with a walk from leftEnd over the whole list.
TEST(BeachLineSearch, AgreesWithAWalkOfTheWholeList) {
  for (const Family& family : hostileFamilies()) {
    std::vector<PointRecord> sites = family.sites;
    std::int64_t compared = 0;
    const auto result = inCall([&] {
      SweepState state;
      state.xMin = state.xMax = sites[0].x;
      for (const PointRecord& s : sites) {
        state.xMin = std::min(state.xMin, s.x);
        state.xMax = std::max(state.xMax, s.x);
      }
      state.xExtent = state.xMax - state.xMin;
      state.blockCount = 2;  // four hash slots: the walks from them run long
      boundaryInit(state, &sites[0]);
      BoundaryList& list = state.boundary;
      std::mt19937 drop(7);
      for (std::size_t i = 1; i < sites.size(); ++i) {
        PointRecord* p = &sites[i];
        HalfEdge* found = findLeftBoundary(state, p);

        HalfEdge* walked = list.leftEnd;
        while (walked->right != list.rightEnd && isRightOf(walked->right, p)) walked = walked->right;
        bool prefix = true;  // p is right of a prefix of the list only
        for (HalfEdge* he = walked->right; he != list.rightEnd && prefix; he = he->right) {
          prefix = !isRightOf(he, p);
        }
        ASSERT_TRUE(found == list.leftEnd || isRightOf(found, p)) << family.name << " site " << i;
        ASSERT_TRUE(found->right == list.rightEnd || !isRightOf(found->right, p))
            << family.name << " site " << i;
        if (prefix) {
          ASSERT_EQ(found, walked) << family.name << " site " << i;
          ++compared;
        }

        EdgeRecord* e = makeBisector(state, rightSiteOf(state, found), p);
        HalfEdge* bis = newHalfEdge(state, e, 0);
        insertAfter(found, bis);
        insertAfter(bis, newHalfEdge(state, e, 1));
        if (i % 97 == 0) {
          for (HalfEdge* he = list.leftEnd->right; he != list.rightEnd;) {
            HalfEdge* next = he->right;
            if (drop() % 6 == 0) unlinkHalfEdge(state, he);
            he = next;
          }
        }
      }
      EXPECT_TRUE(list.indexed) << family.name;
      expectTowersConsistent(list, family.name);
    });
    EXPECT_TRUE(result.ok()) << family.name;
    if (family.ordered) {
      EXPECT_GT(compared, static_cast<std::int64_t>(sites.size()) / 2) << family.name;
    }
  }
}

// Raising the towers on a list of any length gives each half-edge the
// height that drawing one per half-edge in list order gives, and leaves
// the generator as those draws do: the heights decide the searches, and
// so the rows wherever the beach line is not in order.
TEST(BuildIndex, HeightsAreThoseOfDrawingInListOrder) {
  for (const std::int64_t length : {0, 1, 2, 3, 4, 7, 1000, 1001}) {
    const auto result = inCall([&] {
      SweepState state;
      state.blockCount = 2;
      PointRecord a{0, 0, 0}, b{1, 0, 1};
      boundaryInit(state, &a);
      BoundaryList& list = state.boundary;
      EdgeRecord* e = makeBisector(state, &a, &b);
      HalfEdge* at = list.leftEnd;
      for (std::int64_t i = 0; i < length; ++i) {
        HalfEdge* he = newHalfEdge(state, e, 0);
        insertAfter(at, he);
        at = he;
      }
      for (int i = 0; i < 5; ++i) drawLevel(list);  // a generator already under way
      BoundaryList drawn = list;
      buildIndex(state);
      std::int64_t seen = 0;
      for (HalfEdge* he = list.leftEnd->right; he != list.rightEnd; he = he->right, ++seen) {
        ASSERT_EQ(he->level, drawLevel(drawn)) << "length " << length << " position " << seen;
      }
      EXPECT_EQ(seen, length);
      EXPECT_EQ(list.levelDraws, drawn.levelDraws) << "length " << length;
      expectTowersConsistent(list, "length " + std::to_string(length));
    });
    EXPECT_TRUE(result.ok()) << length;
  }
}

}  // namespace
}  // namespace sweeptri
