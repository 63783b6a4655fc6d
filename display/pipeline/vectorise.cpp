/*
 * Turns an entity into segments and markers, probe points or faces by handing it to the generator
 * registered for its type. Symbols and reference drawings have no generator step: they multiply
 * their own matrix into the caller's and send their members back through the same entry function,
 * so the three kinds of output recurse alike. The two member walks at the centre are shared by all
 * three. State travels in the display context: depth counters, the break state that ends a walk,
 * and the style override of a reference. Generators must be registered before an entity of their
 * type arrives, or nothing comes out for it.
 */
#include "display/pipeline/vectorise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/symbols/symbol_defs.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/view_cull.h"
#include "display/pipeline/view_window.h"
#include "display/ports/files.h"
#include "display/ports/symbols.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// A type whose number lies outside 0..63 has no slot: registering for it does nothing and dispatch
// finds no generator.
constexpr int kTypeSlots = 64;
constexpr int kMinSegsAt = 18;     // view state
constexpr int kTextTargetAt = 726; // drawing settings: 2 while plotting through the export writer
constexpr std::int16_t kMaxSegs = 36;
constexpr std::int16_t kSymbolMark = 2;
constexpr float kNoScale = 1e-6f;

constexpr int kVariants = 3;

// A null entry means that the type produces nothing in that kind of output. Faces have one entry
// per TFaceVariant, indexed by the enum's value.
struct TGenerators {
  std::array<TDrawGenerator, kTypeSlots> draw{};
  std::array<TProbeGenerator, kTypeSlots> probe{};
  std::array<std::array<TFaceGenerator, kVariants>, kTypeSlots> face{};
};

TGenerators& Generators() { return Ctx().State<TGenerators>(); }

// Returns -1 for a type outside the tables, so callers must test the result before they index with
// it.
int Slot(TEntityType type) {
  const int n = static_cast<int>(type);
  return n >= 0 && n < kTypeSlots ? n : -1;
}

// The length of the image of (1, 1, 1) / sqrt 3 under m, from the image of the origin.
float SymbolScale(const TMat4& m) {
  // Subtracting the image of the origin takes the translation out. Axis scales 2, 2, 2 give 2;
  // scales 1, 2, 2 give sqrt((1 + 4 + 4) / 3), about 1.73, so unequal scales yield one averaged
  // figure.
  const float k = 1.0f / std::sqrt(3.0f);
  const TVec3 o = TransformPoint(TVec3{0, 0, 0}, m);
  const TVec3 d = TransformPoint(TVec3{k, k, k}, m);
  return std::sqrt((d.x - o.x) * (d.x - o.x) + (d.y - o.y) * (d.y - o.y) + (d.z - o.z) * (d.z - o.z));
}

// Calls visit(member) for each member of the insert's definition in chain order until the user
// breaks off or a member cannot be read.
template <class Visit>
void WalkSymbolMembers(TDisplayContext& ctx, const TEntityRecord& insert, const TSymbolDefRecord& definition,
                       Visit visit) {
  // An insert without a store of its own belongs to the drawing. ReadDefinition picks the store
  // the same way, which the addresses in the definition rely on.
  TRecordStore& store = insert.store ? *insert.store : DrawingStore();
  // Bounds the walk, so a chain that links back on itself still ends.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = definition.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at) && ctx.breakState == kBreakNone; ++i) {
    TEntityRecord member;
    if (!ReadEntityFrom(member, at, store)) return;
    // Changes only the record just read into this frame; nothing is written back to the store.
    if (DrawingSettings().Short(kTextTargetAt) == 2 && member.type == TEntityType::chars) member.WinFontNum = 0;
    visit(member);
    PollUserBreak(ctx);
    // Tested after the visit, so the last member is included, and the walk stops there even if
    // that member's next address is not nil.
    if (SameAddress(at, definition.last)) break;
    // The visitor gets the record itself and may change it, as the factor scaling in
    // VectoriseSymbolRef does, but it must leave next alone because the walk goes on from it.
    at = member.next;
  }
}

bool ReadDefinition(const TEntityRecord& insert, TSymbolDefRecord& definition) {
  TRecordStore& store = insert.store ? *insert.store : DrawingStore();
  return ReadSymbolDefIn(store, definition, insert.defAddr);
}

