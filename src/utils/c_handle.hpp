#pragma once

#include <memory>

namespace qh {

// Releases a C library's handle with that library's own function. Stateless, so an owner
// costs no more than the raw pointer.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

// The sole owner of one C library handle; each library's wrapper names its own, e.g.
// `using ZipSource = CHandle<zip_source_t, zip_source_free>;`.
template <class T, auto Free>
using CHandle = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace qh
