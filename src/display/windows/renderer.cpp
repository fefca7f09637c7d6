// Direct3D 11 behind blit: the swap chain on SubWindow, Screen as an R8_UNORM texture, and two
// shaders that turn each byte into its colour while the device enlarges the picture.
#include <d3d11.h>
#include <dxgi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "display/notice_band.h"
#include "display/renderer.h"
#include "display/screen_layout.h"
#include "machine/blit_watch.h"
#include "band_pixel_shader.h"     // written at build time from shaders/
#include "screen_pixel_shader.h"
#include "screen_vertex_shader.h"
#include "display/windows/win32_display.h"
#include "machine/guest_map.h"
#include "machine/window_notice.h"
#include "platform/log_queue.h"
#include "platform/windows/system_library_win32.h"

static ID3D11Device* device;
static ID3D11DeviceContext* context;
static IDXGISwapChain* swapChain;
static ID3D11Texture2D* backBuffer;
static ID3D11RenderTargetView* backBufferView;
static ID3D11VertexShader* vertexShader;
static ID3D11PixelShader* pixelShader;
static ID3D11PixelShader* bandPixelShader;  // the band's texels in its own colours
static ID3D11RasterizerState* rasterizerState;
static ID3D11SamplerState* samplerState;
static ID3D11Texture2D* ScreenTexture;
static ID3D11ShaderResourceView* screenTextureView;
// The notice band: pixel bytes as Screen's, drawn by the same shaders into a viewport of its own.
// Made again, at the band's size, whenever the notice or its layout changes.
static ID3D11Texture2D* bandTexture;
static ID3D11ShaderResourceView* bandTextureView;

// Screen as of the last blit: what a new device gets back after the old one was lost.
static uint8_t lastPicture[ScreenSize];
static bool resetPosted;

template <typename T>
static void Release(T** object) {
  if (*object) (*object)->Release();
  *object = nullptr;
}

// The first failure of the build of the renderer now running: fatal at start-up, where there has
// never been a picture, and a reason to try again later once the window exists.
static HRESULT buildStatus;

static void Require(HRESULT status) {
  if (status != S_OK && buildStatus == S_OK) buildStatus = status;
}

// Flip-discard needs Windows 10, flip-sequential Windows 8; Windows 7 knows only the blit model.
// Each takes two buffers of this format and no multisampling.
static const DXGI_SWAP_EFFECT SwapEffects[] = {DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                               DXGI_SWAP_EFFECT_DISCARD};

