/*
 * Turns the "CON" layer of a zone into flat plan entities on four temporary layers and then hands
 * those layers over. Generate2DLayers sets up the run and calls WalkConstructionLayer, which sends
 * walls to GenerateWall and other entities to GenerateOther; both write copies to run.targets and
 * leave the source entity alone. TRun carries the shared state, of which the area polygon is valid
 * for one wall only. Afterwards the targets are merged into layers, linked as layers or written to
 * files, all between BeginUndoStep and EndUndoStep. The settings reader at the end fills the
 * settings such a run takes.
 */
#include "walls/generate/generate_2d.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/text_links/text_links.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "symbols/hatch/hatch_generate.h"
#include "symbols/hatch/hatch_pattern_file.h"
#include "walls/generate/generation_targets.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/opening_symbols.h"
#include "walls/outline/outline_polylines.h"
#include "walls/outline/wall_outline.h"
#include "walls/ports/catalogue.h"

namespace kv {

namespace {
namespace generate_2d {

using generation_at::kContourSymbols;
using generation_at::kCutTest;
using generation_at::kFillWalls;
using generation_at::kHatchAlongWall;
using generation_at::kHatchAreas;
using generation_at::kIntoDrawing;
using generation_at::kTableProfile;
using generation_at::kWallLayers;

constexpr std::string_view kFillAttribute = "FILLCOLR";
// Same order as TRun::targets, and the indexes returned by TargetOfKind follow it too. Changing
// the order here alone would merge entities into the wrong zone layer.
constexpr std::array<std::string_view, kGenerationTargets> kTargetKinds = {"PL2", "PLA", "PLH", "PLS"};
constexpr int kTableValueMax = 80;
// A hatch scale at or below this, zero and negative ones included, counts as not set.
constexpr float kUnscaledHatch = 1e-6f;
constexpr int kPolylineExploded = 3;  // a polyline of this Typ becomes lines and arcs
constexpr int kLayerFillCount = 19;
constexpr int kExplodedSet = 15;  // the pieces of an exploded polyline

// The targets of one run: four layer records outside the layer list.
struct TRun {
  // Held by reference, so the settings must outlive the run.
  const TGenerate2DSettings& settings;
  TEntityAddress source;  // the zone's "CON" layer
  // The height all generated entities are laid at: the lower workspace limit of the "CON" layer,
  // or 0 when it has none.
  float base = 0;
  std::array<TEntityAddress, kGenerationTargets> targets{};
  bool areaMade = false;
  TEntityAddress area;  // the current wall's area polygon (on target 3)
};

void DrawNew(const TEntityRecord& r) { DrawEntityIfLayerVisible(r, 1); }

// The zero drops the number a copy brought along from its source, so that EnsureEntityNumber gives
// a new one. Each caller here follows with UpdateEntity to store the record.
void Renumber(TEntityRecord& r) {
  r.index = 0;
  EnsureEntityNumber(r);
}

// Reads the record again after the move, so that a later UpdateEntity does not write back fields
// from before it. False means that either the move or the reading failed; callers then delete the
// entity.
bool MoveTo(TEntityRecord& r, TEntityAddress layer) {
  if (!MoveEntityToLayer(r, layer)) return false;
  return ReadEntity(r, r.addr);
}

// The copy keeps no attributes and lies at the zone's working base.
void FlattenToWorkingBase(TEntityRecord& r, float base) {
  if (!IsNilAddress(r.attrHead)) FreeAttributeChain(RecordStoreOf(r), r.attrHead, r.attrTail);
  // A z factor of 0 about the base puts every height on the base: with base 2.5, a point at 4 goes
  // to 2.5 + (4 - 2.5) * 0 = 2.5. The factors of 1 leave x and y as they are.
  ScaleEntity(r, TVec3{0, 0, base}, TVec3{1, 1, 0});
}

// The outline iterator's switches of one run (the four symbol switches only for the outline).
void SetRunSwitches(const TRun& run, TWallOutlineState& state, bool symbols) {
  // Call this after BeginWallOutline, which prepares the state. With symbols false, the four
  // symbol switches and wallLabel keep what BeginWallOutline gave them.
  const TGenerate2DSettings& s = run.settings;
  if (symbols) {
    const std::uint8_t on = s.Flag(kContourSymbols) ? 1 : 0;
    state.showOpeningSymbol = on;
    state.genericOpeningLines = on;
    state.windowProfile = on;
    state.profileAllLines = on;
    state.wallLabel = 0;
  }
  state.profileMarkedLines = s.Flag(kTableProfile) ? 1 : 0;
  const auto folder = [](TOutlineFolder& f, const std::string& text) {
    // Clearing the whole buffer first leaves no remnant behind a shorter text; a longer one is cut
    // to kOutlineFolderMax characters.
    std::memset(f.text, 0, sizeof f.text);
    std::memcpy(f.text, text.data(), std::min<std::size_t>(text.size(), kOutlineFolderMax));
  };
  folder(state.doorProfileFolder, s.Text(generation_at::kDoorFolder));
  folder(state.windowProfileFolder, s.Text(generation_at::kWindowFolder));
  folder(state.doorPlanFolder, s.Folder(1));
  folder(state.windowPlanFolder, s.Folder(2));
  folder(state.wallLayerFolder, s.Folder(3));
  state.cutHeight = s.CutHeight();
  state.cutTest = s.Flag(kCutTest) ? 1 : 0;
}

// The wall's area polygon on target 3, made once per wall and shared by the fill and the hatch.
bool AreaPolygon(TRun& run, const TEntityRecord& wall, TEntityRecord& polygon) {
  // A failed attempt leaves areaMade false, so the hatch tries again after a fill that got no
  // polygon.
  if (!run.areaMade) {
    TWallOutlineState state;
    BeginWallOutline(wall, state);
    SetRunSwitches(run, state, false);
    TEntityAddress at;
    if (!MakeWallOutlinePolyline(wall, state, at)) return false;
    TEntityRecord r;
    if (!ReadEntity(r, at) || !MoveTo(r, run.targets[2])) {
      // The polygon already exists here, so it must be deleted or it would stay behind outside
      // target 3. It is read again because the failed step may have left the record out of date.
      if (ReadEntity(r, at)) DeleteEntity(r);
      return false;
    }
    run.area = at;
    run.areaMade = true;
  }
  // Read afresh on each call, so that the hatch starts from the polygon as the fill stored it,
  // fill attribute included.
  return ReadEntity(polygon, run.area);
}

void FillWallArea(TRun& run, const TEntityRecord& wall) {
  TEntityRecord polygon;
  if (!AreaPolygon(run, wall, polygon)) return;
  polygon.color = wall.color;
  UpdateEntity(polygon);
  ReadEntity(polygon, polygon.addr);
  Renumber(polygon);
  UpdateEntity(polygon);
  // SetFillColour is true only when it added the attribute, so the fills are redrawn just for a
  // newly filled polygon.
  if (SetFillColour(polygon, wall.color)) DrawAutoSelectionFills();
  DrawNew(polygon);
}

// Spacing 0.2 with scale 2 gives 0.4; with scale 0 it stays 0.2 instead of collapsing to 0.
float ScaledSpacing(const TRun& run, float spacing) {
  const float scale = run.settings.HatchScale();
  return scale > kUnscaledHatch ? spacing * scale : spacing;
}

void HatchWallArea(TRun& run, const TEntityRecord& wall) {
  std::string pattern;
  float spacing = 0, angle = 0;
  // Asked before AreaPolygon, so that a wall without a hatch pattern gets no polygon on the
  // hatch's account.
  if (!GetWallHatchPatternAndAngle(wall, pattern, spacing, angle)) return;
  spacing = ScaledSpacing(run, spacing);
  if (!run.settings.Flag(kHatchAlongWall)) angle = 0;
  TEntityRecord polygon;
  if (!AreaPolygon(run, wall, polygon)) return;
  HatchWithPattern(polygon, pattern, angle, spacing);
  // HatchWithPattern stores the pattern on the entity, so the record is read again before
  // UpdateEntity; otherwise the older record would be written over it.
  ReadEntity(polygon, polygon.addr);
  Renumber(polygon);
  UpdateEntity(polygon);
  DrawNew(polygon);
}

// Makes a second copy of the polyline, for the hatch on target 3 only; GenerateOther makes the one
// for the plan lines. A polyline without a pattern gets no copy here.
void HatchPolylineCopy(TRun& run, const TEntityRecord& polyline) {
  std::string pattern;
  float spacing = 0;
  if (!GetWallHatchPattern(polyline, pattern, spacing)) return;
  spacing = ScaledSpacing(run, spacing);
  TEntityRecord copy;
  if (!AddEntityWithChildren(polyline, copy, false, true)) return;
  if (!MoveTo(copy, run.targets[2])) {
    DeleteEntity(copy);
    return;
  }
  // Both heights take the working base, which lays the copy flat, and Typ 0 replaces the source's
  // Typ, 3 included.
  copy.base = run.base;
  copy.hite = run.base;
  copy.Typ = 0;
  UpdateEntity(copy);
  HatchWithPattern(copy, pattern, 0, spacing);
  ReadEntity(copy, copy.addr);
  DrawNew(copy);
  Renumber(copy);
  UpdateEntity(copy);
}

// The layers the segment kinds go to: symbols and uncut openings target 2, layer lines target 4.
int TargetOfKind(std::int16_t kind) {
  switch (kind) {
    case kOutlineClassOpening:
    case kOutlineClassOpeningUncut: return 1;
    case kOutlineClassProfileMirror: return 3;
    default: return 0;
  }
}

void AddOutlineSegment(TRun& run, const TEntityRecord& segment) {
  const TGenerate2DSettings& s = run.settings;
  const std::int16_t kind = segment.user0;
  TEntityRecord copy = segment;
  // The copy must not share the segment's attribute chain, so it starts with none; CopyAttributes
  // gives it its own further down.
  SetNilAddress(copy.attrHead);
  SetNilAddress(copy.attrTail);
  SetNilAddress(copy.addr);
  copy.index = 0;
  if (!AddEntity(copy, CurrentEntityStyle(), run.targets[TargetOfKind(kind)])) return;
  // AddEntity was given the current style, so the segment's own style is put back here and stored
  // by UpdateEntity at the end.
  copy.color = segment.color;
  copy.linetype = segment.linetype;
  copy.width = segment.width;
  copy.factor = segment.factor;
  copy.ovrshut = segment.ovrshut;
  copy.attr = segment.attr;
  // With the cut test on, openings the cut does not meet take the style from the settings in place
  // of their own.
  if (kind == kOutlineClassOpeningUncut && s.Flag(kCutTest)) {
    copy.color = s.Colour();
    copy.linetype = s.LineType();
    copy.width = s.Width();
    copy.factor = s.LineTypeFactor();
    copy.ovrshut = s.Overshoot();
  }
  // A colour the store does not take (an item drawn without one) becomes the current style's.
  if (copy.color < 1 || copy.color > 256) copy.color = CurrentEntityStyle().color;
  if (!IsNilAddress(segment.attrHead)) CopyAttributes(segment, copy);
  Renumber(copy);
  UpdateEntity(copy);
  DrawNew(copy);
}

void GenerateWall(TRun& run, const TEntityRecord& wall) {
  const TGenerate2DSettings& s = run.settings;
  // Forgets the previous wall's polygon; otherwise this wall's fill and hatch would land on it.
  run.areaMade = false;
  SetNilAddress(run.area);
  if (s.Flag(kFillWalls)) FillWallArea(run, wall);
  if (s.Flag(kHatchAreas)) HatchWallArea(run, wall);
  // A state of its own, apart from the one AreaPolygon uses, shared by the layer fills and the
  // segment loop below. EnableWallLayers therefore has to come before both.
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  SetRunSwitches(run, state, true);
  if (s.Flag(kWallLayers)) {
    EnableWallLayers(wall, state);
    for (int n = 1; n <= kLayerFillCount; ++n) {
      TEntityRecord fill;
      // A wall need not have all the layers, so a number without a fill is skipped and the next
      // one tried.
      if (!MakeLayerFillPolyline(wall, state, n, fill)) continue;
      if (!MoveTo(fill, run.targets[2])) {
        DeleteEntity(fill);
        continue;
      }
      Renumber(fill);
      UpdateEntity(fill);
      DrawNew(fill);
    }
  }
  TEntityRecord segment;
  while (NextWallOutlineSegment(wall, state, segment, 0)) AddOutlineSegment(run, segment);
}

// A polyline's outline as lines and arcs on its layer in its style, the pieces alone in selection
// set 15 and laid at the working base; the polyline deleted. Nothing is journalled: the pieces lie
// on a target outside the layer list, journalled when it is handed over.
void ExplodeOnTarget(TRun& run, TEntityRecord& polyline) {
  TRecordStore& store = RecordStoreOf(polyline);
  // The segments are collected first, so that the walk is over before AddEntity changes the store.
  std::vector<TPathCursor> own;
  WalkPath(store, polyline.firstVertex, [&](const TPathCursor& c) {
    own.push_back(c);
    return true;
  });
  const TEntityStyle style{polyline.color, polyline.linetype, polyline.width,
                           polyline.attr,  polyline.factor,   polyline.ovrshut};
  ClearSelectionSet(kExplodedSet);
  for (std::size_t i = 0; i < own.size(); ++i) {
    // The last vertex of an open polyline starts no segment: four vertices give three pieces when
    // open and four when closed.
    if (!polyline.pclos && i + 1 >= own.size()) break;
    TEntityRecord piece;
    PathSegmentToEntity(own[i], piece);
    if (!AddEntity(piece, style, polyline.layer)) break;
    AddToSelectionSet(kExplodedSet, piece);
  }
  // Only now, since the cursors in own refer to the polyline's vertices until the last piece is
  // made.
  DeleteEntity(polyline);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kExplodedSet);
  TEntityRecord piece;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(piece, at); at = NextFilteredEntity(piece, filter)) {
    FlattenToWorkingBase(piece, run.base);
    Renumber(piece);
    UpdateEntity(piece);
    DrawNew(piece);
  }
}

void GenerateOther(TRun& run, const TEntityRecord& entity) {
  if (entity.type == TEntityType::polyline && run.settings.Flag(kHatchAreas)) HatchPolylineCopy(run, entity);
  TEntityRecord copy;
  if (!AddEntityWithChildren(entity, copy, false, true)) return;
  if (!MoveTo(copy, run.targets[0])) {
    DeleteEntity(copy);
    return;
  }
  // ExplodeOnTarget flattens, numbers and draws the pieces itself and deletes the copy, so nothing
  // may touch the copy afterwards.
  if (entity.type == TEntityType::polyline && entity.Typ == kPolylineExploded) {
    ExplodeOnTarget(run, copy);
    return;
  }
  FlattenToWorkingBase(copy, run.base);
  Renumber(copy);
  UpdateEntity(copy);
  DrawNew(copy);
}

void WalkConstructionLayer(TRun& run) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, run.source);
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at);) {
    TEntityRecord e;
    if (!ReadEntity(e, at)) break;
    // Asked before the entity is generated but acted on after it, so a break never leaves an
    // entity half done. What was made up to then is still handed over by Generate2DLayers.
    const bool broken = GenerationBroken();
    if (e.type == TEntityType::wall) {
      GenerateWall(run, e);
    } else {
      GenerateOther(run, e);
    }
    // Read again after generating, so that the step to the next entity starts from the stored
    // record; the walk ends if the entity can no longer be read.
    if (broken || !ReadEntity(e, at)) break;
    at = NextFilteredEntity(e, filter);
  }
}

