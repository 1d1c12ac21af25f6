#include "service/answer_buffer.h"

#include <algorithm>
#include <cstdint>

#include "service/system.h"

namespace bw {
namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kHugePage = 2 * kMiB;
constexpr size_t kLargeFrom = kMiB;
constexpr size_t kFirstLarge = 64 * kMiB;
// Covers the header that the allocator puts in front of a block. A large
// block asks for whole huge pages less this, so that glibc maps exactly
// whole huge pages, which Linux places on a huge-page boundary.
constexpr size_t kAllocatorSlack = 64;

uintptr_t align_down(uintptr_t address) { return address & ~(kHugePage - 1); }

// Advises the huge pages of the block [data, data + size), counting the
// allocator's header and slack around it. The allocator has already
// written its header, a small page in the first huge page, so that one is
// collapsed now. Only hints: where the kernel has no huge pages to give,
// small pages serve as before.
void advise_huge_pages(char* data, size_t size) {
  auto start = reinterpret_cast<uintptr_t>(data);
  uintptr_t begin = align_down(start - kAllocatorSlack + kHugePage - 1);
  uintptr_t end = align_down(start + size + kAllocatorSlack);
  if (begin >= end) return;
  auto* first = reinterpret_cast<void*>(begin);
  hint_huge_pages(first, end - begin);
  collapse_huge_pages(first, kHugePage);
}

}  // namespace

void reserve_more(std::string& out, size_t more) {
  if (out.capacity() - out.size() >= more) return;
  size_t need = out.size() + more;
  size_t small = std::max(need, out.capacity() * 8);
  if (small < kLargeFrom) {
    out.reserve(small);
    return;
  }
  size_t want = std::max({need + kAllocatorSlack, out.capacity() * 2, kFirstLarge});
  want = (want + kHugePage - 1) / kHugePage * kHugePage;
  // Reserved on an empty string, so that nothing is copied twice, and
  // advised before the copy touches the new block.
  std::string bigger;
  bigger.reserve(want - kAllocatorSlack);
  advise_huge_pages(bigger.data(), bigger.capacity());
  bigger.append(out);
  out.swap(bigger);
}

}  // namespace bw
