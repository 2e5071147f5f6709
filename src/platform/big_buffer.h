// An allocator for picture-sized byte arrays: zeroed memory that is not touched until it is used.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace quarnel {

// Large blocks come straight from the kernel as zero pages, with transparent huge pages asked for:
// a 12-megapixel picture needs 36 MB per array, and touching fresh 4 KiB pages one by one costs more
// than the JPEG work. Elements are value-initialised for free, since the memory is already zero.
template <class T>
class BigBufferAllocator {
 public:
  using value_type = T;
  static constexpr size_t kMapThreshold = size_t{1} << 21;

  BigBufferAllocator() noexcept = default;
  template <class U>
  BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kMapThreshold) {
      void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      ::madvise(p, bytes, MADV_HUGEPAGE);
      return static_cast<T*>(p);
    }
    void* p = std::calloc(n ? n : 1, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kMapThreshold) {
      ::munmap(p, bytes);
    } else {
      std::free(p);
    }
  }

  // Value-initialisation would only write the zeros the memory already holds.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }

  template <class U>
  bool operator==(const BigBufferAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace quarnel