// Draws a symbol in one of three ways: nothing beyond the insertion mark when its scale vanishes,
// a rectangle when boxes are asked for or it would be too small on screen, otherwise its members
// under the combined matrix.
void VectoriseSymbolRef(TDisplayContext& ctx, const TEntityRecord& insert, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix, bool pickIds) {
  // Raised before the limit is tested, so the symbol counts itself: with a limit of 1 a symbol at
  // the top level is drawn and a symbol inside it is not.
  TRaisedDepth nest(ctx.nestDepth);
  TSymbolDefRecord definition;
  if (ctx.nestDepth > ctx.symDepthLimit || !ReadDefinition(insert, definition)) return;
  TDrawAttributes attributes;
  GetDrawAttributes(ctx, insert, attributes);
  TMat4 walk;
  MulMatrix(insert.modmat, matrix, walk);
  TRaisedDepth transform(ctx.xformDepth);
  const float scale = SymbolScale(walk);
  // Comes before the scale test, so a symbol shrunk to nothing still shows its mark. The point is
  // the definition's own origin, which walk carries to the place of insertion.
  if (ctx.symbolInsertMark && marker) marker(ctx, TVec3{0, 0, 0}, kSymbolMark, mode, attributes, walk);
  // Written as a negated comparison so that a NaN scale is turned away too. It also keeps the
  // division by scale below from dividing by zero.
  if (!(scale > kNoScale)) return;
  bool box = ctx.symbolBoxes != 0;
  if (!box && ctx.minSymbolPix != 0) {
    // Converts a size in pixels to definition units. With minSymbolPix 4, pixelSize 0.5 and scale
    // 2 the threshold is 1: a definition of 0.8 x 1 becomes a box, one of 0.8 x 1.2 is drawn in
    // full because a single side above the threshold is enough.
    const float threshold = ctx.minSymbolPix * ctx.pixelSize / scale;
    box = !(definition.max.x - definition.min.x > threshold) && !(definition.max.y - definition.min.y > threshold);
  }
  if (box) {
    if (!segment) return;
    const TVec3& lo = definition.min;
    const TVec3& hi = definition.max;
    // The two corners missing between lo and hi: for (0, 0) and (4, 2) they are a = (4, 0) and c =
    // (0, 2), and the segments run lo, a, hi, c and back to lo.
    const TVec3 a{hi.x, lo.y, lo.z}, c{lo.x, hi.y, lo.z};
    segment(ctx, lo, a, mode, attributes, walk);
    segment(ctx, a, hi, mode, attributes, walk);
    segment(ctx, hi, c, mode, attributes, walk);
    segment(ctx, c, lo, mode, attributes, walk);
    return;
  }
  if (!ctx.drawContents || !ctx.symbolContents) return;
  WalkSymbolMembers(ctx, insert, definition, [&](TEntityRecord& member) {
    // Factors multiply down the nesting: an insert with factor 2 turns a member's 3 into 6, and a
    // nested insert passes its scaled factor on. An insert factor of zero is skipped, since it
    // would wipe out the members' own.
    if (attributes.factor > 1e-6f) member.factor *= attributes.factor;
    VectoriseEntity(ctx, member, mode, marker, segment, walk, pickIds);
  });
}

// The probe counterpart of VectoriseSymbolRef. It has a fixed depth limit in place of
// symDepthLimit and no box stage, so a symbol drawn as a box is still probed by its members.
void ProbeSymbolRef(TDisplayContext& ctx, const TEntityRecord& insert, std::int16_t mode, TProbeCallback probe,
                    const TMat4& matrix) {
  TRaisedDepth nest(ctx.nestDepth);
  TSymbolDefRecord definition;
  if (ctx.nestDepth >= 6 || !ReadDefinition(insert, definition)) return;
  TMat4 walk;
  MulMatrix(insert.modmat, matrix, walk);
  TRaisedDepth transform(ctx.xformDepth);
  if (ctx.symbolInsertMark && probe) probe(ctx, TVec3{0, 0, 0}, walk, mode);
  if (!ctx.drawContents || !ctx.symbolContents) return;
  WalkSymbolMembers(ctx, insert, definition,
                    [&](const TEntityRecord& member) { ProbeEntity(ctx, member, mode, probe, walk); });
}

