/*
 * Ties layers to zones through two attributes on the layer record, the zone description and the
 * workspace, and finds, makes and switches layers by them. FindZoneLayer is the centre: the
 * Activate functions and CreateZoneLayer go through it, and it reads each layer's description with
 * GetLayerZone. Zone and kind names are upper-cased before they are compared. Functions that take
 * a TLayerRecord by reference may change its name or attribute chain in memory only, so WriteLayer
 * has to follow. The zone list at the end gathers the distinct zone names for the menu.
 */
#include "database/layers/zone_layers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/attributes.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

constexpr int kTextCaption = 1000;        // string table: the caption of the program's boxes
constexpr unsigned kMbIconWarning = 0x30;  // the Windows style bit


std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpCaseChar(c);
  return upper;
}

// The name is a fixed field padded with blanks, not a terminated string, so its length is given:
// "1con    " becomes "1CON".
std::string TrimmedUpperName(const TLayerRecord& layer) {
  return Upper(TrimSpaces(std::string_view(layer.name, kLayerNameSize)));
}

// A layer whose trimmed, upper-cased 8-character name is `name` (already so).
bool FindLayerNamed(std::string_view name, TLayerRecord& found) {
  bool any = false;
  // The callback returns true to go on to the next layer and false to stop; found is left
  // untouched when nothing matches.
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    if (TrimmedUpperName(layer) != name) return true;
    found = layer;
    any = true;
    return false;
  });
  return any;
}

// The name of a new zone layer: the zone, then the suffix as far as it fits; numbered when another
// layer has that name already (undo finds entities by their layer's name).
void ZoneLayerName(std::string_view zone, std::string_view suffix, char (&name)[kLayerNameSize]) {
  // Zone "EG" with suffix "CON" gives "EGCON" and three blanks; a seven-character zone leaves room
  // for only the first letter of the suffix. The result fills the field without a terminator.
  std::string text(zone.substr(0, kLayerNameSize));
  text += suffix;
  text.resize(kLayerNameSize, ' ');
  std::memcpy(name, text.data(), kLayerNameSize);
  TLayerRecord other;
  if (!FindLayerNamed(Upper(TrimSpaces(text)), other)) return;
  // The callback accepts a candidate only when no layer of the list bears it, compared trimmed and
  // upper-cased like the first attempt.
  NumberLayerName(
      TrimSpaces(text), [](std::string_view candidate) {
        TLayerRecord taken;
        return !FindLayerNamed(Upper(TrimSpaces(candidate)), taken);
      },
      name);
}

bool AddZoneDescription(TLayerRecord& layer, std::string_view zone, std::string_view kind, std::string_view suffix) {
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrString);
  attribute.name = TShortString(kZoneAttribute);
  // Zone "EG" of kind "CON" with the same suffix is stored as "@EG@CON@CON", the form GetLayerZone
  // takes apart.
  std::string text = "@";
  text += zone;
  text += '@';
  text += kind;
  text += '@';
  text += suffix;
  AssignShortString(attribute.str, kZoneDescriptionMax, text);
  return AddAttributeIn(attribute, LayerStore(layer), layer.attrHead, layer.attrTail);
}

}  // namespace

// ---- Workspace and zone of a layer --------------------------------------------------------------

bool GetLayerWorkspace(const TLayerRecord& layer, float& base, float& top) {
  TAttributeRecord attribute;
  // An attribute of this name but of another type counts as none. On false, base and top keep the
  // caller's values, which FindZoneLayer relies on for its defaults.
  if (!FindAttributeIn(LayerStore(layer), layer.attrHead, kWorkspaceAttribute, attribute) ||
      attribute.typ != kAttrPoint) {
    return false;
  }
  base = attribute.Pnt.x;
  top = attribute.Pnt.y;
  return true;
}

void SetLayerWorkspace(TLayerRecord& layer, float base, float top) {
  TAttributeRecord attribute;
  if (FindAttributeIn(LayerStore(layer), layer.attrHead, kWorkspaceAttribute, attribute) &&
      attribute.typ == kAttrPoint) {
    attribute.Pnt = TVec3{base, top, 0};
    // An attribute that exists is rewritten in place and the layer record stays as it was; only
    // the adding path below changes the record's chain ends.
    WriteAttribute(attribute);
    return;
  }
  InitAttribute(attribute, kAttrPoint);
  attribute.name = TShortString(kWorkspaceAttribute);
  attribute.Pnt = TVec3{base, top, 0};
  AddAttributeIn(attribute, LayerStore(layer), layer.attrHead, layer.attrTail);
}

