#pragma once
// Zone layers: a zone (a storey or a part of a building) owns one layer per layer kind. Each such
// layer carries the zone attribute "@ZONE6" = "@" zone "@" kind "@" suffix (at most 80
// characters) and the workspace attribute "@WORKSPAC6", a point whose x and y are the zone's
// working base and top. The architectural tools find, make and switch to the layer of a kind in
// the current zone.
//
// The working base and top of the drawing are the settings' height range of new entities
// (TDrawingSettings::DefaultBase and DefaultHeight).
#include <cstdint>
#include <string_view>

#include "database/layers/layers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::string_view kZoneAttribute = "@ZONE6";
inline constexpr std::string_view kWorkspaceAttribute = "@WORKSPAC6";
inline constexpr int kZoneDescriptionMax = 80;
inline constexpr int kLayerKindLength = 3;
// Zones as the zone menu lists them and the zone command takes them: 1 to 4 characters, the first
// not a blank, compared upper-cased.
inline constexpr int kZoneNameMax = 4;
inline constexpr int kZoneListMax = 100;
inline constexpr int kZoneListNameLength = 8;

// The layer kinds.
constexpr std::string_view LayerKindCON() { return "CON"; }  // construction; the zone's default layer
constexpr std::string_view LayerKindROM() { return "ROM"; }  // rooms
constexpr std::string_view LayerKindDIM() { return "DIM"; }  // wall dimensions
constexpr std::string_view LayerKindFLO() { return "FLO"; }  // floors and ceilings
constexpr std::string_view LayerKindROF() { return "ROF"; }  // roofs
constexpr std::string_view LayerKindVOL() { return "VOL"; }  // segment-chain volumes
constexpr std::string_view LayerKind12M() { return "12M"; }  // horizontal sections of slabs
constexpr std::string_view LayerKindPL2() { return "PL2"; }  // 2D plans of walls
constexpr std::string_view LayerKindPLA() { return "PLA"; }
constexpr std::string_view LayerKindPLS() { return "PLS"; }
constexpr std::string_view LayerKindPLH() { return "PLH"; }
constexpr std::string_view LayerKindPL3() { return "PL3"; }  // 3D generation of walls
constexpr std::string_view LayerKindSM3() { return "SM3"; }
constexpr std::string_view LayerKindFAC() { return "FAC"; }
constexpr std::string_view LayerKindPG3() { return "PG3"; }

// ---- Workspace and zone of a layer ------------------------------------------------------------

// False when the layer has no workspace attribute.
bool GetLayerWorkspace(const TLayerRecord& layer, float& base, float& top);
// Updates the attribute or adds it (a point, z 0) to the record's chain; the caller writes the
// layer.
void SetLayerWorkspace(TLayerRecord& layer, float base, float top);
// The zone description split after its leading "@" at each "@": zone, kind and suffix, each cut
// to its maximum. False, all three empty, when the layer has none.
bool GetLayerZone(const TLayerRecord& layer, TShortString& zone, int zoneMax, TShortString& kind, int kindMax,
                  TShortString& suffix, int suffixMax);
// GetLayerZone of the current layer (zone and kind at most 8 characters).
bool GetCurrentZone(TShortString& zone, TShortString& kind);
// A zone name as the zone menu takes it: 1 to 4 characters, the first not a blank.
bool IsZoneMenuName(std::string_view zone);
// A layer whose zone is a menu zone name equal to `zone`, both upper-cased.
bool ZoneExists(std::string_view zone);

// ---- Finding and making zone layers -----------------------------------------------------------

// The layer of the zone and kind (both upper-cased). When there is none and create is set, one is
// made at the end of the list with the current layer's properties, the workspace of another layer
// of the zone (or the drawing's working base and top) and the description "@" zone "@" kind "@"
// suffix, where the suffix is the one another zone's layer of the kind carries, or the kind. Its
// name is the zone and the suffix, fitted into 8 characters; a name another layer has already is
// numbered as ShortenLayerName numbers. The layer found or made (else the last one read) is copied
// to `layer`.
bool FindZoneLayer(TLayerRecord& layer, std::string_view zone, std::string_view kind, bool create);
// FindZoneLayer with create; the layer switched on (message, redraw) and made current.
bool ActivateZoneLayer(std::string_view zone, std::string_view kind);
// ActivateZoneLayer in the current zone; false when the current layer has no zone or an empty one.
bool ActivateCurrentZoneLayer(std::string_view kind);
// The "CON" layer of the zone (cut to 8 characters; the current zone when empty) found or made,
// switched on, made current; its workspace becomes the drawing's working base and top, shown in
// the coordinate window. False without a zone.
bool ActivateZoneConstructionLayer(std::string_view zone);
// Every visible layer outside the current zone, and every one of no zone, switched off (the
// message as asked, no redraw); the drawing repainted when any was. Nothing without a current
// zone.
void SwitchZoneLayers(bool showMessage);
// A zone's layer of a kind with its workspace. Refused with a warning when a layer named zone +
// kind exists already.
bool CreateZoneLayer(std::string_view zone, std::string_view kind, float base, float top);

// ---- The zone list ----------------------------------------------------------------------------

// At most 100 names of at most 8 characters, ascending by bytes, without duplicates.
struct TZoneList {
  std::int16_t count = 0;
  char names[kZoneListMax][kZoneListNameLength] = {};  // blank-padded

  std::string_view Name(int i) const;  // without the padding; i from 0
};
// False when the list is full or holds the name already.
bool AddZoneName(TZoneList& list, std::string_view name);
// The menu zones of every layer, upper-cased.
void CollectZoneNames(TZoneList& list);

}  // namespace kv
