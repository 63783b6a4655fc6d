/*
 * Keeps the one driver binding of the program run and passes the shading's calls through it.
 * Loading a module or installing a table fills the entries; after that the device is opened, given
 * a viewport, begun, sent polygons, finished and closed. These commands go through Lev3Command,
 * which turns the driver's number into one of four answers and sets Sys().shadingState to 4 on a
 * failure. Records of the element output take a separate entry and leave that state alone.
 */
#include "render/shading/lev3_binding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/devices/gdt_device.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {

constexpr std::int16_t kShadingCommandFailed = 4;
constexpr int kLev3EdgeBits = 40;

void Lev3Dot(std::int16_t x, std::int16_t y, std::int16_t colour) { DeviceDot(x, y, colour); }
void Lev3HLine(std::int16_t x1, std::int16_t x2, std::int16_t y, std::int16_t colour) {
  DeviceHLine(x1, x2, y, colour);
}

// Greater than 32767 gives 32767, less than -32766 gives -32766, the rest toward zero.
std::int32_t Lev3Coordinate(double v) {
  // A NaN passes both range comparisons below, and converting it to an integer is undefined, so it
  // becomes 0 first.
  if (std::isnan(v)) return 0;
  if (v > 32767) return 32767;
  if (v < -32766) return -32766;
  return static_cast<std::int32_t>(std::trunc(v));
}

bool Lev3Send(std::int16_t code, std::uint32_t size, void* data) {
  std::int32_t result = 0;
  return Lev3Command(code, result, size, data) == kLev3Done;
}

}  // namespace

void TLev3Dll::BindEntryPoints() {
  Bind(init, "lev3_init", true);
  Bind(command, "lev3_zf", true);
  Bind(record, "lev3_rec", false);
}

TLev3State& Lev3State() { return Ctx().State<TLev3State>(); }

// The entries are cleared before the module is replaced, so none of them can point into a module
// that has been unloaded. A failed load leaves the binding empty, not on the former driver.
bool LoadLev3Driver(std::string_view name) {
  if (name.empty()) return false;
  TLev3State& s = Lev3State();
  s.entries = {};
  s.dll = std::make_unique<TLev3Dll>(name);
  if (!s.dll->Load()) {
    s.dll.reset();
    return false;
  }
  s.entries = TLev3Entries{s.dll->init, s.dll->command, s.dll->record};
  s.capabilities = 0;
  return true;
}

void InstallLev3Entries(const TLev3Entries& entries) {
  TLev3State& s = Lev3State();
  s.dll.reset();
  s.entries = entries;
  s.capabilities = 0;
}

bool Lev3Loaded() { return Lev3State().entries.command != nullptr; }

void Lev3Init() {
  TLev3State& s = Lev3State();
  lev3::THandshake block;
  // The bits are added to those already held; loading a driver or installing entries is what
  // resets them.
  if (TDllCase::CallEntry(s.entries.init, &block)) s.capabilities |= block.capabilities;
}

std::uint32_t Lev3CapabilityBits() { return Lev3State().capabilities; }

void FreeLev3Driver() {
  TLev3State& s = Lev3State();
  s.entries = {};
  s.dll.reset();
}

// The result word goes in both directions: the caller's value is handed to the driver and then
// overwritten by its answer. Zero and positive answers count as done, so a command can return data
// in it.
std::int16_t Lev3Command(std::int16_t code, std::int32_t& result, std::uint32_t size, void* data) {
  lev3::TCommand block;
  block.command = code;
  block.result = result;
  block.dataSize = size;
  block.data = data;
  // A driver that is gone fails the command as a driver would.
  if (!TDllCase::CallEntry(Lev3State().entries.command, &block)) block.result = -1;
  result = block.result;
  if (result >= 0) return kLev3Done;
  if (result == lev3::kDeclined) return kLev3Declined;
  Sys().shadingState = kShadingCommandFailed;
  return result == lev3::kDeviceFailed ? kLev3DeviceFailed : kLev3Failed;
}

bool Lev3OpenDevice() {
  lev3::TDeviceOperations ops{Lev3Dot, Lev3HLine};
  std::int32_t result = 0;
  if (Lev3Command(lev3::kOpenDevice, result, sizeof ops, &ops) != kLev3Done) return false;
  TLev3State& s = Lev3State();
  // The driver reports what it lacks: an answer of 0 sets all three flags to true.
  s.smoothDevice = (result & lev3::kNoSmoothShading) == 0;
  s.deviceSmoothAllowed = (result & lev3::kNoDeviceSmooth) == 0;
  s.thirdDeviceFlag = (result & lev3::kNoThirdFlag) == 0;
  return true;
}

