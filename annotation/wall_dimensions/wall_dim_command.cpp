/*
 * Runs an interactive command as a state machine: Enter prepares the run, Ask issues the request
 * that belongs to the current step, and Step takes the answer, changes the settings or the
 * drawing, picks the next step and asks again until the step is kLeave. One TWallDimState carries
 * everything between these calls: the picked walls, the dimension line, the text being moved and
 * the blocks the inputs write into. A wall picked in a menu leads through FindPickedStretch to
 * CreateChain, a picked wall dimension to Restyle, and both turn settings into record fields with
 * WallDimStyleFromSettings. Settings changed for the run or for one input are saved first and put
 * back by Step or Leave, so each save needs its matching restore before the next save.
 */
#include "annotation/wall_dimensions/wall_dim_command.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "annotation/dimensions/dimension_commands.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/styles/text_style_openers.h"
#include "annotation/text/text_settings.h"
#include "annotation/wall_dimensions/wall_dim_association.h"
#include "annotation/wall_dimensions/wall_dim_explode.h"
#include "annotation/wall_dimensions/wall_dim_text_pick.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "display/generators/wall_dimension_layout.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace wall_dim_command {

namespace at = wall_dim_at;
namespace ds = settings_at;

constexpr std::int16_t kStepLabel = Msg(6131);
constexpr std::int16_t kMenuPrompt = Msg(6075);
constexpr std::int16_t kNoTextSize = Msg(6463);
constexpr std::int16_t kColourPrompt = Msg(2947);
constexpr std::int16_t kStringPrompt = Msg(6455);
// Tolerance of WallAcrossRows in radians, about 0.01745.
constexpr double kOneDegree = double{Pi} / 180;
constexpr float kLineProbe = 100;  // the second point of the line through the picked position

constexpr std::int16_t kErrorLayerUnreadable = 83;
// Reported for a wall after the first of a chain; the first one gives kWallDimWallUnreadable
// instead, so the number shows which of the two cases failed.
constexpr std::int16_t kErrorFurtherWall = 86;
constexpr std::int16_t kErrorMemberUnreadable = 89;
constexpr std::int16_t kErrorMemberLineEnds = 90;

// The numbers carry meaning, so steps can't be renumbered freely: MenuKey and Step reckon with
// distances from kRecessPrefix and kFirstDistance, and the end of Step writes the defaults back
// for the steps from 12 to 135 that are not menus. A new value input outside that range must set
// the changed flag itself when it alters the defaults.
enum TStep : std::int32_t {
  kLeave = 0,
  kMain = 1,
  kDirection = 11,
  kFreeAngle = 12,
  kTexts = 21,
  kTextOffset = 26,
  kTextColour = 27,
  kTextStyle = 31,
  kDelimiters = 41,
  kArrowSize = 42,
  kArrowRatio = 43,
  kTickWeight = 44,
  kTickColour = 45,
  kExtensions = 51,
  kExtBeyond = 52,
  kExtOffset = 53,
  kLinePositionChain = 60,
  kLinePositionGroup = 61,
  kRadiusCreate = 70,
  kRadiusRestyle = 71,
  kMiddleLine = 81,
  kGlobalCommand = 99,
  kSillTexts = 101,
  kSillPrefix = 102,
  kSillColour = 103,
  kRecessTexts = 111,
  kRecessPrefix = 112,  // to 118, then the floor suffix 119
  kFloorSuffix = 119,
  kRecessColour = 120,
  kDistances = 131,
  kFirstDistance = 132,
  kSecondDistance = 133,
  kOuterDistance = 134,
  kOvershoot = 135,
  kMoveTexts = 141,
  kExplode = 142,
  kTextPlace = 143,
  kTextTurn = 144,
  kZoneLayer = 150,
};

// One picked wall: its stretch and side.
struct TChainWall {
  // Only the address is kept while the user goes on picking; CreateChain reads the wall again and
  // checks its type before using it.
  TEntityAddress wall;
  TWallDimStretch stretch;
};

// The drawing values the command changes for its run.
struct TSavedDrawing {
  // Filled once by SaveDrawing and put back by RestoreDrawing. The line type is saved although
  // SaveDrawing itself does not change it, so a change made during the run is undone as well.
  float textHeight, textAngle, textSlant, textAspect, height;
  std::int16_t textWeight, lineType, unitSystem;
};

// The request blocks and the scratch values real, word and text must live here and not in Ask: the
// requests get references and pointers to them, and the answer is read only in the following Step
// call.
struct TWallDimState {
  TWallDimDefaults defaults;
  std::int32_t state;
  std::int32_t returnState;   // after the zone question and a transparent command
  std::int32_t menuState;     // the menu to go back to after a position input
  TSavedDrawing saved;
  // The chain of picked walls (1 to 20) and the line offset (entry 0 of the table).
  TChainWall walls[kWallDimChainMax];
  // Besides counting the filled entries of walls, zero tells ExtendLine that no dimension line has
  // been started yet. MenuPoint sets it to 1 for a group without filling walls, and back to 0
  // afterwards.
  std::int16_t wallCount;
  // Set while the rows follow a picked position. LineOffset gives distance 0 when it is clear, and
  // RestyleOne takes the direction from the picked position only when it is set.
  std::uint8_t chain;
  float offset;          // of the dimension line from the picked side; 0 keeps the set distances
  // For a straight wall this stays unused, since LineOffset works out a plan direction for each
  // wall. For an arc ArcOffset fills it, and x is then only a sign: 1 outside the picked side, -1
  // inside it.
  TVec3 offsetDirection;
  TVec3 lineA, lineB;    // the ends of the dimension line
  float rowAngle;        // the direction of the rows of a running chain
  TEntityRecord record;  // the wall dimension picked to be restyled
  // Text moves.
  TWallDimTextPick pick;
  // The flags the text had before HideText set them to 3; valid only while hidden is set.
  std::int16_t hiddenFlags;
  std::uint8_t hidden;
  float savedTextSize;
  std::uint8_t textSizeSaved;
  // Inputs.
  float real;
  // Preloaded with the present value before colour and whole-number inputs. Step stores it
  // afterwards without looking at how the input ended, so an input that leaves it untouched stores
  // the old value again.
  std::int16_t word;
  TShortString text;
  std::int16_t commandWord;
  TPointRequest input;
  TAngleRequest angleBlock;
  TLengthRequest lengthBlock;
  TRealRequest realBlock;
  TIntegerRequest integerBlock;
  TColourRequest colourBlock;
  TStringRequest stringBlock;
  TRubberBandBoxRequest lineBlock;
  TRubberBandPointRequest textBlock;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
  TZoneLayerRequest zoneBlock;
  // The dimension settings the position input changes, put back after it.
  std::int16_t savedDirection;
  float savedDirectionAngle, savedExtOffset, savedExtBeyond;
  std::uint8_t savedBaselineAuto;
  std::uint8_t lineInput;  // the five are set
};
// Keeps members that own memory out of the state, which is why the picked walls sit in a fixed
// array and not in a vector.
static_assert(std::is_trivially_destructible_v<TWallDimState>);

TDrawingSettings& Settings() { return DrawingSettings(); }

// In these steps Ask shows a key menu and waits for a point, and Step sends a key to MenuKey and a
// point to MenuPoint or TextPointGiven. A new menu must be listed here, otherwise Ask falls to its
// default case and ends the command.
bool IsMenuState(std::int32_t state) {
  switch (state) {
    case kMain:
    case kDirection:
    case kTexts:
    case kDelimiters:
    case kExtensions:
    case kMiddleLine:
    case kSillTexts:
    case kRecessTexts:
    case kDistances:
    case kMoveTexts: return true;
    default: return false;
  }
}

// ---- Geometry of the picked walls ------------------------------------------------------------------

TVec3 SidePoint(const TWallAxis& axis, bool plusSide, float along) {
  // In the wall's local frame x runs across the wall and y along it, so the side is the axis
  // position moved by half the width. With dis 0 and width 24 the plus side lies at x = 12 and the
  // minus side at x = -12.
  const float half = axis.width / 2;
  return AxisLocalToWorld(axis, TVec3{plusSide ? axis.dis + half : axis.dis - half, along, axis.base});
}

// Subtracts in double before atan2 so that large coordinates lose less in the difference. From (0,
// 0) to (0, 5) it gives half pi.
double Direction(const TVec3& a, const TVec3& b) { return std::atan2(double{b.y} - a.y, double{b.x} - a.x); }

// Takes the tangent at the given place along the axis; on a curved wall the result therefore
// depends on along.
double WallDirection(const TWallAxis& axis, float along) {
  const TVec3 t = GetAxisTangent(axis, AxisLocalToWorld(axis, TVec3{axis.dis, along, axis.base}));
  return std::atan2(double{t.y}, double{t.x});
}

// Drops p square onto the line that runs through the given point at the angle, and keeps p's own
// height. With p = (3, 4), the line through (0, 0) and angle 0, t is 3 and the foot is (3, 0).
TVec3 Foot(const TVec3& p, const TVec3& through, double angle) {
  const double ux = std::cos(angle), uy = std::sin(angle);
  const double t = (double{p.x} - through.x) * ux + (double{p.y} - through.y) * uy;
  return TVec3{Single(through.x + t * ux), Single(through.y + t * uy), p.z};
}

// The angle of the rows by the direction mode.
double ModeAngle(const TWallDimDefaults& d) {
  switch (d.Short(at::kDirectionMode)) {
    case kWallDimRowsVertical: return double{HalfPi};
    case kWallDimRowsHorizontal: return 0;
    default: return d.Real(at::kFreeAngle);
  }
}

// ---- Style fields ------------------------------------------------------------------------------

void TakeTextStyle(TEntityRecord& dim) {
  TTextSettings text;
  ReadTextSettings(3, text);
  dim.WinFont = text.WinFont ? 1 : 0;
  // The face name may fill its array with no closing zero, so its length is bounded by the array.
  const std::string_view face(text.LogFont.faceName, strnlen(text.LogFont.faceName, sizeof text.LogFont.faceName));
  WriteTextStyleAttributes(dim, text.WinFont, text.StyleName.View(), face, text.LogFont);
}

// ---- The stretch -------------------------------------------------------------------------------

}  // namespace wall_dim_command
}  // namespace

