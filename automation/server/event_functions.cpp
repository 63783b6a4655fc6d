/*
 * Turns the program's notifications into named client events with typed arguments. The functions
 * that take a notification number first drop those that are not theirs; everything then goes
 * through Send, which reads the one sink from ComConnInfo. A failed call clears that shared sink,
 * so later events end at the first test until a client connects again.
 */
#include "automation/server/event_functions.h"

#include <string>
#include <vector>

#include "automation/server/cad_id.h"
#include "automation/server/conn_info.h"
#include "foundation/core/trace.h"

namespace kv {

namespace {

// Takes the CADID's slot, so the client gets one string either way.
constexpr std::string_view kCancelled = "CANCELLED";

// A failing client must not fail the drawing operation that notifies it: it loses its connection.
void Send(std::string_view event, const std::vector<TAutoValue>& args) {
  TComConnInfo& info = ComConnInfo();
  if (!info.Sink) return;
  // The sink may be dropped while it runs (its owner leaving the bus): hold it for the call.
  const std::shared_ptr<TEventSink> sink = info.Sink;
  if (sink->CallEvent(event, args)) return;
  TraceNamedText("automation event failed, client dropped", event);
  // The client may have been replaced during the call; only the sink that failed is dropped, not
  // its successor.
  if (info.Sink == sink) info.Sink.reset();
}

}  // namespace

void FireEntityEvent(const TEntityRecord& record, std::int16_t event, bool cancelled) {
  // Send tests this too, but here it saves building a CADID nobody hears.
  if (!ComConnInfo().Sink) return;
  std::string_view name;
  switch (event) {
    case kEventEntityCreated: name = "OnEntityCreated"; break;
    case kEventEntityDeleted: name = "OnEntityDeleted"; break;
    case kEventEntityClicked: name = "OnEntityClicked"; break;
    default: return;
  }
  if (cancelled) {
    // A cancelled creation or deletion stays silent; only a click is answered.
    if (event == kEventEntityClicked) Send(name, {std::string(kCancelled)});
    return;
  }
  std::string cadId = CadIdFromEntity(record);
  if (cadId.empty()) return;
  Send(name, {std::move(cadId)});
}

void FireLayerStateChanged(std::string_view name, std::int16_t event) {
  if (event != kEventLayerOn && event != kEventLayerOff) return;
  // The cast matters: a plain int would fill the slot with a 32-bit value.
  Send("OnLayerStateChanged", {std::string(name), std::int16_t(event == kEventLayerOn ? 1 : 2)});
}

void FireDisplayModeChanged(std::int16_t oldMode, std::int16_t newMode) {
  Send("OnDisplayModeChanged", {oldMode, newMode});
}

void FireDrawingClosed(std::int16_t event, bool saved, std::string_view oldName, std::string_view newName) {
  if (event != kEventDrawingClosed) return;
  Send("OnDrawingClosed", {saved, std::string(oldName), std::string(newName)});
}

void FireQuit(std::int16_t event) {
  if (event != kEventQuit) return;
  Send("OnQuit", {});
}

// Asks for the sink alone; a client may hold objects without listening.
bool EventSinkConnected() { return ComConnInfo().Sink != nullptr; }

void SendSelectionFinished(std::int16_t setNumber, const TVec3& lower, const TVec3& upper) {
  Send("OnSelectionFinished", {setNumber, double(lower.x), double(lower.y), double(lower.z), double(upper.x),
                               double(upper.y), double(upper.z)});
}

void SendViewDirecDefined(const TVec3& first, const TVec3& second, std::string_view cadId) {
  Send("OnViewDirecDefined", {double(first.x), double(first.y), double(first.z), double(second.x), double(second.y),
                              double(second.z), std::string(cadId)});
}

}  // namespace kv