bool Lev3CloseDevice() { return Lev3Send(lev3::kCloseDevice, 0, nullptr); }

bool Lev3SetViewport(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  lev3::TViewport viewport{left, top, right, bottom};
  std::int32_t result = 0;
  if (Lev3Command(lev3::kViewport, result, sizeof viewport, &viewport) != kLev3Done) return false;
  Lev3State().deviceAnswer = result;
  return true;
}

bool Lev3FinishPicture() { return Lev3Send(lev3::kFinishPicture, 0, nullptr); }

bool Lev3BeginPicture() {
  std::int32_t answer = Lev3State().deviceAnswer;
  if (!Lev3Send(lev3::kBeginPicture, sizeof answer, &answer)) return false;
  // Read again from the state, because the driver was given a pointer to the local word and may
  // have changed it.
  answer = Lev3State().deviceAnswer;
  std::int32_t result = 0;
  const std::int16_t second = Lev3Command(lev3::kBeginPictureSecond, result, sizeof answer, &answer);
  return second == kLev3Done || second == kLev3Declined;
}

void SendShadedPolygon(TShadedPolygon& polygon, std::uint32_t attributes, const std::int16_t* colours) {
  const int n = std::clamp(polygon.n, 0, lev3::kBatchVertices);
  // Two points are enough, since a single edge travels as a polygon of two.
  if (n < 2) return;
  lev3::TPolygonBatch batch;
  batch.count = n;
  std::memcpy(batch.attributes, &attributes, 4);
  // One bit per edge, lowest first: edge 9 is bit 1 of byte 1.
  for (int i = 0; i < std::min(polygon.n, kLev3EdgeBits); ++i)
    if (polygon.edgeFlags[i]) batch.edges[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  for (int i = 0; i < n; ++i) {
    TVec3& v = polygon.vertices[i];
    // Written as a negated comparison so that a NaN depth becomes 0 as well.
    if (!(v.z > 0)) v.z = 0;
    batch.vertices[i] = lev3::TBatchVertex{Lev3Coordinate(v.x), Lev3Coordinate(v.y), Lev3Coordinate(v.z),
                                           colours ? std::int32_t{colours[i]} : 0};
  }
  std::int32_t result = 0;
  // Only a declined command goes on to the fallback; success and failure both end here.
  if (Lev3Command(lev3::kPolygonWithEdges, result, sizeof batch, &batch) != kLev3Declined) return;
  // The driver takes no edges with its polygons: the polygon alone, then each drawn edge alone.
  lev3::TPolygonBatch plain = batch;
  plain.attributes[0] &= static_cast<std::uint8_t>(~lev3::kAttrDrawEdges);
  result = 0;
  if (Lev3Command(lev3::kPolygon, result, sizeof plain, &plain) != kLev3Done) return;
  // Holes and the box over them get no separate edges.
  if (plain.attributes[0] & (lev3::kAttrHole | lev3::kAttrHoleBox)) return;
  for (int i = 0; i < n; ++i) {
    if (i >= kLev3EdgeBits || !polygon.edgeFlags[i]) continue;
    // Copied from the first batch, not from the plain one, so the edge keeps the draw-edges
    // attribute and the colours.
    lev3::TPolygonBatch edge = batch;
    edge.count = 2;
    edge.vertices[0] = batch.vertices[i];
    // The last edge closes on vertex 0: with n = 4, edge 3 runs from vertex 3 to vertex 0.
    edge.vertices[1] = batch.vertices[(i + 1) % n];
    result = 0;
    if (Lev3Command(lev3::kPolygon, result, sizeof edge, &edge) != kLev3Done) return;
  }
}

bool Lev3RecordSend(std::int16_t code, const void* data, std::uint32_t size) {
  lev3::TRecordEntry* record = Lev3State().entries.record;
  // Unlike a command, a record is accepted with exactly 0; a positive answer counts as a refusal.
  return record != nullptr && record(code, data, size) == 0;
}

bool Lev3RecordSinkAvailable() { return Lev3State().entries.record != nullptr; }

bool ShutdownLev3Driver() {
  const std::int16_t state = Sys().shadingState;
  // State 1 also answers true with nothing sent; only 0 and 4 go on to close the device.
  if (state != 0 && state != kShadingCommandFailed) return true;
  // If finishing fails, closing is not tried and the driver stays bound.
  const bool closed = Lev3FinishPicture() && Lev3CloseDevice();
  if (closed) FreeLev3Driver();
  return closed;
}

}  // namespace kv
