// Pending circle events in a 4-ary min-heap (see EventQueue in
// triangulation.h).
#include <cstdint>
#include <cstring>

#include "triangulation.h"

namespace sweeptri {
namespace {

// The heap's keys are the eventY as 64-bit integers in the order of the
// doubles (the sign bit set for positive values, every bit flipped for
// negative ones; -0 counts as +0, as the comparison of doubles has it), so
// that picking a child compiles to integer conditional moves. A NaN gets
// some key: the order is not defined for such input, and the heap stays
// within its arrays whatever the keys are.
inline std::uint64_t orderKey(double y) {
  const double normal = y + 0.0;  // -0 + 0 is +0
  std::uint64_t bits;
  std::memcpy(&bits, &normal, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

inline double eventYOf(std::uint64_t key) {
  const std::uint64_t bits = (key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key;
  double y;
  std::memcpy(&y, &bits, sizeof y);
  return y;
}

// Slot s lies at lane (s + 3) % 4 of line (s + 3) / 4.
inline std::uint64_t& keyAt(const EventQueue& queue, std::int64_t slot) {
  return queue.lines[(slot + 3) >> 2].keys[(slot + 3) & 3];
}

inline HalfEdge*& halfEdgeAt(const EventQueue& queue, std::int64_t slot) {
  return queue.lines[(slot + 3) >> 2].hes[(slot + 3) & 3];
}

// Whether a comes out before b among events of equal eventY: the rest of
// the key lives in the half-edges.
[[gnu::noinline]] bool comesFirstOnTie(const HalfEdge* a, const HalfEdge* b) {
  if (a->eventX < b->eventX) return true;
  if (a->eventX > b->eventX) return false;
  return a->sequence > b->sequence;
}

// Distinct keys nearly always differ in eventY, so that one test decides.
inline bool comesFirst(std::uint64_t ka, const HalfEdge* a, std::uint64_t kb, const HalfEdge* b) {
  if (ka != kb) [[likely]] return ka < kb;
  return comesFirstOnTie(a, b);
}

inline void put(EventQueue& queue, std::int64_t slot, std::uint64_t key, HalfEdge* he) {
  keyAt(queue, slot) = key;
  halfEdgeAt(queue, slot) = he;
  he->queueSlot = static_cast<std::int32_t>(slot);
}

void siftUp(EventQueue& queue, std::int64_t slot, std::uint64_t key, HalfEdge* he) {
  while (slot > 0) {
    const std::int64_t parent = (slot - 1) / 4;
    const std::uint64_t parentKey = keyAt(queue, parent);
    HalfEdge* parentHe = halfEdgeAt(queue, parent);
    if (!comesFirst(key, he, parentKey, parentHe)) break;
    put(queue, slot, parentKey, parentHe);
    slot = parent;
  }
  put(queue, slot, key, he);
}

// The least of the children of slot, first .. end - 1 (first = 4 slot + 1,
// first < end <= first + 4), which fill line slot + 1. A full group is
// decided on the eventY alone, with conditional moves (the outcome is as
// good as random, and a branch would often be mispredicted); only when its
// least eventY is shared does the rest of the order decide.
inline std::int64_t leastChild(const EventQueue& queue, std::int64_t slot, std::int64_t end) {
  const std::int64_t first = 4 * slot + 1;
  if (end == first + 4) [[likely]] {
    const std::uint64_t* k = queue.lines[slot + 1].keys;
    const std::uint64_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
    const bool low1 = k1 < k0, low3 = k3 < k2;
    const std::uint64_t m01 = low1 ? k1 : k0, m23 = low3 ? k3 : k2;
    const std::int64_t i01 = low1, i23 = 2 + static_cast<std::int64_t>(low3);
    // A mask, since the compiler turns a choice between the pairs into a
    // branch.
    const std::int64_t pick = -static_cast<std::int64_t>(m23 < m01);
    const std::int64_t least = i01 ^ ((i01 ^ i23) & pick);
    if (!((k0 == k1) | (k2 == k3) | (m01 == m23))) [[likely]] return first + least;
  }
  std::int64_t child = first;
  for (std::int64_t c = first + 1; c < end; ++c) {
    if (comesFirst(keyAt(queue, c), halfEdgeAt(queue, c), keyAt(queue, child), halfEdgeAt(queue, child))) {
      child = c;
    }
  }
  return child;
}

void siftDown(EventQueue& queue, std::int64_t slot, std::uint64_t key, HalfEdge* he) {
  const std::int64_t count = queue.count;
  for (;;) {
    const std::int64_t first = 4 * slot + 1;
    if (first >= count) break;
    // The children's own children fill the four lines after first's: they
    // are fetched while the least child is picked, so that going down a
    // large heap waits for memory once per two levels rather than at each.
    if (4 * first + 1 < count) {
      const QueueLine* grandchildren = queue.lines + first + 1;
      for (int i = 0; i < 4; ++i) __builtin_prefetch(grandchildren + i);
    }
    const std::int64_t child = leastChild(queue, slot, first + 4 < count ? first + 4 : count);
    const std::uint64_t childKey = keyAt(queue, child);
    HalfEdge* childHe = halfEdgeAt(queue, child);
    if (!comesFirst(childKey, childHe, key, he)) break;
    put(queue, slot, childKey, childHe);
    slot = child;
  }
  put(queue, slot, key, he);
}

// Moves an entry into slot, which it may not keep: up or down from there.
void settle(EventQueue& queue, std::int64_t slot, std::uint64_t key, HalfEdge* he) {
  const std::int64_t parent = (slot - 1) / 4;
  if (slot > 0 && comesFirst(key, he, keyAt(queue, parent), halfEdgeAt(queue, parent))) {
    siftUp(queue, slot, key, he);
  } else {
    siftDown(queue, slot, key, he);
  }
}

// Removes the entry in slot; the last entry fills the gap.
void removeSlot(EventQueue& queue, std::int64_t slot) {
  const std::int64_t last = --queue.count;
  if (slot == last) return;
  settle(queue, slot, keyAt(queue, last), halfEdgeAt(queue, last));
}

// Lines for at least `capacity` slots from mxCalloc, aligned to 64 bytes.
// The block they replace goes back with mxFree, so that a queue that grows
// holds its largest block only, not those too.
void allocate(EventQueue& queue, std::int64_t capacity) {
  constexpr std::uintptr_t kAlign = 64;
  const std::int64_t lineCount = (capacity + 3) / 4 + 1;
  auto* raw = static_cast<unsigned char*>(
      mxCalloc(static_cast<mwSize>(lineCount) * sizeof(QueueLine) + kAlign, 1));
  const std::uintptr_t skip = (kAlign - reinterpret_cast<std::uintptr_t>(raw) % kAlign) % kAlign;
  auto* lines = reinterpret_cast<QueueLine*>(raw + skip);
  const std::int64_t usedLines = (queue.count + 3) / 4 + 1;
  if (queue.block != nullptr) {
    std::memcpy(static_cast<void*>(lines), queue.lines, static_cast<std::size_t>(usedLines) * sizeof(QueueLine));
    mxFree(queue.block);
  }
  queue.block = raw;
  queue.lines = lines;
  queue.capacity = lineCount * 4 - 3;
}

// Gives he the event of vertex v at eventY = v.y + offset, and returns its
// key, orderKey(eventY).
std::uint64_t takeEvent(EventQueue& queue, HalfEdge* he, const Vertex& v, double offset) {
  he->eventX = v.x;
  he->sequence = queue.nextSequence++;
  return orderKey(v.y + offset);
}

}  // namespace

void queueInit(SweepState& state) {
  EventQueue& queue = state.queue;
  queue.block = nullptr;
  queue.count = 0;
  queue.nextSequence = 0;
  allocate(queue, 4 * state.blockCount);
}

void queueInsert(SweepState& state, HalfEdge* he, const Vertex& v, double offset) {
  EventQueue& queue = state.queue;
  // The doubling keeps the total at most twice the largest queue.
  if (queue.count == queue.capacity) allocate(queue, 2 * queue.capacity);
  const std::uint64_t key = takeEvent(queue, he, v, offset);
  siftUp(queue, queue.count++, key, he);
}

void queueReplace(SweepState& state, HalfEdge* he, const Vertex& v, double offset) {
  if (he->queueSlot < 0) {
    queueInsert(state, he, v, offset);
    return;
  }
  // The entry takes the new key in its slot and moves from there: one
  // sift in place of a removal and an insertion, with the same order.
  const std::uint64_t key = takeEvent(state.queue, he, v, offset);
  settle(state.queue, he->queueSlot, key, he);
}

void queueRemove(SweepState& state, HalfEdge* he) {
  if (he->queueSlot < 0) return;
  removeSlot(state.queue, he->queueSlot);
  he->queueSlot = -1;
}

EventPoint queueMinPoint(SweepState& state) {
  const EventQueue& queue = state.queue;
  return EventPoint{halfEdgeAt(queue, 0)->eventX, eventYOf(keyAt(queue, 0))};
}

HalfEdge* queueMin(const SweepState& state) { return halfEdgeAt(state.queue, 0); }

void queueHandOver(SweepState& state, HalfEdge* from, HalfEdge* to, const Vertex& v, double offset) {
  EventQueue& queue = state.queue;
  const std::int64_t slot = from->queueSlot;
  from->queueSlot = -1;
  const std::uint64_t key = takeEvent(queue, to, v, offset);
  settle(queue, slot, key, to);
}

}  // namespace sweeptri
