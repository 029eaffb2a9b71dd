#pragma once
// A new object owned as its base class, or null when memory runs out.
#include <memory>
#include <new>
#include <utility>

template <typename Base, typename T, typename... Args>
std::unique_ptr<Base> MakeNothrow(Args&&... args) {
  return std::unique_ptr<Base>(new (std::nothrow) T(std::forward<Args>(args)...));
}