bool GetLayerZone(const TLayerRecord& layer, TShortString& zone, int zoneMax, TShortString& kind, int kindMax,
                  TShortString& suffix, int suffixMax) {
  // Cleared first, so that a layer without a description cannot leave the caller with the zone of
  // the layer before.
  zone = kind = suffix = TShortString();
  TAttributeRecord attribute;
  if (!FindAttributeIn(LayerStore(layer), layer.attrHead, kZoneAttribute, attribute) || attribute.typ != kAttrString) {
    return false;
  }
  std::string_view text = attribute.str.View();
  if (!text.empty() && text.front() == '@') text.remove_prefix(1);
  TShortString* parts[] = {&zone, &kind, &suffix};
  const int maxima[] = {zoneMax, kindMax, suffixMax};
  for (int i = 0; i < 3; ++i) {
    // For "@EG@CON@WAL" the three passes take "EG", "CON" and "WAL". When no "@" is left, the rest
    // of the text is the part, and the parts after it come out empty: "@EG" gives a zone without
    // kind or suffix.
    const std::size_t end = std::min(text.find('@'), text.size());
    AssignShortString(*parts[i], maxima[i], text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return true;
}

bool GetCurrentZone(TShortString& zone, TShortString& kind) {
  TLayerRecord layer;
  TShortString suffix;
  if (!ReadCurrentLayer(layer)) {
    // GetLayerZone does the clearing on the other path; here it is never called.
    zone = kind = TShortString();
    return false;
  }
  return GetLayerZone(layer, zone, kZoneListNameLength, kind, kZoneListNameLength, suffix, kZoneDescriptionMax);
}

bool IsZoneMenuName(std::string_view zone) {
  return !zone.empty() && zone.size() <= static_cast<std::size_t>(kZoneNameMax) && zone.front() != ' ';
}

bool ZoneExists(std::string_view zone) {
  const std::string wanted = Upper(zone);
  bool found = false;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    TShortString name, kind, suffix;
    if (GetLayerZone(layer, name, kZoneDescriptionMax, kind, kZoneDescriptionMax, suffix, kZoneDescriptionMax) &&
        IsZoneMenuName(name.View()) && Upper(name.View()) == wanted) {
      found = true;
    }
    return !found;
  });
  return found;
}

// ---- Finding and making zone layers -------------------------------------------------------------

bool FindZoneLayer(TLayerRecord& result, std::string_view zoneName, std::string_view kindName, bool create) {
  const std::string zone = Upper(zoneName);
  const std::string kind = Upper(kindName);
  std::string suffix = kind;
  TLayerRecord last, sibling;
  bool haveLast = false, haveSibling = false, found = false;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    // After the walk this is either the match, because the walk stops there, or the last layer
    // read. Both are returned through result, so a caller must test the returned bool before using
    // the layer.
    last = layer;
    haveLast = true;
    TShortString z, k, s;
    if (!GetLayerZone(layer, z, kZoneDescriptionMax, k, kZoneDescriptionMax, s, kZoneDescriptionMax)) return true;
    const std::string layerZone = Upper(z.View());
    const std::string layerKind = Upper(k.View());
    if (layerKind != kind) {
      // The first layer of the same zone but another kind is remembered; a new layer takes its
      // workspace, so that the zone's layers share their heights.
      if (layerZone == zone && !haveSibling) {
        sibling = layer;
        haveSibling = true;
      }
      return true;
    }
    if (layerZone == zone) {
      found = true;
      return false;
    }
    // Another zone's layer of this kind hands on its suffix, the last one met winning: if the
    // "CON" layer of zone "OG" has suffix "WAL", a new one for "EG" gets "WAL" too.
    if (!s.Empty()) suffix = s.Str();
    return true;
  });
  if (found || !create) {
    if (haveLast) result = last;
    return found;
  }

  const TDrawingSettings& settings = DrawingSettings();
  float base = settings.DefaultBase(), top = settings.DefaultHeight();
  // The drawing's heights set above stay in force when the sibling has no workspace.
  if (haveSibling) GetLayerWorkspace(sibling, base, top);
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) {
    if (haveLast) result = last;
    return false;
  }
  CopyLayerProperties(layer, settings.CurrentLayer());
  SetLayerWorkspace(layer, base, top);
  AddZoneDescription(layer, zone, kind, suffix);
  ZoneLayerName(zone, suffix, layer.name);
  // Written last, because the steps above change the name and the attribute chain in the record,
  // and these reach the store only here.
  WriteLayer(layer);
  result = layer;
  return true;
}

bool ActivateZoneLayer(std::string_view zone, std::string_view kind) {
  TLayerRecord layer;
  if (!FindZoneLayer(layer, zone, kind, true)) return false;
  // The three flags are on, message and redraw. SwitchLayer gets the whole record,
  // MakeLayerCurrent only its address.
  SwitchLayer(layer, true, true, true);
  MakeLayerCurrent(layer.addr, true);
  return true;
}

bool ActivateCurrentZoneLayer(std::string_view kind) {
  TShortString zone, currentKind;
  // An empty zone has to be refused here: FindZoneLayer would otherwise create a layer for a zone
  // without a name.
  if (!GetCurrentZone(zone, currentKind) || zone.Empty()) return false;
  return ActivateZoneLayer(zone.View(), kind);
}

