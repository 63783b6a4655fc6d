/*
 * Turns a wall dimension into plain entities by walking it with a sink that stores what it
 * receives. Row segments become dimension entities and other parts are stored as they come; both
 * end in Add, which adds, finishes and journals the entity and notes its address. The first
 * refused part sets a flag that stops further adding, and ExplodeWallDimension then removes the
 * parts and keeps the wall dimension. The layer function does this for a list of dimensions inside
 * one undo step.
 */
#include "annotation/wall_dimensions/wall_dim_explode.h"

#include <cmath>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/generators/wall_dimension_generator.h"
#include "display/generators/wall_dimension_layout.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_side.h"

namespace kv {

namespace {
namespace wall_dim_explode {

constexpr std::int16_t kExplodeLabel = Msg(6131);
constexpr double kHalfDegree = double{Pi} / 360;

// Compares directions in radians to within half a degree. The remainder folds the difference into
// half a turn either way, so 359.8 and 0.1 degrees are 0.3 apart and count as equal.
bool SameAngle(double a, double b) {
  const double d = std::fabs(std::remainder(a - b, 2 * double{Pi}));
  return d < kHalfDegree;
}

// Keeps a reference to the wall dimension, so the record must outlive the walk.
class TExplosion final : public TWallDimSink {
 public:
  TExplosion(const TEntityRecord& dim, TEntityAddress layer)
      : dim_(dim), layer_(layer), layout_(WallDimLayout(dim, false)) {
    TShortString style, face;
    attributes_ = ReadTextStyleAttributes(dim, style, face, logFont_);
    if (attributes_) {
      styleName_ = style;
      faceName_ = face;
    }
    const TWallAxis& a = layout_.axis;
    if (layout_.straight) {
      const TVec3 p = WallDimFacePoint(layout_, a.back), q = WallDimFacePoint(layout_, a.front);
      wallAngle_ = NormaliseReadingAngle(Single(std::atan2(double{q.y} - p.y, double{q.x} - p.x)));
    }
  }

  // The colour is saved first because Add hands the record to AddEntity with the current style and
  // puts the colour back afterwards.
  bool Part(TEntityRecord& part) override {
    const std::int16_t colour = part.color;
    return Add(part, colour);
  }

  bool TakesSegments() const override { return true; }
  bool TakesMarker() const override { return false; }

  void Segment(const TWallDimRowSegment& s) override {
    TEntityRecord e;
    InitEntityRecord(e, TEntityType::disTxt);
    const TVec3 f1 = WallDimFacePoint(layout_, s.t0), f2 = WallDimFacePoint(layout_, s.t);
    const float z = layout_.axis.base;
    e.dmpt1 = TVec3{f1.x, f1.y, z};
    e.dmpt2 = TVec3{f2.x, f2.y, z};
    e.dmpt3 = TVec3{s.p.x, s.p.y, z};
    e.dmtxtpt = TVec3{s.textStart.x, s.textStart.y, z};
    // Each end has its own gap, measured from its face point to its own row point, since a row at
    // an angle to the wall is not equally far away at both ends.
    e.dmexo1 = Gap(f1, s.p, s.nearest);
    e.dmexo2 = Gap(f2, s.q, s.nearest);
    e.dmexe = layout_.e1;
    e.dmang = s.baseAngle;
    e.dmovr = Single(double{dim_.Overshut} * layout_.size);
    e.dmtxtsz = layout_.height;
    e.dmarrsz = dim_.DelimSize;
    e.arratio = dim_.ArrowFactor;
    e.dmaspt = dim_.TextRatio;
    e.dmslnt = dim_.TextSlant;
    e.dmtang = s.textAngle;
    e.base = z;
    if ((dim_.DelimType & 3) != kWallDimNoDelimiters) e.dmtic = static_cast<std::int16_t>(dim_.DelimType & 3);
    // The wall's direction is tested first, so a row along a level wall gets type 2 and not 0. On
    // a wall at 45 degrees, a level row gets 0, an upright one 1 and a row at 30 degrees 2.
    const double a = s.baseAngle;
    if (SameAngle(a, wallAngle_) || SameAngle(a, wallAngle_ + Pi)) {
      e.dmtype = 2;
    } else if (SameAngle(a, 0) || SameAngle(a, Pi)) {
      e.dmtype = 0;
    } else if (SameAngle(a, HalfPi) || SameAngle(a, 3 * double{HalfPi})) {
      e.dmtype = 1;
    } else {
      e.dmtype = 2;
    }
    e.dmldr = e.dmtih = e.dmassoc = e.dmtol = e.dmlim = false;
    e.dmtad = true;
    e.dmman = !s.textFits || s.byHand;
    // Neighbouring segments meet in a point, so only the first keeps its left mark while each
    // keeps its right one: three segments give four marks, not six.
    e.dmse1 = !s.first;
    e.dmse2 = s.middleLine;
    e.nolftmk = !s.first;
    e.nortmk = false;
    // Tests the same bit as Gap, so this flag and the gaps must change together.
    e.dinstd = s.nearest ? (dim_.ExtDIN & 1) != 0 : true;
    e.txtoff = Single(double{dim_.TextOffset} * layout_.size);
    e.dmfont = dim_.Font;
    e.txtclr = dim_.WidthColor;
    e.ticclr = dim_.DelimColor;
    Add(e, dim_.color);
  }

