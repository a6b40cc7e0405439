// Replaces every global operator new and delete that is not over-aligned, so that they all
// meet in one counted pair: a sanitizer's allocator must never free what this one allocated.

#include "allocation_count.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace sii_test {
namespace {

// A running total of the bytes requested through these operators; the deletes below never subtract
// from it.
std::atomic<std::size_t> allocated{0};
constexpr std::size_t nothing_refused = ~std::size_t{0};
std::atomic<std::size_t> refused_from{nothing_refused};

void* allocate(std::size_t size) noexcept {
  // A request at or above the threshold fails without being counted.
  if (size >= refused_from.load(std::memory_order_relaxed)) return nullptr;
  allocated.fetch_add(size, std::memory_order_relaxed);
  // Asking malloc for one byte when zero are requested keeps a zero-size request from returning
  // null, which would look like a refusal.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_or_throw(std::size_t size) {
  void* memory = allocate(size);
  // The throwing forms must report failure with std::bad_alloc rather than return null.
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

std::size_t bytes_allocated() { return allocated.load(std::memory_order_relaxed); }

// The threshold is shared by every thread, and the destructor resets it to nothing refused, not to
// any earlier threshold.
RefusedAllocations::RefusedAllocations(std::size_t bytes) { refused_from = bytes; }
RefusedAllocations::~RefusedAllocations() { refused_from = nothing_refused; }

}  // namespace sii_test

void* operator new(std::size_t size) { return sii_test::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return sii_test::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return sii_test::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return sii_test::allocate(size);
}
// Every form frees with std::free, matching the std::malloc in allocate.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
