#pragma once
// What the Windows Imaging Component's users in this folder share: COM on
// the calling thread, WIC's factory and an owning pointer to COM objects.
// The Windows API's headers stay in the .cpp files: the interfaces are only
// named here.

#include <string>
#include <utility>

struct IWICImagingFactory;

namespace varnel::win32 {

// Owns one reference to a COM object and releases it when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  // For the calls that hand out a new reference: the old one is released
  // first.
  T** Out() {
    Reset();
    return &m_object;
  }
  void Reset() {
    if (m_object) std::exchange(m_object, nullptr)->Release();
  }

 private:
  T* m_object = nullptr;
};

// COM on this thread while the object lives. A thread already in COM keeps
// its apartment, whichever it is; COM is ended at the end only as far as this
// object started it. Declare it before the COM objects it serves, so that
// they are released first.
class ComScope {
 public:
  ComScope();
  ~ComScope();
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

  // False, with the reason in Failure(), when COM cannot be used here.
  explicit operator bool() const { return m_failure.empty(); }
  const std::string& Failure() const { return m_failure; }

 private:
  bool m_uninitialise = false;
  std::string m_failure;
};

// WIC's factory, or none with the reason in `error`. COM must be usable on
// the thread (a ComScope).
ComPtr<IWICImagingFactory> MakeWicFactory(std::string& error);

// The system's text for a failed COM call's result ("The data is invalid."),
// with the call named: "CreateDecoder: The data is invalid. (0x8007000D)".
std::string ComFailure(const char* call, long result);

}  // namespace varnel::win32
