// The Windows renderer in this process, with a real window in run_under_wine.sh's X server,
// checked against what DXGI documents and Windows enforces but Wine does not: ResizeBuffers
// refuses while any reference to a back buffer is left, a view bound to the pipeline included.
// The swap chain's ResizeBuffers and Present are wrapped (their vtable slots replaced) so that
// each call is seen with the pipeline state it meets, and refused as Windows would refuse it.
#include <d3d11.h>
#include <dxgi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/fullscreen.h"
#include "display/pixel_colours.h"
#include "display/renderer.h"
#include "display/screen_layout.h"
#include "display/window.h"
#include "display/windows/win32_display.h"
#include "machine/events.h"
#include "machine/guest_map.h"
#include "machine/guest_memory.h"
#include "platform/messages.h"

// IUnknown 3, IDXGIObject 4, IDXGIDeviceSubObject 1, then IDXGISwapChain's own in order.
constexpr int PresentSlot = 8, ResizeBuffersSlot = 13;
using PresentCall = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT);
using ResizeBuffersCall = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT, UINT, DXGI_FORMAT, UINT);
static PresentCall realPresent;
static ResizeBuffersCall realResizeBuffers;

struct ResizeSeen {
  bool targetBound;       // OMGetRenderTargets found a render target bound
  bool shaderViewOnBuffer;  // a pixel or vertex shader view refers to the back buffer
  ULONG otherReferences;  // references to back buffer 0 beyond the swap chain's own
  UINT width, height;
  HRESULT status;
};
struct PresentSeen {
  bool targetBound;
  UINT targetWidth, targetHeight;
  float viewportWidth, viewportHeight;
  std::string pictureMismatch;  // empty when the back buffer shows the last blit
  HRESULT status;
};
static std::vector<ResizeSeen> resizes;
static std::vector<PresentSeen> presents;
static bool refuseNextResize;           // refused for a reason of its own, as after device trouble
static HRESULT nextPresentStatus = S_OK;  // returned once in place of a present

static uint8_t shownPicture[ScreenSize];  // what the last blit uploaded

template <typename T>
static void Release(T* object) {
  if (object) object->Release();
}

static ID3D11DeviceContext* ContextOf(IDXGISwapChain* chain, ID3D11Device** device) {
  chain->GetDevice(__uuidof(ID3D11Device), reinterpret_cast<void**>(device));
  ID3D11DeviceContext* context = nullptr;
  (*device)->GetImmediateContext(&context);
  return context;
}

static ID3D11Texture2D* BoundTarget(ID3D11DeviceContext* context) {
  ID3D11RenderTargetView* view = nullptr;
  context->OMGetRenderTargets(1, &view, nullptr);
  if (!view) return nullptr;
  ID3D11Resource* resource = nullptr;
  view->GetResource(&resource);
  view->Release();
  ID3D11Texture2D* texture = nullptr;
  resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&texture));
  resource->Release();
  return texture;
}

static bool ShaderViewOn(ID3D11DeviceContext* context, ID3D11Resource* buffer) {
  constexpr UINT count = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
  ID3D11ShaderResourceView* views[2][count] = {};
  context->PSGetShaderResources(0, count, views[0]);
  context->VSGetShaderResources(0, count, views[1]);
  bool found = false;
  for (auto& stage : views)
    for (ID3D11ShaderResourceView* view : stage) {
      if (!view) continue;
      ID3D11Resource* resource = nullptr;
      view->GetResource(&resource);
      found |= resource == buffer;
      Release(resource);
      view->Release();
    }
  return found;
}

static HRESULT STDMETHODCALLTYPE SeeResizeBuffers(IDXGISwapChain* chain, UINT count, UINT width, UINT height,
                                                  DXGI_FORMAT format, UINT flags) {
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = ContextOf(chain, &device);
  ResizeSeen seen = {};
  ID3D11Texture2D* target = BoundTarget(context);
  seen.targetBound = target != nullptr;
  Release(target);
  ID3D11Texture2D* buffer = nullptr;
  chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
  seen.shaderViewOnBuffer = buffer && ShaderViewOn(context, buffer);
  seen.otherReferences = buffer ? buffer->Release() : 0;
  seen.width = width;
  seen.height = height;
  context->Release();
  device->Release();
  bool outstanding = seen.targetBound || seen.shaderViewOnBuffer || seen.otherReferences != 0;
  if (outstanding || refuseNextResize) {
    seen.status = DXGI_ERROR_INVALID_CALL;  // what Windows answers, and nothing is resized
  } else {
    seen.status = realResizeBuffers(chain, count, width, height, format, flags);
  }
  refuseNextResize = false;
  resizes.push_back(seen);
  return seen.status;
}