// Lengths are stored as multiples of the text size, so they are divided by size here and
// multiplied again in WallDimSettingsFromStyle. A length of 50 at size 2.5 is stored as 20. The
// size must be above zero: CreateChain checks it through TextSizeUsable and RestyleOne checks the
// record's own Size. The Size field itself is not written here.
void WallDimStyleFromSettings(const TWallDimDefaults& d, TEntityRecord& dim, float size, float lineOffset, bool chained,
                              bool arc) {
  using namespace wall_dim_command;
  const TDrawingSettings& s = Settings();
  const bool parts = d.Flag(at::kPartsRow), inner = d.Flag(at::kInnerRow), outer = d.Flag(at::kOuterRow);
  const bool nearer = d.Flag(at::kPartsNearer), picking = d.Flag(at::kPickPosition);
  const bool along = d.Flag(at::kAlongWall);
  // The row nearest the wall. The kPartsNearer choice only counts when both the inner and the
  // parts row are on; with one of them on, that one is nearest, and with neither only the outer
  // row is left.
  std::int16_t typ = nearer ? kWallDimPartsNearest : kWallDimInnerNearest;
  if (!inner) {
    typ = parts ? kWallDimPartsNearest : kWallDimOuterOnly;
  } else if (!parts) {
    typ = kWallDimInnerNearest;
  }
  dim.Typ = typ;
  // Bits 1 to 3 come from the menu of middle lines, bit 0 from the opening middles and bit 4 from
  // its own flag. With kMiddleBits 6 and opening middles on, the result is 7.
  dim.MidType = static_cast<std::int16_t>((d.Short(at::kMiddleBits) & 0x0E) | (d.Flag(at::kOpeningMiddles) ? 1 : 0) |
                                          (d.Flag(at::kMidBit4) ? 16 : 0));
  // Bit 0 marks the DIN mode and the other bits are the extension flags. Enter sets those flags to
  // 96, so a dimension made in DIN mode during the command gets 97.
  dim.ExtDIN = static_cast<std::int16_t>((d.Short(at::kExtensionMode) == kWallDimExtensionDin ? 1 : 0) |
                                         d.Short(at::kExtensionFlags));
  // The two low bits are 0 in DIN mode, 1 for fixed extensions and 2 for fixed ones with the gap;
  // 4 adds the sill texts and 8 the recess texts. Fixed with gap and sill texts gives 6.
  std::int16_t ext = 0;
  if (d.Short(at::kExtensionMode) == kWallDimExtensionFixed) ext = d.Flag(at::kFixedGap) ? 2 : 1;
  if (d.Flag(at::kSillTexts)) ext |= 4;
  if (d.Flag(at::kRecessTexts)) ext |= 8;
  dim.ExtType = ext;
  // The tick kind and the delimiter flag share one field. MenuKey sets the kind to 0, 1 or 2 and
  // the flag to 0 or 4, so the two do not overlap and can be split again with the mask 4.
  dim.DelimType = static_cast<std::int16_t>(s.Short(ds::kDimTickKind) | d.Short(at::kDelimiterFlag));
  dim.TextType = d.Short(at::kTextHeightMode);
  // An arc gets bit 0 even when the rows are not set to run along the wall. Bit 1 comes from the
  // caller, not from the settings; RestyleOne relies on this to keep a dimension's own value.
  std::int16_t align = 0;
  if (along || arc) align |= 1;
  if (chained) align |= 2;
  if (d.Flag(at::kSill12AtBottom)) align |= 4;
  if (d.Flag(at::kSill3AtBottom)) align |= 8;
  if (d.Flag(at::kDimension12)) align |= 16;
  if (d.Flag(at::kDimension3)) align |= 32;
  if (d.Flag(at::kDimensionRecesses)) align |= 64;
  if (d.Flag(at::kAlignBit7)) align |= 128;
  dim.WallAlign = align;
  // Each row type is 0 when the row is off, 1 when it stands at the set distance and 2 when its
  // position is picked. WallDimSettingsFromStyle takes a 2 in any of the three as the pick
  // setting.
  const std::int16_t rowType = picking ? 2 : 1;
  dim.InnerType = inner ? rowType : 0;
  dim.PartsType = parts ? rowType : 0;
  dim.OuterType = outer ? rowType : 0;
  const double k = size;
  // The second distance is written first, and the first distance later overwrites the field of the
  // nearest row. The order matters: with only the inner row on and kPartsNearer still set,
  // InnerDist briefly holds the second distance and must end with the first one.
  const float second = Single(d.Real(at::kSecondDistance) / k);
  dim.InnerDist = dim.PartsDist = dim.OuterDist = 0;
  if (nearer) {
    dim.InnerDist = second;
  } else {
    dim.PartsDist = second;
  }
  // With just one of inner and parts on, the outer row is the second row and takes the second
  // distance. For distances 10, 20, 30 and size 2: inner and parts with inner nearest give 5, 10
  // and 15, while inner alone gives InnerDist 5 and OuterDist 10.
  dim.OuterDist = Single((inner != parts ? d.Real(at::kSecondDistance) : d.Real(at::kOuterDistance)) / k);
  // A picked line's offset replaces the first distance only. An offset of exactly 0 counts as
  // none, so the set distance is used then.
  const float first = Single((lineOffset != 0 ? lineOffset : d.Real(at::kFirstDistance)) / k);
  if (typ == kWallDimInnerNearest) {
    dim.InnerDist = first;
  } else if (typ == kWallDimPartsNearest) {
    dim.PartsDist = first;
  } else {
    dim.OuterDist = first;
  }
  dim.WidthColor = dim.HeightColor = s.Short(ds::kDimTextColour);
  dim.DelimColor = s.Short(ds::kDimTickColour);
  dim.BRHColor = d.Short(at::kSillColour);
  dim.RecessColor = d.Short(at::kRecessColour);
  dim.TextSize = s.Real(ds::kDimTextSize);
  dim.TextRatio = s.Real(ds::kDimTextAspect);
  dim.TextSlant = s.Real(ds::kDimTextSlant);
  dim.TextWeight = s.Short(ds::kDimTextWeight);
  dim.TextOffset = Single(s.Real(ds::kDimTextOffset) / k);
  dim.Overshut = Single(s.Real(ds::kDimOvershoot) / k);
  dim.ExtDist = Single(s.Real(ds::kDimExtOffset) / k);
  dim.ExtExtend = Single(s.Real(ds::kDimExtBeyond) / k);
  dim.DelimSize = s.Real(ds::kDimArrowSize);
  dim.ArrowFactor = s.Real(ds::kDimArrowRatio);
  dim.ManAngle = d.Real(at::kFreeAngle);
  dim.ExtensionGap = d.Real(at::kExtensionGap);
  dim.Font = s.String(ds::kDimFont, kFontNameMax);
  // The order fixes which prefix number belongs to which field. It must match the list in
  // WallDimSettingsFromStyle and the order of the keys in the recess menu, where key 3 edits
  // number 0 and key 9 number 6.
  TShortString* const prefixes[] = {&dim.VertRecStr, &dim.HorzRecStr, &dim.NormRecStr, &dim.VoidRecStr,
                                    &dim.LowRecStr,  &dim.HighRecStr, &dim.CeilRecStr};
  for (int i = 0; i < 7; ++i) *prefixes[i] = d.RecessPrefix(i);
  dim.FlorRecStr = d.String(at::kFloorSuffix, kFloorRecessTextMax);
  dim.BRHString = d.String(at::kSillPrefix, kFontNameMax);
}

// The reverse of WallDimStyleFromSettings: part goes into the given defaults, part straight into
// the drawing settings. A bit or distance added in one of the two must be added in the other, or a
// style taken from a dimension will not come back the same.
void WallDimSettingsFromStyle(const TEntityRecord& dim, TWallDimDefaults& d) {
  using namespace wall_dim_command;
  TDrawingSettings& s = Settings();
  // A record with Size 0 is read with factor 1, so its stored distances are taken over as they
  // stand instead of all becoming 0.
  const double k = dim.Size != 0 ? dim.Size : 1;
  const bool inner = dim.InnerType != 0, parts = dim.PartsType != 0, outer = dim.OuterType != 0;
  // Typ also says parts nearest when the parts row stands alone, so the setting is taken only when
  // both rows are on and is cleared otherwise.
  const bool nearer = inner && parts && dim.Typ == kWallDimPartsNearest;
  d.SetFlag(at::kInnerRow, inner);
  d.SetFlag(at::kPartsRow, parts);
  d.SetFlag(at::kOuterRow, outer);
  d.SetFlag(at::kPartsNearer, nearer);
  d.SetFlag(at::kPickPosition, dim.InnerType == 2 || dim.PartsType == 2 || dim.OuterType == 2);
  d.SetFlag(at::kAlongWall, (dim.WallAlign & 1) != 0);
  d.SetShort(at::kMiddleBits, static_cast<std::int16_t>(dim.MidType & 0x0E));
  d.SetFlag(at::kOpeningMiddles, (dim.MidType & 1) != 0);
  d.SetFlag(at::kMidBit4, (dim.MidType & 16) != 0);
  const bool din = (dim.ExtDIN & 1) != 0;
  d.SetShort(at::kExtensionMode, din ? kWallDimExtensionDin : kWallDimExtensionFixed);
  d.SetShort(at::kExtensionFlags, static_cast<std::int16_t>(dim.ExtDIN & ~1));
  d.SetFlag(at::kFixedGap, !din && (dim.ExtType & 3) == 2);
  d.SetFlag(at::kSillTexts, (dim.ExtType & 4) != 0);
  d.SetFlag(at::kRecessTexts, (dim.ExtType & 8) != 0);
  // Only bit 2 of DelimType goes to the defaults; the remaining bits go to the drawing's tick kind
  // further down.
  d.SetShort(at::kDelimiterFlag, static_cast<std::int16_t>(dim.DelimType & 4));
  d.SetShort(at::kTextHeightMode, dim.TextType);
  d.SetFlag(at::kSill12AtBottom, (dim.WallAlign & 4) != 0);
  d.SetFlag(at::kSill3AtBottom, (dim.WallAlign & 8) != 0);
  d.SetFlag(at::kDimension12, (dim.WallAlign & 16) != 0);
  d.SetFlag(at::kDimension3, (dim.WallAlign & 32) != 0);
  d.SetFlag(at::kDimensionRecesses, (dim.WallAlign & 64) != 0);
  d.SetFlag(at::kAlignBit7, (dim.WallAlign & 128) != 0);
  // The nearest row holds the first distance, the other of inner and parts the second.
  const std::int16_t typ = dim.Typ;
  // Follows Typ, just as the writing side put the first distance into the field of the nearest
  // row.
  const float first = typ == kWallDimInnerNearest ? dim.InnerDist : typ == kWallDimPartsNearest ? dim.PartsDist : dim.OuterDist;
  const float second = nearer ? dim.InnerDist : dim.PartsDist;
  d.SetReal(at::kFirstDistance, Single(first * k));
  // Only the distances the record really holds are taken over. With the parts row alone, OuterDist
  // goes to the second distance and kOuterDistance keeps its former value; with both rows on, all
  // three are set.
  if (inner && parts) d.SetReal(at::kSecondDistance, Single(second * k));
  if (inner != parts) d.SetReal(at::kSecondDistance, Single(dim.OuterDist * k));
  if (inner == parts) d.SetReal(at::kOuterDistance, Single(dim.OuterDist * k));
  d.SetShort(at::kSillColour, dim.BRHColor);
  d.SetShort(at::kRecessColour, dim.RecessColor);
  d.SetReal(at::kFreeAngle, dim.ManAngle);
  d.SetReal(at::kExtensionGap, dim.ExtensionGap);
  const TShortString* const prefixes[] = {&dim.VertRecStr, &dim.HorzRecStr, &dim.NormRecStr, &dim.VoidRecStr,
                                          &dim.LowRecStr,  &dim.HighRecStr, &dim.CeilRecStr};
  for (int i = 0; i < 7; ++i) d.SetRecessPrefix(i, prefixes[i]->View());
  d.SetString(at::kFloorSuffix, kFloorRecessTextMax, dim.FlorRecStr.View());
  d.SetString(at::kSillPrefix, kFontNameMax, dim.BRHString.View());
  s.SetShort(ds::kDimTickKind, static_cast<std::int16_t>(dim.DelimType & ~4));
  s.SetShort(ds::kDimTextColour, dim.WidthColor);
  s.SetShort(ds::kDimTickColour, dim.DelimColor);
  s.SetReal(ds::kDimTextSize, dim.TextSize);
  s.SetReal(ds::kDimTextAspect, dim.TextRatio);
  s.SetReal(ds::kDimTextSlant, dim.TextSlant);
  s.SetShort(ds::kDimTextWeight, static_cast<std::int16_t>(dim.TextWeight));
  s.SetReal(ds::kDimTextOffset, Single(dim.TextOffset * k));
  s.SetReal(ds::kDimOvershoot, Single(dim.Overshut * k));
  s.SetReal(ds::kDimExtOffset, Single(dim.ExtDist * k));
  s.SetReal(ds::kDimExtBeyond, Single(dim.ExtExtend * k));
  s.SetReal(ds::kDimArrowSize, dim.DelimSize);
  s.SetReal(ds::kDimArrowRatio, dim.ArrowFactor);
  s.SetString(ds::kDimFont, kFontNameMax, dim.Font.View());
}

