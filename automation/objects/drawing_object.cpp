/*
 * Builds the member tables of two automation interfaces, one for a layer and one for the drawing,
 * and registers them with their classes. A handler reads its arguments from the slots of the call,
 * works on the records, the view or the event gate, and writes its answers into the out slots of
 * the same call. Two walks, one over a selection set and one over filtered entities, keep their
 * cursors in the drawing object between calls, so a "first" call has to come before the "next"
 * calls. Registration wraps the handlers in a check that a drawing is open.
 */
#include "automation/objects/drawing_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "automation/objects/entity_classes.h"
#include "automation/objects/entity_members.h"
#include "automation/objects/entity_object.h"
#include "automation/objects/value_objects.h"
#include "automation/modes/view_direc_input.h"
#include "automation/server/cad_id.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/ports/shell.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/views/zoom_pan.h"
#include "engine/feedback/highlight.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/ports/files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/text/text_builders.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_files.h"
#include "symbols/library/symbol_paths.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {

namespace {
namespace drawing_object {

// The attribute members answer with these two codes. kAttrFound also reports an attribute that was
// written or deleted, so 0 is success throughout.
constexpr std::int16_t kAttrFound = 0;
constexpr std::int16_t kAttrNotFound = 1;
constexpr std::uint8_t kRegenerateChar = 117;  // "u"
constexpr std::uint8_t kRefreshChar = 27;      // Esc
constexpr std::int16_t kDisplayListInUse = 2;
// The arrow's barbs lie a tenth of its length from the shaft, 40 % of it behind the tip.

TKvDrawing& Self(TAutoObject& self) { return static_cast<TKvDrawing&>(self); }

void PushChar(std::uint8_t c) {
  // Without an event layer or a gate the character is dropped silently, and the caller is not
  // told.
  if (TEventLayer* layer = EventLayer(); layer && layer->gate) layer->gate->PushChar(c);
}

// The drawing window is screen area 2 while the symbol menu's grid takes part of the screen.
bool SymbolMenuShown() { return SymbolGlobals().GridShown(); }
void SelectDrawingArea() {
  // With the grid hidden nothing is selected here, and the screen area that is already current
  // stays in use.
  if (SymbolMenuShown()) SelectScreenArea(kAreaBesidePanel);
}

// Reads the point object in slot i and converts it to drawing coordinates in place. The draw
// members and Set_Extent take their points through here, so a new member with point arguments
// should do the same or it will mix two coordinate systems.
TVec3 DrawingPoint(TAutoCall& call, std::size_t i) {
  TVec3 p = PointArg(call, i);
  TMeasureConv::ToDrawingPoint(p);
  return p;
}

// Starts from the current entity style and replaces only its colour. A colour outside 0 to 15 is
// no error: 12 draws in colour 12, while -1 or 16 keeps the colour of the current style.
TEntityStyle StyleInColour(std::int16_t colour) {
  TEntityStyle style = CurrentEntityStyle();
  if (colour >= 0 && colour <= 15) style.color = colour;
  return style;
}

// A record the layer took is numbered (the client hears of it) and written; its CADID.
std::string StoreOnCurrentLayer(TEntityRecord& record, std::int16_t colour) {
  // An empty CADID is the only sign the client gets that the record was not added.
  if (!AddEntity(record, StyleInColour(colour), DrawingSettings().CurrentLayer())) return {};
  // The number has to be there before the record is written, so that the stored record carries it
  // too and matches the CADID built from it below.
  EnsureEntityNumber(record);
  UpdateEntity(record);
  return CadIdFromEntity(record);
}

// The entity object of the record at the address, CADID built from it; nil when unreadable.
bool EntityAt(TEntityAddress address, TObjectRef& out) {
  TEntityRecord record;
  // On failure `out` is left as it was, so callers set their own nil result. The nil test comes
  // first, so a nil address is never handed to ReadEntity.
  if (IsNilAddress(address) || !ReadEntity(record, address)) return false;
  out = ObjectResult(EntityObjectFor(record));
  return true;
}

// ---- Layers ----------------------------------------------------------------------------------

TEntityAddress LayerOf(TAutoObject& self) { return static_cast<TKvLayer&>(self).LayerAddress(); }

// The layer object holds only an address. Each handler reads the record afresh through it and
// gives up without an error when that fails, so changes made elsewhere between two calls are seen.
TInterfaceDecl LayerInterface() {
  TInterfaceDecl decl{"IKvLayer", "", "", {}};
  decl.members.push_back(MethodRow("Switch", 1, {In("turnOn", "b")}, [](TAutoObject& self, TAutoCall& call) {
    const bool on = Arg<bool>(call, 0);
    TLayerRecord current, layer;
    if (!ReadLayer(LayerOf(self), layer)) return;
    // Layers are compared by address, not by name. If the current layer cannot be read, this layer
    // counts as not current and may be switched off.
    const bool isCurrent = ReadCurrentLayer(current) && SameAddress(current.addr, layer.addr);
    // The current layer is never switched off.
    if (isCurrent && !on) return;
    layer.Visible = on;
    WriteLayer(layer);
  }));
  decl.members.push_back(MethodRow("Get_Colour", 2, {Out("Value", "n")}, [](TAutoObject& self, TAutoCall& call) {
    TLayerRecord layer;
    // When the layer cannot be read, the out slot keeps the value it came with.
    if (ReadLayer(LayerOf(self), layer)) call.args[0] = layer.color;
  }));
  decl.members.push_back(MethodRow("Set_Colour", 3, {In("Value", "n")}, [](TAutoObject& self, TAutoCall& call) {
    TLayerRecord layer;
    if (!ReadLayer(LayerOf(self), layer)) return;
    // Out-of-range colours are pulled to the nearest end instead of being refused: 0 becomes 1 and
    // 40 becomes 15.
    layer.color = std::clamp<std::int16_t>(Arg<std::int16_t>(call, 0), 1, 15);
    WriteLayer(layer);
  }));
  return decl;
}

// Creates a layer and returns its object in slot 2 and a result code in slot 3. A refused name
// comes back as the code of CheckLayerName with a nil object, while a layer that cannot be created
// raises an automation error instead.
void CreateLayerMember(TAutoCall& call) {
  const std::string& name = Arg<std::string>(call, 0);
  call.args[2] = TObjectRef{};
  char shortName[kLayerNameSize];
  std::string longName;
  // A layer record holds a fixed-size name, padded with spaces and without a terminator. A name
  // that fits is copied over the padding; a longer one gets a shortened form for the record, and
  // the full text is kept in longName to be stored separately. The size test also keeps the copy
  // inside the array.
  if (name.size() <= static_cast<std::size_t>(kLayerNameSize)) {
    std::fill(std::begin(shortName), std::end(shortName), ' ');
    std::copy(name.begin(), name.end(), shortName);
  } else {
    longName = name;
    ShortenLayerName(name, shortName);
  }
  // The name is checked before CreateLayer runs, so a refused name leaves no half-filled layer
  // behind.
  if (const int check = CheckLayerName(shortName, longName); check != kLayerNameValid) {
    call.args[3] = static_cast<std::int16_t>(check);
    return;
  }
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) {
    throw EAutomation(EAutomation::TKind::failed, "the layer cannot be created");
  }
  std::copy(std::begin(shortName), std::end(shortName), layer.name);
  layer.color = Arg<std::int16_t>(call, 1);
  layer.Visible = true;
  WriteLayer(layer);
  // The long name is attached by layer address, so this can only follow CreateLayer. A name that
  // fitted the record leaves longName empty and skips the step.
  if (!longName.empty()) SetLayerLongName(layer.addr, longName);
  TLayerRecord current;
  // The new layer may itself be the current one. The current layer is read again after the write,
  // so the status display gets the new name and colour.
  if (ReadCurrentLayer(current) && SameAddress(current.addr, layer.addr)) LayerStatusPort().ShowLayerStatus(current);
  auto object = std::make_shared<TKvLayer>();
  object->SetLayerAddress(layer.addr);
  call.args[2] = ObjectResult(object);
  call.args[3] = std::int16_t{0};
}

// Moves or copies an entity to a named layer and answers with the resulting CADID. The answer is
// set to empty text at the start, so an unknown entity, an unknown or unreadable layer and a
// failed move or copy all reach the client as an empty CADID.
void MoveEntityMember(TAutoCall& call) {
  const std::string& cadId = Arg<std::string>(call, 0);
  const std::string& layerName = Arg<std::string>(call, 1);
  call.args[3] = std::string();
  TEntityRecord record;
  TEntityAddress target;
  TLayerRecord layer;
  if (FindEntityByCadId(cadId, record) != kCadIdFound || !FindLayerByName(layerName, target) ||
      !ReadLayer(target, layer)) {
    return;
  }
  // The new CADID starts as a copy of the one the client gave. Only its layer part and number part
  // are replaced, and the rest is carried over.
  TCADID result(cadId);
  result.SetLayerPart(layerName);
  if (Arg<bool>(call, 2)) {
    // Copying makes the target the current layer before the copy is added, and this function does
    // not switch back. The client's later drawing calls therefore go to that layer. A plain move
    // leaves the current layer alone.
    MakeLayerCurrent(target, true);
    TEntityRecord copy;
    if (!AddEntityWithChildren(record, copy, true, true)) return;
    // The copy needs a number of its own before it is written, because that number goes into the
    // CADID returned to the client.
    EnsureEntityNumber(copy);
    UpdateEntity(copy);
    result.SetNumberPart(copy.index);
  } else {
    if (!MoveEntityToLayer(record, target)) return;
    UpdateEntity(record);
    result.SetNumberPart(record.index);
  }
  call.args[3] = result.GetText();
}

// ---- Symbol definitions ----------------------------------------------------------------------

std::string SymbolFileExtension();

// Makes a symbol definition from the listed entities, writes it to a symbol file and adds that
// file to a catalog list. `code` starts as success, the first failing step replaces it, and later
// stages run only while it still says success. The object is handed out only at the end, so any
// failure returns nil along with its code.
void CreateSymbolDefMember(TAutoCall& call) {
  const std::string& name = Arg<std::string>(call, 0);
  const std::string& catalog = Arg<std::string>(call, 1);
  const std::vector<std::string>& cadIds = Arg<std::vector<std::string>>(call, 2);
  TVec3 base = PointArg(call, 3);
  const bool deleteSources = Arg<bool>(call, 4);
  call.args[5] = TObjectRef{};
  auto definition = std::make_shared<TKvSymbolDef>();
  const std::string definitionName = CutFileExtension(name);
  const std::string file = SymbolDefinitionFile(name);
  std::int16_t code = kSymbolDefMade;
  // Both refusals are decided before the selection set or the drawing is touched. The shown menu
  // is tested first, so its code wins when the file exists as well.
  if (SymbolMenuShown()) {
    code = kSymbolDefMenuShown;
  } else if (FileExistsByName(file + SymbolFileExtension())) {
    code = kSymbolDefFileExists;
  }
  if (code == kSymbolDefMade) {
    // The set serves as the list of sources for the filter below. Clearing it first keeps earlier
    // members out of the symbol; whatever the set held before the call is lost.
    ClearSelectionSet(kSymbolDefinitionSet);
    for (const std::string& id : cadIds) {
      TEntityRecord record;
      // A CADID that finds no entity is skipped without an error, so the symbol may be built from
      // fewer entities than the client listed.
      if (FindEntityByCadId(id, record) == kCadIdFound) AddToSelectionSet(kSymbolDefinitionSet, record);
    }
    // The base point is converted here and not when it is read, so a refused call does no
    // conversion.
    TMeasureConv::ToDrawingPoint(base);
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kSymbolDefinitionSet);
    TDefineSymbolOptions options;
    options.setExtents = true;
    options.updateDisplay = true;
    options.replaceAttributes = true;
    options.deleteSources = deleteSources;
    TSymbolDefRecord def;
    if (!DefineSymbolFromEntities(def, filter, base, definitionName, options)) {
      code = kSymbolDefNotDefined;
    } else if (!ReadSymbolDef(def, def.addr) || WriteSymbolFile(def, file) != kSymbolFileWritten) {
      // The definition is read back from its address before the file is written. If either step
      // fails, DefineSymbolFromEntities has already succeeded, so this code does not mean that the
      // drawing is unchanged.
      code = kSymbolDefNotWritten;
    } else {
      definition->SetHandle(def.addr);
    }
  }
  if (code == kSymbolDefMade) {
    std::int32_t cell = 0;
    AppendToSymbolList(catalog, false, file, cell);
    call.args[5] = ObjectResult(definition);
  }
  // Runs on every outcome, including the early refusals, and the result code is stored after it.
  RedrawSelectionHighlight(true, true);
  call.args[6] = code;
}