// The zone layer of the kind, made (switched off, journalled) when missing.
bool FindOrCreateZoneLayer(TLayerRecord& layer, std::string_view zone, std::string_view kind) {
  // The last argument decides whether a missing layer is made. A layer found by the first call is
  // returned unchanged, its visibility included.
  if (FindZoneLayer(layer, zone, kind, false)) return true;
  if (!FindZoneLayer(layer, zone, kind, true)) return false;
  layer.Visible = false;
  WriteLayer(layer);
  JournalLayerCreated(layer);
  return true;
}

void FinishTarget(const TRun& run, TEntityAddress& target, const std::string& name) {
  TLayerRecord record;
  // A target that cannot be read is left to the closing loop of Generate2DLayers.
  if (!ReadLayer(target, record)) return;
  if (run.settings.Flag(kIntoDrawing)) {
    TEntityAddress at;
    TLayerRecord found;
    if (FindLayerByName(name, at) && ReadLayer(at, found)) {
      MergeIntoLayer(target, found);
      DiscardTarget(target);
    } else if (LinkTargetLayer(target, name)) {
      // A layer found by its name that cannot be read keeps its entities: the target becomes a
      // layer of its own beside it.
      SetNilAddress(target);
    } else {
      DiscardTarget(target);
    }
  } else {
    WriteTargetLayerFile(target, name);
    DiscardTarget(target);
  }
  // Nil in all cases, so that the closing loop of Generate2DLayers cannot discard a layer that is
  // now part of the drawing.
  SetNilAddress(target);
}

}  // namespace generate_2d
}  // namespace