// Finds the part of the wall around the picked point that the junctions bound on the picked side.
// It starts with the whole axis, start item 0 and end item 0, and narrows it while walking the
// wall's items. Each call of starts overwrites the one before, so the last such junction counts,
// and the first call of ends answers false to finish the walk. This suits items visited in order
// along the wall.
bool FindPickedStretch(const TEntityRecord& wall, const TVec3& point, TWallDimStretch& stretch) {
  const TWallAxis& axis = wall.Bound;
  const TVec3 local = AxisWorldToLocal(axis, point);
  stretch = TWallDimStretch{};
  stretch.plusSide = !AxisOffsetExceeds(axis, local, 0);
  stretch.start = axis.back;
  stretch.end = axis.front;
  const float t = local.y;
  // A point beyond the wall's ends skips the walk, so the whole axis becomes the stretch.
  if (Between(t, axis.back, axis.front)) {
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      if (item.type != TEntityType::walljunc) return true;
      const bool itemPlus = (item.Bound.hinge & 1) != 0;
      // A junction is judged by whether it lies on the other side than the picked one, given by
      // bit 0 of its hinge against the side of the point.
      const bool other = itemPlus != stretch.plusSide;
      const std::int16_t kind = item.Kind;
      const float js = item.Bound.back, je = item.Bound.front;
      // A copy, because giving the item a number changes the record. Only a junction that bounds
      // the stretch gets a number this way, and that number is how the dimension finds its bounds
      // again later.
      TEntityRecord numbered = item;
      const auto ends = [&] {
        EnsureEntityNumber(numbered);
        stretch.end = js;
        stretch.endItem = numbered.index;
        return false;
      };
      const auto starts = [&] {
        EnsureEntityNumber(numbered);
        stretch.start = je;
        stretch.startItem = numbered.index;
        return true;
      };
      if (kind == 4 && other) {
        // A kind 4 junction has no fixed end of the wall, so the picked place decides. With start
        // 0 and a junction from 40 to 50, a pick at 20 lies between 0 and 40 and the stretch ends
        // at 40; a pick at 70 lies in neither range and the stretch starts at 50. A pick at 45
        // also ends it at 40.
        if (!Between(t, js, stretch.start) && !Between(t, je, stretch.start)) return starts();
        return ends();
      }
      const bool common = kind == 1 || kind == 3 || kind == 5 || kind == 6;
      // With bit 1 of the hinge clear the junction moves the start, with it set the end.
      if ((item.Bound.hinge & 2) == 0) {
        if (other && common) return starts();
        // On the picked side the stretch takes in the junction's whole length, so the near edge js
        // is used and not je. The item number stays as it was, since such a junction does not
        // bound the stretch.
        if (!other && (kind == 1 || kind == 3)) stretch.start = js;
        return true;
      }
      // The mirror of the case above: the end moves to the far edge je and the walk goes on.
      if (!other && (kind == 1 || kind == 3)) {
        stretch.end = je;
        return true;
      }
      if (other && common) return ends();
      return true;
    });
  }
  // False for an empty or reversed stretch; the callers then ignore the pick.
  return stretch.start < stretch.end;
}

namespace {
namespace wall_dim_command {

// ---- Settings and the drawing values ---------------------------------------------------------

void ReadDefaults(TWallDimState& s) { ReadWallDimDefaults(s.defaults); }
// The state holds a copy of the defaults. A change to the copy is lost at the next ReadDefaults
// unless it has been written back first.
void WriteDefaults(const TWallDimState& s) { WriteWallDimDefaults(s.defaults); }

// Saves the general text settings and the height, then sets them to plain values for the run: the
// dimension text size, no turn or slant, weight 1, aspect 1, and the default height equal to the
// default base. It must run once per command; a second call would save these values as if they
// were the user's.
void SaveDrawing(TWallDimState& s) {
  TDrawingSettings& d = Settings();
  TSavedDrawing& v = s.saved;
  v.textHeight = d.Real(ds::kTextHeight);
  v.textAngle = d.TextAngle();
  v.textWeight = d.Short(ds::kTextWidth);
  v.textSlant = d.Real(ds::kTextSlant);
  v.textAspect = d.Real(ds::kTextAspect);
  v.height = d.DefaultHeight();
  v.lineType = CurrentEntityStyle().linetype;
  v.unitSystem = d.LengthUnitSystem();
  d.SetReal(ds::kTextHeight, d.Real(ds::kDimTextSize));
  d.SetReal(ds::kTextAngle, 0);
  d.SetShort(ds::kTextWidth, 1);
  d.SetReal(ds::kTextSlant, 0);
  d.SetReal(ds::kTextAspect, 1);
  d.SetDefaultHeight(d.DefaultBase());
  // The unit system changes only when the view asks for it, but it is saved in either case, so
  // RestoreDrawing can put it back without asking.
  if (ViewState().WallDimUnitSwitch()) {
    d.SetLengthUnitSystem(ViewState().WallDimUnitSystem());
    ShowUnitSystemInfo();
  }
}

void RestoreDrawing(const TWallDimState& s) {
  TDrawingSettings& d = Settings();
  const TSavedDrawing& v = s.saved;
  d.SetReal(ds::kTextHeight, v.textHeight);
  d.SetReal(ds::kTextAngle, v.textAngle);
  d.SetShort(ds::kTextWidth, v.textWeight);
  d.SetReal(ds::kTextSlant, v.textSlant);
  d.SetReal(ds::kTextAspect, v.textAspect);
  d.SetDefaultHeight(v.height);
  CurrentEntityStyle().linetype = v.lineType;
  d.SetLengthUnitSystem(v.unitSystem);
}

// Callers that change a drawn dimension erase it with the old record and draw it with the new one.
// If the record were changed before the erase, the old picture could not be matched.
void DrawDimension(const TEntityRecord& dim, int mode) { EditDisplayPort().DrawEntity(dim, mode); }

// ---- Text moves --------------------------------------------------------------------------------

// The slot flags of the picked text, read from its owner.
bool SlotFlags(const TWallDimTextPick& pick, const TEntityRecord& dim, std::int16_t& flags) {
  // Chain 0 means the text belongs to the wall dimension itself; any other chain means a point
  // record that has to be read from the store. On a failed read flags is left unchanged.
  if (pick.Chain == 0) {
    flags = dim.ManText;
    return true;
  }
  TWallDimSub point;
  InitWallDimSub(point);
  if (!ReadWallDimSub(point, pick.Point)) return false;
  flags = point.SlotFlags(pick.Slot);
  return true;
}

// The slot flags of the picked text set to flags (and, with a hand place, offset and turn); the
// owner stored.
bool SetSlot(const TWallDimTextPick& pick, TEntityRecord& dim, std::int16_t flags, const TVec3* offset, float turn) {
  // Without an offset only the flags change and the place and turn stay stored. In the point case
  // the dimension record is not touched, so callers use ReadPicked before drawing to have a fresh
  // copy in both cases.
  if (pick.Chain == 0) {
    dim.ManText = flags;
    if (offset != nullptr) {
      dim.ManPos = *offset;
      dim.ManAngle = turn;
    }
    return UpdateEntity(dim);
  }
  TWallDimSub point;
  InitWallDimSub(point);
  if (!ReadWallDimSub(point, pick.Point)) return false;
  point.SetSlotFlags(pick.Slot, flags);
  if (offset != nullptr) {
    point.SetSlotOffset(pick.Slot, *offset);
    point.SetSlotTurn(pick.Slot, turn);
  }
  return WriteWallDimSub(point);
}

// Fetches the picked dimension again from its address. The type check catches an address that now
// holds something else, and s.record is replaced only on success.
bool ReadPicked(TWallDimState& s) {
  TEntityRecord again;
  if (!ReadEntity(again, s.record.addr) || again.type != TEntityType::wallDim) return false;
  s.record = again;
  return true;
}

// The found text hidden (flags 3) while it is being moved, the old flags kept.
void HideText(TWallDimState& s) {
  // The order is needed: the flags are read first, the old picture is erased, then the text is
  // hidden, the record read again and drawn. If the first reads fail, hidden stays clear and a
  // later ShowText does nothing. No undo step is opened here, so ShowText must put the flags back
  // before the real change is journalled.
  std::int16_t flags = 0;
  if (!ReadPicked(s) || !SlotFlags(s.pick, s.record, flags)) return;
  DrawDimension(s.record, kDrawErase);
  s.hiddenFlags = flags;
  SetSlot(s.pick, s.record, 3, nullptr, 0);
  ReadPicked(s);
  s.hidden = 1;
  DrawDimension(s.record, kDrawDraw);
}

// The old flags back, the wall dimension drawn.
void ShowText(TWallDimState& s, bool redraw) {
  // Does nothing when no text is hidden, so Leave can call it in any step. The mark is cleared
  // before the read, so a dimension that has gone is not tried again. Callers pass redraw false
  // when they erase and draw the dimension themselves right after.
  if (!s.hidden) return;
  s.hidden = 0;
  if (!ReadPicked(s)) return;
  if (redraw) DrawDimension(s.record, kDrawErase);
  SetSlot(s.pick, s.record, s.hiddenFlags, nullptr, 0);
  ReadPicked(s);
  if (redraw) DrawDimension(s.record, kDrawDraw);
}

void PutTextSize(TWallDimState& s) {
  // Ends the size override that Ask sets for dragging the text box; the flag makes a second call
  // harmless to the setting.
  if (!s.textSizeSaved) return;
  Settings().SetReal(ds::kDimTextSize, s.savedTextSize);
  s.textSizeSaved = 0;
}

// Picks the Target-th text at the pick point; true when one was found and hidden.
bool PickText(TWallDimState& s) {
  if (!ReadPicked(s)) return false;
  // PickWallDimText reports how many texts lie at the pick point in Count. Fewer than Target means
  // the wanted one does not exist, and nothing gets hidden.
  PickWallDimText(s.record, s.pick);
  if (s.pick.Count < s.pick.Target) return false;
  HideText(s);
  return true;
}

// The step changes to kTextPlace only when a text was found under the point. Otherwise the menu
// stays and the user can point again.
void TextPointGiven(TWallDimState& s, const TVec3& at) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, 1);
  FilterAllowType(filter, static_cast<int>(TEntityType::wallDim));
  TEntityRecord dim;
  if (!PickNearestEntity(dim, at, filter, false)) return;
  s.record = dim;
  s.pick = TWallDimTextPick{};
  s.pick.PickX = at.x;
  s.pick.PickY = at.y;
  s.pick.Target = 1;
  if (PickText(s)) s.state = kTextPlace;
}

