#pragma once
// The view state: a record of 709 bytes stored whole in the header block of the drawing (block 0
// from byte 1696): the current view kind, the view slots per kind, grids and display switches.
// The display reads and writes its fields by offset through the TByteImage accessors.
#include "database/store/byte_image.h"

namespace kv {

inline constexpr int kViewStateSize = 709;

namespace view_at {
inline constexpr int kViewKind = 2;            // i16, the current view kind
inline constexpr int kHatchOutlineHidden = 389;  // byte, a new hatch hides its entity's outline
inline constexpr int kCurveDivision = 4;       // i16 3..36, segments of a full turn of a new curved solid
inline constexpr int kWallDimUnitSystem = 538;  // i16, unit system of wall dimensions (0..10)
inline constexpr int kWallDimUnitSwitch = 540;  // byte, wall dimensions use their own unit system
inline constexpr int kViewName = 542;           // string[8]
inline constexpr int kCoincidenceTolerance = 20;  // f32, points closer in x and in y count as one
// The layer redraw switch, stored as its opposite: a drawing that never set it draws a layer
// switched on and erases one switched off at once. The byte lies between the rotation's dragging
// byte and the real at 440 that the validation keeps, where nothing else is stored.
inline constexpr int kLayerRedrawOff = 438;     // byte
// The layer views of the layer menu (its layer files' preview and one layer shown alone): the
// percentage of the view their contents fill, and whether it is used, whether the view is fitted
// to the contents and whether the drawing area is cleared first. No stored layout names these
// bytes; they lie between the field-format switch and the real at 664 that the validation keeps.
inline constexpr int kLayerViewFillOn = 654;    // byte
inline constexpr int kLayerViewZoom = 655;      // byte
inline constexpr int kLayerViewClear = 656;     // byte
inline constexpr int kLayerViewFill = 658;      // f32, 1..100
inline constexpr int kViewDisplayWord = 560;    // i16 0..1, the zoom command's view switch; panes hold it off
inline constexpr int kFrontFacesOnly = 562;     // byte, rendering keeps facing facets only; cleared on load
// No stored layout names these bytes: the raster images of the image slots are drawn while it is 1.
inline constexpr int kImageDisplay = 426;       // i16 0..1
inline constexpr int kRepairWord = 634;         // i16, cleared by the repair after loading
inline constexpr int kWallFlags = 688;          // u16, the wall generators' switches (outline mode, symbols, layers)
// The views (named_views.h). Kinds 0..3 own one slot each in the two four-slot arrays, the elevations
// 5..8 share slot 1 (GetViewSlotInt, GetViewSlotByte).
inline constexpr int kViewSlotFlags = 28;       // 4 bytes, per-kind flags the view commands test
inline constexpr int kNamedViewFirst = 302;     // address, head of the named-view list
inline constexpr int kNamedViewLast = 306;      // address, its tail
inline constexpr int kViewSlotAddresses = 396;  // 4 addresses, the stored view of each kind
// The current database link (database_links.h).
inline constexpr int kCurrentLinkKey = 452;     // string[17], its key text
inline constexpr int kCurrentLinkTable = 470;   // string[17], "table.extension"
inline constexpr int kCurrentLinkAlias = 488;   // string[8], the link name's alias
inline constexpr int kCurrentLinkName = 574;    // string[8], also the current building-component kind's code
// The construction commands' share.
inline constexpr int kBuildingMode = 572;       // byte, constructions build walls
inline constexpr int kLinkNewEntities = 585;    // byte, new entities get the current database link
inline constexpr int kWallAxisFactor = 672;     // f32, where the axis of a constructed wall lies across it
inline constexpr int kQuantityKey = 586;        // string[49], the quantity key text
inline constexpr int kQuantityLinkState = 691;  // byte, 0 off, 1 and 2 on
inline constexpr int kCoordinateInputMode = 694;  // i16, 3D input's relative kind and mode 1043's mode (0..5)
inline constexpr int kCoordinateInputEcho = 703;  // byte, mode 1043 shows the axis marker
inline constexpr int kFieldFormatSwitch = 653;  // byte, computed text fields are written with unit words
// The 3D commands' working parameters.
inline constexpr int kMinCurveDivision = 18;    // i16 3..36, the least segment count
inline constexpr int kSolidThickness = 48;      // f32, slab and box thickness
inline constexpr int kSolidClosed = 52;         // byte, new curved solids are closed
inline constexpr int kSlabMethod = 98;          // i16 0..6, the slab's input method
inline constexpr int kBoxHeightMode = 100;      // i16 0..2, the skew box's heights
inline constexpr int kVerticalEdge = 156;       // byte, the box's fourth edge and the cone's axis stand upright
inline constexpr int kArc3DHeight = 164;        // i16, 1: a 3D arc at the base height, else at the top height
inline constexpr int kSlabAlongNormal = 316;    // i16 0..1, a slab's thickness runs along its normal
inline constexpr int kPlaneKind = 320;          // i16 1..2, 1 plain polygon faces, 2 slabs
inline constexpr int kBoxShape = 522;           // i16 0..1, 0 a rectangular, 1 a parallelogram base
inline constexpr int kHoleSubcommand = 424;     // i16 0..2, what the hole editing of slabs does: make, delete, release
// The round solids' and the surface of revolution's working parameters.
inline constexpr int kCurveDivision2 = 6;       // i16 3..36, segments around a torus's tube, between a dome's latitudes
inline constexpr int kContourStiffness = 54;    // f32, the stiffness of new contours
inline constexpr int kExplodeKind = 154;        // i16 1..2, the 3D explode makes 3D lines (1) or faces (2)
inline constexpr int kLyingCylRadius = 58;      // f32
inline constexpr int kLyingCylStartAngle = 62;  // f32, radians
inline constexpr int kLyingCylEndAngle = 66;    // f32, radians
inline constexpr int kDomeLatitudeStart = 76;   // f32, radians (0 the equator)
inline constexpr int kDomeLatitudeEnd = 80;     // f32, radians
inline constexpr int kTorusTubeRadius = 84;     // f32
inline constexpr int kTorusTubeStart = 88;      // f32, radians
inline constexpr int kTorusTubeEnd = 92;        // f32, radians
inline constexpr int kUprightSolid = 96;        // byte, a cone's apex straight above its base centre
inline constexpr int kLyingCylHeightMode = 204;  // i16 0..2, 1 the base height, else the top height
inline constexpr int kSolidHeightMode = 312;    // i16 1..3, slabs and upright cylinders: on the base, on the top, base to top
// No stored layout names these validated parameters (413, 446 and 447): the profile kind (0..2,
// 1 closed) and the angle range of a surface of revolution.
inline constexpr int kRevolutionKind = 372;     // i16 0..2
inline constexpr int kRevolutionStart = 524;    // f32, radians
inline constexpr int kRevolutionEnd = 528;      // f32, radians
// The 3D lines' and the plane commands' working parameters.
inline constexpr int kPlaneHeightMode = 70;       // i16 0..3, a horizontal face at the base, work 1, work 2 or top height
inline constexpr int kWorkHeight1 = 104;          // f32, the first free working height
inline constexpr int kWorkHeight2 = 108;          // f32, the second
inline constexpr int kWallSlabOption = 158;       // byte, how slabs are drawn (the display contexts' third view flag)
inline constexpr int kWallPlaneHeightMode = 166;  // i16 0..1, a vertical plane from base to top, or work 1 to work 2
inline constexpr int kLineChain = 314;            // byte, the next line or face starts where the last one ended
inline constexpr int kWallJustification = 322;    // i16 1..3, a wall-like slab left of, centred on or right of its line
inline constexpr int kLine3DHeightMode = 534;     // i16 0..5, the heights of a 3D line's ends
// The Bezier surface's and the contour's working parameters. The two surface switches are the
// display contexts' markFlagA and markFlagB. No stored layout names the contour's mode: it is the
// validated parameter 418, which nothing else claims.
inline constexpr int kSurfaceNetShown = 13;       // byte, surfaces are drawn with their control net
inline constexpr int kSurfacePointsShown = 14;    // byte, surfaces are drawn with their control points
inline constexpr int kHeightStep = 72;            // f32, what F9 and F10 add to or take from the working height
inline constexpr int kSurfaceDivisionS = 112;     // i16 3..36
inline constexpr int kSurfaceDivisionT = 114;     // i16 3..36
inline constexpr int kContourMode = 386;          // i16 0..2, 2 with a start and an end tangent point
inline constexpr int kContourAtHeight = 394;      // byte, a contour entered in plan is stored at the working height
inline constexpr int kWorkLevel = 430;            // i16 0..3: base, work height 1, work height 2, top
inline constexpr int kContourDivision = 432;      // i16 3..36
// The line and plane inputs' methods and the 3D point's height. No stored layout names them: they
// are the validated parameters 421, 343 and 448, which nothing else claims (422 is the 3D stretch's
// fence kind; 459 to 461 are the shaded rendering's).
inline constexpr int kEdgeInputMethod = 390;      // i16 0..2: two points, a drawn edge, a 3D line
inline constexpr int kPlaneInputMethod = 102;     // i16 0..2 (checked 0..3): three points, a polygon, a slab
inline constexpr int kPointHeightMode = 532;      // i16 0..2 (checked 0..5): base height, top height, the typed z
// The 3D settings' switches that the display contexts and the snap read, and the 3D debug values.
// No stored layout names the debug integer: it is the validated parameter 405, which nothing else
// claims.
inline constexpr int kWholeSymbolsSwitch = 9;     // byte, picks and selection tests take symbols whole
inline constexpr int kReferencePointsShown = 11;  // byte, the contexts' markPoints
inline constexpr int kDrawWithCurveDivision = 12;  // byte, the contexts' fixedSegments
inline constexpr int kDebugReal = 34;             // f32
inline constexpr int kSnapCurveByte = 46;         // byte, kept for the object snap
inline constexpr int kDebugSwitches = 194;        // 8 bytes, debug switches 1..8
inline constexpr int kViewCentre = 334;          // TVec3 (404), what the parallel view command turns about
inline constexpr int kDebugInteger = 346;         // i16 0..255
// The 3D transforms' working parameters. The copy switches at 395, 434 and 521 are the 2D move's,
// rotate's and enlarge's too, as the validation has them.
inline constexpr int kRotateAxis = 116;         // i16 0..2, x, y or z
inline constexpr int kRotateAngles = 118;       // 3 x f32, radians about x, y and z
inline constexpr int kViewPickPoint = 130;      // TVec3 (350), the parallel view command's fixed view point
inline constexpr int kScaleFactors = 142;       // 3 x f32
inline constexpr int kMoveCopies = 395;         // byte
inline constexpr int kRotateCopies = 434;       // byte
inline constexpr int kMirrorCopies = 435;       // byte
inline constexpr int kEnlargeCopies = 521;      // byte
// No stored layout names these bytes: x and y of the two points of the last 3D mirror line, in
// view coordinates.
inline constexpr int kMirrorLine = 260;         // 4 x f32
// No stored layout names validated parameter 422 either: the 3D stretch's fence kind, 0 a pick
// box, 1 a window, 2 a polygon fence.
inline constexpr int kStretchFenceKind = 392;   // i16 0..2
// The section box of the current view (each view kind keeps its own in its stored view): the
// display clips what lies outside it while the switch is on. Switching it redraws the view only
// while the redraw switch is on, which carries no number of its own: it is the validated flag 436,
// which nothing else names.
inline constexpr int kSectionBoxOn = 276;       // byte (389)
inline constexpr int kSectionBoxMin = 278;      // TVec3 (390), the lower corner
inline constexpr int kSectionBoxMax = 290;      // TVec3 (391), the upper corner
inline constexpr int kSectionBoxRedraw = 436;   // byte
// No stored layout names these bytes either: the view globe of the 3D view menu (its centre and
// radius as fractions of the visible drawing area's width and height) and the tilt that globe
// clicks give the perspective.
inline constexpr int kGlobeVisible = 497;       // byte, the globe is drawn on the screen
inline constexpr int kGlobeColour = 498;        // i16, the colour it was drawn in
inline constexpr int kGlobeCentreX = 500;       // f32, fraction of the width
inline constexpr int kGlobeCentreY = 504;       // f32, fraction of the height
inline constexpr int kGlobeRadius = 508;        // f32, fraction of the width
inline constexpr int kPerspectiveTilt = 512;    // f32, radians
// The view rotation panel and the perspective walk-through. The perspective's eye and target are
// the validated points 373 and 372, kept with the drawing; the step sizes take numbered reals that
// nothing else claims (370, 402, 438, 439, 440).
inline constexpr int kWalkTarget = 216;         // TVec3
inline constexpr int kWalkEye = 228;            // TVec3
inline constexpr int kViewRotationStep = 208;   // f32, radians
inline constexpr int kWalkTiltStep = 326;       // f32, radians (its absolute value counts)
inline constexpr int kWalkStep = 440;           // f32, one step forward or back
inline constexpr int kWalkTurnAngle = 444;      // f32, radians
inline constexpr int kWalkSideStep = 448;       // f32, one step sideways, up or down
// The terrain model's settings, the view state's last group (the opening checks it as a whole).
inline constexpr int kTerrainDivisionsX = 696;      // i16, grid divisions along x
inline constexpr int kTerrainDivisionsY = 698;      // i16, grid divisions along y
inline constexpr int kTerrainSections = 700;        // byte, section lines add the contours' crossings
inline constexpr int kTerrainDiagonalEdges = 701;   // byte, the edges splitting the grid cells are drawn
inline constexpr int kTerrainBase = 702;            // byte, skirts close the mesh down to the base level
inline constexpr int kTerrainBaseDepth = 703;       // f32, the base level below the lowest point
inline constexpr int kTerrainSmoothing = 707;       // byte 1..10 (a new drawing stores 50)
inline constexpr int kTerrainDiagonalSections = 708;  // byte 1..2
// The colour range of the pixel output (validated parameter 482, six words 0..255): colour A red,
// green, blue, then colour B; in force while the settings' colour range flag is set.
inline constexpr int kColourRange = 676;            // 6 x i16
}  // namespace view_at

inline constexpr int kViewNameMax = 8;
inline constexpr int kLinkNameMax = 8;
inline constexpr int kCurrentLinkTextMax = 17;
// The quantity key text ends before the real at 636 that the validation keeps.
inline constexpr int kQuantityKeyMax = 49;

struct TViewState : TByteImage<kViewStateSize> {
  std::int16_t ViewKind() const { return Short(view_at::kViewKind); }
  void SetViewKind(std::int16_t kind) { SetShort(view_at::kViewKind, kind); }
  std::int16_t CurveDivision() const { return Short(view_at::kCurveDivision); }
  void SetCurveDivision(std::int16_t count) { SetShort(view_at::kCurveDivision, count); }
  std::int16_t MinCurveDivision() const { return Short(view_at::kMinCurveDivision); }
  void SetMinCurveDivision(std::int16_t count) { SetShort(view_at::kMinCurveDivision, count); }
  float SolidThickness() const { return Real(view_at::kSolidThickness); }
  void SetSolidThickness(float t) { SetReal(view_at::kSolidThickness, t); }
  bool SolidClosed() const { return Flag(view_at::kSolidClosed); }
  void SetSolidClosed(bool on) { SetFlag(view_at::kSolidClosed, on); }
  std::int16_t PlaneKind() const { return Short(view_at::kPlaneKind); }
  void SetPlaneKind(std::int16_t kind) { SetShort(view_at::kPlaneKind, kind); }
  std::int16_t SolidHeightMode() const { return Short(view_at::kSolidHeightMode); }
  void SetSolidHeightMode(std::int16_t mode) { SetShort(view_at::kSolidHeightMode, mode); }
  std::int16_t Line3DHeightMode() const { return Short(view_at::kLine3DHeightMode); }
  void SetLine3DHeightMode(std::int16_t mode) { SetShort(view_at::kLine3DHeightMode, mode); }
  bool LineChain() const { return Flag(view_at::kLineChain); }
  void SetLineChain(bool on) { SetFlag(view_at::kLineChain, on); }
  std::int16_t PlaneHeightMode() const { return Short(view_at::kPlaneHeightMode); }
  void SetPlaneHeightMode(std::int16_t mode) { SetShort(view_at::kPlaneHeightMode, mode); }
  std::int16_t WallPlaneHeightMode() const { return Short(view_at::kWallPlaneHeightMode); }
  void SetWallPlaneHeightMode(std::int16_t mode) { SetShort(view_at::kWallPlaneHeightMode, mode); }
  std::int16_t WallJustification() const { return Short(view_at::kWallJustification); }
  void SetWallJustification(std::int16_t side) { SetShort(view_at::kWallJustification, side); }
  float WorkHeight1() const { return Real(view_at::kWorkHeight1); }
  void SetWorkHeight1(float z) { SetReal(view_at::kWorkHeight1, z); }
  float WorkHeight2() const { return Real(view_at::kWorkHeight2); }
  void SetWorkHeight2(float z) { SetReal(view_at::kWorkHeight2, z); }
  bool WallSlabOption() const { return Flag(view_at::kWallSlabOption); }
  void SetWallSlabOption(bool on) { SetFlag(view_at::kWallSlabOption, on); }
  float CoincidenceTolerance() const { return Real(view_at::kCoincidenceTolerance); }
  void SetCoincidenceTolerance(float d) { SetReal(view_at::kCoincidenceTolerance, d); }
  std::int16_t SlabMethod() const { return Short(view_at::kSlabMethod); }
  void SetSlabMethod(std::int16_t method) { SetShort(view_at::kSlabMethod, method); }
  bool SlabAlongNormal() const { return Short(view_at::kSlabAlongNormal) != 0; }
  void SetSlabAlongNormal(bool on) { SetShort(view_at::kSlabAlongNormal, on ? 1 : 0); }
  std::int16_t BoxShape() const { return Short(view_at::kBoxShape); }
  std::int16_t HoleSubcommand() const { return Short(view_at::kHoleSubcommand); }
  void SetHoleSubcommand(std::int16_t n) { SetShort(view_at::kHoleSubcommand, n); }
  void SetBoxShape(std::int16_t shape) { SetShort(view_at::kBoxShape, shape); }
  std::int16_t BoxHeightMode() const { return Short(view_at::kBoxHeightMode); }
  void SetBoxHeightMode(std::int16_t mode) { SetShort(view_at::kBoxHeightMode, mode); }
  bool VerticalEdge() const { return Flag(view_at::kVerticalEdge); }
  void SetVerticalEdge(bool on) { SetFlag(view_at::kVerticalEdge, on); }
  std::int16_t Arc3DHeight() const { return Short(view_at::kArc3DHeight); }
  void SetArc3DHeight(std::int16_t choice) { SetShort(view_at::kArc3DHeight, choice); }
  // Layers switched on or off are drawn or erased at once (the layer menu's Shift+F9).
  bool LayerRedraw() const { return !Flag(view_at::kLayerRedrawOff); }
  void SetLayerRedraw(bool on) { SetFlag(view_at::kLayerRedrawOff, !on); }
  bool LayerViewFillOn() const { return Flag(view_at::kLayerViewFillOn); }
  void SetLayerViewFillOn(bool on) { SetFlag(view_at::kLayerViewFillOn, on); }
  bool LayerViewZoom() const { return Flag(view_at::kLayerViewZoom); }
  void SetLayerViewZoom(bool on) { SetFlag(view_at::kLayerViewZoom, on); }
  bool LayerViewClear() const { return Flag(view_at::kLayerViewClear); }
  void SetLayerViewClear(bool on) { SetFlag(view_at::kLayerViewClear, on); }
  float LayerViewFill() const { return Real(view_at::kLayerViewFill); }
  void SetLayerViewFill(float percent) { SetReal(view_at::kLayerViewFill, percent); }
  std::int16_t TerrainDivisionsX() const { return Short(view_at::kTerrainDivisionsX); }
  void SetTerrainDivisionsX(std::int16_t n) { SetShort(view_at::kTerrainDivisionsX, n); }
  std::int16_t TerrainDivisionsY() const { return Short(view_at::kTerrainDivisionsY); }
  void SetTerrainDivisionsY(std::int16_t n) { SetShort(view_at::kTerrainDivisionsY, n); }
  bool TerrainSections() const { return Flag(view_at::kTerrainSections); }
  void SetTerrainSections(bool on) { SetFlag(view_at::kTerrainSections, on); }
  bool TerrainDiagonalEdges() const { return Flag(view_at::kTerrainDiagonalEdges); }
  void SetTerrainDiagonalEdges(bool on) { SetFlag(view_at::kTerrainDiagonalEdges, on); }
  bool TerrainBase() const { return Flag(view_at::kTerrainBase); }
  void SetTerrainBase(bool on) { SetFlag(view_at::kTerrainBase, on); }
  float TerrainBaseDepth() const { return Real(view_at::kTerrainBaseDepth); }
  void SetTerrainBaseDepth(float depth) { SetReal(view_at::kTerrainBaseDepth, depth); }
  std::uint8_t TerrainSmoothing() const { return Byte(view_at::kTerrainSmoothing); }
  void SetTerrainSmoothing(std::uint8_t s) { SetByte(view_at::kTerrainSmoothing, s); }
  std::uint8_t TerrainDiagonalSections() const { return Byte(view_at::kTerrainDiagonalSections); }
  void SetTerrainDiagonalSections(std::uint8_t n) { SetByte(view_at::kTerrainDiagonalSections, n); }
  bool ImageDisplay() const { return Short(view_at::kImageDisplay) == 1; }
  void SetImageDisplay(bool on) { SetShort(view_at::kImageDisplay, on ? 1 : 0); }
  std::int16_t ViewDisplayWord() const { return Short(view_at::kViewDisplayWord); }
  void SetViewDisplayWord(std::int16_t word) { SetShort(view_at::kViewDisplayWord, word); }

