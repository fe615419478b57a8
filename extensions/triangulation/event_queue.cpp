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

// Whether a comes out before b among entries of equal eventY.
[[gnu::noinline]] bool comesFirstOnTie(const QueueEntry& a, const QueueEntry& b) {
  if (a.x < b.x) return true;
  if (a.x > b.x) return false;
  return a.sequence > b.sequence;
}

// Distinct keys nearly always differ in eventY, so that one test decides.
inline bool comesFirst(std::uint64_t ka, const QueueEntry& a, std::uint64_t kb, const QueueEntry& b) {
  if (ka != kb) [[likely]] return ka < kb;
  return comesFirstOnTie(a, b);
}

inline void put(EventQueue& queue, std::int64_t slot, std::uint64_t key, const QueueEntry& entry) {
  queue.keys[slot] = key;
  queue.entries[slot] = entry;
  entry.he->queueSlot = static_cast<std::int32_t>(slot);
}

void siftUp(EventQueue& queue, std::int64_t slot, std::uint64_t key, const QueueEntry entry) {
  while (slot > 0) {
    const std::int64_t parent = (slot - 1) / 4;
    if (!comesFirst(key, entry, queue.keys[parent], queue.entries[parent])) break;
    put(queue, slot, queue.keys[parent], queue.entries[parent]);
    slot = parent;
  }
  put(queue, slot, key, entry);
}

// The least of the children first .. end - 1 (first < end <= first + 4).
// A full group is decided on the eventY alone, with conditional moves (the
// outcome is as good as random, and a branch would often be mispredicted);
// only when its least eventY is shared does the rest of the order decide.
inline std::int64_t leastChild(const EventQueue& queue, std::int64_t first, std::int64_t end) {
  if (end == first + 4) [[likely]] {
    const std::uint64_t* k = queue.keys + first;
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
    if (comesFirst(queue.keys[c], queue.entries[c], queue.keys[child], queue.entries[child])) child = c;
  }
  return child;
}

void siftDown(EventQueue& queue, std::int64_t slot, std::uint64_t key, const QueueEntry entry) {
  const std::int64_t count = queue.count;
  for (;;) {
    const std::int64_t first = 4 * slot + 1;
    if (first >= count) break;
    const std::int64_t child = leastChild(queue, first, first + 4 < count ? first + 4 : count);
    if (!comesFirst(queue.keys[child], queue.entries[child], key, entry)) break;
    put(queue, slot, queue.keys[child], queue.entries[child]);
    slot = child;
  }
  put(queue, slot, key, entry);
}

// Moves an entry into slot, which it may not keep: up or down from there.
void settle(EventQueue& queue, std::int64_t slot, std::uint64_t key, const QueueEntry& entry) {
  const std::int64_t parent = (slot - 1) / 4;
  if (slot > 0 && comesFirst(key, entry, queue.keys[parent], queue.entries[parent])) {
    siftUp(queue, slot, key, entry);
  } else {
    siftDown(queue, slot, key, entry);
  }
}

// Removes the entry in slot; the last entry fills the gap.
void removeSlot(EventQueue& queue, std::int64_t slot) {
  const std::int64_t last = --queue.count;
  if (slot == last) return;
  settle(queue, slot, queue.keys[last], queue.entries[last]);
}

// Arrays for capacity slots from mxCalloc, the keys placed so that
// keys[4i + 1 .. 4i + 4] fill one aligned 32-byte block. The arrays they
// replace go back with mxFree, so that a queue that grows holds its
// largest arrays only, not those too.
void allocate(EventQueue& queue, std::int64_t capacity) {
  constexpr std::uintptr_t kAlign = 32;
  auto* raw = static_cast<unsigned char*>(
      mxCalloc(static_cast<mwSize>(capacity * sizeof(std::uint64_t) + 2 * kAlign), 1));
  // keys[1] goes to the first aligned address past raw + 8.
  const auto misalignment = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(std::uint64_t)) % kAlign;
  const std::size_t skip = sizeof(std::uint64_t) + (kAlign - misalignment) % kAlign;
  std::uint64_t* keys = reinterpret_cast<std::uint64_t*>(raw + skip) - 1;
  auto* entries = static_cast<QueueEntry*>(mxCalloc(static_cast<mwSize>(capacity), sizeof(QueueEntry)));
  for (std::int64_t i = 0; i < queue.count; ++i) {
    keys[i] = queue.keys[i];
    entries[i] = queue.entries[i];
  }
  if (queue.keyBlock != nullptr) {
    mxFree(queue.keyBlock);
    mxFree(queue.entries);
  }
  queue.keyBlock = raw;
  queue.keys = keys;
  queue.entries = entries;
  queue.capacity = capacity;
}

// Gives he the event of vertex v (retained) at eventY = v.y + offset, and
// returns its heap entry; the key is orderKey(eventY).
QueueEntry takeEvent(EventQueue& queue, HalfEdge* he, PointRecord* v, double offset,
                     std::uint64_t& key) {
  he->vertex = v;
  retain(v);
  key = orderKey(v->y + offset);
  return QueueEntry{v->x, queue.nextSequence++, he};
}

}  // namespace

void queueInit(SweepState& state) {
  EventQueue& queue = state.queue;
  queue.keyBlock = nullptr;
  queue.count = 0;
  queue.nextSequence = 0;
  allocate(queue, 4 * state.blockCount);
}

void queueInsert(SweepState& state, HalfEdge* he, PointRecord* v, double offset) {
  EventQueue& queue = state.queue;
  // The doubling keeps the total at most twice the largest queue.
  if (queue.count == queue.capacity) allocate(queue, 2 * queue.capacity);
  std::uint64_t key;
  const QueueEntry entry = takeEvent(queue, he, v, offset, key);
  siftUp(queue, queue.count++, key, entry);
}

void queueReplace(SweepState& state, HalfEdge* he, PointRecord* v, double offset) {
  if (he->vertex == nullptr || he->queueSlot < 0) {
    queueInsert(state, he, v, offset);
    return;
  }
  // The entry takes the new key in its slot and moves from there: one
  // sift in place of a removal and an insertion, with the same order.
  PointRecord* old = he->vertex;
  EventQueue& queue = state.queue;
  std::uint64_t key;
  const QueueEntry entry = takeEvent(queue, he, v, offset, key);
  settle(queue, he->queueSlot, key, entry);
  release(state, old);
}

void queueRemove(SweepState& state, HalfEdge* he) {
  // A popped element keeps its vertex but is no longer in the heap.
  if (he->vertex == nullptr || he->queueSlot < 0) return;
  removeSlot(state.queue, he->queueSlot);
  he->queueSlot = -1;
  release(state, he->vertex);
  he->vertex = nullptr;
}

EventPoint queueMinPoint(SweepState& state) {
  return EventPoint{state.queue.entries[0].x, eventYOf(state.queue.keys[0])};
}

HalfEdge* queuePopMin(SweepState& state) {
  HalfEdge* first = state.queue.entries[0].he;
  removeSlot(state.queue, 0);
  first->queueSlot = -1;
  return first;
}

}  // namespace sweeptri
