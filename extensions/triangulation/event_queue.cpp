// Pending circle events: 4 * blockCount buckets by eventY, each a list sorted
// by (eventY, x of the vertex), with minBucket a lower bound on the first
// non-empty bucket.
#include "triangulation.h"

namespace sweeptri {

void queueInit(SweepState& state) {
  EventQueue& queue = state.queue;
  queue.count = 0;
  queue.minBucket = 0;
  queue.bucketCount = 4 * state.blockCount;
  queue.buckets = static_cast<HalfEdge**>(
      mxCalloc(static_cast<mwSize>(queue.bucketCount), sizeof(HalfEdge*)));
  for (std::int32_t i = 0; i < queue.bucketCount; ++i) queue.buckets[i] = nullptr;
}

std::int32_t queueBucket(SweepState& state, const HalfEdge* he) {
  EventQueue& queue = state.queue;
  const std::int32_t bucket = bucketIndex(
      (he->eventY - state.yMin) / state.yExtent * queue.bucketCount, queue.bucketCount);
  if (bucket < queue.minBucket) queue.minBucket = bucket;
  return bucket;
}

void queueInsert(SweepState& state, HalfEdge* he, PointRecord* v, double offset) {
  he->vertex = v;
  retain(v);
  he->eventY = v->y + offset;
  HalfEdge** link = &state.queue.buckets[queueBucket(state, he)];
  for (HalfEdge* next; (next = *link) != nullptr; link = &next->queueNext) {
    if (!(he->eventY > next->eventY ||
          (he->eventY == next->eventY && v->x > next->vertex->x))) {
      break;
    }
  }
  he->queueNext = *link;
  *link = he;
  ++state.queue.count;
}

void queueRemove(SweepState& state, HalfEdge* he) {
  if (he->vertex == nullptr) return;
  HalfEdge** link = &state.queue.buckets[queueBucket(state, he)];
  while (*link != nullptr && *link != he) link = &(*link)->queueNext;
  // A queued half-edge is always in the bucket of its own key; the null test
  // only keeps the walk inside the list should that ever not hold.
  if (*link == nullptr) return;
  *link = he->queueNext;
  --state.queue.count;
  release(state, he->vertex);
  he->vertex = nullptr;
}

EventPoint queueMinPoint(SweepState& state) {
  EventQueue& queue = state.queue;
  while (queue.buckets[queue.minBucket] == nullptr && queue.minBucket < queue.bucketCount - 1) {
    ++queue.minBucket;
  }
  const HalfEdge* first = queue.buckets[queue.minBucket];
  return EventPoint{first->vertex->x, first->eventY};
}

HalfEdge* queuePopMin(SweepState& state) {
  EventQueue& queue = state.queue;
  HalfEdge* first = queue.buckets[queue.minBucket];
  queue.buckets[queue.minBucket] = first->queueNext;
  --queue.count;
  return first;
}

}  // namespace sweeptri
