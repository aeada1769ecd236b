// The heap around reading the history at start-up.
//
// Reading a large history touches tens of megabytes of fresh memory, and
// faulting it in 4 KiB at a time took most of the start-up. Before the
// reading, growHeapFor grows the heap at once by room for a history file of
// the given size and marks that stretch for transparent huge pages, which
// the system gives 2 MiB at a time. Pages never touched cost nothing.
// settleHeap, once the history is read, gives back what is left free and
// has memory come and go in small pages from then on, so that what a burst
// of requests took is given back whole. Programs started later inherit
// that (no transparent huge pages).
#pragma once
#include <cstddef>

namespace app {

void growHeapFor(size_t historyBytes);
void settleHeap();

}  // namespace app