// Stores the picked text at its new place in one undo step. The hidden flags are put back first,
// so the journal keeps the dimension with its text as the user knew it and not with the flags 3.
void TextPlaced(TWallDimState& s, const TVec3& start) {
  ShowText(s, false);
  if (!ReadPicked(s)) {
    s.state = kMoveTexts;
    return;
  }
  BeginUndoStep();
  TEntityRecord wall;
  if (FindWallDimWall(s.record, wall)) JournalEntityChanged(wall);
  JournalEntityChanged(s.record);
  DrawDimension(s.record, kDrawErase);
  std::int16_t flags = 0;
  SlotFlags(s.pick, s.record, flags);
  // Turns the shift from the anchor back by the base angle, so it is stored in the text's own
  // frame. With base angle half pi and the new start 5 above the anchor, dx is 0 and dy 5, and the
  // stored offset is (5, 0). The turn is likewise stored as a difference from the base angle.
  const double a = -double{s.pick.BaseAngle};
  const double dx = double{start.x} - s.pick.Anchor.x, dy = double{start.y} - s.pick.Anchor.y;
  const TVec3 offset{Single(dx * std::cos(a) - dy * std::sin(a)), Single(dx * std::sin(a) + dy * std::cos(a)), 0};
  SetSlot(s.pick, s.record, static_cast<std::int16_t>(flags | kSlotByHand), &offset,
          Single(double{s.pick.TextAngle} - s.pick.BaseAngle));
  ReadPicked(s);
  DrawDimension(s.record, kDrawDraw);
  EndUndoStep(kStepLabel);
  s.state = kMoveTexts;
}

void TextReset(TWallDimState& s) {
  ShowText(s, false);
  if (!ReadPicked(s)) return;
  BeginUndoStep();
  TEntityRecord wall;
  if (FindWallDimWall(s.record, wall)) JournalEntityChanged(wall);
  JournalEntityChanged(s.record);
  DrawDimension(s.record, kDrawErase);
  // Replaces all the flags, so the mark for a hand place goes as well. The stored offset and turn
  // are left as they are.
  SetSlot(s.pick, s.record, kSlotShown, nullptr, 0);
  ReadPicked(s);
  DrawDimension(s.record, kDrawDraw);
  EndUndoStep(kStepLabel);
}

// ---- Creating ----------------------------------------------------------------------------------

bool TextSizeUsable() {
  // The size divides every stored distance in WallDimStyleFromSettings, so zero, negative and
  // non-finite values are refused with a message.
  const float size = Settings().Real(ds::kDimTextSize);
  if (std::isfinite(size) && size > 0) return true;
  ShowInfoMessage(kNoTextSize);
  return false;
}

// The offset of the dimension line from the picked side of one wall, and its direction.
void LineOffset(const TWallDimState& s, const TEntityRecord& wall, const TWallDimStretch& stretch, float& distance,
                TVec3& direction) {
  // Distance 0 makes WallDimStyleFromSettings fall back to the set first distance, which is what
  // happens when no line was picked.
  distance = 0;
  direction = TVec3{};
  if (!s.chain) return;
  const TWallAxis& axis = wall.Bound;
  const TVec3 p = SidePoint(axis, stretch.plusSide, stretch.start);
  const double angle = Direction(s.lineA, s.lineB);
  // The offset is measured square to the rows, not to the wall. For a side point at (0, 0) and a
  // level line through (0, 30) the foot is (0, 30), the distance 30 and the direction (0, 1).
  const TVec3 foot = Foot(p, s.lineA, angle);
  const double dx = double{foot.x} - p.x, dy = double{foot.y} - p.y, d = std::hypot(dx, dy);
  if (d > 0) {
    distance = Single(d);
    direction = TVec3{Single(dx / d), Single(dy / d), axis.base};
  } else {
    // On the side itself: the rows go away from the wall.
    const TVec3 q = SidePoint(axis, !stretch.plusSide, stretch.start);
    const double ox = double{p.x} - q.x, oy = double{p.y} - q.y, o = std::hypot(ox, oy);
    direction = o > 0 ? TVec3{Single(ox / o), Single(oy / o), axis.base} : TVec3{0, 0, axis.base};
  }
}

// Makes the wall dimensions of the picked walls in one undo step, one group.
void CreateChain(TWallDimState& s) {
  // Both ways out set wallCount to 0, so the next pick starts a new chain even after a refusal.
  if (s.wallCount == 0 || !TextSizeUsable()) {
    s.wallCount = 0;
    return;
  }
  const float size = Settings().Real(ds::kDimTextSize);
  BeginUndoStep();
  // The layer's open group is closed before the first dimension is added, so the new ones do not
  // join an earlier group. Restyle later uses the group to find the dimensions that belong
  // together.
  CloseLayerGroup(Settings().CurrentLayer());
  for (int i = 0; i < s.wallCount; ++i) {
    TEntityRecord wall;
    // The user may have run other commands since the pick, so the address is checked again. An
    // unreadable wall is reported and skipped, and the others still get their dimensions.
    if (!ReadEntity(wall, s.walls[i].wall) || wall.type != TEntityType::wall) {
      ReportStoreError(i == 0 ? kWallDimWallUnreadable : kErrorFurtherWall);
      continue;
    }
    const TWallDimStretch& stretch = s.walls[i].stretch;
    const bool arc = wall.Bound.curved != 0;
    float offset = 0;
    TVec3 direction{};
    // An arc's offset was found by ArcOffset from the radius; a straight wall gets its own
    // distance to the common line, so walls set back from each other still have their rows in one
    // line.
    if (arc) {
      offset = s.offset;
      direction = s.offsetDirection;
    } else {
      LineOffset(s, wall, stretch, offset, direction);
    }
    TWallDimRequest request;
    InitEntityRecord(request.style, TEntityType::wallDim);
    // The chained bit needs both rows along the wall and more than one picked wall.
    WallDimStyleFromSettings(s.defaults, request.style, size, offset,
                             s.defaults.Flag(at::kAlongWall) && s.wallCount > 1, arc);
    TTextSettings text;
    ReadTextSettings(3, text);
    request.style.WinFont = text.WinFont ? 1 : 0;
    request.plusSide = stretch.plusSide;
    request.startItem = stretch.startItem;
    request.endItem = stretch.endItem;
    request.sillTexts = s.defaults.Flag(at::kSillTexts);
    TEntityRecord dim;
    if (!CreateWallDimension(wall, request, dim)) continue;
    // CreateWallDimension gives its own orientation; with a picked line the rows must go towards
    // that line, so the normal is replaced and the dimension erased and drawn around the change.
    if (s.chain && !arc) {
      DrawDimension(dim, kDrawErase);
      dim.Normal = direction;
      UpdateEntity(dim);
      DrawDimension(dim, kDrawDraw);
    }
    TakeTextStyle(dim);
  }
  EndUndoStep(kStepLabel);
  s.wallCount = 0;
}

// ---- Restyling ---------------------------------------------------------------------------------

// One wall dimension given the settings, its own offset of the line, and rebuilt from its wall.
void RestyleOne(TWallDimState& s, TEntityRecord& dim) {
  // The record's Size is used as the divisor for the distances, so a dimension without a usable
  // one is left unchanged. Restyle opens the undo step around this call.
  if (!(std::isfinite(dim.Size) && dim.Size > 0)) return;
  JournalEntityChanged(dim);
  DrawDimension(dim, kDrawErase);
  const bool arc = dim.Bound.curved != 0;
  // Bit 0 of Orientation is clear for the plus side.
  const bool plusSide = (dim.Orientation & 1) == 0;
  float offset = 0;
  TVec3 direction{};
  if (arc) {
    offset = s.offset;
    direction = s.offsetDirection;
  } else if (s.chain) {
    // LineOffset reads only Bound from the wall, so a bare record carrying the dimension's own
    // axis is enough and the real wall need not be found.
    TEntityRecord wall;
    wall.Bound = dim.Bound;
    TWallDimStretch stretch;
    stretch.plusSide = plusSide;
    stretch.start = dim.Bound.back;
    stretch.end = dim.Bound.front;
    LineOffset(s, wall, stretch, offset, direction);
  }
  // Restyling one member must not take it out of its chain. WallDimStyleFromSettings is called
  // with chained false and clears the bit, so the old value is put back afterwards.
  const std::int16_t chained = static_cast<std::int16_t>(dim.WallAlign & 2);
  WallDimStyleFromSettings(s.defaults, dim, dim.Size, offset, false, arc);
  dim.WallAlign = static_cast<std::int16_t>((dim.WallAlign & ~2) | chained);
  if (!arc) {
    if (s.chain) {
      dim.Normal = direction;
    } else {
      // Without a picked line the rows go square to the line from the stretch's start to its end.
      // For a wall running along +x the plus side gives (0, -1) and the minus side (0, 1). A
      // stretch of no length is treated as running along +x to avoid dividing by zero.
      const TWallAxis& axis = dim.Bound;
      const TVec3 p = AxisLocalToWorld(axis, TVec3{axis.dis, axis.back, axis.base});
      const TVec3 q = AxisLocalToWorld(axis, TVec3{axis.dis, axis.front, axis.base});
      const double l = std::hypot(double{q.x} - p.x, double{q.y} - p.y);
      const double dx = l > 0 ? (double{q.x} - p.x) / l : 1, dy = l > 0 ? (double{q.y} - p.y) / l : 0;
      const double k = plusSide ? 1 : -1;
      dim.Normal = TVec3{Single(k * dy), Single(-k * dx), dim.Bound.base};
    }
  } else if (s.chain) {
    // For an arc only the sign in x is taken; the rest of the normal stays as it was.
    dim.Normal.x = direction.x;
  }
  // Stored before the rebuild, so that the chains are made for a record that already has the new
  // style.
  UpdateEntity(dim);
  if (!arc) TakeTextStyle(dim);
  bool deleted = false;
  UpdateWallDimension(dim, deleted);
  // UpdateWallDimension deletes the dimension when an item bounding its stretch has gone; there is
  // then nothing to draw.
  if (!deleted) DrawDimension(dim, kDrawDraw);
}