// The stores of the reference drawings being walked, outermost first: a drawing that references
// itself, directly or through others, is not entered again, and nesting ends at the depth that
// closing the stores follows too.
struct TReferencePath {
  // Borrowed pointers, compared by identity only. The draw, probe and face walks share this one
  // path.
  std::vector<const TRecordStore*> stores;
};

TReferencePath& ReferencePath() { return Ctx().State<TReferencePath>(); }

// Puts a store on the path for the length of one walk. The destructor takes it off on each way out
// of WalkReference; a copy would take off a second entry, so copying is disabled.
class TOnPath {
 public:
  explicit TOnPath(const TRecordStore* store) { ReferencePath().stores.push_back(store); }
  ~TOnPath() { ReferencePath().stores.pop_back(); }
  TOnPath(const TOnPath&) = delete;
  TOnPath& operator=(const TOnPath&) = delete;
};

// If A references B and B references A, the path is {A, B} when A comes up again and it is
// refused. Two references to A side by side are both walked, because the first has left the path
// by then.
bool MayEnter(const TRecordStore* store) {
  const std::vector<const TRecordStore*>& path = ReferencePath().stores;
  return static_cast<int>(path.size()) < kMaxReferenceDepth && std::find(path.begin(), path.end(), store) == path.end();
}

// Calls visit(entity) for every entity of every layer of the reference drawing that the entity
// shows, in list and chain order, until the user breaks off.
template <class Visit>
void WalkReference(TDisplayContext& ctx, const TEntityRecord& xref, Visit visit) {
  // A reference with no loaded store, or one already on the path, contributes nothing and raises
  // no error.
  TRecordStore* store = LoadedReferenceStore(xref);
  if (!store || !MayEnter(store)) return;
  TOnPath onPath(store);
  const std::int32_t limit = StoreWalkLimit(*store);
  // One budget for both loops: layers and entities count together against the limit, so a circular
  // chain at either level runs out.
  std::int32_t steps = 0;
  TEntityAddress layerAt = FirstLayerOfStore(*store);
  for (; steps < limit && !IsNilAddress(layerAt) && ctx.breakState == kBreakNone; ++steps) {
    TLayerRecord layer;
    // Without the layer record there is no next layer to go to, so the whole walk ends here. An
    // unreadable entity below ends only the chain of its own layer.
    if (!ReadLayerIn(*store, layerAt, layer)) return;
    if (XrefDisplayPort().XrefListsLayer(xref, layer.name)) {
      TEntityAddress at = layer.first;
      for (; steps < limit && !IsNilAddress(at) && ctx.breakState == kBreakNone; ++steps) {
        TEntityRecord entity;
        if (!ReadEntityFrom(entity, at, *store)) break;
        if (DrawingSettings().Short(kTextTargetAt) == 2 && entity.type == TEntityType::chars) entity.WinFontNum = 0;
        visit(entity);
        PollUserBreak(ctx);
        at = entity.next;
      }
    }
    layerAt = layer.next;
  }
}

void VectoriseXref(TDisplayContext& ctx, const TEntityRecord& xref, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix, bool pickIds) {
  // Only the outermost reference supplies the style override; references nested in it draw with
  // the same one. The call that set insideXref is also the one that clears it.
  const bool outermost = !ctx.insideXref;
  if (outermost) {
    TXrefDisplayAttributes a;
    XrefDisplayPort().GetXrefDisplayAttrs(xref, a);
    ctx.xrefOverride = a.hilite;
    ctx.xrefColour = a.colour;
    ctx.xrefLineType = a.lineType;
    ctx.xrefFactor = a.spacing;
    ctx.insideXref = 1;
  }
  {
    TRaisedDepth nest(ctx.nestDepth);
    TRaisedDepth transform(ctx.xformDepth);
    TMat4 walk;
    MulMatrix(xref.modmat, matrix, walk);
    // Has no depth test of its own: nested references are limited by the path in WalkReference.
    WalkReference(ctx, xref, [&](const TEntityRecord& entity) {
      VectoriseEntity(ctx, entity, mode, marker, segment, walk, pickIds);
    });
  }
  // The override fields keep their values, but VectoriseEntity looks at them only while insideXref
  // is set.
  if (outermost) ctx.insideXref = 0;
}

