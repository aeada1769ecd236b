#include "app/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace app {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
// The allocator's own pad, and size from which a block is mapped apart.
constexpr int kDefault = 128 * 1024;
constexpr int kLargestFromHeap = 32 << 20;  // the most it allows
constexpr int kMappedFrom = 4 << 20;

}  // namespace

void growHeapFor(size_t historyBytes) {
  // Cards in memory take about 1.5 times their size in the file; smaller
  // histories read quickly enough in small pages.
  if (historyBytes < (size_t(4) << 20)) return;
  size_t room = historyBytes * 2;
  if (room > (size_t(1) << 30)) room = size_t(1) << 30;
  // The allocator grows the heap by this pad beyond what is asked, and
  // keeps as much when memory is freed. One allocation larger than any
  // free block makes it grow now: for that, blocks up to 32 MiB come from
  // the heap for a moment, not from a mapping of their own.
  mallopt(M_TOP_PAD, static_cast<int>(room));
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
  auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  // (volatile: the compiler may leave out an allocation nothing uses)
  void* volatile grow = std::malloc(kLargestFromHeap - 4096);
  auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  mallopt(M_MMAP_THRESHOLD, kDefault);
  uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t to = after & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(grow);
}

void settleHeap() {
  mallopt(M_TOP_PAD, kDefault);
  // Setting the pad ended the allocator's own choice of the size from which
  // a block gets a mapping of its own. Replies of a few hundred kilobytes
  // come from the heap, as they did; larger ones are mapped and given back
  // whole.
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  mallopt(M_TRIM_THRESHOLD, 2 * kMappedFrom);
  malloc_trim(0);
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
}

}  // namespace app