using namespace generate_2d;

std::string TargetName2D(std::string_view name, int n) {
  // "GROUNDFLOOR" with n = 2 becomes "GROUNDF" and the second character of the message. When n
  // lies outside the message's characters, the stem is returned without a digit.
  std::string stem(name.substr(0, kTargetStemMax));
  const std::string digits = GenerationText(kTargetDigits);
  if (n >= 1 && static_cast<std::size_t>(n) <= digits.size()) stem += digits[static_cast<std::size_t>(n) - 1];
  return stem;
}

bool SetFillColour(TEntityRecord& entity, std::int16_t colour) {
  if (colour < 1 || colour > 240) colour = 1;
  TAttributeRecord a;
  // An existing attribute is rewritten in place, so the entity record itself needs no update.
  if (FindAttributeIn(RecordStoreOf(entity), entity.attrHead, kFillAttribute, a)) {
    a.Int = colour;
    WriteAttribute(a);
    return false;
  }
  InitAttribute(a, kAttrInteger);
  a.name = TShortString(kFillAttribute);
  a.Int = colour;
  if (!AddAttribute(a, entity.attrHead, entity.attrTail)) return false;
  // Adding may change the ends of the chain held in the entity, so the entity must be stored too.
  return UpdateEntity(entity);
}

// Also false when the pattern file cannot be opened. Once the pattern is found the result is true,
// even if a break ends the loop early; the lines handled before it stay attached.
bool HatchWithPattern(TEntityRecord& entity, std::string_view pattern, float angle, float spacing) {
  TFileChannel channel;
  if (OpenHatchPatternFile(channel) != 0) return false;
  if (!FindHatchPattern(channel, pattern)) {
    CloseHatchPatternFile(channel);
    return false;
  }
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSingle(filter, entity);
  TVec3 boxMin{}, boxMax{};
  GetEntityExtents(filter, boxMin, boxMax);
  THatchFamily family;
  // Set once, outside the loop, because one family record serves all lines of the pattern.
  family.headerPending = true;
  std::int16_t breakWord = 0;
  TDrawAttributes attributes = CurrentEntityStyle();
  attributes.attr = 1;
  while (breakWord == 0 && ReadHatchPatternLine(channel, family.line)) {
    // Set up anew for each line, because GetEntityExtents or the line before has already used the
    // filter.
    InitEntityFilter(filter);
    SetFilterSingle(filter, entity);
    THatchRun run;
    run.attributes = attributes;
    run.filter = &filter;
    run.family = &family;
    run.draw = false;
    run.checkBreak = true;
    run.breakWord = &breakWord;
    run.boxMin = boxMin;
    run.boxMax = boxMax;
    run.style = 4;
    run.outline = false;
    run.colour = 0;
    run.scale = spacing;
    run.angle = angle;
    HatchWithPatternLine(run);
  }
  CloseHatchPatternFile(channel);
  return true;
}