// Reads no display attributes, since a probe callback receives no style.
void ProbeXref(TDisplayContext& ctx, const TEntityRecord& xref, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  TRaisedDepth nest(ctx.nestDepth);
  TRaisedDepth transform(ctx.xformDepth);
  TMat4 walk;
  MulMatrix(xref.modmat, matrix, walk);
  WalkReference(ctx, xref, [&](const TEntityRecord& entity) { ProbeEntity(ctx, entity, mode, probe, walk); });
}

// Looks at the flag alone, so callers check first that the entity is a line. Drawing applies it to
// 2D and 3D lines, probes and faces to 2D lines only.
bool HatchLineHidden(const TDisplayContext& ctx, const TEntityRecord& entity) {
  return entity.attr == 1 && !ctx.hatching;
}

// Records travel by value here, so the insert the caller holds is never overwritten by its members
// and needs no reading back after the walk.
void FaceSymbolRef(TDisplayContext& ctx, const TEntityRecord& insert, const TMat4& matrix, bool withNormals,
                   TFaceCallback face) {
  TRaisedDepth nest(ctx.nestDepth);
  TSymbolDefRecord definition;
  // The same limit as in ProbeSymbolRef: depths 1 to 5 are walked, the sixth is not.
  if (ctx.nestDepth > 5 || !ReadDefinition(insert, definition)) return;
  TMat4 walk;
  MulMatrix(insert.modmat, matrix, walk);
  TRaisedDepth transform(ctx.xformDepth);
  WalkSymbolMembers(ctx, insert, definition, [&](const TEntityRecord& member) {
    VectoriseEntityFaces(ctx, member, walk, withNormals, face);
  });
}

void FaceXref(TDisplayContext& ctx, const TEntityRecord& xref, const TMat4& matrix, bool withNormals,
              TFaceCallback face) {
  TRaisedDepth nest(ctx.nestDepth);
  TRaisedDepth transform(ctx.xformDepth);
  TMat4 walk;
  MulMatrix(xref.modmat, matrix, walk);
  WalkReference(ctx, xref,
                [&](const TEntityRecord& entity) { VectoriseEntityFaces(ctx, entity, walk, withNormals, face); });
}

}  // namespace

// Draws the attribute chain of an entity as texts. The matrix is the one the entity itself was
// given, not the one its symbol members are walked with, so the texts do not pass through the
// insert's modmat.
void DrawAttributeTexts(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix, bool pickIds) {
  TRecordStore& store = entity.store ? *entity.store : DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = entity.attrHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord attribute;
    if (!ReadAttributeIn(attribute, store, at)) return;
    TEntityRecord text;
    // Bit 0 of state suppresses the text: state 3 is skipped, state 2 is drawn. An attribute that
    // cannot be turned into a text is passed over and the chain goes on.
    if ((attribute.state & 1) == 0 && AttributeToText(attribute, text)) {
      VectoriseEntity(ctx, text, mode, marker, segment, matrix, pickIds);
    }
    at = NextAttribute(attribute);
  }
}

// A later registration for the same type replaces the earlier one, and a null generator removes
// it.
void RegisterDrawGenerator(TEntityType type, TDrawGenerator generator) {
  const int slot = Slot(type);
  if (slot >= 0) Generators().draw[static_cast<std::size_t>(slot)] = generator;
}

// Symbols and references are walked without a generator, so false for them does not mean that they
// draw nothing.
bool HasDrawGenerator(TEntityType type) {
  const int slot = Slot(type);
  return slot >= 0 && Generators().draw[static_cast<std::size_t>(slot)] != nullptr;
}

void RegisterProbeGenerator(TEntityType type, TProbeGenerator generator) {
  const int slot = Slot(type);
  if (slot >= 0) Generators().probe[static_cast<std::size_t>(slot)] = generator;
}

void RegisterFaceGenerator(TEntityType type, TFaceVariant variant, TFaceGenerator generator) {
  const int slot = Slot(type);
  const auto v = static_cast<std::size_t>(variant);
  // The cast to size_t turns a negative variant into a huge number, so one comparison guards both
  // ends of the index.
  if (slot >= 0 && v < kVariants) Generators().face[static_cast<std::size_t>(slot)][v] = generator;
}