  bool failed = false;
  std::vector<TEntityAddress> added;

 private:
  // The gap of an extension line at the face point f of a row point d.
  float Gap(const TVec3& f, const TVec3& d, bool nearest) const {
    // Type 1 fixes the line's length and type 2 the gap at the wall: with a distance of 50 and e2
    // of 8 they give gaps of 42 and 8. In the remaining cases the line reaches e1 from the row
    // towards the wall.
    const double distance = std::hypot(double{d.x} - f.x, double{d.y} - f.y);
    if (nearest && (dim_.ExtDIN & 1) == 0) {
      if ((dim_.ExtType & 3) == 1) return Single(distance - layout_.e2);
      if ((dim_.ExtType & 3) == 2) return layout_.e2;
    }
    return Single(distance - layout_.e1);
  }

  bool Add(TEntityRecord& part, std::int16_t colour) {
    // Segment ignores the result of Add, so the walk can go on after a refusal; this keeps later
    // parts out and the error from being reported again.
    if (failed) return false;
    if (!AddEntity(part, CurrentEntityStyle(), layer_)) {
      ReportStoreError(kWallDimPartRefused);
      failed = true;
      return false;
    }
    part.color = colour;
    UpdateEntity(part);
    if (attributes_) {
      if (part.type == TEntityType::chars) part.WinFontNum = 1;
      if (part.type == TEntityType::disTxt) part.WinFont = 1;
      TShortString name;
      // The wall dimension's font attributes are written only where the new entity has no style
      // name attribute yet.
      if (!ReadTextStyleNameAttribute(part, name)) {
        WriteTextStyleAttributes(part, true, styleName_.View(), faceName_.View(), logFont_);
      }
      UpdateEntity(part);
    }
    // Journalled after the last update, when colour and font attributes are in place.
    JournalEntityCreated(part);
    added.push_back(part.addr);
    return true;
  }

  const TEntityRecord& dim_;
  TEntityAddress layer_;
  TWallDimLayout layout_;
  double wallAngle_ = 0;
  bool attributes_ = false;
  TShortString styleName_, faceName_;
  TLogFont logFont_{};
};

}  // namespace wall_dim_explode
}  // namespace


bool ExplodeWallDimension(const TEntityRecord& dim, TEntityAddress targetLayer, bool replace) {
  TEntityRecord own = dim;
  if (replace) EditDisplayPort().DrawEntity(own, kDrawErase);
  wall_dim_explode::TExplosion explosion(own, targetLayer);
  WalkWallDimension(own, explosion);
  if (explosion.failed) {
    // Part of it would be lost: what was added goes again and the wall dimension stays.
    for (auto it = explosion.added.rbegin(); it != explosion.added.rend(); ++it) {
      TEntityRecord part;
      if (!ReadEntity(part, *it)) continue;
      JournalEntityDeletion(part);
      DeleteEntity(part);
    }
    // The picture was erased before the walk, so a failed explosion has to draw it again.
    if (replace) EditDisplayPort().DrawEntity(own, kDrawDraw);
    return false;
  }
  if (replace) {
    TEntityRecord again;
    // Deletes the record as stored now, not the copy taken before the parts were added.
    if (ReadEntity(again, own.addr)) {
      JournalEntityDeletion(again);
      DeleteEntity(again);
    }
  }
  return true;
}

void ExplodeLayerWallDimensions(TEntityFilter& filter, TEntityAddress targetLayer) {
  BeginUndoStep();
  FilterAllowType(filter, static_cast<int>(TEntityType::wallDim));
  // Taken first: the parts join the layers while the walk would still run over them.
  std::vector<TEntityAddress> dimensions;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(r, at); at = NextFilteredEntity(r, filter))
    if (r.type == TEntityType::wallDim) dimensions.push_back(r.addr);
  for (const TEntityAddress& at : dimensions) {
    TEntityRecord dim;
    // The result is not needed: a dimension that cannot be exploded stays, and the next one is
    // tried.
    if (ReadEntity(dim, at)) ExplodeWallDimension(dim, targetLayer, true);
  }
  // The caller's filter is reused and comes back set to the target layer. The walk then draws the
  // new parts, for which ExplodeWallDimension makes no draw call.
  InitEntityFilter(filter);
  SetFilterLayer(filter, targetLayer);
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(r, at); at = NextFilteredEntity(r, filter))
    EditDisplayPort().DrawEntity(r, kDrawDraw);
  EndUndoStep(wall_dim_explode::kExplodeLabel);
}

}  // namespace kv
