#pragma once
// The binding of the level-3 shading driver: the module with its two mandatory entry points
// ("lev3_init", "lev3_zf") and the optional record entry ("lev3_rec"), the handshake, the command
// wrapper that maps the driver's results onto the shading device state (Sys().shadingState: 0
// ready, 1 no shading, 2 device start failed, 3 viewport refused, 4 a command failed) and the
// polygon batch. One binding per program run; tests put a table of their own entries in its place.
#include <cstdint>
#include <memory>
#include <string_view>

#include "drivers/lev3_abi.h"
#include "foundation/files/dll_case.h"
#include "geometry/vectors.h"

namespace kv {

class TLev3Dll final : public TDllCase {
 public:
  explicit TLev3Dll(std::string_view name) { DllName = std::string(name); }
  ~TLev3Dll() override { Unload(); }

  lev3::TInitEntry* init = nullptr;
  lev3::TCommandEntry* command = nullptr;
  lev3::TRecordEntry* record = nullptr;  // optional

 protected:
  void BindEntryPoints() override;
};

// The entries the binding calls: the loaded module's, or a test's.
struct TLev3Entries {
  lev3::TInitEntry* init = nullptr;
  lev3::TCommandEntry* command = nullptr;
  lev3::TRecordEntry* record = nullptr;
};

struct TLev3State {
  std::unique_ptr<TLev3Dll> dll;
  TLev3Entries entries;
  std::uint32_t capabilities = 0;
  std::int32_t deviceAnswer = 0;
  // Command 1's three device flags: the device shades smoothly, takes the device-smooth attribute,
  // and the third.
  bool smoothDevice = false;
  bool deviceSmoothAllowed = false;
  bool thirdDeviceFlag = false;
};
TLev3State& Lev3State();

// An empty name answers false; a module or entry point that is missing has been reported (2014,
// 2015) and answers false. On success the capability bits are cleared.
bool LoadLev3Driver(std::string_view name);
// Stands a test's entries in for a module (the capability bits cleared).
void InstallLev3Entries(const TLev3Entries& entries);
bool Lev3Loaded();
void Lev3Init();
std::uint32_t Lev3CapabilityBits();
void FreeLev3Driver();

// Command answers: 0 done, 3 declined (state kept), 2 device failure and 1 any other failure (state
// 4 both).
inline constexpr std::int16_t kLev3Done = 0;
inline constexpr std::int16_t kLev3Failed = 1;
inline constexpr std::int16_t kLev3DeviceFailed = 2;
inline constexpr std::int16_t kLev3Declined = 3;
std::int16_t Lev3Command(std::int16_t code, std::int32_t& result, std::uint32_t size, void* data);

// Command 1 with the graphics device's dot and run operations; sets the device flags. True when
// the driver took it.
bool Lev3OpenDevice();
bool Lev3CloseDevice();
// Command 16 with the rectangle; its result becomes the device answer word.
bool Lev3SetViewport(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
bool Lev3FinishPicture();
// Commands 48 and 64 (which may answer 3 as success).
bool Lev3BeginPicture();

// The vertices in device units; z at or below 0 becomes 0 in the caller's polygon too. edgeFlags
// and colours have one entry per vertex.
struct TShadedPolygon {
  int n = 0;
  TVec3 vertices[40]{};
  std::uint8_t edgeFlags[40]{};
};
void SendShadedPolygon(TShadedPolygon& polygon, std::uint32_t attributes, const std::int16_t* colours);

// The record sender of the 3D element output: the driver's "lev3_rec". False without one, or when
// it refuses the record.
bool Lev3RecordSend(std::int16_t code, const void* data, std::uint32_t size);
bool Lev3RecordSinkAvailable();

// Unless the shading device state is 2 or 3 (nothing was opened): commands 32 and 2, and the
// binding freed when both succeed.
bool ShutdownLev3Driver();

}  // namespace kv