// Outside rendering the answer is plain for all types. While rendering, the outline switch wins
// over front faces for round bodies; boxes and slabs have no outline variant.
TFaceVariant ChooseFaceVariant(const TEntityRecord& entity) {
  const bool rendering = Sys().renderFlag != 0;
  const bool frontFaces = rendering && ViewState().Byte(view_at::kFrontFacesOnly) != 0;
  switch (entity.type) {
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::trunc3d:
      if (rendering && Sys().outlineSwitch) return TFaceVariant::outline;
      // These three need clos set as well before they take the front-face variant; the torus below
      // has no such condition.
      return frontFaces && entity.clos ? TFaceVariant::frontFace : TFaceVariant::plain;
    case TEntityType::torus3d:
      if (rendering && Sys().outlineSwitch) return TFaceVariant::outline;
      return frontFaces ? TFaceVariant::frontFace : TFaceVariant::plain;
    case TEntityType::skewbox:
    case TEntityType::slab3d:
      return frontFaces ? TFaceVariant::frontFace : TFaceVariant::plain;
    default:
      return TFaceVariant::plain;
  }
}

// Takes the entity's own style, then replaces colour, line type, width, overshoot and factor when
// the context highlights.
void GetDrawAttributes(const TDisplayContext& ctx, const TEntityRecord& entity, TDrawAttributes& attributes) {
  SaveEntityStyle(attributes, entity);
  if (!ctx.highlight) return;
  attributes.color = Dev().hiliteColor;
  attributes.linetype = Dev().hiliteLinetype;
  attributes.width = 1;
  attributes.ovrshut = 0;
  // Tied to the pixel size so that the pattern keeps its size on screen at any zoom: at 0.5 units
  // a pixel the factor is 8 units, which is 16 pixels.
  attributes.factor = 16 * ctx.pixelSize;
}

void CopyDrawAttributes(const TDrawAttributes& from, TDrawAttributes& to) { to = from; }

// The upper limit is applied last and wins over the view's minimum: with a minimum of 8 a count of
// 5 becomes 8, with a minimum of 50 a count of 10 becomes 50 and then 36.
std::int16_t ClampSegmentCount(std::int16_t count) {
  const std::int16_t low = ViewState().Short(kMinSegsAt);
  if (count < low) count = low;
  return count > kMaxSegs ? kMaxSegs : count;
}

namespace {

// Declared ahead because VectoriseOverridden calls it before its definition further down.
void VectoriseAsGiven(TDisplayContext& ctx, const TEntityRecord& copy, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix, bool pickIds);

// Records are large: the entity is copied only when a reference drawing overrides its style, in a
// frame of its own, so that the common walk does not even clear room for a copy.
[[gnu::noinline]] void VectoriseOverridden(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                                           TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix,
                                           bool pickIds) {
  TEntityRecord copy = entity;
  if (ctx.xrefColour != 0) copy.color = ctx.xrefColour;
  // Zero means that the reference leaves the property alone. The factor belongs to the line type:
  // it is taken over only together with one, so xrefFactor has no effect by itself.
  if (ctx.xrefLineType != 0) {
    copy.linetype = ctx.xrefLineType;
    if (ctx.xrefFactor != 0) copy.factor = ctx.xrefFactor;
  }
  VectoriseAsGiven(ctx, copy, mode, marker, segment, matrix, pickIds);
}

}  // namespace

// Every entity of a recording passes here: the list's switch and driver are looked up once.
TEntityListScope::TEntityListScope(const TDisplayContext& ctx, TEntityAddress at, std::int16_t mode, bool pickIds) {
  // With no list active neither member is set, and the destructor then has nothing to undo.
  if (!IsDisplayListActive()) return;
  device_ = CurrentGraphicsDevice();
  if (device_) device_->SetClipRect();
  // At the top level the display list keeps each drawn entity's segments under its pick id, and
  // erasing an entity drops them.
  if (!pickIds || ctx.nestDepth != 0 || IsNilAddress(at) || (mode != 0 && mode != 1)) return;
  IDisplayListDevice& list = CurrentDisplayListDriver();
  const std::int32_t pickId = DisplayListPickId(at);
  // Mode 1 opens a recording that stays open until the destructor; mode 0 drops what was kept
  // under the id and opens nothing.
  if (mode == 1) {
    if (!ListMappingActive()) MarkDisplayListStale();
    list.Start();
    list.SetPickId(pickId);
    started_ = &list;
  } else {
    list.DeletePickId(pickId);
  }
}

