#pragma once
// The events the program sends to the one connected client, called by the notifying subsystems
// with their notification numbers (through the automation ports). Each returns at once when no
// client listens; a number that is not the function's own is ignored. The client is called
// synchronously; a call that fails (an error answer, a client gone, no answer in time) drops the
// connection, and the operation that sent the event goes on as if nobody listened.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kEventQuit = 101;
inline constexpr std::int16_t kEventDrawingClosed = 111;
inline constexpr std::int16_t kEventLayerOn = 121;
inline constexpr std::int16_t kEventLayerOff = 122;
inline constexpr std::int16_t kEventEntityCreated = 131;
inline constexpr std::int16_t kEventEntityDeleted = 132;
inline constexpr std::int16_t kEventEntityClicked = 133;

// The event interface's name and its ten events (dispid order).
inline constexpr std::string_view kEventInterface = "IKavrelComServerEvents";

// 131 OnEntityCreated, 132 OnEntityDeleted, 133 OnEntityClicked with the entity's CADID; nothing
// for an empty CADID. With cancelled no CADID is built and 133 sends "CANCELLED".
void FireEntityEvent(const TEntityRecord& record, std::int16_t event, bool cancelled);
// 121: OnLayerStateChanged(name, 1); 122: (name, 2).
void FireLayerStateChanged(std::string_view name, std::int16_t event);
void FireDisplayModeChanged(std::int16_t oldMode, std::int16_t newMode);
// 111: OnDrawingClosed(saved, old, new).
void FireDrawingClosed(std::int16_t event, bool saved, std::string_view oldName, std::string_view newName);
// 101: OnQuit.
void FireQuit(std::int16_t event);

// Whether a client listens to the events at all.
bool EventSinkConnected();
// OnSelectionFinished(set number, lower x, y, z, upper x, y, z): the corners as the caller
// converted them, sent as doubles.
void SendSelectionFinished(std::int16_t setNumber, const TVec3& lower, const TVec3& upper);
// OnViewDirecDefined(first x, y, z, second x, y, z, CADID or "CANCELLED").
void SendViewDirecDefined(const TVec3& first, const TVec3& second, std::string_view cadId);

}  // namespace kv
