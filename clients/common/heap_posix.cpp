/*
 * Sets malloc to zero mmapped blocks and a 1 GiB trim threshold.
 */
#include "common/heap.h"

#include <malloc.h>

namespace remcalc {

void keepLargeBuffersInTheHeap() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace remcalc
