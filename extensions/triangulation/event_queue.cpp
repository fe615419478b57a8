// Pending circle events in a 4-ary min-heap (see EventQueue in
// triangulation.h).
#include "triangulation.h"

namespace sweeptri {
namespace {

// Whether a comes out before b. A NaN key (possible only from input the
// result is not defined for) orders arbitrarily; the heap stays within its
// array whatever the keys are.
[[gnu::noinline]] bool comesFirstOnTie(const QueueEntry& a, const QueueEntry& b) {
  if (a.x < b.x) return true;
  if (a.x > b.x) return false;
  return a.sequence > b.sequence;
}

// Distinct keys nearly always differ in eventY, so that one test decides
// (and compiles to a conditional move where the result picks a child).
inline bool comesFirst(const QueueEntry& a, const QueueEntry& b) {
  if (a.eventY != b.eventY) [[likely]] return a.eventY < b.eventY;
  return comesFirstOnTie(a, b);
}

inline void place(QueueEntry* heap, std::int64_t slot, const QueueEntry& entry) {
  heap[slot] = entry;
  entry.he->queueSlot = static_cast<std::int32_t>(slot);
}

void siftUp(EventQueue& queue, std::int64_t slot, const QueueEntry entry) {
  QueueEntry* heap = queue.heap;
  while (slot > 0) {
    const std::int64_t parent = (slot - 1) / 4;
    if (!comesFirst(entry, heap[parent])) break;
    place(heap, slot, heap[parent]);
    slot = parent;
  }
  place(heap, slot, entry);
}

// i when heap[i] comes before heap[j], otherwise j; computed with a mask,
// since the outcome is as good as random and a branch would often be
// mispredicted.
inline std::int64_t earlierOf(const QueueEntry* heap, std::int64_t i, std::int64_t j) {
  const std::int64_t mask = -static_cast<std::int64_t>(comesFirst(heap[i], heap[j]));
  return j ^ ((i ^ j) & mask);
}

// The least of the children first .. end - 1 (first < end <= first + 4).
inline std::int64_t leastChild(const QueueEntry* heap, std::int64_t first, std::int64_t end) {
  if (end == first + 4) [[likely]] {
    const std::int64_t a = earlierOf(heap, first + 1, first);
    const std::int64_t b = earlierOf(heap, first + 3, first + 2);
    return earlierOf(heap, b, a);
  }
  std::int64_t child = first;
  for (std::int64_t c = first + 1; c < end; ++c) child = earlierOf(heap, c, child);
  return child;
}

void siftDown(EventQueue& queue, std::int64_t slot, const QueueEntry entry) {
  QueueEntry* heap = queue.heap;
  const std::int64_t count = queue.count;
  for (;;) {
    const std::int64_t first = 4 * slot + 1;
    if (first >= count) break;
    const std::int64_t child = leastChild(heap, first, first + 4 < count ? first + 4 : count);
    if (!comesFirst(heap[child], entry)) break;
    place(heap, slot, heap[child]);
    slot = child;
  }
  place(heap, slot, entry);
}

// Removes the entry in slot; the last entry fills the gap.
void removeSlot(EventQueue& queue, std::int64_t slot) {
  const std::int64_t last = --queue.count;
  if (slot == last) return;
  const QueueEntry moved = queue.heap[last];
  if (slot > 0 && comesFirst(moved, queue.heap[(slot - 1) / 4])) {
    siftUp(queue, slot, moved);
  } else {
    siftDown(queue, slot, moved);
  }
}

}  // namespace

void queueInit(SweepState& state) {
  EventQueue& queue = state.queue;
  queue.count = 0;
  queue.nextSequence = 0;
  queue.capacity = 4 * state.blockCount;
  queue.heap = static_cast<QueueEntry*>(
      mxCalloc(static_cast<mwSize>(queue.capacity), sizeof(QueueEntry)));
}

void queueInsert(SweepState& state, HalfEdge* he, PointRecord* v, double offset) {
  EventQueue& queue = state.queue;
  he->vertex = v;
  retain(v);
  he->eventY = v->y + offset;
  if (queue.count == queue.capacity) {
    // The old array stays with the host until the call ends; the doubling
    // keeps the total at most twice the largest queue.
    const std::int64_t grown = 2 * queue.capacity;
    auto* heap = static_cast<QueueEntry*>(mxCalloc(static_cast<mwSize>(grown), sizeof(QueueEntry)));
    for (std::int64_t i = 0; i < queue.count; ++i) heap[i] = queue.heap[i];
    queue.heap = heap;
    queue.capacity = grown;
  }
  const QueueEntry entry{he->eventY, v->x, queue.nextSequence++, he};
  siftUp(queue, queue.count++, entry);
}

void queueReplace(SweepState& state, HalfEdge* he, PointRecord* v, double offset) {
  if (he->vertex == nullptr || he->queueSlot < 0) {
    queueInsert(state, he, v, offset);
    return;
  }
  // The entry takes the new key in its slot and moves from there: one
  // sift in place of a removal and an insertion, with the same order.
  PointRecord* old = he->vertex;
  he->vertex = v;
  retain(v);
  he->eventY = v->y + offset;
  EventQueue& queue = state.queue;
  const QueueEntry entry{he->eventY, v->x, queue.nextSequence++, he};
  const std::int64_t slot = he->queueSlot;
  if (slot > 0 && comesFirst(entry, queue.heap[(slot - 1) / 4])) {
    siftUp(queue, slot, entry);
  } else {
    siftDown(queue, slot, entry);
  }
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
  const QueueEntry& first = state.queue.heap[0];
  return EventPoint{first.x, first.eventY};
}

HalfEdge* queuePopMin(SweepState& state) {
  HalfEdge* first = state.queue.heap[0].he;
  removeSlot(state.queue, 0);
  first->queueSlot = -1;
  return first;
}

}  // namespace sweeptri