void Generate2DLayers(TEntityAddress source, std::string_view name, const TGenerate2DSettings& settings) {
  const std::string stem(name.substr(0, kTargetNameMax));
  TRun run{settings, {}};
  TLayerRecord layer, con;
  TShortString zone, kind, suffix;
  // Each step needs the result of the one before: the layer gives its zone, and the zone its "CON"
  // layer. If one fails, the run generates nothing but still passes through the undo step and the
  // clean-up.
  bool ok = ReadLayer(source, layer) && GetLayerZone(layer, zone, 8, kind, 8, suffix, 8) &&
            FindZoneLayer(con, zone.View(), "CON", false);
  if (ok) {
    run.source = con.addr;
    float top = 0;
    if (!GetLayerWorkspace(con, run.base, top)) run.base = 0;
  }
  BeginUndoStep();
  // The work targets: the construction layer's grid and colour, none of its attributes (a copy of
  // its zone description would make a second construction layer of the zone).
  for (TEntityAddress& t : run.targets) {
    CreateTargetLayer(t, ok);
    TLayerRecord r;
    if (ok && ReadLayer(t, r)) {
      CopyLayerProperties(r, con.addr);
      std::memcpy(r.name, con.name, kLayerNameLength);
      WriteLayer(r);
    }
  }
  // Outside the test of ok, so the drawing is repainted even without a zone. It comes before the
  // walk, which draws each new entity itself.
  LayerDisplayPort().RepaintDrawing(0);
  if (ok) {
    WalkConstructionLayer(run);
    for (int n = 0; n < kGenerationTargets; ++n) {
      // An empty name selects the zone's own layers, a given one the named targets.
      if (stem.empty()) {
        TLayerRecord zoneLayer;
        if (FindOrCreateZoneLayer(zoneLayer, zone.View(), kTargetKinds[static_cast<std::size_t>(n)]))
          MergeIntoLayer(run.targets[static_cast<std::size_t>(n)], zoneLayer);
        // Runs after a merge, but also when the zone layer could be neither found nor made; the
        // work target's entities then go with it.
        DiscardTarget(run.targets[static_cast<std::size_t>(n)]);
      } else {
        FinishTarget(run, run.targets[static_cast<std::size_t>(n)], TargetName2D(stem, n + 1));
      }
    }
  }
  // Catches whatever was not handed over, in particular all four targets when ok is false.
  for (TEntityAddress& t : run.targets) DiscardTarget(t);
  EndUndoStep(kGenerate2DLabel);
}

