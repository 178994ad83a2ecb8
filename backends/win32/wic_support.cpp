#include "backends/win32/wic_support.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "backends/win32/wide_text.h"

namespace varnel::win32 {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

ComScope::ComScope() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(result)) {
    // S_FALSE too: COM was already started in this mode, and the count the
    // call raised must come down again.
    m_uninitialise = true;
  } else if (result != RPC_E_CHANGED_MODE) {
    // RPC_E_CHANGED_MODE: the thread is in another apartment already, in
    // which COM works as well; it is not ours to end.
    m_failure = ComFailure("CoInitializeEx", result);
  }
}

ComScope::~ComScope() {
  if (m_uninitialise) CoUninitialize();
}

ComPtr<IWICImagingFactory> MakeWicFactory(std::string& error) {
  ComPtr<IWICImagingFactory> factory;
  const HRESULT result =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()));
  if (FAILED(result)) {
    factory.Reset();
    error = ComFailure("the imaging component cannot start", result);
  }
  return factory;
}

std::string ComFailure(const char* call, long result) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = SystemErrorText(static_cast<unsigned long>(result));
  if (Lower(text).find(Lower(hex)) == std::string::npos) text += std::string(" (") + hex + ")";
  return std::string(call) + ": " + text;
}

}  // namespace varnel::win32