// ---- Walks -----------------------------------------------------------------------------------

void WalkFilter(TKvDrawing& d, TEntityFilter& filter) {
  // Both entity walk members set up their filter here, so a walk keeps the scope chosen at its
  // start: the current layer only, or the visible layers.
  InitEntityFilter(filter);
  SetFilterScope(filter, d.onlyCurrentLayer ? kFilterScopeLayer : kFilterScopeVisibleLayers);
}

// Shared ending of the two selection walk members: slot 1 gets the object and slot 2 the found
// flag. An unreadable address counts as the end of the walk and resets selState, so further "next"
// calls answer not found until the client starts again.
void SelectionMember(TKvDrawing& d, TEntityAddress at, TAutoCall& call) {
  TObjectRef object;
  if (EntityAt(at, object)) {
    call.args[1] = object;
    call.args[2] = true;
    return;
  }
  call.args[1] = TObjectRef{};
  call.args[2] = false;
  d.selState = 0;
}

// The client receives counts as 16-bit numbers. Larger ones stop at the maximum instead of
// wrapping to a negative value: 40000 is reported as 32767.
std::int16_t ClampedCount(std::int64_t n) {
  return static_cast<std::int16_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int16_t>::max()));
}

// The number in each row is that member's own, and the rows do not run in number order: 15, 26 and
// 8 come last. Together they use 1 to 26 with no gap or repeat, so the next free number is 27.
TInterfaceDecl DrawingInterface() {
  TInterfaceDecl decl{"IKvDrawing", "", "", {}};
  auto& m = decl.members;
  m.push_back(MethodRow(
      "Get_EntityType", 1, {In("CADID", "s"), Out("EntType", "n")},
      [](TAutoObject&, TAutoCall& call) {
        // Type 0 is set first and remains the answer for a CADID that finds nothing.
        call.args[1] = std::int16_t{0};
        TEntityRecord record;
        if (FindEntityByCadId(Arg<std::string>(call, 0), record) == kCadIdFound) {
          call.args[1] = static_cast<std::int16_t>(record.type);
        }
      },
      "Entity-Typ für Entity, identifiziert durch CADID"));
  m.push_back(MethodRow(
      "Get_FirstSelEntity", 2, {In("SelSetNum", "n"), {"KvEnt", "o", TParamDir::inOut}, Out("found", "b")},
      [](TAutoObject& self, TAutoCall& call) {
        TKvDrawing& d = Self(self);
        const std::int16_t n = Arg<std::int16_t>(call, 0);
        // The old walk is dropped before the set number is checked. A number outside the range
        // leaves the address nil, so the client gets not found and "next" calls stay closed.
        d.selState = 0;
        TEntityAddress at = NilAddress();
        if (n >= 0 && n < kSelectionSetCount) {
          at = FirstSelectionMember(n, d.selCursor);
          d.selState = 1;
        }
        SelectionMember(d, at, call);
      },
      "gibt erstes Entity im SelectionSet zurück"));
  m.push_back(MethodRow(
      "Get_NextSelEntity", 3, {In("SelSetNum", "n"), {"KvEnt", "o", TParamDir::inOut}, Out("found", "b")},
      [](TAutoObject& self, TAutoCall& call) {
        TKvDrawing& d = Self(self);
        // selState is above 0 only while a walk is running. The set number passed to this member
        // is not read: the walk goes on in the set that the first call chose.
        if (d.selState <= 0) {
          call.args[1] = TObjectRef{};
          call.args[2] = false;
          return;
        }
        SelectionMember(d, NextSelectionMember(d.selCursor), call);
      },
      "gibt nächstes Entity im gleichen SelectionSet zurück"));
  m.push_back(MethodRow(
      "Get_Entity", 4, {In("CADID", "s"), {"theEntity", "o", TParamDir::inOut}, Out("found", "b")},
      [](TAutoObject&, TAutoCall& call) {
        const std::string& cadId = Arg<std::string>(call, 0);
        TEntityRecord record;
        if (FindEntityByCadId(cadId, record) != kCadIdFound) {
          // Only the found flag is written here; the entity slot is in-out and keeps what the
          // client passed in.
          call.args[2] = false;
          return;
        }
        call.args[1] = ObjectResult(EntityToAutomationObject(record, cadId));
        call.args[2] = true;
      },
      "gibt Entity, identifiziert durch CADID, zurück"));
  m.push_back(MethodRow(
      "Highlight_Entity", 5, {In("CADID", "s"), In("setOn", "b")},
      [](TAutoObject&, TAutoCall& call) {
        TEntityRecord record;
        if (FindEntityByCadId(Arg<std::string>(call, 0), record) == kCadIdFound) {
          DrawEntityHighlight(Arg<bool>(call, 1), record, true, true);
        }
      },
      "steuert Highlighting des Entity, identifiziert durch CADID"));
  m.push_back(MethodRow(
      "Maximize", 6, {},
      [](TAutoObject&, TAutoCall&) {
        TVec3 low, high, centre;
        GetDrawingExtents(low, high, centre, true);
        // The margin is a fiftieth of the longer side and is added on all four sides. Extents of
        // 100 by 40 give a margin of 2 and a box of 104 by 44.
        const float margin = std::max(high.x - low.x, high.y - low.y) / 50;
        low.x -= margin;
        low.y -= margin;
        high.x += margin;
        high.y += margin;
        SelectDrawingArea();
        ZoomToBox(low, high, true);
      },
      "stellt Zeichnung in maximaler Größe dar"));
  m.push_back(MethodRow(
      "Set_Extent", 7, {In("minPt", "o"), In("maxPt", "o")},
      [](TAutoObject&, TAutoCall& call) {
        TVec3 low = DrawingPoint(call, 0), high = DrawingPoint(call, 1);
        SelectDrawingArea();
        // The view kind decides how the box is used. Kinds 0 and 1 zoom to the points as given and
        // differ only in the last flag; for the others the two points are first turned into a
        // projected box.
        switch (ViewState().ViewKind()) {
          case 0: ZoomToBox(low, high, false); break;
          case 1: ZoomToBox(low, high, true); break;
          default:
            ProjectedBox(low, high);
            ZoomToBox(low, high, false);
            break;
        }
      },
      "legt Ausschnitt der Zeichnung fest"));
  m.push_back(MethodRow("Redraw", 9, {In("RegenDispList", "b")}, [](TAutoObject&, TAutoCall& call) {
    // Regeneration needs both the client's wish and display list mode 2. In any other mode a
    // request to regenerate becomes a plain refresh. The key is only queued, so the redraw has not
    // happened yet when the call returns.
    const bool regenerate = Arg<bool>(call, 0) && Sys().displayListMode == kDisplayListInUse;
    PushChar(regenerate ? kRegenerateChar : kRefreshChar);
  }));
  m.push_back(MethodRow("Get_FirstEntity", 10, {In("onlyCurrLyr", "b"), Out("KvEnt", "o"), Out("found", "b")},
                        [](TAutoObject& self, TAutoCall& call) {
                          TKvDrawing& d = Self(self);
                          d.onlyCurrentLayer = Arg<bool>(call, 0);
                          TEntityFilter filter;
                          WalkFilter(d, filter);
                          d.walkCursor = FirstFilteredEntity(filter);
                          call.args[1] = TObjectRef{};
                          call.args[2] = false;
                          TObjectRef object;
                          if (EntityAt(d.walkCursor, object)) {
                            call.args[1] = object;
                            call.args[2] = true;
                          } else {
                            // A cursor that leads to no readable entity is set to nil, which makes
                            // the following Get_NextEntity calls answer not found.
                            d.walkCursor = NilAddress();
                          }
                        }));
  m.push_back(MethodRow("Get_NextEntity", 11, {Out("KvEnt", "o"), Out("found", "b")},
                        [](TAutoObject& self, TAutoCall& call) {
                          TKvDrawing& d = Self(self);
                          call.args[0] = TObjectRef{};
                          call.args[1] = false;
                          TEntityRecord record;
                          // The walk continues from the record at the cursor, which has to be read
                          // again. If that entity can no longer be read, the walk ends here
                          // instead of skipping ahead.
                          if (IsNilAddress(d.walkCursor) || !ReadEntity(record, d.walkCursor)) {
                            d.walkCursor = NilAddress();
                            return;
                          }
                          TEntityFilter filter;
                          WalkFilter(d, filter);
                          // Ties the filter to the layer of the entity reached so far. Without it,
                          // a change of the current layer between two calls would carry the walk
                          // over to another layer.
                          if (d.onlyCurrentLayer) SetFilterLayer(filter, record.layer);
                          d.walkCursor = NextFilteredEntity(record, filter);
                          TObjectRef object;
                          if (EntityAt(d.walkCursor, object)) {
                            call.args[0] = object;
                            call.args[1] = true;
                          } else {
                            d.walkCursor = NilAddress();
                          }
                        }));
  // Returns both walks to their unstarted state, so "next" calls answer not found until a "first"
  // call is made.
  m.push_back(MethodRow("Init", 12, {}, [](TAutoObject& self, TAutoCall&) {
    TKvDrawing& d = Self(self);
    d.selCursor = TSelectionCursor{};
    d.walkCursor = NilAddress();
    d.selState = 0;
    d.onlyCurrentLayer = true;
  }));
  m.push_back(MethodRow("Create_Layer", 13,
                        {In("name", "s"), In("colour", "n"), Out("Layer", "o"), Out("ResultCode", "n")},
                        [](TAutoObject&, TAutoCall& call) { CreateLayerMember(call); }));
  m.push_back(MethodRow("Move_Entity", 14,
                        {In("CADID", "s"), In("LayerName", "s"), In("copy", "b"), Out("newCADID", "s")},
                        [](TAutoObject&, TAutoCall& call) { MoveEntityMember(call); }));
  m.push_back(MethodRow("Delete_Entity", 16, {In("CADID", "s")}, [](TAutoObject&, TAutoCall& call) {
    TEntityRecord record;
    if (FindEntityByCadId(Arg<std::string>(call, 0), record) == kCadIdFound) DeleteEntity(record);
  }));
  m.push_back(MethodRow("Draw_Arrow", 17,
                        {In("firstPnt", "o"), In("secondPnt", "o"), In("colour", "n"), Out("CADID", "s")},
                        [](TAutoObject&, TAutoCall& call) {
                          const TVec3 p1 = DrawingPoint(call, 0), p2 = DrawingPoint(call, 1);
                          std::string cadId;
                          CreateArrowEntity(p1, p2, Arg<std::int16_t>(call, 2), cadId);
                          call.args[3] = cadId;
                        }));
  m.push_back(MethodRow("Get_Attribute", 18, AttributeParams(true), [](TAutoObject&, TAutoCall& call) {
    call.args[4] = TObjectRef{};
    // The three number slots start as real zeros, so they hold a value of the expected type even
    // when no attribute is found.
    for (std::size_t i : {10u, 11u, 12u}) call.args[i] = TVariantValue{0.0};
    GetAttributeFromChain(DrawingSettings().AttributeHead(), call);
    // Any code other than found is reduced to kAttrNotFound. std::get throws when the slot holds
    // another type, so GetAttributeFromChain has to leave a 16-bit code in slot 13 on every path.
    if (std::get<std::int16_t>(call.args[13]) != kAttrFound) call.args[13] = kAttrNotFound;
  }));
  m.push_back(MethodRow("Set_Attribute", 19, AttributeParams(false), [](TAutoObject&, TAutoCall& call) {
    TDrawingSettings& settings = DrawingSettings();
    // The chain functions work on local copies of head and tail and may change them, for instance
    // when the chain was empty. Both are stored back afterwards, or the drawing would keep
    // pointing at the old ends.
    TEntityAddress head = settings.AttributeHead(), tail = settings.AttributeTail();
    const bool written = SetAttributeInChain(head, tail, call);
    settings.SetAttributeHead(head);
    settings.SetAttributeTail(tail);
    call.args[13] = written ? kAttrFound : kAttrNotFound;
  }));
  m.push_back(MethodRow("Delete_Attribute", 20, {In("AttrName", "s"), Out("ResultCode", "n")},
                        [](TAutoObject&, TAutoCall& call) {
                          TDrawingSettings& settings = DrawingSettings();
                          TAttributeRecord a;
                          // A missing attribute returns before the chain ends are touched.
                          if (!FindAttribute(settings.AttributeHead(), Arg<std::string>(call, 0), a)) {
                            call.args[1] = kAttrNotFound;
                            return;
                          }
                          TEntityAddress head = settings.AttributeHead(), tail = settings.AttributeTail();
                          DeleteAttribute(a, head, tail);
                          settings.SetAttributeHead(head);
                          settings.SetAttributeTail(tail);
                          call.args[1] = kAttrFound;
                        }));
  m.push_back(MethodRow("save", 21, {Out("ResultCode", "n")}, [](TAutoObject&, TAutoCall& call) {
    // Reports only whether the save was started, not whether it finished. Every non-zero start
    // code becomes 1, so 1158 and 1159 look the same to the client.
    call.args[0] = static_cast<std::int16_t>(DrawingFilesPort().StartCommitSave() == 0 ? 0 : 1);
  }));
  m.push_back(MethodRow("Get_SelEntities", 22, {In("SelSetNum", "n"), Out("selEntList", "o")},
                        [](TAutoObject&, TAutoCall& call) {
                          const std::int16_t n = Arg<std::int16_t>(call, 0);
                          auto list = std::make_shared<TKvEntities>();
                          // A set number out of range gives an empty list, not nil and not an
                          // error.
                          if (n >= 0 && n < kSelectionSetCount) {
                            TEntityFilter filter;
                            InitEntityFilter(filter);
                            SetFilterSelectionSet(filter, n);
                            TEntityRecord record;
                            // Stops at the end of the set, at an unreadable record or at
                            // kMaxEntries, and the client is not told which. ReadEntity refills
                            // `record` on each round, and the step to the next entity starts from
                            // it.
                            for (TEntityAddress at = FirstFilteredEntity(filter);
                                 !IsNilAddress(at) && list->entries.size() < TKvEntities::kMaxEntries &&
                                 ReadEntity(record, at);
                                 at = NextFilteredEntity(record, filter)) {
                              list->entries.push_back(EntityObjectFor(record));
                            }
                          }
                          call.args[1] = ObjectResult(list);
                        }));
  m.push_back(MethodRow("Create_SymbolDef", 23,
                        {In("name", "s"), In("Catalog", "s"), In("EntCadids", "as"), In("RefPoint", "o"),
                         In("DelEnts", "b"), Out("SymbolDef", "o"), Out("ResultCode", "n")},
                        [](TAutoObject&, TAutoCall& call) { CreateSymbolDefMember(call); }));
  m.push_back(MethodRow("Draw_Line", 24,
                        {In("firstPnt", "o"), In("secondPnt", "o"), In("colour", "n"), Out("CADID", "s")},
                        [](TAutoObject&, TAutoCall& call) {
                          TEntityRecord line;
                          InitEntityRecord(line, TEntityType::line3);
                          line.pt1 = DrawingPoint(call, 0);
                          line.pt2 = DrawingPoint(call, 1);
                          call.args[3] = StoreOnCurrentLayer(line, Arg<std::int16_t>(call, 2));
                        }));
  // Filled in by hand because a property needs a setter beside its handler, while the method rows
  // here pass only one function.
  TMemberDecl displayMode{"DisplayMode", 25, TMemberKind::property, {{"value", "n", TParamDir::out}}, "", {}, {}};
  displayMode.handler = [](TAutoObject&, TAutoCall& call) { call.args[0] = ViewState().ViewKind(); };
  displayMode.setter = [](TAutoObject&, TAutoCall& call) {
    const std::int16_t value = Arg<std::int16_t>(call, 0);
    SelectDrawingArea();
    // Only 0, 1, 3 and 5 to 8 are accepted. Values such as 2, 4 or 9 leave the mode unchanged, and
    // the client gets no error.
    if (value == 0 || value == 1 || value == 3 || (value >= 5 && value <= 8)) SetDisplayMode(value);
  };
  m.push_back(displayMode);
  m.push_back(MethodRow("Set_CurrentLayer", 15, {In("LayerName", "s"), Out("ResultCode", "n")},
                        [](TAutoObject&, TAutoCall& call) {
                          TEntityAddress layer;
                          if (!FindLayerByName(Arg<std::string>(call, 0), layer)) {
                            call.args[1] = std::int16_t{1};
                            return;
                          }
                          MakeLayerCurrent(layer, true);
                          call.args[1] = std::int16_t{0};
                        }));
  m.push_back(MethodRow("Get_CurrentLayerName", 26, {Out("retval", "s")}, [](TAutoObject&, TAutoCall& call) {
    TLayerRecord layer;
    // The name is taken at its full fixed length, so a short one comes back with its padding
    // spaces. An unreadable current layer gives empty text.
    call.args[0] = ReadCurrentLayer(layer) ? std::string(layer.name, kLayerNameSize) : std::string();
  }));
  m.push_back(MethodRow("Get_NumberOfEntities", 8, {In("onlyCurrLyr", "b"), Out("retval", "n")},
                        [](TAutoObject&, TAutoCall& call) {
                          TLayerRecord current;
                          call.args[1] = std::int16_t{0};
                          if (!ReadCurrentLayer(current)) return;
                          if (Arg<bool>(call, 0)) {
                            call.args[1] = ClampedCount(current.cnt);
                            return;
                          }
                          // The counts kept in the layer records are added up, without walking the
                          // entities. The sum is 64 bits wide and is clamped only at the end, so
                          // many large layers cannot overflow it on the way.
                          std::int64_t total = 0;
                          ForEachListLayer([&total](TEntityAddress, const TLayerRecord& layer) {
                            if (layer.Visible) total += layer.cnt;
                            return true;
                          });
                          call.args[1] = ClampedCount(total);
                        }));
  return decl;
}

}  // namespace drawing_object
}  // namespace