// An arc's dimension is restyled alone, a straight one together with its whole group, since the
// group shares one dimension line. All of it is one undo step.
void Restyle(TWallDimState& s) {
  BeginUndoStep();
  TEntityRecord dim;
  if (!ReadEntity(dim, s.record.addr)) {
    ReportStoreError(kErrorMemberUnreadable);
  } else if (dim.Bound.curved != 0) {
    RestyleOne(s, dim);
  } else {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterGroup(filter, dim);
    FilterAllowType(filter, static_cast<int>(TEntityType::wallDim));
    // The addresses are collected before anything is changed, because RestyleOne rewrites members
    // and may delete them while the filter would still be walking.
    std::vector<TEntityAddress> members;
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
      members.push_back(r.addr);
    for (const TEntityAddress& a : members) {
      TEntityRecord member;
      if (!ReadEntity(member, a)) {
        ReportStoreError(kErrorMemberUnreadable);
        continue;
      }
      RestyleOne(s, member);
    }
  }
  EndUndoStep(kStepLabel);
}

// ---- Picking walls -------------------------------------------------------------------------------

void ClearHighlights() { RedrawSelectionHighlight(true, true); }

bool PickWall(const TVec3& at, TEntityRecord& wall) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, 1);
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  return PickNearestEntity(wall, at, filter, false);
}

// The line ends extended over the stretch of a further wall.
void ExtendLine(TWallDimState& s, const TEntityRecord& wall, const TWallDimStretch& stretch) {
  // The first wall sets the row direction and the line; each further wall only lengthens it. The
  // side points of a further wall are dropped onto the line and the outermost of the four points
  // become the new ends. With a line from (0, 0) to (100, 0) and a wall side from (150, -20) to
  // (250, -20), the line then runs to (250, 0).
  const TWallAxis& axis = wall.Bound;
  const TVec3 a = SidePoint(axis, stretch.plusSide, stretch.start), b = SidePoint(axis, stretch.plusSide, stretch.end);
  if (s.wallCount == 0) {
    s.rowAngle = Single(s.defaults.Flag(at::kAlongWall) ? Direction(a, b) : ModeAngle(s.defaults));
    s.lineA = a;
    s.lineB = Foot(b, a, s.rowAngle);
    return;
  }
  const double angle = s.rowAngle;
  const TVec3 ends[] = {s.lineA, s.lineB, Foot(a, s.lineA, angle), Foot(b, s.lineA, angle)};
  // Ends are compared by the coordinate that changes more along the rows; on upright rows x would
  // be the same for all points and give no order.
  const bool byX = std::fabs(std::cos(angle)) >= std::fabs(std::sin(angle));
  const auto key = [byX](const TVec3& p) { return byX ? p.x : p.y; };
  TVec3 low = ends[0], high = ends[0];
  for (const TVec3& p : ends) {
    if (key(p) < key(low)) low = p;
    if (key(p) > key(high)) high = p;
  }
  s.lineA = low;
  s.lineB = high;
}

// The angle between the wall and the row direction is not a right angle.
bool WallAcrossRows(const TWallDimState& s, const TEntityRecord& wall, const TWallDimStretch& stretch) {
  // True when the wall stands within one degree of square to the rows, where it would have no
  // length along them; callers then refuse the wall. A wall at 90.5 degrees with rows at 0 is
  // refused, one at 88 is taken.
  double rows = 0;
  const double wallAngle = WallDirection(wall.Bound, (stretch.start + stretch.end) / 2);
  if (s.wallCount > 0) {
    rows = s.rowAngle;
  } else if (s.defaults.Flag(at::kAlongWall)) {
    // For the first wall with rows along the wall the difference is 0, so it is never refused
    // here.
    rows = wallAngle;
  } else {
    rows = ModeAngle(s.defaults);
  }
  // Brings the difference into -pi to pi, and the inner fabs makes plus and minus a quarter turn
  // count alike.
  double a = std::remainder(wallAngle - rows, 2 * double{Pi});
  return std::fabs(std::fabs(a) - double{HalfPi}) <= kOneDegree;
}

bool InChain(const TWallDimState& s, const TEntityRecord& wall) {
  for (int i = 0; i < s.wallCount; ++i)
    if (SameAddress(s.walls[i].wall, wall.addr)) return true;
  return false;
}

void AddToChain(TWallDimState& s, const TEntityRecord& wall, const TWallDimStretch& stretch) {
  // Must come before the count goes up, as ExtendLine takes a count of zero for the first wall.
  // The caller makes sure that there is a free entry in walls.
  ExtendLine(s, wall, stretch);
  s.walls[s.wallCount].wall = wall.addr;
  s.walls[s.wallCount].stretch = stretch;
  ++s.wallCount;
}

// The line through the picked position: the offset of an arc's rows, or the chain's line.
void LineThrough(TWallDimState& s, const TVec3& at) {
  // Moves the line to the picked point but keeps the row direction found from the first wall. The
  // second point only carries the direction; the line's ends no longer matter from here on.
  const double angle = s.rowAngle;
  s.lineA = at;
  s.lineB = TVec3{Single(at.x + kLineProbe * std::cos(angle)), Single(at.y + kLineProbe * std::sin(angle)), at.z};
}

// Compares the point's distance from the arc's centre with the radius of the picked side. With dis
// 500, width 24 and the plus side the radius is 512: a point at 600 gives offset 88 and sign 1, a
// point at 400 gives 112 and sign -1.
void ArcOffset(TWallDimState& s, const TWallAxis& axis, bool plusSide, const TVec3& at) {
  const double r = std::hypot(double{at.x} - axis.vecx, double{at.y} - axis.vecy);
  const double side = std::fabs(double{axis.dis} + (plusSide ? 1 : -1) * double{axis.width} / 2);
  const double d = r - side;
  s.offset = Single(std::fabs(d));
  s.offsetDirection = TVec3{d < 0 ? -1.0f : 1.0f, 0, axis.base};
}

// A point in a menu state.
void MenuPoint(TWallDimState& s, const TVec3& at) {
  // A wall under the point is tried first and makes a new dimension; only without one is a wall
  // dimension looked for and restyled. With position picking off, either is done at once; with it
  // on, the pick only leads to a step that asks for the position.
  TEntityRecord wall;
  const bool picking = s.defaults.Flag(at::kPickPosition);
  if (PickWall(at, wall)) {
    TWallDimStretch stretch;
    if (!FindPickedStretch(wall, at, stretch)) return;
    if (!picking) {
      s.chain = 0;
      s.offset = 0;
      s.wallCount = 0;
      s.walls[0] = TChainWall{wall.addr, stretch};
      s.wallCount = 1;
      CreateChain(s);
      return;
    }
    if (wall.Bound.curved != 0) {
      ClearHighlights();
      // Stored before the step changes, because the position steps and PositionKey return to this
      // menu.
      s.menuState = s.state;
      s.wallCount = 0;
      s.walls[0] = TChainWall{wall.addr, stretch};
      s.wallCount = 1;
      SetRubberBandCircle(TVec3{wall.Bound.vecx, wall.Bound.vecy, wall.Bound.base}, false, CurrentEntityStyle().color,
                          false);
      s.state = kRadiusCreate;
      return;
    }
    if (WallAcrossRows(s, wall, stretch)) return;
    ClearHighlights();
    s.menuState = s.state;
    // The count must be zero before AddToChain, otherwise the line and row angle of an earlier
    // chain would be extended.
    s.wallCount = 0;
    s.chain = 1;
    AddToChain(s, wall, stretch);
    DrawEntityHighlight(true, wall, true, false);
    s.state = kLinePositionChain;
    return;
  }
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, 1);
  FilterAllowType(filter, static_cast<int>(TEntityType::wallDim));
  TEntityRecord dim;
  if (!PickNearestEntity(dim, at, filter, false)) return;
  s.record = dim;
  if (!picking) {
    s.chain = 0;
    s.offset = 0;
    Restyle(s);
    return;
  }
  s.menuState = s.state;
  if (dim.Bound.curved != 0) {
    s.state = kRadiusRestyle;
    SetRubberBandCircle(TVec3{dim.Bound.vecx, dim.Bound.vecy, dim.Bound.base}, false, CurrentEntityStyle().color, false);
    return;
  }
  // The line ends over the whole group.
  TEntityFilter group;
  InitEntityFilter(group);
  SetFilterGroup(group, dim);
  FilterAllowType(group, static_cast<int>(TEntityType::wallDim));
  s.wallCount = 0;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(group); ReadEntity(r, a); a = NextFilteredEntity(r, group)) {
    // Builds the line for the rubber band from the members' own axes. The count is set to 1 only
    // to tell ExtendLine that the line has begun; no entry of walls is filled, so it goes back to
    // 0 after the loop.
    TEntityRecord side;
    side.Bound = r.Bound;
    TWallDimStretch stretch;
    stretch.plusSide = (r.Orientation & 1) == 0;
    stretch.start = r.Bound.back;
    stretch.end = r.Bound.front;
    ExtendLine(s, side, stretch);
    s.wallCount = 1;
  }
  s.wallCount = 0;
  s.chain = 1;
  s.state = kLinePositionGroup;
}

// ---- Menus -------------------------------------------------------------------------------------

void Lit(int key, std::int16_t label, bool on, bool enabled = true) { SetToggleKeyLabel(key, label, on, enabled); }

void ShowTextInfo() {
  const TDrawingSettings& d = Settings();
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(219));
  AppendPaperLength(text, kShortStringMax, d.Real(ds::kDimTextSize));
  AppendMessageText(text, kShortStringMax, Msg(220));
  AppendInteger(text, kShortStringMax, d.Short(ds::kDimTextWeight));
  AppendMessageText(text, kShortStringMax, Msg(848));
  AppendAngle(text, kShortStringMax, true, d.Real(ds::kDimTextSlant));
  AppendMessageText(text, kShortStringMax, Msg(847));
  AppendReal(text, kShortStringMax, d.Real(ds::kDimTextAspect));
  AppendMessageText(text, kShortStringMax, Msg(1320));
  AppendLength(text, kShortStringMax, d.Real(ds::kDimTextOffset));
  ShowInfoText(text.View());
}

// The second value depends on the tick kind: the ratio for kind 0, the weight for kind 1, and none
// for others, matching what key 6 edits in the menu.
void ShowDelimiterInfo() {
  const TDrawingSettings& d = Settings();
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(219));
  AppendReal(text, kShortStringMax, d.Real(ds::kDimArrowSize));
  if (d.Short(ds::kDimTickKind) == 0) {
    AppendMessageText(text, kShortStringMax, Msg(847));
    AppendReal(text, kShortStringMax, d.Real(ds::kDimArrowRatio));
  } else if (d.Short(ds::kDimTickKind) == 1) {
    AppendMessageText(text, kShortStringMax, Msg(220));
    AppendInteger(text, kShortStringMax, d.Short(ds::kDimTickWeight));
  }
  ShowInfoText(text.View());
}