std::string ReadTableValue(std::string_view table, std::string_view key, std::int16_t columnMessage) {
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  SetTextLinkSource(q, table, kTextLinkTable);
  SetTextLinkField(q, GenerationText(columnMessage));
  SetTextLinkKey(q, key);
  // Source, field and key must be set before this call. A failure here or in ResolveTextLink gives
  // the same empty text as an empty column, so callers cannot tell them apart.
  if (PrepareTextLink(q) != 0) return {};
  std::string out;
  if (ResolveTextLink(q, kTableValueMax, out) != 0) return {};
  return GetDelimitedField(out, q.Delimiter, 1, kTableValueMax);
}

bool ReadGenerationSettingsFromTable(TGenerate2DSettings& settings, std::string& targetName) {
  const std::string table = GetPath(kDatabasePathSlot) + GenerationText(kGenerationTable);
  std::string key;
  if (!TableChooserPort().ChooseTableRecord(table, key)) return false;
  const auto value = [&](int column) { return ReadTableValue(table, key, Msg(column)); };
  // Only the first character counts: "1" and "10" switch a flag on, "0" and an empty value switch
  // it off.
  const auto startsWithOne = [](const std::string& v) { return !v.empty() && v[0] == '1'; };
  settings.SetText(generation_at::kDoorFolder, value(6249));
  settings.SetText(generation_at::kWindowFolder, value(6250));
  settings.SetText(generation_at::kSpareFolder, value(6251));
  settings.SetFolder(1, value(6426));
  settings.SetFolder(2, value(6427));
  settings.SetFolder(3, value(6428));
  settings.SetFlag(kWallLayers, startsWithOne(value(6252)));
  settings.SetFlag(kHatchAreas, startsWithOne(value(6253)));
  float scale = 0;
  const std::string scaleText = value(6254);
  // An empty or unreadable scale keeps the present one, unlike the folders and flags, which are
  // overwritten even by an empty value.
  if (!scaleText.empty() && ParseSingle(scaleText, scale) == 0) settings.SetHatchScale(scale);
  settings.SetFlag(kHatchAlongWall, startsWithOne(value(6255)));
  const std::string name = value(6261).substr(0, kTargetNameMax);
  // An empty name is accepted and clears targetName, which makes Generate2DLayers use the zone's
  // own layers.
  if (name.empty() || IsPlainTargetName(name)) {
    targetName = name;
  } else {
    ShowInfoMessage(kTargetNameRefused);
  }
  const std::string into = value(6299);
  const std::string yes = GenerationText(Msg(6300));
  // Compares first characters only, case included: if the message began with "Y", "Yes" would
  // count and "yes" would not. The tests for empty texts must come first, as both are indexed at
  // 0.
  settings.SetFlag(kIntoDrawing, !into.empty() && !yes.empty() && into[0] == yes[0]);
  return true;
}

}  // namespace kv