TEntityListScope::~TEntityListScope() {
  // Undoes the constructor in reverse: the pick id is withdrawn while the list is still recording,
  // then the recording stops.
  if (started_) {
    started_->SetPickId(-1);
    started_->Stop();
  }
  if (device_) device_->ResetClipRect();
}

// The entry point for drawing one entity, used again for each member of a symbol or reference.
// Because insideXref stays set throughout the walk, the override also reaches members of symbols
// inside a reference.
void VectoriseEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                     TSegmentCallback segment, const TMat4& matrix, bool pickIds) {
  if (ctx.insideXref && ctx.xrefOverride && (ctx.xrefColour != 0 || ctx.xrefLineType != 0)) {
    VectoriseOverridden(ctx, entity, mode, marker, segment, matrix, pickIds);
  } else {
    VectoriseAsGiven(ctx, entity, mode, marker, segment, matrix, pickIds);
  }
}

namespace {

void VectoriseAsGiven(TDisplayContext& ctx, const TEntityRecord& copy, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix, bool pickIds) {
  // Lives to the end of the function, so the hatch, the entity's own segments and its attribute
  // texts all fall under one recording.
  const TEntityListScope listed(ctx, copy.addr, mode, pickIds);
  // A hatched entity's hatch comes first; its boundary follows only when the hatch shows it.
  bool drawOwn = true;
  bool outlineVisible = true;
  // Highlighting skips the hatch, so a highlighted entity shows its own outline even where the
  // hatch would hide it. The header is read last, only when the cheaper tests pass; if that fails,
  // the entity is drawn as if it had no hatch.
  if (!IsNilAddress(copy.addr) && ctx.hatching && copy.hatched && !ctx.highlight &&
      HatchPort().ReadHatchHeader(copy, outlineVisible)) {
    HatchPort().HatchEntity(ctx, copy, mode, marker, segment, matrix, false);
    drawOwn = outlineVisible;
  }
  if (drawOwn) {
    switch (copy.type) {
      case TEntityType::symbol:
        VectoriseSymbolRef(ctx, copy, mode, marker, segment, matrix, pickIds);
        break;
      case TEntityType::xref:
        VectoriseXref(ctx, copy, mode, marker, segment, matrix, pickIds);
        break;
      default: {
        // This break and the one after the cull test leave only the switch, so the attribute texts
        // below still follow.
        if ((copy.type == TEntityType::line || copy.type == TEntityType::line3) && HatchLineHidden(ctx, copy)) break;
        TCullBox window;
        // The window is used only if ScreenCullBox reports one for these callbacks. Symbols and
        // references are not tested as a whole; their members are tested one by one when they
        // arrive here.
        if (ScreenCullBox(ctx, segment, marker, window) && EntityOutsideBox(ctx, copy, matrix, window)) break;
        const int slot = Slot(copy.type);
        const TDrawGenerator generator = slot >= 0 ? Generators().draw[static_cast<std::size_t>(slot)] : nullptr;
        if (generator) generator(ctx, copy, mode, marker, segment, matrix);
        break;
      }
    }
  }
  if (ctx.attributeTexts) DrawAttributeTexts(ctx, copy, mode, marker, segment, matrix, pickIds);
}

}  // namespace

// Probes an entity without the hatch, the cull test, the attribute texts or the display list that
// drawing involves.
void ProbeEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                 const TMat4& matrix) {
  if (entity.type == TEntityType::symbol) {
    ProbeSymbolRef(ctx, entity, mode, probe, matrix);
    return;
  }
  if (entity.type == TEntityType::xref) {
    ProbeXref(ctx, entity, mode, probe, matrix);
    return;
  }
  // Hatch lines hide from probes with the hatching; 3D lines with the same flag still answer.
  if (entity.type == TEntityType::line && HatchLineHidden(ctx, entity)) return;
  const int slot = Slot(entity.type);
  const TProbeGenerator generator = slot >= 0 ? Generators().probe[static_cast<std::size_t>(slot)] : nullptr;
  if (generator) generator(ctx, entity, mode, probe, matrix);
}