// Key numbers and the conditions for showing a key must match MenuKey, which tests the same
// settings again. The back key is not labelled here; Ask adds it through ShowExitKey.
void Labels(TWallDimState& s) {
  const TWallDimDefaults& d = s.defaults;
  const TDrawingSettings& ds_ = Settings();
  switch (s.state) {
    case kMain:
      ShowMenuTitle(Msg(6131));
      Lit(4, Msg(2832), d.Flag(at::kAlongWall));
      Lit(5, Msg(2833), !d.Flag(at::kAlongWall));
      Lit(7, Msg(2834), d.Flag(at::kPartsRow));
      Lit(8, Msg(2835), d.Flag(at::kInnerRow));
      Lit(9, Msg(2836), d.Flag(at::kOuterRow));
      Lit(10, Msg(2837), d.Flag(at::kPartsNearer));
      Lit(12, Msg(2878), d.Flag(at::kPickPosition));
      Lit(13, Msg(2879), d.Flag(at::kOpeningMiddles));
      if (d.Flag(at::kOpeningMiddles)) SetKeyLabel(14, Msg(2840), true);
      SetKeyLabel(15, Msg(2841), true);
      SetKeyLabel(16, Msg(2842), true);
      SetKeyLabel(17, Msg(2843), true);
      SetKeyLabel(18, Msg(6176), true);
      SetKeyLabel(19, Msg(6521), true);
      break;
    case kDirection: {
      ShowMenuTitle(Msg(6132));
      const std::int16_t mode = d.Short(at::kDirectionMode);
      Lit(1, Msg(2847), mode == kWallDimRowsVertical);
      Lit(2, Msg(2848), mode == kWallDimRowsHorizontal);
      SetKeyLabel(3, Msg(2849), true);
      break;
    }
    case kTexts:
      ShowMenuTitle(Msg(6134));
      ShowTextInfo();
      SetKeyLabel(6, Msg(2857), true);
      SetKeyLabel(7, Msg(2860), true);
      SetKeyLabel(9, Msg(6151), true);
      SetKeyLabel(12, Msg(2858), true);
      SetKeyLabel(15, Msg(6820), true);
      break;
    case kDelimiters: {
      ShowMenuTitle(Msg(6135));
      ShowDelimiterInfo();
      const std::int16_t kind = ds_.Short(ds::kDimTickKind);
      Lit(1, Msg(2866), kind == 0);
      Lit(2, Msg(2867), kind == 1);
      Lit(3, Msg(2868), kind == 2);
      Lit(4, Msg(6150), d.Short(at::kDelimiterFlag) != 0);
      SetKeyLabel(5, Msg(2870), true);
      if (kind == 0) SetKeyLabel(6, Msg(2871), true);
      if (kind == 1) SetKeyLabel(6, Msg(2872), true);
      SetKeyLabel(10, Msg(2869), true);
      break;
    }
    case kExtensions: {
      ShowMenuTitle(Msg(6139));
      const bool fixed = d.Short(at::kExtensionMode) == kWallDimExtensionFixed;
      Lit(2, Msg(2846), !fixed);
      Lit(3, Msg(2865), fixed);
      if (fixed) {
        Lit(4, Msg(2874), d.Flag(at::kFixedGap));
        Lit(5, Msg(2875), !d.Flag(at::kFixedGap));
      }
      SetKeyLabel(6, Msg(2876), true);
      if (fixed) SetKeyLabel(7, Msg(2877), true);
      break;
    }
    case kMiddleLine: {
      ShowMenuTitle(Msg(6133));
      const std::int16_t bits = d.Short(at::kMiddleBits);
      Lit(1, Msg(6070), (bits & 2) != 0);
      Lit(2, Msg(6071), (bits & 4) != 0);
      Lit(3, Msg(6072), (bits & 8) != 0);
      break;
    }
    case kSillTexts: {
      ShowMenuTitle(Msg(6136));
      const bool on = d.Flag(at::kSillTexts);
      Lit(1, Msg(2855), on);
      if (on) {
        SetKeyLabel(3, Msg(2856), true);
        SetKeyLabel(12, Msg(2859), true);
      }
      break;
    }
    case kRecessTexts: {
      ShowMenuTitle(Msg(6137));
      const bool on = d.Flag(at::kRecessTexts);
      Lit(1, Msg(6140), on);
      if (on) {
        // Keys 3 to 10 take eight consecutive messages, 6141 for key 3 up to 6148 for key 10, so
        // the messages must stay in the order of the recess texts.
        for (int k = 3; k <= 10; ++k) SetKeyLabel(k, static_cast<std::int16_t>(Msg(6141) + k - 3), true);
        SetKeyLabel(12, Msg(6149), true);
      }
      break;
    }
    case kDistances:
      ShowMenuTitle(Msg(6176));
      SetKeyLabel(1, Msg(6177), true);
      SetKeyLabel(2, Msg(6178), true);
      SetKeyLabel(3, Msg(6179), true);
      Lit(5, Msg(6180), d.Flag(at::kDimension12));
      Lit(6, Msg(6181), d.Flag(at::kDimension3));
      Lit(7, Msg(6182), d.Flag(at::kDimensionRecesses));
      Lit(9, Msg(6278), d.Flag(at::kSill3AtBottom));
      Lit(10, Msg(6279), !d.Flag(at::kSill3AtBottom));
      Lit(11, Msg(6280), d.Flag(at::kSill12AtBottom));
      Lit(12, Msg(6281), !d.Flag(at::kSill12AtBottom));
      SetKeyLabel(14, Msg(2844), true);
      break;
    case kMoveTexts:
      ShowMenuTitle(Msg(6521));
      SetKeyLabel(1, Msg(2845), true);
      break;
    default: break;
  }
}

std::int16_t AskPoint(TWallDimState& s) {
  std::int16_t result = kModeLeave;
  // Cleared for each request, so that Step can't take a point or key left from the input before.
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// The five dimension settings of the position input, set and put back.
void SetLineInputSettings(TWallDimState& s) {
  // Makes the rubber band look like the rows being placed. It must be followed by
  // PutLineInputSettings before it runs again, or the temporary values would be saved as the
  // user's.
  TDrawingSettings& d = Settings();
  s.savedDirection = d.Short(ds::kDimDirection);
  s.savedDirectionAngle = d.Real(ds::kDimDirectionAngle);
  s.savedBaselineAuto = d.Byte(ds::kDimBaselineAuto);
  s.savedExtOffset = d.Real(ds::kDimExtOffset);
  s.savedExtBeyond = d.Real(ds::kDimExtBeyond);
  std::int16_t direction = 2;
  if (!s.defaults.Flag(at::kAlongWall)) {
    // Turns the direction mode into the drawing's own numbering: mode 0 becomes 1, mode 1 becomes
    // 0 and mode 2 becomes 3, and a mode out of range is treated as 2. Rows along the wall keep 2,
    // and only direction 3 needs the angle.
    static constexpr std::int16_t kByMode[] = {1, 0, 3};
    const std::int16_t mode = s.defaults.Short(at::kDirectionMode);
    direction = kByMode[mode >= 0 && mode <= 2 ? mode : 2];
    if (direction == 3) d.SetReal(ds::kDimDirectionAngle, s.defaults.Real(at::kFreeAngle));
  }
  d.SetShort(ds::kDimDirection, direction);
  d.SetByte(ds::kDimBaselineAuto, 0);
  d.SetReal(ds::kDimExtOffset, 0);
  d.SetReal(ds::kDimExtBeyond, d.Real(ds::kDimTextSize));
  s.lineInput = 1;
}

void PutLineInputSettings(TWallDimState& s) {
  // The flag makes this safe to call from both Step and Leave: the values go back once, and later
  // calls do not overwrite newer settings.
  if (!s.lineInput) return;
  s.lineInput = 0;
  TDrawingSettings& d = Settings();
  d.SetShort(ds::kDimDirection, s.savedDirection);
  d.SetReal(ds::kDimDirectionAngle, s.savedDirectionAngle);
  d.SetByte(ds::kDimBaselineAuto, s.savedBaselineAuto);
  d.SetReal(ds::kDimExtOffset, s.savedExtOffset);
  d.SetReal(ds::kDimExtBeyond, s.savedExtBeyond);
}

std::int16_t AskColour(TWallDimState& s, std::int16_t value) {
  std::int16_t result = kModeLeave;
  s.word = value;
  RequestGetColour(&s.word, kColourPrompt, s.colourBlock, result);
  return result;
}

std::int16_t AskLength(TWallDimState& s, float value, std::int16_t prompt) {
  std::int16_t result = kModeLeave;
  s.real = value;
  RequestGetLength(&s.real, prompt, 0, s.lengthBlock, result);
  return result;
}

std::int16_t AskString(TWallDimState& s, const TShortString& value, int max) {
  std::int16_t result = kModeLeave;
  ShowPromptMessage(kStringPrompt);
  s.text = value;
  RequestGetString(&s.text, static_cast<std::int16_t>(max), s.stringBlock, result);
  return result;
}

// Issues the request for the current step and returns at once with its result. The answer is
// handled by the case with the same step in Step, so the two switches must be changed together.
std::int16_t Ask(TWallDimState& s) {
  TDrawingSettings& d = Settings();
  std::int16_t result = kModeLeave;
  if (IsMenuState(s.state)) {
    ClearKeyMenu();
    Labels(s);
    ShowExitKey();
    ShowPromptMessage(s.state == kMoveTexts ? Msg(6580) : kMenuPrompt);
    return AskPoint(s);
  }
  switch (s.state) {
    case kFreeAngle:
      s.real = s.defaults.Real(at::kFreeAngle);
      RequestGetAngle(&s.real, Msg(6450), 0, s.angleBlock, result);
      return result;
    case kTextOffset: return AskLength(s, d.Real(ds::kDimTextOffset), Msg(6152));
    case kTextColour: {
      std::int16_t colour = d.Short(ds::kDimTextColour);
      // A text colour outside 1 to 15 is not offered for editing; the input starts from the
      // current drawing colour instead.
      if (colour < 1 || colour > 15) colour = CurrentEntityStyle().color;
      return AskColour(s, colour);
    }
    case kArrowSize:
      s.real = d.Real(ds::kDimArrowSize);
      RequestGetReal(&s.real, 10, Msg(6456), 0, s.realBlock, result);
      return result;
    case kArrowRatio:
      s.real = d.Real(ds::kDimArrowRatio);
      RequestGetReal(&s.real, 10, Msg(6457), 0, s.realBlock, result);
      return result;
    case kTickWeight:
      s.word = d.Short(ds::kDimTickWeight);
      RequestGetInteger(&s.word, 3, Msg(6458), 1, s.integerBlock, result);
      return result;
    case kTickColour: return AskColour(s, d.Short(ds::kDimTickColour));
    case kExtBeyond: return AskLength(s, d.Real(ds::kDimExtBeyond), Msg(6461));
    case kExtOffset: return AskLength(s, d.Real(ds::kDimExtOffset), Msg(6462));
    // The limit of 8 characters, like the 11 of the floor suffix, is repeated in Step where the
    // text is stored; both places must agree.
    case kSillPrefix: return AskString(s, s.defaults.String(at::kSillPrefix, 8), 8);
    case kSillColour: return AskColour(s, s.defaults.Short(at::kSillColour));
    case kFloorSuffix: return AskString(s, s.defaults.String(at::kFloorSuffix, 11), 11);
    case kRecessColour: return AskColour(s, s.defaults.Short(at::kRecessColour));
    case kFirstDistance: return AskLength(s, s.defaults.Real(at::kFirstDistance), Msg(6459));
    case kSecondDistance: return AskLength(s, s.defaults.Real(at::kSecondDistance), Msg(6459));
    case kOuterDistance: return AskLength(s, s.defaults.Real(at::kOuterDistance), Msg(6459));
    case kOvershoot: return AskLength(s, d.Real(ds::kDimOvershoot), Msg(6460));
    case kExplode:
      ClearKeyMenu();
      ShowExitKey();
      InitEntityFilterAllLayers(s.filter);
      RequestSelection(Msg(6520), &s.filter, &s.polygon, s.selection, result);
      return result;
    case kLinePositionChain:
    case kLinePositionGroup: {
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(s.state == kLinePositionChain ? Msg(6073) : Msg(6074));
      SetLineInputSettings(s);
      const float p1[3] = {s.lineA.x, s.lineA.y, s.lineA.z}, p2[3] = {s.lineB.x, s.lineB.y, s.lineB.z};
      s.lineBlock = TRubberBandBoxRequest{};
      RequestRubberBandBox(p1, p2, s.lineBlock, result);
      return result;
    }
    case kRadiusCreate:
    case kRadiusRestyle:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(6074));
      return AskPoint(s);
    case kTextPlace: {
      ClearKeyMenu();
      SetKeyLabel(2, Msg(6578), true);
      if (s.pick.Count > 1) SetKeyLabel(5, Msg(6579), true);
      SetKeyLabel(7, Msg(6584), true);
      ShowExitKey();
      ShowPromptMessage(Msg(6582));
      // The user's size is saved only when no override is active, then replaced with the height of
      // the picked text so the dragged box has the right size. Step puts it back before it handles
      // the answer.
      if (!s.textSizeSaved) {
        s.savedTextSize = d.Real(ds::kDimTextSize);
        s.textSizeSaved = 1;
      }
      d.SetReal(ds::kDimTextSize, s.pick.Height);
      s.textBlock = TRubberBandPointRequest{};
      RequestRubberBandPoint(s.pick.Width, s.pick.TextAngle, s.textBlock, result);
      // The box is dragged by its middle.
      return result;
    }
    case kTextTurn:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(6581));
      // Shows the text's box at its start while the angle is being pointed; Step removes it again
      // with ResetCursorEcho.
      SetRubberBandBox(s.pick.TextStart, s.pick.TextStart,
                       TVec3{Single(s.pick.TextStart.x + s.pick.Width), Single(s.pick.TextStart.y + s.pick.Height),
                             s.pick.TextStart.z},
                       CurrentEntityStyle().color, false);
      return AskPoint(s);
    case kGlobalCommand: RequestGlobalCommand(s.commandWord, s.commandWord, result); return result;
    case kZoneLayer:
      ShowPromptMessage(Msg(3105));
      RequestZoneLayerMode(s.zoneBlock, result);
      return result;
    default:
      // Steps 112 to 118 edit the prefixes 0 to 6, each up to 7 characters. Step 119, the floor
      // suffix, has its own case above with a longer limit.
      if (s.state >= kRecessPrefix && s.state < kFloorSuffix)
        return AskString(s, s.defaults.RecessPrefix(s.state - kRecessPrefix), 7);
      return kModeLeave;
  }
}

