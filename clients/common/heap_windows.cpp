#include "common/heap.h"

namespace remcalc {

// The Windows heap keeps freed blocks for reuse on its own, and hands
// blocks above its own threshold to VirtualAlloc whatever it is told.
void keepLargeBuffersInTheHeap() {}

}  // namespace remcalc
