// Buffers whose elements are left unset when made: for a picture's planes that are written
// whole before they are read. A plane of tens of megabytes cleared first costs a pass over it
// on one thread, and where its pages are new, their every first touch; left unset, the threads
// that write it touch its pages first, each its own stretch of rows.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace scene {

// std::allocator, but an element made without a value is default-initialised (for numbers:
// unset) instead of value-initialised (zero).
template <typename T>
struct LeftUnset : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = LeftUnset<U>;
  };
  LeftUnset() = default;
  template <typename U>
  explicit LeftUnset(const LeftUnset<U>& /*other*/) noexcept {}

  template <typename U, typename... Arguments>
  void construct(U* at, Arguments&&... arguments) {
    if constexpr (sizeof...(Arguments) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
  }
};

// A vector of `count` unset elements, or of elements of a given value.
template <typename T>
using UnsetVector = std::vector<T, LeftUnset<T>>;

}  // namespace scene