// Switching off the last row that is on switches it back on.
void ToggleRow(TWallDimDefaults& d, int row) {
  d.SetFlag(row, !d.Flag(row));
  if (!d.Flag(at::kPartsRow) && !d.Flag(at::kInnerRow) && !d.Flag(at::kOuterRow)) d.SetFlag(row, true);
}

void Toggle(TWallDimDefaults& d, int offset) { d.SetFlag(offset, !d.Flag(offset)); }

// Turns a menu key into a setting or the next step. Keys without a case, or whose setting is off,
// change nothing, and the same menu is asked again.
void MenuKey(TWallDimState& s, int n) {
  TWallDimDefaults& d = s.defaults;
  TDrawingSettings& st = Settings();
  const auto back = [&](std::int32_t to) {
    if (n == 20) s.state = to;
  };
  switch (s.state) {
    case kMain:
      switch (n) {
        case 4: d.SetFlag(at::kAlongWall, true); break;
        case 5:
          d.SetFlag(at::kAlongWall, false);
          // Rows that do not follow the wall need a picked position, so this key switches picking
          // on. The reverse is kept under key 12: switching picking off puts the rows back along
          // the wall.
          d.SetFlag(at::kPickPosition, true);
          s.state = kDirection;
          break;
        case 7: ToggleRow(d, at::kPartsRow); break;
        case 8: ToggleRow(d, at::kInnerRow); break;
        case 9: ToggleRow(d, at::kOuterRow); break;
        case 10: Toggle(d, at::kPartsNearer); break;
        case 12:
          Toggle(d, at::kPickPosition);
          if (!d.Flag(at::kPickPosition)) d.SetFlag(at::kAlongWall, true);
          break;
        case 13: Toggle(d, at::kOpeningMiddles); break;
        case 14:
          if (d.Flag(at::kOpeningMiddles)) s.state = kMiddleLine;
          break;
        case 15: s.state = kTexts; break;
        case 16: s.state = kDelimiters; break;
        case 17: s.state = kExtensions; break;
        case 18: s.state = kDistances; break;
        case 19: s.state = kMoveTexts; break;
        case 20: s.state = kLeave; break;
        default: break;
      }
      break;
    case kDirection:
      if (n == 1 || n == 2) d.SetShort(at::kDirectionMode, static_cast<std::int16_t>(n - 1));
      if (n == 3) {
        d.SetShort(at::kDirectionMode, kWallDimRowsAtAngle);
        s.state = kFreeAngle;
      }
      back(kMain);
      break;
    case kTexts:
      if (n == 6) s.state = kSillTexts;
      if (n == 7) s.state = kRecessTexts;
      if (n == 9) s.state = kTextOffset;
      if (n == 12) s.state = kTextColour;
      if (n == 15) s.state = kTextStyle;
      back(kMain);
      break;
    case kDelimiters:
      if (n >= 1 && n <= 3) st.SetShort(ds::kDimTickKind, static_cast<std::int16_t>(n - 1));
      if (n == 4) d.SetShort(at::kDelimiterFlag, d.Short(at::kDelimiterFlag) != 0 ? 0 : 4);
      if (n == 5) s.state = kArrowSize;
      if (n == 6 && st.Short(ds::kDimTickKind) == 0) s.state = kArrowRatio;
      if (n == 6 && st.Short(ds::kDimTickKind) == 1) s.state = kTickWeight;
      if (n == 10) s.state = kTickColour;
      back(kMain);
      break;
    case kExtensions: {
      const bool fixed = d.Short(at::kExtensionMode) == kWallDimExtensionFixed;
      if (n == 2) d.SetShort(at::kExtensionMode, kWallDimExtensionDin);
      if (n == 3) d.SetShort(at::kExtensionMode, kWallDimExtensionFixed);
      if (n == 4 && fixed) d.SetFlag(at::kFixedGap, true);
      if (n == 5 && fixed) d.SetFlag(at::kFixedGap, false);
      if (n == 6) s.state = kExtBeyond;
      if (n == 7 && fixed) s.state = kExtOffset;
      back(kMain);
      break;
    }
    case kMiddleLine:
      // The bit follows the key number: key 1 flips 2, key 2 flips 4 and key 3 flips 8, which is
      // the mask 0x0E used for MidType.
      if (n >= 1 && n <= 3) d.SetShort(at::kMiddleBits, static_cast<std::int16_t>(d.Short(at::kMiddleBits) ^ (1 << n)));
      back(kMain);
      break;
    case kSillTexts:
      if (n == 1) Toggle(d, at::kSillTexts);
      if (n == 3 && d.Flag(at::kSillTexts)) s.state = kSillPrefix;
      if (n == 12 && d.Flag(at::kSillTexts)) s.state = kSillColour;
      back(kTexts);
      break;
    case kRecessTexts:
      if (n == 1) Toggle(d, at::kRecessTexts);
      // Key 3 leads to step 112 and key 10 to 119, which is the floor suffix.
      if (n >= 3 && n <= 10 && d.Flag(at::kRecessTexts)) s.state = kRecessPrefix + (n - 3);
      if (n == 12 && d.Flag(at::kRecessTexts)) s.state = kRecessColour;
      back(kTexts);
      break;
    case kDistances:
      if (n >= 1 && n <= 3) s.state = kFirstDistance + (n - 1);
      if (n == 5) Toggle(d, at::kDimension12);
      if (n == 6) Toggle(d, at::kDimension3);
      if (n == 7) Toggle(d, at::kDimensionRecesses);
      // These keys choose one of two places instead of flipping, so pressing the lit one again
      // changes nothing.
      if (n == 9 || n == 10) d.SetFlag(at::kSill3AtBottom, n == 9);
      if (n == 11 || n == 12) d.SetFlag(at::kSill12AtBottom, n == 11);
      if (n == 14) s.state = kOvershoot;
      back(kMain);
      break;
    case kMoveTexts:
      if (n == 1) s.state = kExplode;
      back(kMain);
      break;
    default: break;
  }
}

TVec3 PointOf(const float (&p)[3]) { return TVec3{p[0], p[1], p[2]}; }

// A key ending a position input: the back key returns to the menu, any other runs as a global
// command and comes back.
void PositionKey(TWallDimState& s, std::int16_t key) {
  // Giving up drops the picked walls and the chain mark, so nothing of them reaches the next pick.
  // Any other key keeps them, and Step returns to the position step once the global command is
  // done.
  if (key == kBackKey) {
    ClearHighlights();
    s.wallCount = 0;
    s.chain = 0;
    s.state = s.menuState;
    return;
  }
  s.returnState = s.state;
  s.commandWord = key;
  s.state = kGlobalCommand;
}

// Points on walls add to the chain, and the first point with no wall under it places the line and
// makes the dimensions. A wall that is curved, already in the chain, across the rows or beyond the
// limit is ignored, and the step asks again.
void LinePointChain(TWallDimState& s, const TVec3& at) {
  TEntityRecord wall;
  if (PickWall(at, wall)) {
    TWallDimStretch stretch;
    if (s.wallCount >= kWallDimChainMax || InChain(s, wall) || wall.Bound.curved != 0) return;
    if (!FindPickedStretch(wall, at, stretch) || WallAcrossRows(s, wall, stretch)) return;
    AddToChain(s, wall, stretch);
    DrawEntityHighlight(true, wall, true, false);
    return;
  }
  // The line must be moved before CreateChain measures the offsets from it, and the chain mark may
  // be cleared only afterwards, since LineOffset gives 0 without it.
  LineThrough(s, at);
  CreateChain(s);
  ClearHighlights();
  s.chain = 0;
  s.state = s.menuState;
}

