// A COM interface pointer released at the end of its scope.
#pragma once

namespace platform::win32 {

template <class T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace platform::win32