// Screen pixels at the corners and the centre, read from the back buffer at the centre of their
// blocks, against the colours of the last blit.
static std::string ComparePicture(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* target) {
  D3D11_TEXTURE2D_DESC desc;
  target->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  ID3D11Texture2D* copy = nullptr;
  if (device->CreateTexture2D(&desc, nullptr, &copy) != S_OK) return "no staging texture";
  context->CopyResource(copy, target);
  D3D11_MAPPED_SUBRESOURCE mapped;
  std::string mismatch;
  if (context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) {
    mismatch = "cannot map the copy";
  } else {
    int scale = int(desc.Width) / screenWidth;
    const int samples[][2] = {{0, 0}, {127, 0}, {64, 36}, {0, 71}, {127, 71}};
    for (const auto& s : samples) {
      const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + mapped.RowPitch * (s[1] * scale + scale / 2);
      uint32_t shown = reinterpret_cast<const uint32_t*>(row)[s[0] * scale + scale / 2];  // B, G, R, A
      uint32_t wanted = PixelColours[shownPicture[s[1] * screenWidth + s[0]]];
      char text[64];
      std::snprintf(text, sizeof text, "(%d, %d) shows %08X for %08X; ", s[0], s[1], unsigned(shown), unsigned(wanted));
      if (shown != wanted) mismatch += text;
    }
    context->Unmap(copy, 0);
  }
  copy->Release();
  return mismatch;
}

static HRESULT STDMETHODCALLTYPE SeePresent(IDXGISwapChain* chain, UINT interval, UINT flags) {
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = ContextOf(chain, &device);
  PresentSeen seen = {};
  ID3D11Texture2D* target = BoundTarget(context);
  seen.targetBound = target != nullptr;
  if (target) {
    D3D11_TEXTURE2D_DESC desc;
    target->GetDesc(&desc);
    seen.targetWidth = desc.Width;
    seen.targetHeight = desc.Height;
    seen.pictureMismatch = ComparePicture(device, context, target);
    target->Release();
  }
  UINT viewports = 1;
  D3D11_VIEWPORT viewport = {};
  context->RSGetViewports(&viewports, &viewport);
  seen.viewportWidth = viewports ? viewport.Width : 0;
  seen.viewportHeight = viewports ? viewport.Height : 0;
  context->Release();
  device->Release();
  seen.status = nextPresentStatus != S_OK ? nextPresentStatus : realPresent(chain, interval, flags);
  nextPresentStatus = S_OK;
  presents.push_back(seen);
  return seen.status;
}

// Every swap chain of this DXGI shares one vtable: a scratch one on a window of its own shows
// where it is.
template <typename Call>
static Call Replace(void** table, int slot, void* replacement) {
  DWORD old;
  VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &old);
  Call real = reinterpret_cast<Call>(table[slot]);
  table[slot] = replacement;
  VirtualProtect(&table[slot], sizeof(void*), old, &old);
  return real;
}

static bool WrapSwapChainCalls() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  DXGI_SWAP_CHAIN_DESC desc = {};
  desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.OutputWindow = window;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
  IDXGISwapChain* chain = nullptr;
  ID3D11Device* device = nullptr;
  if (D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                    D3D11_SDK_VERSION, &desc, &chain, &device, nullptr, nullptr) != S_OK)
    return false;
  void** table = *reinterpret_cast<void***>(chain);
  realPresent = Replace<PresentCall>(table, PresentSlot, reinterpret_cast<void*>(SeePresent));
  realResizeBuffers = Replace<ResizeBuffersCall>(table, ResizeBuffersSlot, reinterpret_cast<void*>(SeeResizeBuffers));
  chain->Release();
  device->Release();
  DestroyWindow(window);
  return true;
}

// Pumps the window's messages for a while: a lost renderer is rebuilt from the message loop.
static void PumpFor(int milliseconds) {
  DWORD start = GetTickCount();
  do {
    PumpMessages();
    Sleep(5);
  } while (GetTickCount() - start < DWORD(milliseconds));
}

