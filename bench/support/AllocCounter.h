#pragma once
// Counts the allocations of a benchmark program, so that a timed pass can show it made none.
// Linking the support library replaces every form of the global operator new: plain, array,
// nothrow and aligned.

namespace zr::bench {

// Allocations made by the whole program so far.
long Allocations();

// Allocations made since construction; for a pass that must not allocate.
class AllocationScope {
public:
  AllocationScope() : start_(Allocations()) {}
  long Made() const { return Allocations() - start_; }

private:
  long start_;
};

} // namespace zr::bench
