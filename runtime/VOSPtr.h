// VOSPtr<T>: owning smart pointer for reference-counted runtime interfaces.
//
// Any T with AddRef() and Release() works. Ownership transfers are spelled
// out at the call site:
//
//   VOSPtr<VOSString> text;
//   factory->CreateString(text.put());     // receives the reference the call carries
//   VOSPtr<VOSString> kept(borrowed);      // adds a reference to a lent pointer
//   VOSPtr<VOSString> owned(raw, VOSAdopt); // takes over a reference without adding one
//   VOSString* handed = owned.detach();    // gives the reference up to the caller
//
// Copying adds a reference, moving steals it, and the held pointer is cleared
// before Release runs, so a destructor that reaches back into the holder sees
// it empty.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

struct VOSAdoptTag {
  explicit constexpr VOSAdoptTag() = default;
};
inline constexpr VOSAdoptTag VOSAdopt{};

template <class T>
class VOSPtr {
 public:
  constexpr VOSPtr() noexcept = default;
  constexpr VOSPtr(std::nullptr_t) noexcept {}

  // Shares a lent pointer: adds a reference.
  explicit VOSPtr(T* lent) noexcept : ptr_(lent) {
    if (ptr_) ptr_->AddRef();
  }
  // Takes over a reference the caller already owns.
  VOSPtr(T* owned, VOSAdoptTag) noexcept : ptr_(owned) {}

  VOSPtr(const VOSPtr& other) noexcept : VOSPtr(other.ptr_) {}
  VOSPtr(VOSPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <class U>
  VOSPtr(const VOSPtr<U>& other) noexcept : VOSPtr(other.get()) {}
  template <class U>
  VOSPtr(VOSPtr<U>&& other) noexcept : ptr_(other.detach()) {}

  ~VOSPtr() { reset(); }

  VOSPtr& operator=(const VOSPtr& other) noexcept {
    VOSPtr(other).swap(*this);  // safe for self-assignment
    return *this;
  }
  VOSPtr& operator=(VOSPtr&& other) noexcept {
    VOSPtr(std::move(other)).swap(*this);
    return *this;
  }
  VOSPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Releases the held reference, if any; the pointer is null before Release runs.
  void reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }
  // Holds `owned` without adding a reference, releasing what was held.
  void attach(T* owned) noexcept {
    T* old = std::exchange(ptr_, owned);
    if (old) old->Release();
  }
  // Gives up the held reference to the caller.
  [[nodiscard]] T* detach() noexcept { return std::exchange(ptr_, nullptr); }

  // For a call that hands out a reference through an out-pointer. The holder
  // must be empty, so nothing held is silently overwritten.
  [[nodiscard]] T** put() noexcept {
    assert(ptr_ == nullptr && "VOSPtr::put on a non-empty pointer");
    return &ptr_;
  }
  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  T& operator*() const noexcept { return *ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  void swap(VOSPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

  friend bool operator==(const VOSPtr& a, const VOSPtr& b) noexcept { return a.ptr_ == b.ptr_; }
  friend bool operator==(const VOSPtr& a, std::nullptr_t) noexcept { return a.ptr_ == nullptr; }

 private:
  T* ptr_ = nullptr;
};
