// How the process's heap is tuned for the clients' large buffers.
#ifndef OROVELA_CLIENTS_COMMON_HEAP_H_
#define OROVELA_CLIENTS_COMMON_HEAP_H_

namespace remcalc {

// A large call's buffers (the request, the reply, its element tree, the
// vectors) follow one another, each tens of megabytes. Where the allocator
// allows it, they are kept in the heap rather than mapped and unmapped one
// by one, so that a freed buffer's pages are taken up by the next one
// instead of being faulted in afresh; the process is short-lived, so
// nothing is given back before it ends.
void keepLargeBuffersInTheHeap();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_HEAP_H_