// Visits one level only: a nested insert is handed to visit as a record and not entered. Matrices
// and depth counters stay as they are, so members come in the coordinates of the definition.
void ForEachSymbolMember(TDisplayContext& ctx, const TEntityRecord& insert,
                         const std::function<void(const TEntityRecord&)>& visit) {
  TSymbolDefRecord definition;
  if (!ReadDefinition(insert, definition)) return;
  WalkSymbolMembers(ctx, insert, definition, [&](const TEntityRecord& member) { visit(member); });
}

// The store stays on the reference path while visit runs, so a visitor that calls this again for a
// nested reference is covered by the same cycle check.
void ForEachReferenceEntity(TDisplayContext& ctx, const TEntityRecord& xref,
                            const std::function<void(const TEntityRecord&)>& visit) {
  WalkReference(ctx, xref, [&](const TEntityRecord& entity) { visit(entity); });
}

void VectoriseEntityFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                          TFaceCallback face) {
  if (entity.type == TEntityType::symbol) {
    FaceSymbolRef(ctx, entity, matrix, withNormals, face);
    return;
  }
  if (entity.type == TEntityType::xref) {
    FaceXref(ctx, entity, matrix, withNormals, face);
    return;
  }
  if (entity.type == TEntityType::line && HatchLineHidden(ctx, entity)) return;
  const int slot = Slot(entity.type);
  if (slot < 0) return;
  const auto variant = static_cast<std::size_t>(ChooseFaceVariant(entity));
  // There is no fallback to plain: if the chosen variant has no generator, the entity gives no
  // faces.
  const TFaceGenerator generator = Generators().face[static_cast<std::size_t>(slot)][variant];
  if (generator) generator(ctx, entity, matrix, withNormals, face);
}

namespace {

// Keeps the smallest squared distance seen so far; on a tie the earlier one stays. While first is
// set the stored distance is not read, so whoever prepares the record must set first before a
// search.
void TakeDistance(TDisplayContext& ctx, double distanceSq) {
  auto* record = static_cast<TNearestDistance*>(ctx.targetData);
  // A NaN stored as the first distance would stay for good, since no later value compares less
  // than it.
  if (!record || !std::isfinite(distanceSq)) return;
  if (record->first || distanceSq < record->distanceSq) {
    record->distanceSq = static_cast<float>(distanceSq);
    record->first = 0;
  }
}

}  // namespace

// A segment callback that measures instead of drawing, so a search runs through the ordinary
// drawing walk. targetData must be null or point to a TNearestDistance, as the cast checks
// nothing, and the record's point must be in the coordinates that clipping yields.
void DrawNearestSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes&,
                        const TMat4& matrix) {
  const auto* record = static_cast<const TNearestDistance*>(ctx.targetData);
  if (!record) return;
  TVec3 a = from, b = to;
  // Only the part left after clipping counts; a segment that is rejected leaves the record as it
  // was.
  if (!ClipSegmentForView(ctx, a, b, false, matrix)) return;
  const double px = record->point.x, py = record->point.y;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSq = dx * dx + dy * dy;
  // Position of the nearest point along the segment, 0 at a and 1 at b. From (0, 0) to (10, 0)
  // with the point (12, 3), t is 1.2 and is clamped to 1, giving a squared distance of 4 + 9 = 13.
  // A segment of no length uses t = 0 and measures to a.
  double t = lengthSq > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / lengthSq : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
  TakeDistance(ctx, ex * ex + ey * ey);
}

// The marker counterpart, with the same demands on targetData: it measures to the marker's
// position, not to the strokes of its shape, and skips a point that the view transformation
// rejects.
void DrawNearestMarker(TDisplayContext& ctx, const TVec3& point, std::int16_t, std::int16_t, const TDrawAttributes&,
                       const TMat4& matrix) {
  const auto* record = static_cast<const TNearestDistance*>(ctx.targetData);
  if (!record) return;
  TVec3 p = point;
  if (!TransformPointForView(ctx, p, matrix, false)) return;
  const double ex = p.x - record->point.x, ey = p.y - record->point.y;
  TakeDistance(ctx, ex * ex + ey * ey);
}

}  // namespace kv