static void Blit(uint8_t seed) {
  uint8_t* screen = GuestBytes(Screen);
  for (size_t i = 0; i < ScreenSize; i++) screen[i] = uint8_t(i * 7 + seed);
  std::memcpy(shownPicture, screen, ScreenSize);
  blit();
}

class RendererContract : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(WrapSwapChainCalls());
    InitGuestMemory();
    FillHostHooks();
    FillGuestEventThunks();
    InitMessageQueue();
    SetupWindow();
    PumpFor(200);
    Blit(0);
  }
  // An orderly end: Direct3D objects left at exit can crash Wine on its way out.
  static void TearDownTestSuite() {
    DestroyWindow(MainWindow);
    PumpMessages();
  }
  void SetUp() override {
    resizes.clear();
    presents.clear();
  }

  // The frame after a change: drawn into a target of the view's size, with the last blit on it.
  void ExpectAWholeFrame(const char* after) {
    ASSERT_FALSE(presents.empty()) << after;
    const PresentSeen& p = presents.back();
    EXPECT_TRUE(p.targetBound) << after << ": the frame was drawn to no target";
    EXPECT_EQ(p.targetWidth, UINT(screenLayout.viewWidth)) << after;
    EXPECT_EQ(p.targetHeight, UINT(screenLayout.viewHeight)) << after;
    EXPECT_EQ(p.viewportWidth, float(screenLayout.viewWidth)) << after;
    EXPECT_EQ(p.viewportHeight, float(screenLayout.viewHeight)) << after;
    EXPECT_EQ(p.pictureMismatch, "") << after;
    EXPECT_EQ(p.status, S_OK) << after;
  }
};

struct SizeStep {
  const char* name;
  void (*change)();
};

static void MoveTo(int width, int height) {
  SetWindowPos(MainWindow, nullptr, 20, 30, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(RendererContract, EveryResizeFindsTheBackBufferUnboundAndSucceeds) {
  const SizeStep steps[] = {
      {"a larger window", [] { MoveTo(1000, 600); }},
      {"a smaller window", [] { MoveTo(300, 200); }},
      {"an odd size", [] { MoveTo(653, 391); }},
      {"minimised", [] { ShowWindow(MainWindow, SW_MINIMIZE); }},
      {"restored", [] { ShowWindow(MainWindow, SW_RESTORE); }},
      {"fullscreen", [] { ToggleFullscreen(); }},
      {"framed again", [] { ToggleFullscreen(); }},
  };
  for (const SizeStep& step : steps) {
    resizes.clear();
    presents.clear();
    step.change();
    PumpFor(100);
    ASSERT_FALSE(resizes.empty()) << step.name << ": no ResizeBuffers";
    for (const ResizeSeen& r : resizes) {
      EXPECT_FALSE(r.targetBound) << step.name << ": a render target was still bound";
      EXPECT_FALSE(r.shaderViewOnBuffer) << step.name << ": a shader view of the back buffer was bound";
      EXPECT_EQ(r.otherReferences, 0u) << step.name << ": references to the back buffer were left";
      EXPECT_GE(r.width, UINT(screenWidth)) << step.name << ": never resized to nothing";
      EXPECT_GE(r.height, UINT(screenHeight)) << step.name;
      EXPECT_EQ(r.status, S_OK) << step.name;
    }
    ExpectAWholeFrame(step.name);
  }
}

// Refused for whatever reason, the resize leaves no frame drawn to nothing: the renderer is
// built again from the message loop and shows the last blit at the new size.
TEST_F(RendererContract, ARefusedResizeRebuildsTheRenderer) {
  Blit(3);
  refuseNextResize = true;
  MoveTo(800, 500);
  ASSERT_FALSE(resizes.empty());
  EXPECT_EQ(resizes.front().status, DXGI_ERROR_INVALID_CALL);
  PumpFor(300);
  ExpectAWholeFrame("the rebuild after the refused resize");
  presents.clear();
  Blit(5);
  ExpectAWholeFrame("the next blit");
}

TEST_F(RendererContract, ALostDeviceAtPresentRebuildsTheRenderer) {
  Blit(9);
  nextPresentStatus = DXGI_ERROR_DEVICE_REMOVED;
  Blit(11);
  ASSERT_FALSE(presents.empty());
  EXPECT_EQ(presents.back().status, DXGI_ERROR_DEVICE_REMOVED);
  presents.clear();
  PumpFor(300);
  ExpectAWholeFrame("the rebuild after the lost device");
}

// Device creation that fails until a moment (a driver being updated, a GPU reset): d3d11.dll's
// own entry is patched to jump here, and put back as it was before the real call.
static DWORD creationFailsUntil;
static int creationFailures;
static unsigned char creationEntry[12];
static void* creationFunction;

static void WriteEntry(const unsigned char* bytes) {
  DWORD old;
  VirtualProtect(creationFunction, sizeof creationEntry, PAGE_EXECUTE_READWRITE, &old);
  std::memcpy(creationFunction, bytes, sizeof creationEntry);
  VirtualProtect(creationFunction, sizeof creationEntry, old, &old);
  FlushInstructionCache(GetCurrentProcess(), creationFunction, sizeof creationEntry);
}

static HRESULT WINAPI FailingCreation(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE software, UINT flags,
                                      const D3D_FEATURE_LEVEL* levels, UINT count, UINT version,
                                      const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** chain,
                                      ID3D11Device** device, D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context) {
  if (int(GetTickCount() - creationFailsUntil) < 0) {
    creationFailures++;
    return DXGI_ERROR_DEVICE_REMOVED;
  }
  WriteEntry(creationEntry);
  auto real = reinterpret_cast<PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN>(creationFunction);
  return real(adapter, type, software, flags, levels, count, version, desc, chain, device, level, context);
}

static void FailDeviceCreation(DWORD milliseconds) {
  creationFunction = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"d3d11.dll"), "D3D11CreateDeviceAndSwapChain"));
  ASSERT_NE(creationFunction, nullptr);
  std::memcpy(creationEntry, creationFunction, sizeof creationEntry);
  unsigned char jump[12] = {0x48, 0xB8};  // mov rax, FailingCreation; jmp rax
  auto target = reinterpret_cast<uint64_t>(&FailingCreation);
  std::memcpy(jump + 2, &target, 8);
  jump[10] = 0xFF;
  jump[11] = 0xE0;
  creationFailures = 0;
  creationFailsUntil = GetTickCount() + milliseconds;
  WriteEntry(jump);
}