// Can run from any step, also through Cancel: each restore checks its own flag first. A text still
// hidden is shown again here, or it would stay hidden in the drawing.
std::int16_t Leave(TWallDimState& s) {
  PutLineInputSettings(s);
  PutTextSize(s);
  ShowText(s, true);
  ResetCursorEcho();
  ClearHighlights();
  WriteDefaults(s);
  RestoreDrawing(s);
  s.state = kLeave;
  return kModeLeave;
}

std::int16_t Step(TWallDimState& s) {
  TDrawingSettings& d = Settings();
  // These steps start from the stored defaults, so a change made while the input was open, such as
  // by a global command, is not overwritten with the old copy.
  if (IsMenuState(s.state) || s.state == kLinePositionChain || s.state == kLinePositionGroup ||
      s.state == kRadiusCreate || s.state == kRadiusRestyle || s.state == kZoneLayer)
    ReadDefaults(s);
  const TPointRequest& b = s.input;
  // Kept apart because the cases change s.state, while the check at the end needs the step that
  // was just answered.
  const std::int32_t state = s.state;
  bool changed = false;
  switch (state) {
    case kFreeAngle:
      // The value is taken only when the input ended with key 13; with any other ending the old
      // angle stays.
      if (s.angleBlock.endKey == 13) s.defaults.SetReal(at::kFreeAngle, s.real);
      s.state = kDirection;
      changed = true;
      break;
    case kTextOffset:
      if (s.lengthBlock.endKey == 13) d.SetReal(ds::kDimTextOffset, s.real);
      s.state = kTexts;
      break;
    case kTextColour:
      d.SetShort(ds::kDimTextColour, s.word);
      s.state = kTexts;
      break;
    case kTextStyle: s.state = kTexts; break;
    case kArrowSize:
      d.SetReal(ds::kDimArrowSize, s.real);
      s.state = kDelimiters;
      break;
    case kArrowRatio:
      d.SetReal(ds::kDimArrowRatio, s.real);
      s.state = kDelimiters;
      break;
    case kTickWeight:
      d.SetShort(ds::kDimTickWeight, s.word);
      s.state = kDelimiters;
      break;
    case kTickColour:
      d.SetShort(ds::kDimTickColour, s.word);
      s.state = kDelimiters;
      break;
    case kExtBeyond:
    case kExtOffset:
      if (s.lengthBlock.endKey == 13) d.SetReal(state == kExtBeyond ? ds::kDimExtBeyond : ds::kDimExtOffset, s.real);
      s.state = kExtensions;
      break;
    case kSillPrefix:
      if (s.stringBlock.resultKind == kInputDone) s.defaults.SetString(at::kSillPrefix, 8, s.text.View());
      s.state = kSillTexts;
      changed = true;
      break;
    case kSillColour:
      s.defaults.SetShort(at::kSillColour, s.word);
      s.state = kSillTexts;
      changed = true;
      break;
    case kFloorSuffix:
      if (s.stringBlock.resultKind == kInputDone) s.defaults.SetString(at::kFloorSuffix, 11, s.text.View());
      s.state = kRecessTexts;
      changed = true;
      break;
    case kRecessColour:
      s.defaults.SetShort(at::kRecessColour, s.word);
      s.state = kRecessTexts;
      changed = true;
      break;
    case kFirstDistance:
    case kSecondDistance:
    case kOuterDistance: {
      // Indexed by the distance from kFirstDistance, so the order must follow steps 132 to 134.
      static constexpr int kOffsets[] = {at::kFirstDistance, at::kSecondDistance, at::kOuterDistance};
      if (s.lengthBlock.endKey == 13) s.defaults.SetReal(kOffsets[state - kFirstDistance], s.real);
      s.state = kDistances;
      changed = true;
      break;
    }
    case kOvershoot:
      if (s.lengthBlock.endKey == 13) d.SetReal(ds::kDimOvershoot, s.real);
      s.state = kDistances;
      break;
    case kExplode:
      // After a selection the step stays the same, so more wall dimensions can be exploded until
      // the back key is pressed.
      if (s.selection.resultKind == kSelectionMade) {
        ExplodeLayerWallDimensions(s.filter, d.CurrentLayer());
      } else if (s.selection.resultKey == kBackKey) {
        s.state = kMoveTexts;
      }
      break;
    case kLinePositionChain:
    case kLinePositionGroup:
      // Must come before the dimensions are made: WallDimStyleFromSettings reads the extension
      // offset and length, and with the temporary values it would store an ExtDist of 0.
      PutLineInputSettings(s);
      if (s.lineBlock.resultKind == 0) {
        const TVec3 at = PointOf(s.lineBlock.point);
        if (state == kLinePositionChain) {
          LinePointChain(s, at);
        } else {
          LineThrough(s, at);
          Restyle(s);
          s.chain = 0;
          s.state = s.menuState;
        }
      } else if (s.lineBlock.resultKind == kInputKeyEnded) {
        PositionKey(s, s.lineBlock.key);
      }
      break;
    case kRadiusCreate:
    case kRadiusRestyle:
      ResetCursorEcho();
      if (b.kind == kPointGiven) {
        const TVec3 at = PointOf(b.point);
        if (state == kRadiusCreate) {
          TEntityRecord wall;
          // When the wall can't be read the offset is not set here, and CreateChain then reports
          // the wall itself.
          if (ReadEntity(wall, s.walls[0].wall)) ArcOffset(s, wall.Bound, s.walls[0].stretch.plusSide, at);
          CreateChain(s);
        } else {
          ArcOffset(s, s.record.Bound, (s.record.Orientation & 1) == 0, at);
          // The offset is used for an arc in either case, but RestyleOne takes the new sign of the
          // normal only when the chain mark is set.
          s.chain = 1;
          Restyle(s);
          s.chain = 0;
        }
        // Cleared so that the next pick without a position uses the set distances again.
        s.offset = 0;
        s.state = s.menuState;
      } else if (b.kind == kPointKeyEnded) {
        PositionKey(s, b.key);
      }
      break;
    case kTextPlace:
      // First of all, so the size of the dragged text does not remain as the dimension text size,
      // whichever way the input ended.
      PutTextSize(s);
      if (s.textBlock.resultKind == 0) {
        // The box was dragged by its start.
        TextPlaced(s, PointOf(s.textBlock.point));
      } else if (s.textBlock.resultKind == kInputKeyEnded) {
        const int n = FunctionKeyIndex(s.textBlock.key);
        if (n == 2) {
          s.state = kTextTurn;
        } else if (n == 5 && s.pick.Count > 1) {
          // The present text must be shown before the next one is hidden, because HideText
          // overwrites the kept flags. Target runs round: with Count 3 it goes 1, 2, 3 and back to
          // 1.
          ShowText(s, true);
          s.pick.Target = static_cast<std::int16_t>(s.pick.Target >= s.pick.Count ? 1 : s.pick.Target + 1);
          if (!PickText(s)) s.state = kMoveTexts;
        } else if (n == 7) {
          TextReset(s);
          s.state = kMoveTexts;
        } else if (n == 20) {
          ShowText(s, true);
          s.state = kMoveTexts;
        }
      }
      break;
    case kTextTurn:
      ResetCursorEcho();
      if (b.kind == kPointGiven)
        s.pick.TextAngle = Single(Direction(s.pick.TextStart, PointOf(b.point)));
      // Back to dragging with the new angle; the turn is stored only when the text is placed.
      s.state = kTextPlace;
      break;
    case kGlobalCommand: s.state = s.returnState; break;
    case kZoneLayer:
      // Without a chosen zone the command ends. If the chosen zone's layer cannot be activated,
      // the step is unchanged and the zone is asked for again.
      if (s.zoneBlock.resultKind != kZoneChosen) {
        s.state = kLeave;
      } else if (ActivateZoneConstructionLayer(s.zoneBlock.zone.View())) {
        SwitchZoneLayers(false);
        ActivateCurrentZoneLayer(LayerKindCON());
        s.state = s.returnState;
      }
      break;
    default:
      if (state >= kRecessPrefix && state < kFloorSuffix) {
        if (s.stringBlock.resultKind == kInputDone) s.defaults.SetRecessPrefix(state - kRecessPrefix, s.text.View());
        s.state = kRecessTexts;
        changed = true;
        break;
      }
      if (IsMenuState(state)) {
        if (b.kind == kPointKeyEnded) {
          MenuKey(s, b.functionKey);
          changed = true;
        } else if (b.kind == kPointGiven) {
          if (state == kMoveTexts) {
            TextPointGiven(s, PointOf(b.point));
          } else {
            MenuPoint(s, PointOf(b.point));
          }
        }
      }
      break;
  }
  if (s.state == kTextStyle) {
    // The dialog is modal: the menu comes back when it closes.
    EditWallDimensionTextDialog();
    s.state = kTexts;
  }
  // Menus set changed only for a key, as a point leaves the defaults alone. The value inputs from
  // 12 to 135 write back here without needing the flag.
  if (changed || (state >= 12 && state <= 135 && !IsMenuState(state))) WriteDefaults(s);
  if (s.state == kLeave) return Leave(s);
  return Ask(s);
}

// Prepares the run and asks for the first input. If the construction layer of the current zone
// can't be activated, the zone question comes first and then leads back to the main menu.
std::int16_t Enter(TWallDimState& s) {
  TDrawingSettings& d = Settings();
  s.state = kMain;
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  if (!ActivateZoneConstructionLayer(zone.View())) {
    s.returnState = kMain;
    s.state = kZoneLayer;
  }
  // A text aspect of practically zero would give texts without width, so it is set to 1. This
  // change is not undone when the command ends.
  if (d.Real(ds::kDimTextAspect) < 1e-6f) d.SetReal(ds::kDimTextAspect, 1.0f);
  SaveDrawing(s);
  ReadDefaults(s);
  // Some defaults are forced at each start: text height mode 0, extension flags 96, and extension
  // mode 1 becomes the DIN mode. They are written back at once, because Step reads the stored
  // defaults again and would lose them.
  s.defaults.SetShort(at::kTextHeightMode, 0);
  s.defaults.SetShort(at::kExtensionFlags, 96);
  if (s.defaults.Short(at::kExtensionMode) == 1) s.defaults.SetShort(at::kExtensionMode, kWallDimExtensionDin);
  WriteDefaults(s);
  s.offset = 0;
  s.chain = 0;
  return Ask(s);
}

// A cancelled command needs the same restores as a normal end; the returned result has no use
// here.
void Cancel(TWallDimState& s) { Leave(s); }

}  // namespace wall_dim_command
}  // namespace

void RegisterWallDimensioningMode() {
  using namespace wall_dim_command;
  RegisterMode(kWallDimensioningMode, DefineMode<TWallDimState, void>(Enter, Step, Cancel));
}

}  // namespace kv