// Only cuts the extension off. Callers that need the real file name, such as the check for an
// existing file in CreateSymbolDefMember, append SymbolFileExtension themselves.
std::string SymbolDefinitionFile(std::string_view name) { return CutFileExtension(name); }

namespace {
namespace drawing_object {

// The extension comes from the program's message texts and not from a constant, so it is fetched
// on each call.
std::string SymbolFileExtension() {
  TShortString extension;
  AssignMessageText(extension, kShortStringMax, kSymbolFileExtension);
  return extension.Str();
}

}  // namespace drawing_object
}  // namespace

namespace {
namespace drawing_object {

// Without an open drawing (an opening for a client that failed) there is no store to read or write:
// every member refuses with a message.
TInterfaceDecl OnOpenDrawing(TInterfaceDecl decl) {
  const auto guard = [](TMemberHandler handler) -> TMemberHandler {
    // An empty function stays empty. Wrapping it would make a member without a setter look as if
    // it had one, and calling it would then fail inside the wrapper.
    if (!handler) return handler;
    return [handler](TAutoObject& self, TAutoCall& call) {
      // The test runs at each call and not at registration, because drawings open and close while
      // the tables stay registered. HasRecordStores comes first, so DrawingStore is not asked for
      // when there are no stores.
      if (!HasRecordStores() || !DrawingStore().FileOpen) {
        throw EAutomation(EAutomation::TKind::failed, "no drawing is open");
      }
      handler(self, call);
    };
  };
  for (TMemberDecl& member : decl.members) {
    member.handler = guard(member.handler);
    member.setter = guard(member.setter);
  }
  return decl;
}

}  // namespace drawing_object
}  // namespace

void RegisterDrawingObjects() {
  using namespace drawing_object;
  // Both tables pass through OnOpenDrawing. An interface registered here without it would let its
  // handlers run with no drawing open.
  RegisterAutomationInterface(OnOpenDrawing(LayerInterface()));
  RegisterAutomationInterface(OnOpenDrawing(DrawingInterface()));
  RegisterAutomationClass({"KvLayer", "IKvLayer", "", true, [] { return std::make_shared<TKvLayer>(); }});
  RegisterAutomationClass({"KvDrawing", "IKvDrawing", "", true, [] { return std::make_shared<TKvDrawing>(); }});
}

}  // namespace kv