// Wine's Direct3D, run by a command-stream thread of its own over software GL, can deadlock inside
// Xlib with a resize of the window while it still presents the last frame (the resizing thread
// holds the display lock the other waits for). Wine reads the program's own setting when the
// library loads: without its command-stream thread Wine's Direct3D draws on the calling thread.
// A value the user set stays as it is. Windows itself is not affected.
static void TurnOffWineCommandStream() {
  if (!RunningUnderWine()) return;
  wchar_t program[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const wchar_t* name = program;
  for (const wchar_t* at = program; *at; at++)
    if (*at == L'\\' || *at == L'/') name = at + 1;
  std::wstring path = std::wstring(L"Software\\Wine\\AppDefaults\\") + name + L"\\Direct3D";
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  if (RegQueryValueExW(key, L"csmt", nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
    DWORD off = 0;
    RegSetValueExW(key, L"csmt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  }
  RegCloseKey(key);
}

// d3d11.dll is loaded at run time from the system folder (platform/windows/system_library_win32.h).
static HRESULT CreateDevice(DXGI_SWAP_CHAIN_DESC* desc, D3D_FEATURE_LEVEL* level) {
  static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN create = [] {
    TurnOffWineCommandStream();
    return SystemFunction<PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN>(L"d3d11.dll", "D3D11CreateDeviceAndSwapChain");
  }();
  if (!create) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  return create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                D3D11_CREATE_DEVICE_SINGLETHREADED | D3D11_CREATE_DEVICE_BGRA_SUPPORT, level, 1, D3D11_SDK_VERSION,
                desc, &swapChain, &device, nullptr, &context);
}

static void CreateDeviceAndSwapChain() {
  DXGI_SWAP_CHAIN_DESC desc = {};
  desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.OutputWindow = SubWindow;
  desc.Windowed = TRUE;
  D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  HRESULT status = E_FAIL;
  for (DXGI_SWAP_EFFECT effect : SwapEffects) {
    desc.SwapEffect = effect;
    status = CreateDevice(&desc, &level);
    if (status == S_OK) break;
  }
  Require(status);
}

// DXGI would switch to exclusive fullscreen on Alt+Enter by itself; only ZUNO's toggle may act.
// Alt+Enter arrives at MainWindow, which has the focus; the swap chain's own window comes last,
// as the one DXGI watches.
static void StopDxgiAltEnter() {
  IDXGIFactory* factory = nullptr;
  if (swapChain->GetParent(__uuidof(IDXGIFactory), (void**)&factory) != S_OK || !factory) return;
  factory->MakeWindowAssociation(MainWindow, DXGI_MWA_NO_ALT_ENTER);
  factory->MakeWindowAssociation(SubWindow, DXGI_MWA_NO_ALT_ENTER);
  factory->Release();
}

static HRESULT GetBackBuffer() {
  HRESULT status = swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), (void**)&backBuffer);
  if (status == S_OK && !backBuffer) status = E_POINTER;
  if (status == S_OK) status = device->CreateRenderTargetView(backBuffer, nullptr, &backBufferView);
  return status;
}

static void CreateShadersAndStates() {
  Require(device->CreateVertexShader(ScreenVertexShader, sizeof ScreenVertexShader, nullptr, &vertexShader));
  Require(device->CreatePixelShader(ScreenPixelShader, sizeof ScreenPixelShader, nullptr, &pixelShader));
  Require(device->CreatePixelShader(BandPixelShader, sizeof BandPixelShader, nullptr, &bandPixelShader));
  D3D11_RASTERIZER_DESC rasterizer = {};
  rasterizer.FillMode = D3D11_FILL_SOLID;
  rasterizer.CullMode = D3D11_CULL_BACK;
  Require(device->CreateRasterizerState(&rasterizer, &rasterizerState));
  D3D11_SAMPLER_DESC sampler = {};
  sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
  sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
  sampler.MaxAnisotropy = 1;                       // the documented defaults of the two fields
  sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;  // that point sampling does not use
  Require(device->CreateSamplerState(&sampler, &samplerState));
}

// Starts as `picture`: all zero at start-up, the last blit after a lost device.
static void CreateScreenTexture(const uint8_t* picture) {
  D3D11_TEXTURE2D_DESC desc = {};
  desc.Width = screenWidth;
  desc.Height = screenHeight;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  D3D11_SUBRESOURCE_DATA initial = {picture, screenWidth, 0};
  device->CreateTexture2D(&desc, &initial, &ScreenTexture);
  // Without a texture there is no view either: this step fails in its place.
  Require(ScreenTexture ? device->CreateShaderResourceView(ScreenTexture, nullptr, &screenTextureView)
                        : E_FAIL);
}

static HRESULT CreateRendererFrom(const uint8_t* picture) {
  buildStatus = S_OK;
  CreateDeviceAndSwapChain();
  if (buildStatus != S_OK) return buildStatus;  // nothing to build on
  StopDxgiAltEnter();
  Require(GetBackBuffer());
  CreateShadersAndStates();
  CreateScreenTexture(picture);
  return buildStatus;
}

void CreateRenderer() {
  if (CreateRendererFrom(lastPicture) != S_OK) FailWindowSetup();
}

// Rebuilt from the message loop, so that it never runs inside guest code's blit.
static void RebuildLater() {
  if (resetPosted) return;
  resetPosted = PostMessageW(MainWindow, MsgRendererLost, 1, 0);
}

static void SetViewport() {
  D3D11_VIEWPORT viewport = {0, 0, float(screenLayout.viewWidth), float(screenLayout.viewHeight), 0, 1};
  context->RSSetViewports(1, &viewport);
}

static void ReleaseBand() {
  Release(&bandTextureView);
  Release(&bandTexture);
}

static bool MakeBandTexture(const NoticeBand& band) {
  ReleaseBand();
  uint8_t bytes[NoticeBandMaxWidth * NoticeBandMaxRows];
  DrawNoticeBand(band, bytes);
  D3D11_TEXTURE2D_DESC desc = {};
  desc.Width = UINT(band.texelWidth);
  desc.Height = UINT(band.rows);
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_IMMUTABLE;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  D3D11_SUBRESOURCE_DATA initial = {bytes, UINT(band.texelWidth), 0};
  if (device->CreateTexture2D(&desc, &initial, &bandTexture) != S_OK || !bandTexture) return false;
  if (device->CreateShaderResourceView(bandTexture, nullptr, &bandTextureView) != S_OK) {
    ReleaseBand();
    return false;
  }
  return true;
}

// The notice over the bottom of the picture, when one is shown (DrawScreen sets the view's own
// viewport again for the next frame).
static void DrawBandOverPicture() {
  bool changed;
  const NoticeBand* band = ShownNoticeBand(screenLayout, &changed);
  if (!band) return;
  if ((changed || !bandTextureView) && !MakeBandTexture(*band)) return;
  D3D11_VIEWPORT viewport = {float(band->x), float(band->y), float(band->width), float(band->height), 0, 1};
  context->RSSetViewports(1, &viewport);
  context->PSSetShader(bandPixelShader, nullptr, 0);
  context->PSSetShaderResources(0, 1, &bandTextureView);
  context->Draw(4, 0);
}

// The picture over the whole back buffer. Every state it needs is set on every frame: a resize
// clears them all.
static void DrawScreen() {
  SetViewport();
  context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
  context->VSSetShader(vertexShader, nullptr, 0);
  context->RSSetState(rasterizerState);
  context->PSSetShader(pixelShader, nullptr, 0);
  context->PSSetShaderResources(0, 1, &screenTextureView);
  context->PSSetSamplers(0, 1, &samplerState);
  context->Draw(4, 0);
}

int RenderFrame() {
  if (!swapChain) return int(DXGI_ERROR_INVALID_CALL);  // torn down: the window is closing
  context->OMSetRenderTargets(1, &backBufferView, nullptr);
  DrawScreen();
  DrawBandOverPicture();
  HRESULT status = swapChain->Present(1, 0);
  if (status == DXGI_ERROR_DEVICE_REMOVED || status == DXGI_ERROR_DEVICE_RESET) RebuildLater();
  return int(status);
}

// ResizeBuffers refuses while anything still refers to a back buffer, a view bound to the
// pipeline included, and commands not yet sent count too: unbind everything, let go, flush.
static void LetGoOfBackBuffer() {
  context->ClearState();
  Release(&backBufferView);
  Release(&backBuffer);
  context->Flush();
}

void ResizeRenderer() {
  if (!swapChain) return;
  LetGoOfBackBuffer();
  HRESULT status = swapChain->ResizeBuffers(0, UINT(screenLayout.viewWidth),
                                            UINT(screenLayout.viewHeight), DXGI_FORMAT_UNKNOWN, 0);
  if (status == S_OK) status = GetBackBuffer();
  // Whatever the reason (the device's removed-reason may well be S_OK), a renderer built anew
  // has buffers of the new size; until then frames go nowhere.
  if (status != S_OK) {
    RebuildLater();
    return;
  }
  RenderFrame();
}

bool UploadPicture(const uint8_t* picture) {
  if (!ScreenTexture) return false;
  context->UpdateSubresource(ScreenTexture, 0, nullptr, picture, screenWidth, 0);
  return true;
}

int blit() {
  NoteBlit();  // before the frame: a hint that no blit came goes with this one
  std::memcpy(lastPicture, GuestBytes(Screen), ScreenSize);
  UploadPicture(lastPicture);
  return RenderFrame();
}

// Unbound first, released, then flushed: Direct3D destroys objects late, and a new flip-model
// swap chain on the same window needs the old one gone.
void TearDownRenderer() {
  if (context) context->ClearState();
  ReleaseBand();
  Release(&screenTextureView);
  Release(&ScreenTexture);
  Release(&samplerState);
  Release(&rasterizerState);
  Release(&bandPixelShader);
  Release(&pixelShader);
  Release(&vertexShader);
  Release(&backBufferView);
  Release(&backBuffer);
  if (swapChain) swapChain->SetFullscreenState(FALSE, nullptr);
  Release(&swapChain);
  if (context) context->Flush();
  Release(&context);
  Release(&device);
}

// A device that is lost may not come back at once (a driver being updated, a GPU reset): the
// window, the last picture and the guest stay, blits go nowhere meanwhile, and the build is tried
// again from the message loop, less and less often. Said once.
static bool rendererLost;
static UINT rebuildDelayMs;
constexpr UINT FirstRebuildDelayMs = 100, LongestRebuildDelayMs = 5000;

static void TryAgainLater(HRESULT status) {
  if (!rendererLost)
    ErrorPrint("zuno: the graphics device was lost and cannot be made again yet (error 0x%08lX); the "
               "program keeps running, and ZUNO keeps trying\n",
               (unsigned long)status);
  rendererLost = true;
  rebuildDelayMs = rebuildDelayMs ? std::min(rebuildDelayMs * 2, LongestRebuildDelayMs) : FirstRebuildDelayMs;
  SetTimer(MainWindow, RebuildRendererTimer, rebuildDelayMs, nullptr);
}

// Everything goes, the device too, and comes back with the last blit's picture on it.
void ResetRenderer(bool deviceLost) {
  resetPosted = false;
  if (!swapChain && !rendererLost) return;  // torn down: the window is closing
  if (deviceLost || rendererLost) {
    TearDownRenderer();
    HRESULT status = CreateRendererFrom(lastPicture);
    if (status != S_OK) {
      TearDownRenderer();
      TryAgainLater(status);
      return;
    }
    if (rendererLost) ErrorPrint("zuno: the graphics device is back\n");
    rendererLost = false;
    rebuildDelayMs = 0;
  }
  RenderFrame();
}
