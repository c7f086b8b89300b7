#include <cstdio>
#include <string>
#include <vector>

#include "common/files/native_path.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/windows_api.h"

#include <wincodec.h>

namespace platform {

namespace {

constexpr DWORD kSettleMilliseconds = 300;

// Lets the window be drawn.
void Settle() {
  const ULONGLONG end = GetTickCount64() + kSettleMilliseconds;
  while (GetTickCount64() < end) {
    MSG message;
    // PeekMessageW does not block, so the deadline is still checked when no message arrives; a
    // blocking GetMessageW could wait here for ever.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

// Writes 32-bit BGRA rows, top row first, as a PNG file.
bool SavePng(const std::wstring& path, const std::vector<unsigned char>& pixels, int width, int height) {
  win32::ComPtr<IWICImagingFactory> factory;
  win32::ComPtr<IWICStream> stream;
  win32::ComPtr<IWICBitmapEncoder> encoder;
  win32::ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory.p)))) {
    return false;
  }
  if (FAILED(factory.p->CreateStream(&stream.p)) || FAILED(stream.p->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(factory.p->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p)) ||
      FAILED(encoder.p->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
      FAILED(encoder.p->CreateNewFrame(&frame.p, nullptr)) || FAILED(frame.p->Initialize(nullptr)) ||
      FAILED(frame.p->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const UINT stride = static_cast<UINT>(width) * 4;
  // SetPixelFormat may replace `format` with the nearest one the encoder supports, so it is
  // compared afterwards: the rows are laid out as BGRA and would be misread as anything else. The
  // frame must be committed before its encoder.
  return SUCCEEDED(frame.p->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
         SUCCEEDED(frame.p->WritePixels(static_cast<UINT>(height), stride, stride * static_cast<UINT>(height),
                                        const_cast<BYTE*>(pixels.data()))) &&
         SUCCEEDED(frame.p->Commit()) && SUCCEEDED(encoder.p->Commit());
}

// The window with its frame, as it is on the screen.
bool SaveWindow(HWND window, const std::wstring& path) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  // Also catches a failed GetWindowRect, which leaves `bounds` all zero.
  if (width <= 0 || height <= 0) return false;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap != nullptr && bits != nullptr) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copies from the screen, not from the window, so anything lying over the window would be in
    // the picture; that is why the tour hides the others and brings this one to the front.
    BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
    // GDI may batch the copy; it has to be finished before the bits are read directly.
    GdiFlush();
    const auto* first = static_cast<const unsigned char*>(bits);
    std::vector<unsigned char> pixels(first, first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Bytes 3, 7, 11 and so on are the alpha values, which a GDI copy does not set to anything
    // useful; left at 0 they would make the PNG transparent.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;  // opaque
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, previous);
    saved = SavePng(path, pixels, width, height);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

}  // namespace

void ScheduleScreenshotTour(forms::TApplication& application, const std::string& folder) {
  // Throws std::bad_cast on any other backend.
  auto& backend = dynamic_cast<win32::Win32Backend&>(application.GetBackend());
  // `folder` is copied because the task runs after this function has returned; the application and
  // the backend are held by reference and must still exist then.
  backend.Post([&application, &backend, folder] {
    for (forms::TForm* form : application.Forms()) {
      for (forms::TForm* other : application.Forms()) {
        if (HWND window = backend.WindowOf(*other)) ShowWindow(window, SW_HIDE);
      }
      HWND window = backend.WindowOf(*form);
      if (window == nullptr) continue;
      ShowWindow(window, SW_SHOWNORMAL);
      SetForegroundWindow(window);
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Settle();
      const std::string path = folder + "\\" + form->GetName() + ".png";
      if (!SaveWindow(window, common::Widen(path))) std::fprintf(stderr, "cannot save %s\n", path.c_str());
      ShowWindow(window, SW_HIDE);
    }
    if (application.MainForm() != nullptr) application.MainForm()->Close();
  });
}

}  // namespace platform