bool ActivateZoneConstructionLayer(std::string_view zoneName) {
  TShortString zone(zoneName.substr(0, kZoneListNameLength)), kind;
  if (zone.Empty() && !GetCurrentZone(zone, kind)) return false;
  // Tested again because the current layer may carry a description whose zone is empty, such as
  // "@@CON@CON".
  if (zone.Empty()) return false;
  TLayerRecord layer;
  if (!FindZoneLayer(layer, zone.View(), LayerKindCON(), true)) return false;
  SwitchLayer(layer, true, true, true);
  MakeLayerCurrent(layer.addr, true);
  float base = 0, top = 0;
  // A layer without a workspace leaves the drawing's working heights, and the status display, as
  // they are.
  if (GetLayerWorkspace(layer, base, top)) {
    DrawingSettings().SetDefaultBase(base);
    DrawingSettings().SetDefaultHeight(top);
    LayerShellPort().ShowCoordinateStatus();
  }
  return true;
}

void SwitchZoneLayers(bool showMessage) {
  TShortString current, kind;
  if (!GetCurrentZone(current, kind)) return;
  const std::string wanted = Upper(current.View());
  bool any = false;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    if (!layer.Visible) return true;
    TShortString z, k, s;
    const bool zoned = GetLayerZone(layer, z, kZoneDescriptionMax, k, kZoneDescriptionMax, s, kZoneDescriptionMax);
    if (zoned && Upper(z.View()) == wanted) return true;
    // SwitchLayer gets a copy, since the walk hands out its record as const. Its redraw flag is
    // off, so that switching off many layers costs one repaint at the end.
    TLayerRecord off = layer;
    SwitchLayer(off, false, showMessage, false);
    any = true;
    return true;
  });
  if (!any) return;
  LayerDisplayPort().RepaintDrawing(0);
  LayerDisplayPort().RepaintDrawing(1);
}

bool CreateZoneLayer(std::string_view zone, std::string_view kind, float base, float top) {
  std::string name = Upper(zone);
  name += Upper(kind);
  TLayerRecord existing;
  // Checked before anything is created, so a refusal leaves the drawing unchanged. The name is
  // zone plus kind; a clash that comes from an inherited suffix is settled by numbering in
  // ZoneLayerName instead.
  if (FindLayerNamed(name, existing)) {
    const std::string existingName(TrimSpaces(std::string_view(existing.name, kLayerNameSize)));
    std::string text = platform::Utf8ToAnsi(
        "Protože již existuje fólie se jménem %s\r\nnemoho vytvořit fólii zóny %s.\r\n"
        "Zvolte tedy jiné číslo zóny nebo změňte\r\njméno existující konfliktní fólie.");
    // Each pass fills the first "%s" still left, so the parts must stand in the order of the text:
    // the existing layer, then the wanted name. Both are OEM text, while the message is already
    // ANSI.
    for (const std::string& part : {platform::OemToAnsi(existingName), platform::OemToAnsi(name)}) {
      const std::size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, part);
    }
    MessageBoxPort().ShowMessageBox(text, LoadResourceText(kTextCaption), kMbOk | kMbIconWarning);
    return false;
  }
  TLayerRecord layer;
  // A layer of this zone and kind that goes by another name is found rather than made, and its
  // workspace is then set to the given heights.
  if (!FindZoneLayer(layer, zone, kind, true)) return false;
  SetLayerWorkspace(layer, base, top);
  WriteLayer(layer);
  return true;
}

// ---- The zone list ------------------------------------------------------------------------------

std::string_view TZoneList::Name(int i) const {
  // An index out of range gives an empty name. Otherwise the view points into the list itself and
  // holds only until the list changes.
  if (i < 0 || i >= count) return {};
  std::string_view name(names[i], kZoneListNameLength);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

bool AddZoneName(TZoneList& list, std::string_view name) {
  char padded[kZoneListNameLength];
  // Padding to the full width lets memcmp compare whole entries. The order is by bytes, not by
  // number: "1" comes before "10", and "10" before "2".
  std::memset(padded, ' ', kZoneListNameLength);
  std::memcpy(padded, name.data(), std::min<std::size_t>(name.size(), kZoneListNameLength));
  int at = 0;
  while (at < list.count) {
    const int order = std::memcmp(list.names[at], padded, kZoneListNameLength);
    if (order == 0) return false;
    if (order > 0) break;
    ++at;
  }
  // Must come before the shift, which writes to names[count]: with 100 names that would be past
  // the array.
  if (list.count >= kZoneListMax) return false;
  // Shifted from the end so that no entry is overwritten before it is copied: to put B into A, C,
  // D, first D moves to 3, then C to 2, and B goes to 1.
  for (int i = list.count; i > at; --i) std::memcpy(list.names[i], list.names[i - 1], kZoneListNameLength);
  std::memcpy(list.names[at], padded, kZoneListNameLength);
  ++list.count;
  return true;
}

void CollectZoneNames(TZoneList& list) {
  list.count = 0;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    TShortString zone, kind, suffix;
    if (GetLayerZone(layer, zone, kZoneDescriptionMax, kind, kZoneDescriptionMax, suffix, kZoneDescriptionMax) &&
        IsZoneMenuName(zone.View())) {
      // A zone has a layer for each of its kinds and is met several times; AddZoneName refuses the
      // repeats. Once the list holds kZoneListMax names, further zones are left out.
      AddZoneName(list, Upper(zone.View()));
    }
    return true;
  });
}

}  // namespace kv