// A device lost for good a while: the window, the guest and its blits go on, the build is tried
// again from the message loop with a growing pause, said once, and the last blit comes back.
TEST_F(RendererContract, ALostDeviceThatCannotBeMadeAgainAtOnceIsTriedAgainLater) {
  Blit(13);
  FailDeviceCreation(600);
  testing::internal::CaptureStderr();
  nextPresentStatus = DXGI_ERROR_DEVICE_REMOVED;
  Blit(15);
  PumpFor(150);
  EXPECT_GT(creationFailures, 0) << "no rebuild from the message loop";
  Blit(17);  // while no device is there: goes nowhere, and is the picture that comes back
  presents.clear();
  PumpFor(1500);  // tried again after 100, 200, 400 and 800 ms
  std::string err = testing::internal::GetCapturedStderr();
  std::printf("[ figures  ] %d failed creations before the device came back\n", creationFailures);
  ExpectAWholeFrame("the rebuild once the device could be made");
  size_t said = err.find("cannot be made again yet");
  EXPECT_NE(said, std::string::npos) << err;
  EXPECT_EQ(err.find("cannot be made again yet", said + 1), std::string::npos) << "said more than once: " << err;
  EXPECT_NE(err.find("the graphics device is back"), std::string::npos) << err;
}

// Under Wine with software GL, a resize while Wine's Direct3D command-stream thread still
// presents the last frame can deadlock inside Xlib: the renderer turns that thread off for its
// program before d3d11.dll loads, unless the user set the value. A storm of resizes with a frame
// after each, while every processor is busy, then ends (a deadlock would stop it for good).
TEST_F(RendererContract, UnderWineTheCommandStreamIsOffAndAResizeStormUnderLoadEnds) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP() << "not under Wine";
  DWORD csmt = 1, size = sizeof csmt;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\windows_renderer_tests.exe\\Direct3D",
                         L"csmt", RRF_RT_REG_DWORD, nullptr, &csmt, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(csmt, 0u);
  std::atomic<bool> busy{true};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); i++)
    load.emplace_back([&busy] {
      volatile uint64_t spin = 0;
      while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  for (int i = 0; i < 100; i++) {
    MoveTo(300 + (i * 37) % 700, 200 + (i * 53) % 400);
    Blit(uint8_t(i));
    PumpMessages();
  }
  busy = false;
  for (std::thread& thread : load) thread.join();
  presents.clear();
  Blit(21);
  ExpectAWholeFrame("the frame after the storm");
}

