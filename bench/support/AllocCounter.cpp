// The replacements are defined once here so that every benchmark program counts the same way.
#include "AllocCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};
std::atomic<long long> heldBytes{0};
std::atomic<long long> peakBytes{0};

void *Counted(void *p) noexcept {
  if (p == nullptr) return p;
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto size = static_cast<long long>(malloc_usable_size(p));
  const long long held = heldBytes.fetch_add(size, std::memory_order_relaxed) + size;
  long long peak = peakBytes.load(std::memory_order_relaxed);
  while (held > peak && !peakBytes.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
  return p;
}

void Release(void *p) noexcept {
  if (p == nullptr) return;
  heldBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

void *Plain(std::size_t size) noexcept {
  return Counted(std::malloc(size == 0 ? 1 : size));
}

void *Aligned(std::size_t size, std::align_val_t align) noexcept {
  // aligned_alloc takes only a size that is a whole number of alignments.
  const auto alignment = static_cast<std::size_t>(align);
  const std::size_t blocks = size == 0 ? 1 : (size + alignment - 1) / alignment;
  if (blocks > static_cast<std::size_t>(-1) / alignment) return nullptr;
  return Counted(std::aligned_alloc(alignment, blocks * alignment));
}

void *OrThrow(void *p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

} // namespace

long zr::bench::Allocations() {
  return allocations.load(std::memory_order_relaxed);
}

long long zr::bench::HeldBytes() {
  return heldBytes.load(std::memory_order_relaxed);
}

long long zr::bench::PeakBytes() {
  return peakBytes.load(std::memory_order_relaxed);
}

void zr::bench::ResetPeakBytes() {
  peakBytes.store(heldBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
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

// aligned_alloc's blocks are released by free too, so every delete form is the same.
void operator delete(void *p) noexcept {
  Release(p);
}
void operator delete[](void *p) noexcept {
  Release(p);
}
void operator delete(void *p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  Release(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
  Release(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  Release(p);
}
void operator delete(void *p, std::align_val_t) noexcept {
  Release(p);
}
void operator delete[](void *p, std::align_val_t) noexcept {
  Release(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  Release(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept {
  Release(p);
}
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  Release(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  Release(p);
}