  TEntityAddress NamedViewFirst() const { return Address(view_at::kNamedViewFirst); }
  TEntityAddress NamedViewLast() const { return Address(view_at::kNamedViewLast); }
  void SetNamedViewFirst(TEntityAddress a) { SetAddress(view_at::kNamedViewFirst, a); }
  void SetNamedViewLast(TEntityAddress a) { SetAddress(view_at::kNamedViewLast, a); }

  TShortString CurrentLinkName() const { return String(view_at::kCurrentLinkName, kLinkNameMax); }
  void SetCurrentLinkName(std::string_view name) { SetString(view_at::kCurrentLinkName, kLinkNameMax, name); }
  TShortString QuantityKey() const { return String(view_at::kQuantityKey, kQuantityKeyMax); }
  void SetQuantityKey(std::string_view key) { SetString(view_at::kQuantityKey, kQuantityKeyMax, key); }
  bool BuildingMode() const { return Flag(view_at::kBuildingMode); }
  void SetBuildingMode(bool on) { SetFlag(view_at::kBuildingMode, on); }
  bool LinkNewEntities() const { return Flag(view_at::kLinkNewEntities); }
  void SetLinkNewEntities(bool on) { SetFlag(view_at::kLinkNewEntities, on); }
  float WallAxisFactor() const { return Real(view_at::kWallAxisFactor); }
  void SetWallAxisFactor(float f) { SetReal(view_at::kWallAxisFactor, f); }
  TShortString ComponentKind() const { return CurrentLinkName(); }
  void SetComponentKind(std::string_view code) { SetCurrentLinkName(code); }
  std::uint8_t QuantityLinkState() const { return Byte(view_at::kQuantityLinkState); }
  void SetQuantityLinkState(std::uint8_t state) { SetByte(view_at::kQuantityLinkState, state); }
  bool FieldFormatSwitch() const { return Flag(view_at::kFieldFormatSwitch); }
  void SetFieldFormatSwitch(bool on) { SetFlag(view_at::kFieldFormatSwitch, on); }
  // Dimensions in a unit system of their own (the parameters menu's F10), and system 9's rounding to
  // five millimetres.
  bool WallDimUnitSwitch() const { return Flag(view_at::kWallDimUnitSwitch); }
  void SetWallDimUnitSwitch(bool on) { SetFlag(view_at::kWallDimUnitSwitch, on); }
  std::int16_t WallDimUnitSystem() const { return Short(view_at::kWallDimUnitSystem); }
  void SetWallDimUnitSystem(std::int16_t system) { SetShort(view_at::kWallDimUnitSystem, system); }
  // How walls are drawn on the screen (the wall work mode's switches); every screen display context
  // copies it when it is set up.
  std::uint16_t WallDisplayFlags() const { return Word(view_at::kWallFlags); }
  void SetWallDisplayFlags(std::uint16_t flags) { SetWord(view_at::kWallFlags, flags); }
  // The round solids and the surface of revolution.
  std::int16_t CurveDivision2() const { return Short(view_at::kCurveDivision2); }
  void SetCurveDivision2(std::int16_t count) { SetShort(view_at::kCurveDivision2, count); }
  float ContourStiffness() const { return Real(view_at::kContourStiffness); }
  void SetContourStiffness(float stiffness) { SetReal(view_at::kContourStiffness, stiffness); }
  std::int16_t ExplodeKind() const { return Short(view_at::kExplodeKind); }
  void SetExplodeKind(std::int16_t kind) { SetShort(view_at::kExplodeKind, kind); }
  float LyingCylRadius() const { return Real(view_at::kLyingCylRadius); }
  void SetLyingCylRadius(float r) { SetReal(view_at::kLyingCylRadius, r); }
  float LyingCylStartAngle() const { return Real(view_at::kLyingCylStartAngle); }
  void SetLyingCylStartAngle(float a) { SetReal(view_at::kLyingCylStartAngle, a); }
  float LyingCylEndAngle() const { return Real(view_at::kLyingCylEndAngle); }
  void SetLyingCylEndAngle(float a) { SetReal(view_at::kLyingCylEndAngle, a); }
  float DomeLatitudeStart() const { return Real(view_at::kDomeLatitudeStart); }
  void SetDomeLatitudeStart(float a) { SetReal(view_at::kDomeLatitudeStart, a); }
  float DomeLatitudeEnd() const { return Real(view_at::kDomeLatitudeEnd); }
  void SetDomeLatitudeEnd(float a) { SetReal(view_at::kDomeLatitudeEnd, a); }
  float TorusTubeRadius() const { return Real(view_at::kTorusTubeRadius); }
  void SetTorusTubeRadius(float r) { SetReal(view_at::kTorusTubeRadius, r); }
  float TorusTubeStart() const { return Real(view_at::kTorusTubeStart); }
  void SetTorusTubeStart(float a) { SetReal(view_at::kTorusTubeStart, a); }
  float TorusTubeEnd() const { return Real(view_at::kTorusTubeEnd); }
  void SetTorusTubeEnd(float a) { SetReal(view_at::kTorusTubeEnd, a); }
  bool UprightSolid() const { return Flag(view_at::kUprightSolid); }
  void SetUprightSolid(bool on) { SetFlag(view_at::kUprightSolid, on); }
  std::int16_t LyingCylHeightMode() const { return Short(view_at::kLyingCylHeightMode); }
  void SetLyingCylHeightMode(std::int16_t mode) { SetShort(view_at::kLyingCylHeightMode, mode); }
  std::int16_t RevolutionKind() const { return Short(view_at::kRevolutionKind); }
  void SetRevolutionKind(std::int16_t kind) { SetShort(view_at::kRevolutionKind, kind); }
  float RevolutionStart() const { return Real(view_at::kRevolutionStart); }
  void SetRevolutionStart(float a) { SetReal(view_at::kRevolutionStart, a); }
  float RevolutionEnd() const { return Real(view_at::kRevolutionEnd); }
  void SetRevolutionEnd(float a) { SetReal(view_at::kRevolutionEnd, a); }
  // The Bezier surface and the contour.
  bool SurfaceNetShown() const { return Flag(view_at::kSurfaceNetShown); }
  void SetSurfaceNetShown(bool on) { SetFlag(view_at::kSurfaceNetShown, on); }
  bool SurfacePointsShown() const { return Flag(view_at::kSurfacePointsShown); }
  void SetSurfacePointsShown(bool on) { SetFlag(view_at::kSurfacePointsShown, on); }
  std::int16_t SurfaceDivisionS() const { return Short(view_at::kSurfaceDivisionS); }
  void SetSurfaceDivisionS(std::int16_t n) { SetShort(view_at::kSurfaceDivisionS, n); }
  std::int16_t SurfaceDivisionT() const { return Short(view_at::kSurfaceDivisionT); }
  void SetSurfaceDivisionT(std::int16_t n) { SetShort(view_at::kSurfaceDivisionT, n); }
  std::int16_t WorkLevel() const { return Short(view_at::kWorkLevel); }
  void SetWorkLevel(std::int16_t level) { SetShort(view_at::kWorkLevel, level); }
  float HeightStep() const { return Real(view_at::kHeightStep); }
  void SetHeightStep(float step) { SetReal(view_at::kHeightStep, step); }
  std::int16_t ContourMode() const { return Short(view_at::kContourMode); }
  void SetContourMode(std::int16_t mode) { SetShort(view_at::kContourMode, mode); }
  std::int16_t EdgeInputMethod() const { return Short(view_at::kEdgeInputMethod); }
  void SetEdgeInputMethod(std::int16_t method) { SetShort(view_at::kEdgeInputMethod, method); }
  std::int16_t PlaneInputMethod() const { return Short(view_at::kPlaneInputMethod); }
  void SetPlaneInputMethod(std::int16_t method) { SetShort(view_at::kPlaneInputMethod, method); }
  std::int16_t PointHeightMode() const { return Short(view_at::kPointHeightMode); }
  void SetPointHeightMode(std::int16_t mode) { SetShort(view_at::kPointHeightMode, mode); }
  std::int16_t ContourDivision() const { return Short(view_at::kContourDivision); }
  void SetContourDivision(std::int16_t n) { SetShort(view_at::kContourDivision, n); }
  bool ContourAtHeight() const { return Flag(view_at::kContourAtHeight); }
  void SetContourAtHeight(bool on) { SetFlag(view_at::kContourAtHeight, on); }
  std::int16_t RotateAxis() const { return Short(view_at::kRotateAxis); }
  void SetRotateAxis(std::int16_t axis) { SetShort(view_at::kRotateAxis, axis); }
  TVec3 RotateAngles() const { return Point(view_at::kRotateAngles); }
  void SetRotateAngles(const TVec3& a) { SetPoint(view_at::kRotateAngles, a); }
  TVec3 ScaleFactors() const { return Point(view_at::kScaleFactors); }
  void SetScaleFactors(const TVec3& f) { SetPoint(view_at::kScaleFactors, f); }
  bool MoveCopies() const { return Flag(view_at::kMoveCopies); }
  void SetMoveCopies(bool on) { SetFlag(view_at::kMoveCopies, on); }
  bool RotateCopies() const { return Flag(view_at::kRotateCopies); }
  void SetRotateCopies(bool on) { SetFlag(view_at::kRotateCopies, on); }
  bool EnlargeCopies() const { return Flag(view_at::kEnlargeCopies); }
  void SetEnlargeCopies(bool on) { SetFlag(view_at::kEnlargeCopies, on); }
  bool MirrorCopies() const { return Flag(view_at::kMirrorCopies); }
  void SetMirrorCopies(bool on) { SetFlag(view_at::kMirrorCopies, on); }
  // The view globe and the undefined flags of the view kinds (set while no view of the kind was made).
  float GlobeCentreX() const { return Real(view_at::kGlobeCentreX); }
  float GlobeCentreY() const { return Real(view_at::kGlobeCentreY); }
  float GlobeRadius() const { return Real(view_at::kGlobeRadius); }
  void SetGlobe(float fx, float fy, float fr) {
    SetReal(view_at::kGlobeCentreX, fx);
    SetReal(view_at::kGlobeCentreY, fy);
    SetReal(view_at::kGlobeRadius, fr);
  }
  // The globe or the rotation panel is on the screen (never both), drawn in that colour. Every
  // repaint takes them off the screen, so the flag goes with it.
  bool OverlayShown() const { return Flag(view_at::kGlobeVisible); }
  void SetOverlayShown(bool on) { SetFlag(view_at::kGlobeVisible, on); }
  std::int16_t OverlayColour() const { return Short(view_at::kGlobeColour); }
  void SetOverlayColour(std::int16_t colour) { SetShort(view_at::kGlobeColour, colour); }
  float ViewRotationStep() const { return Real(view_at::kViewRotationStep); }
  void SetViewRotationStep(float a) { SetReal(view_at::kViewRotationStep, a); }
  TVec3 WalkEye() const { return Point(view_at::kWalkEye); }
  void SetWalkEye(const TVec3& p) { SetPoint(view_at::kWalkEye, p); }
  TVec3 WalkTarget() const { return Point(view_at::kWalkTarget); }
  void SetWalkTarget(const TVec3& p) { SetPoint(view_at::kWalkTarget, p); }
  float WalkStep() const { return Real(view_at::kWalkStep); }
  void SetWalkStep(float d) { SetReal(view_at::kWalkStep, d); }
  float WalkTurnAngle() const { return Real(view_at::kWalkTurnAngle); }
  void SetWalkTurnAngle(float a) { SetReal(view_at::kWalkTurnAngle, a); }
  float WalkSideStep() const { return Real(view_at::kWalkSideStep); }
  void SetWalkSideStep(float d) { SetReal(view_at::kWalkSideStep, d); }
  float WalkTiltStep() const { return Real(view_at::kWalkTiltStep); }
  void SetWalkTiltStep(float a) { SetReal(view_at::kWalkTiltStep, a); }
  float PerspectiveTilt() const { return Real(view_at::kPerspectiveTilt); }
  void SetPerspectiveTilt(float tilt) { SetReal(view_at::kPerspectiveTilt, tilt); }
  // Kinds 5..8 share kind 1's flag.
  bool ViewKindUndefined(int kind) const {
    if (kind >= 5 && kind <= 8) kind = 1;
    return kind >= 0 && kind <= 3 && Byte(view_at::kViewSlotFlags + kind) != 0;
  }
  // x1, y1, x2, y2.
  float MirrorLine(int i) const { return Real(view_at::kMirrorLine + 4 * i); }
  void SetMirrorLine(int i, float v) { SetReal(view_at::kMirrorLine + 4 * i, v); }
  std::int16_t StretchFenceKind() const { return Short(view_at::kStretchFenceKind); }
  void SetStretchFenceKind(std::int16_t kind) { SetShort(view_at::kStretchFenceKind, kind); }
  bool SectionBoxOn() const { return Flag(view_at::kSectionBoxOn); }
  void SetSectionBoxOn(bool on) { SetFlag(view_at::kSectionBoxOn, on); }
  TVec3 SectionBoxMin() const { return Point(view_at::kSectionBoxMin); }
  void SetSectionBoxMin(const TVec3& p) { SetPoint(view_at::kSectionBoxMin, p); }
  TVec3 SectionBoxMax() const { return Point(view_at::kSectionBoxMax); }
  void SetSectionBoxMax(const TVec3& p) { SetPoint(view_at::kSectionBoxMax, p); }
  TVec3 ViewPickPoint() const { return Point(view_at::kViewPickPoint); }
  void SetViewPickPoint(const TVec3& p) { SetPoint(view_at::kViewPickPoint, p); }
  TVec3 ViewCentre() const { return Point(view_at::kViewCentre); }
  void SetViewCentre(const TVec3& p) { SetPoint(view_at::kViewCentre, p); }
  bool SectionBoxRedraw() const { return Flag(view_at::kSectionBoxRedraw); }
  void SetSectionBoxRedraw(bool on) { SetFlag(view_at::kSectionBoxRedraw, on); }
};
static_assert(sizeof(TViewState) == kViewStateSize, "the view state is its stored image");

}  // namespace kv
