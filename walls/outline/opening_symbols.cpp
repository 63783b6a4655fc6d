#include "walls/outline/opening_symbols.h"

#include <cstring>

namespace kv {

namespace {

constexpr std::uint16_t kHingeAcross = 1;
constexpr std::uint16_t kHingeAlong = 2;

}  // namespace

void OpeningFrameMatrix(const TWallAxis& axis, bool flipAlong, TMat4& matrix) {
  TWallAxis frame = axis;
  if (flipAlong) frame.hinge ^= kHingeAlong;
  const TVec3 origin = AxisLocalToWorld(frame, AxisFlaggedToLocal(frame, 0, 0, 0));
  const TVec3 middle = AxisLocalToWorld(frame, AxisNormalisedToLocal(frame, 0, 0, 0));
  const TVec3 t = GetAxisTangent(frame, middle);
  // x runs along from the hinge corner; y across into the wall, from whichever face the frame sits on.
  const TVec3 along = (frame.hinge & kHingeAlong) != 0 ? TVec3{-t.x, -t.y, 0} : t;
  const TVec3 across = (frame.hinge & kHingeAcross) != 0 ? TVec3{-t.y, t.x, 0} : TVec3{t.y, -t.x, 0};
  const float rows[16] = {along.x,  along.y,  0, 0,  //
                          across.x, across.y, 0, 0,  //
                          0,        0,        1, 0,  //
                          origin.x, origin.y, origin.z, 1};
  std::memcpy(matrix.m, rows, sizeof rows);
}

// The symbol lookups wait for the library symbols' side of the walls; until then every opening
// keeps its generic lines and no wall shows layers.
TWallAxis OpeningInnerFaceAxis(const TEntityRecord& opening) { return opening.Bound; }
std::string ReplaceSymbolFolder(std::string_view path, std::string_view) { return std::string(path); }
bool PlaceOpeningPlanSymbol(const TEntityRecord&, const TWallOutlineState&, TEntityRecord&) { return false; }
bool PlaceOpeningSymbol3D(const TEntityRecord&, TEntityRecord&) { return false; }
bool GetOpeningProfilePolygon(const TEntityRecord&, TEntityRecord&) { return false; }
bool FindOpeningProfileSymbol(const TEntityRecord&, const TWallOutlineState&, std::string&) { return false; }
bool FindWallLayerSymbol(const TEntityRecord&, std::string_view, std::string&) { return false; }
bool GetWallHatchPattern(const TEntityRecord&, std::string&, float&) { return false; }
bool GetWallHatchPatternAndAngle(const TEntityRecord&, std::string&, float&, float&) { return false; }
bool GetWallFillColour(const TEntityRecord& record, std::int16_t& colour) {
  if (record.type != TEntityType::wall) return false;
  colour = record.color;
  return true;
}
void EnableWallLayers(const TEntityRecord&, TWallOutlineState&) {}
void PrepareOpeningProfile(const TEntityRecord&, const TEntityRecord&, TWallOutlineState&, bool) {}
bool NextProfileSegment(const TEntityRecord&, TWallOutlineState&, TEntityRecord&, bool) { return false; }
void LayerGapsAtDepth(TWallOutlineState&, const TWallAxis&, float) {}
bool NextLayerLine(TWallOutlineState&, const TWallAxis&, bool, TEntityRecord&) { return false; }
void ResumeLayerLinesAtEnd(TWallOutlineState&, const TWallAxis&) {}

}  // namespace kv
