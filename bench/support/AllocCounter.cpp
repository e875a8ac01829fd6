// The replacements are defined once here so that every benchmark program counts the same way.
#include "AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// One counter serves every form of new; relaxed order is enough, as only the count is read.
std::atomic<long> allocations{0};

void *Plain(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-size request still gets a block of its own, since new must return a distinct non-null
  // pointer and malloc(0) may return null, which OrThrow would treat as failure.
  return std::malloc(size == 0 ? 1 : size);
}

void *Aligned(std::size_t size, std::align_val_t align) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // aligned_alloc takes only a size that is a whole number of alignments.
  const auto alignment = static_cast<std::size_t>(align);
  // Size 100 at alignment 64 gives two blocks, 128 bytes; size 0 gives one block.
  const std::size_t blocks = size == 0 ? 1 : (size + alignment - 1) / alignment;
  // Blocks times alignment would pass the largest size_t here, so the request fails as null.
  if (blocks > static_cast<std::size_t>(-1) / alignment) return nullptr;
  return std::aligned_alloc(alignment, blocks * alignment);
}

// The throwing forms pass their result through here; the nothrow forms return null as it is.
void *OrThrow(void *p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

} // namespace

// The count covers every thread, so a scope's difference includes other threads' allocations.
long zr::bench::Allocations() {
  return allocations.load(std::memory_order_relaxed);
}

void *operator new(std::size_t size) {
  return OrThrow(Plain(size));
}
void *operator new[](std::size_t size) {
  return OrThrow(Plain(size));
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return Plain(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return Plain(size);
}
void *operator new(std::size_t size, std::align_val_t align) {
  return OrThrow(Aligned(size, align));
}
void *operator new[](std::size_t size, std::align_val_t align) {
  return OrThrow(Aligned(size, align));
}
void *operator new(std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
  return Aligned(size, align);
}
void *operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
  return Aligned(size, align);
}

// aligned_alloc's memory is released by free too, so every delete form is the same.
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
// The size and alignment arguments go unused; free needs neither.
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  std::free(p);
}
