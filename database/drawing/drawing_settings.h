#pragma once
// The drawing settings: a record of 1439 bytes stored whole in the header block of the drawing
// (block 0 from byte 256). The record names only some of its fields; every field is addressed by
// its offset in the image, and those that the database reads and writes have accessors here.
// Whoever needs another field reads it by offset through the TByteImage accessors.
#include <cstdint>
#include <string_view>

#include "database/store/byte_image.h"

namespace kv {

inline constexpr int kDrawingSettingsSize = 1439;
inline constexpr int kSelectionSetNameLength = 8;
inline constexpr int kHatchPatternNameMax = 8;
inline constexpr int kSettingsFontNameMax = 8;
inline constexpr int kSymbolFolderMax = 80;
inline constexpr int kSearchTextMax = 80;
inline constexpr int kDrawingPasswordMax = 11;

// Bits of the text search's flags word.
inline constexpr std::uint16_t kSearchByText = 1;     // the text must contain the search text
inline constexpr std::uint16_t kSearchExactCase = 2;  // ... as written, else both in upper case
inline constexpr std::uint16_t kSearchByFont = 4;
inline constexpr std::uint16_t kSearchByHeight = 8;
inline constexpr std::uint16_t kSearchBold = 16;
inline constexpr std::uint16_t kSearchItalic = 32;

// Offsets of the fields with a meaning in the database.
namespace settings_at {
inline constexpr int kDimensionTextHeight = 128;  // f32
// The hatch settings (hatch_settings.h): pattern name, style, scale and angle of new hatches (their
// origin is a settings blob of its own).
inline constexpr int kHatchStyle = 174;            // i16 1..4, the pairing rule; 4 associative
inline constexpr int kHatchPattern = 176;          // string[8], the current hatch pattern (176-184)
inline constexpr int kHatchScale = 186;            // f32
inline constexpr int kHatchAngle = 190;            // f32, radians
inline constexpr int kDoubleLineSpacing = 152;     // f32, the distance of the two lines of a double line
inline constexpr int kDoubleLineCentred = 195;     // byte, the pair lies about the axis (else a point shows the side)
inline constexpr int kDefaultBase = 196;           // f32, base (z) of new entities
inline constexpr int kDefaultHeight = 200;         // f32, height of new entities
inline constexpr int kTextAngle = 268;             // f32
inline constexpr int kTextHeight = 272;            // f32, general texts
inline constexpr int kTextWidth = 276;             // i16, line width of general texts
inline constexpr int kTextSlant = 278;             // f32
inline constexpr int kTextAspect = 282;            // f32
inline constexpr int kSymbolWalkStop = 286;        // i16, stop flag of nested symbol walks
inline constexpr int kEditMinutes = 318;           // i32, editing time in minutes
inline constexpr int kEditMinutesTotal = 322;      // i32, the same over every save
inline constexpr int kLengthUnitSystem = 306;      // i16, TLengthUnitSystem 0..10
inline constexpr int kPassword = 346;              // string[11], empty: the drawing opens without one
inline constexpr int kSignalSwitch = 362;          // byte, copied into the drawing state on loading
inline constexpr int kViewsCarryLayers = 366;      // byte, named views bring their layer sets
inline constexpr int kZoomEntries = 368;           // i16, usable zoom steps (0..18)
inline constexpr int kDoubleLineMode = 370;        // i16, 1: lines are drawn as double lines
// The construction commands' own settings.
inline constexpr int kPolygonSides = 212;          // i16, sides of a regular polygon
inline constexpr int kRubberBandOn = 684;          // byte, constructions show their rubber band
inline constexpr int kPolygonVertexDirection = 740;  // byte, the second point gives a vertex (else a side's middle)
inline constexpr int kPolygonCircumradius = 741;   // byte, the distance is the circumradius (else the inradius)
inline constexpr int kPolygonDiameter = 742;       // byte, the distance given is a diameter
inline constexpr int kPolygonCentrePoint = 743;    // byte, a point is stored at the centre
inline constexpr int kRectangleInsteadOfPolygon = 761;  // byte, F10 of the polygon hands over to the rectangle
inline constexpr int kCurrentLayer = 686;          // address
inline constexpr int kAnchorA = 712;               // address, nil in a new drawing
inline constexpr int kAnchorB = 764;               // address, nil in a new drawing
inline constexpr int kDoubleLineEmphasis = 745;    // byte, one line of a pair is emphasised
inline constexpr int kEmphasisOnConstructed = 746; // byte, of a one-sided pair the constructed line is emphasised
inline constexpr int kEmphasisColour = 748;        // i16
inline constexpr int kEmphasisWidth = 750;         // i16
inline constexpr int kDimensionTextWidth = 758;    // i16
inline constexpr int kDimensionTextSlant = 770;    // f32
inline constexpr int kDimensionTextAspect = 774;   // f32
inline constexpr int kLastMacroName = 798;         // string[8], the compiled macro run last
inline constexpr int kTextFont = 808;              // string[8], texts of kind 0
inline constexpr int kAutoSelection = 818;         // u16
inline constexpr int kSelectionSetNames = 820;     // 8 x 8 characters, sets 0..7
inline constexpr int kDimensionTextFont = 884;     // string[8]
inline constexpr int kText2Font = 902;             // string[8], texts of kind 2
inline constexpr int kSnapAllLayers = 924;         // byte, snapping takes candidates from all layers
inline constexpr int kCommandsOnAllLayers = 925;   // byte, editing commands walk every editable layer
inline constexpr int kTextFileExtension = 932;     // string[3]
inline constexpr int kAttributeHead = 936;         // address, the drawing's own attribute chain
inline constexpr int kAttributeTail = 940;         // address
inline constexpr int kPenMode = 954;               // i16, 1 several plotter pens, else 2
inline constexpr int kPlotScaleIndex = 666;        // i16, the zoom step (1..18) of the plot scale
// The plot paper: 0 the user paper below, else a paper-table index + 1 ... 23. The printer's own
// paper is no stored value: printing keeps that choice for the run, with 0 stored meanwhile.
inline constexpr int kPlotPaperIndex = 680;        // i16
inline constexpr int kUserPaperWidth = 716;        // f32, inches
inline constexpr int kUserPaperLength = 720;       // f32, inches
inline constexpr int kPlotOriginX = 668;           // f32, drawing units, the centre of the plot frame
inline constexpr int kPlotOriginY = 672;           // f32
inline constexpr int kSheetColumns = 644;          // i16 1..20, sheets across of a tiled plot
inline constexpr int kSheetRows = 646;             // i16 1..20
inline constexpr int kLayoutRotated = 780;         // byte, the drawing is turned on the sheet
inline constexpr int kLayoutRotation = 782;        // f32, radians
inline constexpr int kPlotFrameSwitch = 1014;      // byte, a switch of the plot frame's placement
inline constexpr int kPlotFrameShown = 1398;       // byte, the other switch of the plot frame's placement
// What the plot and raster output keep that no stored layout names: bytes nothing else claims.
inline constexpr int kJobDriverOption = 1108;      // i16
inline constexpr int kJobPixelSize = 1110;         // i16, 5 in new drawings
inline constexpr int kPlotByPens = 1112;           // byte, the plot runs pen by pen
inline constexpr int kPenSubOption = 1113;         // byte
inline constexpr int kPlotLayerOrder = 1118;       // i16, 0 current layer first, 1 last, 2 list order
inline constexpr int kPlotCopies = 1120;           // i16, 1 in new drawings
inline constexpr int kTotalPlotTime = 1122;        // i32, seconds
// The other two second counters of the drawing's times; zeroed with the plot time for a new drawing.
inline constexpr int kHiddenLineTime = 1126;       // i32, seconds of hidden-line calculation
inline constexpr int kDesignerTime = 1130;         // i32, seconds
// The project's four numbers (the properties form), in the words that follow the symbol folder and
// the second counters; a repaired drawing of an older version has them 0.
inline constexpr int kHourRate = 1104;             // i16, read clamped to 0..99
inline constexpr int kDepartment = 1106;           // i16, read clamped to 0..99
inline constexpr int kWorkPhase = 1134;            // i16, read clamped to 0..99
inline constexpr int kServiceType = 1136;          // i16, read clamped to 0..99
inline constexpr int kRasterSwitchA = 1174;        // byte
inline constexpr int kRasterSwitchB = 1175;        // byte, read inverted
inline constexpr int kRasterSwitchC = 1176;        // byte
inline constexpr int kRasterSwitchD = 1177;        // byte, the pixel output's colour range is in force
inline constexpr int kPlotFrameLayer = 340;        // address
inline constexpr int kLengthsAtPaperScale = 966;   // byte, text heights follow the plot scale
inline constexpr int kRasterResolution = 1428;     // i16, dots per inch of raster output (0..2400)
// The fill of the polygon cut of POF pictures (validated parameter 283): 0 or 1.
inline constexpr int kPolygonCutFill = 1400;       // i16
inline constexpr int kSymbolFolder = 1022;         // string[80]
inline constexpr int kProjectNumber = 1146;        // string[8]
inline constexpr int kDesigner = 1155;             // string[8], written with at most 7
inline constexpr int kSecondProject = 1164;        // string[8]
inline constexpr int kSwitchesBar = 56;           // byte, the switches bar is shown (F6 while picking)
inline constexpr int kSelectionKind = 126;        // i16, 0 group, 1 single entity, 2 and 3 area
inline constexpr int kSearchText = 1252;          // string[80], text of the text search
inline constexpr int kSearchFlags = 1334;         // u16, bits of the text search (kSearchBy*)
inline constexpr int kSearchFont = 1336;           // string[8], font of the text search
inline constexpr int kSearchHeight = 1346;        // f32, text height of the text search
inline constexpr int kCrossingSelection = 1352;   // byte, window and polygon take what they cross
inline constexpr int kPenTableExtension = 1434;    // string[3]
// A byte that nothing else claims: the view commands draw their figures (the observer, the viewing
// cone, the oblique direction, the globe circle) rather than a plain rubber line.
inline constexpr int kEchoFigures = 1173;         // byte
// The layer list's share (layer_list.h, layer_patterns.h); none of it is range-checked on loading.
// It lies in bytes that nothing else claims (1180-1217), clear of the text search at 1252.
inline constexpr int kLayerSlots = 1180;           // 10 x i16, 1-based list positions; 0 none
inline constexpr int kOutputLayerOn = 1200;        // byte, the output layer is in use
inline constexpr int kOutputLayer = 1202;          // address
inline constexpr int kLayerPattern = 1206;         // 8 characters
inline constexpr int kLayerPatternOn = 1214;       // byte
inline constexpr int kLayerPatternFirst = 1216;    // i16, first index of the layer menu's page
// The display switches of the toggle commands (the display context reads them).
inline constexpr int kOvershootSwitch = 100;       // byte
inline constexpr int kLineTypesSwitch = 222;       // byte
inline constexpr int kTextsAsText = 262;           // byte, 0: texts as placeholders
inline constexpr int kWidthCopiesSwitch = 264;     // byte
inline constexpr int kDimensionPoints = 652;       // byte
inline constexpr int kHatchingSwitch = 703;        // byte
inline constexpr int kSymbolInsertMarks = 894;     // byte
inline constexpr int kAttributeTextsSwitch = 930;  // byte
inline constexpr int kMeasuringPoints = 964;       // byte, shown only with the dimension points
inline constexpr int kArcCentreMarks = 1011;       // byte
inline constexpr int kCurrentLayerOrder = 1012;    // i16, the current layer's place in the repaint (0..2)
// The view: panning, zoom windows and the ten stored views.
inline constexpr int kPanFraction = 168;           // f32, share of the window one pan step moves
inline constexpr int kZoomAskLeavingList = 965;    // byte, ask before a zoom leaves the display-list recording
inline constexpr int kZoomSnapToTable = 1427;      // byte, zoom windows snap to the zoom table
inline constexpr int kViewSlotBase = 352;          // view slot n (1..10) at kViewSlotBase + 24 n
// Grids, ortho frame and coordinate readout: kept with the drawing in bytes no file format names.
inline constexpr int kOrthoStepCount = 1380;       // i16, the ortho frame's angle step count (1..72)
inline constexpr int kUserOffsetValid = 1384;      // byte, the user origin offset below is set
inline constexpr int kGridAllLayers = 1386;        // byte, grid origins go to every layer
inline constexpr int kGridSettingsSwitch = 1387;   // byte, the grid command's key-14 switch
inline constexpr int kObjectModeFlag = 1388;       // byte, the coordinate readout's object mode
inline constexpr int kAxisLetter = 1389;           // byte, the axis marker's letters are shown
inline constexpr int kMarkerBox = 1390;            // byte, pixels of the box about the reference marker; 0 none
inline constexpr int kMarkerArrow = 1391;          // byte, size of the reference marker's direction arrow
inline constexpr int kCoordinateSystem = 1392;     // i16, the coordinate readout's system number
inline constexpr int kWallJoinMode2D = 1396;       // i16, how a double-line chain's ends meet what is there
inline constexpr int kUserOffset = 1402;           // 3 x f64, the user origin offset (x, y, z)
// The wall commands' own settings.
inline constexpr int kWindowHeadHeight = 654;      // f32, head height of new windows
inline constexpr int kWindowSillHeight = 658;      // f32, sill height of new windows
inline constexpr int kDoorHeadHeight = 662;        // f32, head height of new doors
inline constexpr int kAutoJoinWalls = 1218;        // i16, 1: a wall chain's free ends join the walls there
inline constexpr int kBreakWallLines = 1382;       // byte, a cut into a 2D wall splits its lines (else only closes them)
// The text command's own settings, kept in bytes no file format names.
inline constexpr int kTextAlignment = 1220;        // i16, typed texts: 0 left, 1 centred, 2 right
// The measuring commands' own setting, in a byte no file format names.
inline constexpr int kAreaInAcres = 1222;          // byte, areas of the feet and inch systems in acres
inline constexpr int kTextLineFactor = 1430;       // f32, line distance of typed texts in text heights
inline constexpr int kDirectTyping = 1438;         // byte, texts are typed onto the drawing (else line by line)
inline constexpr int kPointInputSetting = 16;      // i16, the display's least text height in pixels (0..2048)
// The cut command's own setting.
inline constexpr int kArcCutMethod = 1373;         // i16, 0..3: 0 and 1 an arc is cut by the pick, 2 and 3 by its sides
// The drawing parameters (the parameters menu): screen, picking, coordinate readout and autosave.
inline constexpr int kCrossHairSize = 86;          // i16, pixels of the cross-hair when it is not full-screen
inline constexpr int kMarkEnteredPoints = 164;     // byte, entered points are marked on the screen
inline constexpr int kMinGridSpacing = 166;        // i16, pixels below which a screen grid is not drawn
inline constexpr int kRelativeOriginOn = 290;      // byte, the coordinate readout is relative
inline constexpr int kRelativeOrigin = 292;        // 3 x f32, its origin
inline constexpr int kPickAperture = 304;          // i16, pixels
inline constexpr int kCoordinateTracking = 358;    // i16, 0 off, above 0 the readout follows the cursor
inline constexpr int kFullScreenCrossHair = 363;   // byte
inline constexpr int kAutosaveInterval = 364;      // i16, minutes, 0 no autosave
inline constexpr int kSignFlag = 760;              // byte, the coordinate readout's sign flag
inline constexpr int kHeightsDisplay = 779;        // byte, the working heights are shown
inline constexpr int kUserCoordinates = 944;       // byte, the user-coordinate frame applies
// The defaults of new dimensions and the dimensioning commands' own settings. Lengths are in
// drawing units; the arrow size is a factor of the text size.
inline constexpr int kDimSuppressExt1 = 2;           // byte, the first extension line is left out
inline constexpr int kDimSuppressExt2 = 3;           // byte
inline constexpr int kDimTextInsideHorizontal = 4;   // byte
inline constexpr int kDimTextOutsideHorizontal = 5;  // byte
inline constexpr int kDimTextAbove = 6;              // byte
inline constexpr int kDimAutoTextPlace = 7;          // byte, a fitting text is placed without asking
inline constexpr int kDimTolerance = 8;              // byte; excludes kDimLimits
inline constexpr int kDimArrowSize = 10;             // f32
inline constexpr int kDimCentreMark = 18;            // f32, negative: centre lines too
inline constexpr int kDimExtOffset = 22;             // f32
inline constexpr int kDimExtOffsetCurrent = 26;      // f32, the gap of a chain's next dimension
inline constexpr int kDimExtBeyond = 30;             // f32
inline constexpr int kDimBaselineIncrement = 34;     // f32
inline constexpr int kDimTolPlus = 38;               // f32
inline constexpr int kDimTolMinus = 42;              // f32
inline constexpr int kDimDirection = 46;             // i16 0..3: horizontal, vertical, aligned, at the angle
inline constexpr int kDimDirectionAngle = 50;        // f32, radians
inline constexpr int kDimTickKind = 54;              // i16 0..2: arrow, oblique tick, the third kind
inline constexpr int kDimOvershoot = 104;            // f32
inline constexpr int kDimTextSize = kDimensionTextHeight;
inline constexpr int kDimArrowRatio = 138;           // f32
inline constexpr int kDimChainMinDistance = 632;     // f32
inline constexpr int kDimChainTolerance = 636;       // f32
inline constexpr int kDimChainKind = 640;            // i16, 0 baseline, 1 continuous
inline constexpr int kDimChainIgnorePoints = 642;    // byte
inline constexpr int kDimBaselineAuto = 643;         // byte
inline constexpr int kDimChainAllLayers = 648;       // byte
inline constexpr int kDimAsEntity = 649;             // byte, else the parts are stored one by one
inline constexpr int kDimChainOuterOnly = 650;       // byte
inline constexpr int kDimBuilding = 653;             // byte, a dimension of a chain is being built
inline constexpr int kDimTickWeight = 724;           // i16
inline constexpr int kDimOutputMode = 726;           // i16 0..3, where the dimension drawing sends the parts
inline constexpr int kDimDinStyle = 752;             // byte
inline constexpr int kDimTextOffset = 754;           // f32
inline constexpr int kDimTextWeight = kDimensionTextWidth;
inline constexpr int kDimTextSlant = kDimensionTextSlant;
inline constexpr int kDimTextAspect = kDimensionTextAspect;
inline constexpr int kDimFont = kDimensionTextFont;
inline constexpr int kDimTextColour = 980;           // i16, only 1..15 count
inline constexpr int kDimTickColour = 982;           // i16, only 1..15 count
inline constexpr int kDimLimits = 984;               // byte; excludes kDimTolerance
inline constexpr int kDimAngleTolPlus = 986;         // f32, radians
inline constexpr int kDimAngleTolMinus = 990;        // f32, radians
inline constexpr int kDimAssociative = 1020;         // byte
inline constexpr int kDimStartLinear = 1250;         // byte, the dimensioning menu starts with linear ones
// How a vanishing tolerance is written: the unit settings' symbols switch and fixed decimals
// (drawing_lengths.h) serve the dimensions too.
inline constexpr int kDimNoUnitMark = 630;           // byte
inline constexpr int kDimZeroDecimalsOn = 957;       // byte
inline constexpr int kDimZeroDecimals = 958;         // i16, used 0..3
// No stored layout names these bytes: the last vector of the 3D move and copy.
inline constexpr int kLast3DVector = 604;           // 3 x f32
// The DXF import's unit factor, move vector and move flag find no 29 free bytes here: they are
// settings blob 48 (dxf_import_settings.h).
}  // namespace settings_at

// An arrow key moves the view by a quarter of the window.
inline constexpr float kDefaultPanFraction = 0.25f;

inline constexpr int kLayerSlotCount = 10;
inline constexpr int kLayerPatternLength = 8;
inline constexpr int kViewSlotCount = 10;
inline constexpr int kViewSlotSize = 24;
inline constexpr int kViewSlotNameMax = 11;

// One stored view as its slot holds it: a scale index of 0 or less marks the slot empty.
struct TViewSlot {
  float originX = 0;
  float originY = 0;
  std::int16_t scaleIndex = 0;
  TShortString name;                // at most kViewSlotNameMax characters
  std::int16_t layerPosition = -1;  // the current layer's list position (from 0) when stored; -1 none
};

struct TDrawingSettings : TByteImage<kDrawingSettingsSize> {
  TEntityAddress CurrentLayer() const { return Address(settings_at::kCurrentLayer); }
  void SetCurrentLayer(TEntityAddress a) { SetAddress(settings_at::kCurrentLayer, a); }

  // Bit 15 on and exactly one bit n (0..7) of the low byte: new entities join selection set n.
  std::uint16_t AutoSelection() const { return Word(settings_at::kAutoSelection); }
  void SetAutoSelection(std::uint16_t word) { SetWord(settings_at::kAutoSelection, word); }

  TEntityAddress AttributeHead() const { return Address(settings_at::kAttributeHead); }
  TEntityAddress AttributeTail() const { return Address(settings_at::kAttributeTail); }
  void SetAttributeHead(TEntityAddress a) { SetAddress(settings_at::kAttributeHead, a); }
  void SetAttributeTail(TEntityAddress a) { SetAddress(settings_at::kAttributeTail, a); }

  // Editing commands walk every editable layer rather than the current one (F6 in the commands).
  bool CommandsOnAllLayers() const { return Flag(settings_at::kCommandsOnAllLayers); }
  void SetCommandsOnAllLayers(bool on) { SetFlag(settings_at::kCommandsOnAllLayers, on); }

  // TLengthUnitSystem, 0..10.
  std::int16_t LengthUnitSystem() const { return Short(settings_at::kLengthUnitSystem); }
  void SetLengthUnitSystem(std::int16_t system) { SetShort(settings_at::kLengthUnitSystem, system); }

  float DefaultBase() const { return Real(settings_at::kDefaultBase); }
  float DefaultHeight() const { return Real(settings_at::kDefaultHeight); }
  float TextAngle() const { return Real(settings_at::kTextAngle); }
  // The working base and top: the height range of new entities and of the current zone.
  void SetDefaultBase(float z) { SetReal(settings_at::kDefaultBase, z); }
  void SetDefaultHeight(float z) { SetReal(settings_at::kDefaultHeight, z); }

  // The double lines of the line drawing and the curves.
  std::int16_t DoubleLineMode() const { return Short(settings_at::kDoubleLineMode); }
  void SetDoubleLineMode(std::int16_t mode) { SetShort(settings_at::kDoubleLineMode, mode); }
  float DoubleLineSpacing() const { return Real(settings_at::kDoubleLineSpacing); }
  void SetDoubleLineSpacing(float w) { SetReal(settings_at::kDoubleLineSpacing, w); }
  bool DoubleLineCentred() const { return Flag(settings_at::kDoubleLineCentred); }
  void SetDoubleLineCentred(bool on) { SetFlag(settings_at::kDoubleLineCentred, on); }
  bool DoubleLineEmphasis() const { return Flag(settings_at::kDoubleLineEmphasis); }
  void SetDoubleLineEmphasis(bool on) { SetFlag(settings_at::kDoubleLineEmphasis, on); }
  bool EmphasisOnConstructed() const { return Flag(settings_at::kEmphasisOnConstructed); }
  void SetEmphasisOnConstructed(bool on) { SetFlag(settings_at::kEmphasisOnConstructed, on); }
  std::int16_t EmphasisColour() const { return Short(settings_at::kEmphasisColour); }
  void SetEmphasisColour(std::int16_t colour) { SetShort(settings_at::kEmphasisColour, colour); }
  std::int16_t EmphasisWidth() const { return Short(settings_at::kEmphasisWidth); }
  void SetEmphasisWidth(std::int16_t width) { SetShort(settings_at::kEmphasisWidth, width); }
  // 0 a chain's ends stay as drawn, 1 they are cut against the nearest line, 2 a cap line closes
  // them (the walls' 2D settings call it WallJoinMode2D).
  std::int16_t WallJoinMode2D() const { return Short(settings_at::kWallJoinMode2D); }
  void SetWallJoinMode2D(std::int16_t kind) { SetShort(settings_at::kWallJoinMode2D, kind); }
  // The opening defaults that the wall openings command falls back on when the drawing cannot hold
  // its own block of opening settings.
  float WindowHeadHeight() const { return Real(settings_at::kWindowHeadHeight); }
  void SetWindowHeadHeight(float h) { SetReal(settings_at::kWindowHeadHeight, h); }
  float WindowSillHeight() const { return Real(settings_at::kWindowSillHeight); }
  void SetWindowSillHeight(float h) { SetReal(settings_at::kWindowSillHeight, h); }
  float DoorHeadHeight() const { return Real(settings_at::kDoorHeadHeight); }
  void SetDoorHeadHeight(float h) { SetReal(settings_at::kDoorHeadHeight, h); }
  std::int16_t AutoJoinWalls() const { return Short(settings_at::kAutoJoinWalls); }
  void SetAutoJoinWalls(std::int16_t on) { SetShort(settings_at::kAutoJoinWalls, on); }
  bool BreakWallLines() const { return Flag(settings_at::kBreakWallLines); }
  void SetBreakWallLines(bool on) { SetFlag(settings_at::kBreakWallLines, on); }
  // How the cut to a cutting line treats an arc: 0 and 1 by the end or crossing nearest the
  // selection's point, 2 and 3 by the sides its ends lie on.
  std::int16_t ArcCutMethod() const { return Short(settings_at::kArcCutMethod); }
  void SetArcCutMethod(std::int16_t method) { SetShort(settings_at::kArcCutMethod, method); }
  std::int16_t PolygonSides() const { return Short(settings_at::kPolygonSides); }
  void SetPolygonSides(std::int16_t n) { SetShort(settings_at::kPolygonSides, n); }
  bool RubberBandOn() const { return Flag(settings_at::kRubberBandOn); }
  void SetRubberBandOn(bool on) { SetFlag(settings_at::kRubberBandOn, on); }
  bool PolygonVertexDirection() const { return Flag(settings_at::kPolygonVertexDirection); }
  void SetPolygonVertexDirection(bool on) { SetFlag(settings_at::kPolygonVertexDirection, on); }
  bool PolygonCircumradius() const { return Flag(settings_at::kPolygonCircumradius); }
  void SetPolygonCircumradius(bool on) { SetFlag(settings_at::kPolygonCircumradius, on); }
  bool PolygonDiameter() const { return Flag(settings_at::kPolygonDiameter); }
  void SetPolygonDiameter(bool on) { SetFlag(settings_at::kPolygonDiameter, on); }
  bool PolygonCentrePoint() const { return Flag(settings_at::kPolygonCentrePoint); }
  void SetPolygonCentrePoint(bool on) { SetFlag(settings_at::kPolygonCentrePoint, on); }
  bool RectangleInsteadOfPolygon() const { return Flag(settings_at::kRectangleInsteadOfPolygon); }
  void SetRectangleInsteadOfPolygon(bool on) { SetFlag(settings_at::kRectangleInsteadOfPolygon, on); }

  // Layer slot n (1..10): a layer named by its list position; 0 for another n.
  std::int16_t LayerSlot(int n) const {
    return n >= 1 && n <= kLayerSlotCount ? Short(settings_at::kLayerSlots + 2 * (n - 1)) : 0;
  }
  void SetLayerSlot(int n, std::int16_t position) {
    if (n >= 1 && n <= kLayerSlotCount) SetShort(settings_at::kLayerSlots + 2 * (n - 1), position);
  }

  // The output layer of the wall cuts and the 2D windows and doors, used while the flag is on: the
  // layer whose lines a cut into a 2D wall looks for (the 2D walls call them UseWallLayer and
  // WallLayer2D).
  bool OutputLayerOn() const { return Flag(settings_at::kOutputLayerOn); }
  void SetOutputLayerOn(bool on) { SetFlag(settings_at::kOutputLayerOn, on); }
  TEntityAddress OutputLayer() const { return Address(settings_at::kOutputLayer); }
  void SetOutputLayer(TEntityAddress a) { SetAddress(settings_at::kOutputLayer, a); }

  // The layer-name pattern as stored (8 characters), its active flag and the layer menu's page.
  void LayerPattern(char (&pattern)[kLayerPatternLength]) const {
    Chars(settings_at::kLayerPattern, pattern, kLayerPatternLength);
  }
  void SetLayerPattern(const char (&pattern)[kLayerPatternLength]) {
    SetChars(settings_at::kLayerPattern, pattern, kLayerPatternLength);
  }
  bool LayerPatternOn() const { return Flag(settings_at::kLayerPatternOn); }
  void SetLayerPatternOn(bool on) { SetFlag(settings_at::kLayerPatternOn, on); }
  std::int16_t LayerPageFirst() const { return Short(settings_at::kLayerPatternFirst); }
  void SetLayerPageFirst(std::int16_t first) { SetShort(settings_at::kLayerPatternFirst, first); }

  // How the selection modes pick and what the text search looks for.
  bool SwitchesBar() const { return Flag(settings_at::kSwitchesBar); }
  void SetSwitchesBar(bool on) { SetFlag(settings_at::kSwitchesBar, on); }
  std::int16_t SelectionKind() const { return Short(settings_at::kSelectionKind); }
  void SetSelectionKind(std::int16_t kind) { SetShort(settings_at::kSelectionKind, kind); }
  bool CrossingSelection() const { return Flag(settings_at::kCrossingSelection); }
  void SetCrossingSelection(bool on) { SetFlag(settings_at::kCrossingSelection, on); }
  TShortString SearchText() const { return String(settings_at::kSearchText, kSearchTextMax); }
  void SetSearchText(std::string_view text) { SetString(settings_at::kSearchText, kSearchTextMax, text); }
  std::uint16_t SearchFlags() const { return Word(settings_at::kSearchFlags); }
  void SetSearchFlags(std::uint16_t flags) { SetWord(settings_at::kSearchFlags, flags); }
  TShortString SearchFont() const { return String(settings_at::kSearchFont, kSettingsFontNameMax); }
  void SetSearchFont(std::string_view name) { SetString(settings_at::kSearchFont, kSettingsFontNameMax, name); }
  float SearchHeight() const { return Real(settings_at::kSearchHeight); }
  void SetSearchHeight(float h) { SetReal(settings_at::kSearchHeight, h); }

  // The grid command's switches: a new grid origin goes to every layer, and its key-14 switch.
  bool GridAllLayers() const { return Flag(settings_at::kGridAllLayers); }
  void SetGridAllLayers(bool on) { SetFlag(settings_at::kGridAllLayers, on); }
  bool GridSettingsSwitch() const { return Flag(settings_at::kGridSettingsSwitch); }
  void SetGridSettingsSwitch(bool on) { SetFlag(settings_at::kGridSettingsSwitch, on); }

  // The rotated ortho frame's step count as stored (the readers bring it into 1..72), and the
  // coordinate readout's user origin offset with its valid flag and the object-mode flag.
  std::int16_t OrthoStepCount() const { return Short(settings_at::kOrthoStepCount); }
  void SetOrthoStepCount(std::int16_t n) { SetShort(settings_at::kOrthoStepCount, n); }
  bool UserOffsetValid() const { return Flag(settings_at::kUserOffsetValid); }
  void SetUserOffsetValid(bool on) { SetFlag(settings_at::kUserOffsetValid, on); }
  double UserOffset(int axis) const {
    return axis >= 0 && axis < 3 ? Double(settings_at::kUserOffset + 8 * axis) : 0.0;
  }
  void SetUserOffset(int axis, double v) {
    if (axis >= 0 && axis < 3) SetDouble(settings_at::kUserOffset + 8 * axis, v);
  }
  bool ObjectModeFlag() const { return Flag(settings_at::kObjectModeFlag); }
  void SetObjectModeFlag(bool on) { SetFlag(settings_at::kObjectModeFlag, on); }
  // The coordinate window's system number (read limited to 0..3) and the markers' options: the
  // axis letters, and the reference marker's box and arrow, each byte its size in pixels, 0 off.
  bool AxisLetter() const { return Flag(settings_at::kAxisLetter); }
  void SetAxisLetter(bool on) { SetFlag(settings_at::kAxisLetter, on); }
  std::uint8_t MarkerBox() const { return Byte(settings_at::kMarkerBox); }
  void SetMarkerBox(std::uint8_t pixels) { SetByte(settings_at::kMarkerBox, pixels); }
  std::uint8_t MarkerArrow() const { return Byte(settings_at::kMarkerArrow); }
  void SetMarkerArrow(std::uint8_t pixels) { SetByte(settings_at::kMarkerArrow, pixels); }
  std::int16_t CoordinateSystem() const { return Short(settings_at::kCoordinateSystem); }
  void SetCoordinateSystem(std::int16_t n) { SetShort(settings_at::kCoordinateSystem, n); }

  // The drawing parameters, each as stored: the settings check brings them into range on loading.
  std::int16_t CrossHairSize() const { return Short(settings_at::kCrossHairSize); }
  void SetCrossHairSize(std::int16_t pixels) { SetShort(settings_at::kCrossHairSize, pixels); }
  TVec3 Last3DVector() const { return Point(settings_at::kLast3DVector); }
  void SetLast3DVector(const TVec3& v) { SetPoint(settings_at::kLast3DVector, v); }
  bool MarkEnteredPoints() const { return Flag(settings_at::kMarkEnteredPoints); }
  void SetMarkEnteredPoints(bool on) { SetFlag(settings_at::kMarkEnteredPoints, on); }
  std::int16_t MinGridSpacing() const { return Short(settings_at::kMinGridSpacing); }
  void SetMinGridSpacing(std::int16_t pixels) { SetShort(settings_at::kMinGridSpacing, pixels); }
  bool RelativeOriginOn() const { return Flag(settings_at::kRelativeOriginOn); }
  void SetRelativeOriginOn(bool on) { SetFlag(settings_at::kRelativeOriginOn, on); }
  float RelativeOrigin(int axis) const {
    return axis >= 0 && axis < 3 ? Real(settings_at::kRelativeOrigin + 4 * axis) : 0.0f;
  }
  void SetRelativeOrigin(float x, float y, float z) {
    SetReal(settings_at::kRelativeOrigin, x);
    SetReal(settings_at::kRelativeOrigin + 4, y);
    SetReal(settings_at::kRelativeOrigin + 8, z);
  }
  std::int16_t PickApertureSetting() const { return Short(settings_at::kPickAperture); }
  void SetPickAperture(std::int16_t pixels) { SetShort(settings_at::kPickAperture, pixels); }
  std::int16_t CoordinateTracking() const { return Short(settings_at::kCoordinateTracking); }
  void SetCoordinateTracking(std::int16_t n) { SetShort(settings_at::kCoordinateTracking, n); }
  bool SignalSwitch() const { return Flag(settings_at::kSignalSwitch); }
  void SetSignalSwitch(bool on) { SetFlag(settings_at::kSignalSwitch, on); }
  bool FullScreenCrossHair() const { return Flag(settings_at::kFullScreenCrossHair); }
  void SetFullScreenCrossHair(bool on) { SetFlag(settings_at::kFullScreenCrossHair, on); }
  std::int16_t AutosaveInterval() const { return Short(settings_at::kAutosaveInterval); }
  void SetAutosaveInterval(std::int16_t minutes) { SetShort(settings_at::kAutosaveInterval, minutes); }
  bool SignFlag() const { return Flag(settings_at::kSignFlag); }
  void SetSignFlag(bool on) { SetFlag(settings_at::kSignFlag, on); }
  bool HeightsDisplay() const { return Flag(settings_at::kHeightsDisplay); }
  void SetHeightsDisplay(bool on) { SetFlag(settings_at::kHeightsDisplay, on); }
  bool UserCoordinates() const { return Flag(settings_at::kUserCoordinates); }
  void SetUserCoordinates(bool on) { SetFlag(settings_at::kUserCoordinates, on); }
  TShortString Password() const { return String(settings_at::kPassword, kDrawingPasswordMax); }
  void SetPassword(std::string_view text) { SetString(settings_at::kPassword, kDrawingPasswordMax, text); }

  float PanFraction() const { return Real(settings_at::kPanFraction); }
  void SetPanFraction(float f) { SetReal(settings_at::kPanFraction, f); }
  std::int16_t PlotPaperIndex() const { return Short(settings_at::kPlotPaperIndex); }
  void SetPlotPaperIndex(std::int16_t v) { SetShort(settings_at::kPlotPaperIndex, v); }
  float UserPaperWidth() const { return Real(settings_at::kUserPaperWidth); }
  void SetUserPaperWidth(float v) { SetReal(settings_at::kUserPaperWidth, v); }
  float UserPaperLength() const { return Real(settings_at::kUserPaperLength); }
  void SetUserPaperLength(float v) { SetReal(settings_at::kUserPaperLength, v); }
  bool LengthsAtPaperScale() const { return Flag(settings_at::kLengthsAtPaperScale); }
  void SetLengthsAtPaperScale(bool on) { SetFlag(settings_at::kLengthsAtPaperScale, on); }
  std::int16_t PlotScaleIndex() const { return Short(settings_at::kPlotScaleIndex); }
  void SetPlotScaleIndex(std::int16_t v) { SetShort(settings_at::kPlotScaleIndex, v); }
  std::int16_t RasterResolution() const { return Short(settings_at::kRasterResolution); }
  void SetRasterResolution(std::int16_t v) { SetShort(settings_at::kRasterResolution, v); }
  float PlotOriginX() const { return Real(settings_at::kPlotOriginX); }
  void SetPlotOriginX(float v) { SetReal(settings_at::kPlotOriginX, v); }
  float PlotOriginY() const { return Real(settings_at::kPlotOriginY); }
  void SetPlotOriginY(float v) { SetReal(settings_at::kPlotOriginY, v); }
  std::int16_t SheetColumns() const { return Short(settings_at::kSheetColumns); }
  void SetSheetColumns(std::int16_t n) { SetShort(settings_at::kSheetColumns, n); }
  std::int16_t SheetRows() const { return Short(settings_at::kSheetRows); }
  void SetSheetRows(std::int16_t n) { SetShort(settings_at::kSheetRows, n); }
  bool LayoutRotated() const { return Flag(settings_at::kLayoutRotated); }
  void SetLayoutRotated(bool on) { SetFlag(settings_at::kLayoutRotated, on); }
  float LayoutRotation() const { return Real(settings_at::kLayoutRotation); }
  void SetLayoutRotation(float radians) { SetReal(settings_at::kLayoutRotation, radians); }
  bool PlotFrameSwitch() const { return Flag(settings_at::kPlotFrameSwitch); }
  void SetPlotFrameSwitch(bool on) { SetFlag(settings_at::kPlotFrameSwitch, on); }
  bool PlotFrameShown() const { return Flag(settings_at::kPlotFrameShown); }
  void SetPlotFrameShown(bool on) { SetFlag(settings_at::kPlotFrameShown, on); }
  std::int16_t JobDriverOption() const { return Short(settings_at::kJobDriverOption); }
  void SetJobDriverOption(std::int16_t v) { SetShort(settings_at::kJobDriverOption, v); }
  std::int16_t JobPixelSize() const { return Short(settings_at::kJobPixelSize); }
  void SetJobPixelSize(std::int16_t v) { SetShort(settings_at::kJobPixelSize, v); }
  bool PlotByPens() const { return Flag(settings_at::kPlotByPens); }
  void SetPlotByPens(bool on) { SetFlag(settings_at::kPlotByPens, on); }
  bool PenSubOption() const { return Flag(settings_at::kPenSubOption); }
  void SetPenSubOption(bool on) { SetFlag(settings_at::kPenSubOption, on); }
  std::int16_t PenMode() const { return Short(settings_at::kPenMode); }
  std::int16_t PlotLayerOrder() const { return Short(settings_at::kPlotLayerOrder); }
  void SetPlotLayerOrder(std::int16_t v) { SetShort(settings_at::kPlotLayerOrder, v); }
  std::int16_t PlotCopies() const { return Short(settings_at::kPlotCopies); }
  void SetPlotCopies(std::int16_t n) { SetShort(settings_at::kPlotCopies, n); }
  std::int32_t TotalPlotTime() const { return Long(settings_at::kTotalPlotTime); }
  void SetTotalPlotTime(std::int32_t seconds) { SetLong(settings_at::kTotalPlotTime, seconds); }
  std::int32_t HiddenLineTime() const { return Long(settings_at::kHiddenLineTime); }
  void SetHiddenLineTime(std::int32_t seconds) { SetLong(settings_at::kHiddenLineTime, seconds); }
  std::int32_t DesignerTime() const { return Long(settings_at::kDesignerTime); }
  void SetDesignerTime(std::int32_t seconds) { SetLong(settings_at::kDesignerTime, seconds); }
  TEntityAddress PlotFrameLayer() const { return Address(settings_at::kPlotFrameLayer); }
  void SetPlotFrameLayer(TEntityAddress a) { SetAddress(settings_at::kPlotFrameLayer, a); }
  // The raster switches A to D of the raster image menu, one byte each.
  bool RasterSwitch(int n) const { return n >= 0 && n < 4 && Byte(settings_at::kRasterSwitchA + n) != 0; }
  void SetRasterSwitch(int n, bool on) {
    if (n >= 0 && n < 4) SetByte(settings_at::kRasterSwitchA + n, on ? 1 : 0);
  }
  // The active named selection set as a mask of sets 0..7: the low byte of the auto-selection word.
  std::uint8_t NamedSetMask() const { return static_cast<std::uint8_t>(AutoSelection() & 0xFFu); }
  bool ZoomAskLeavingList() const { return Flag(settings_at::kZoomAskLeavingList); }
  void SetZoomAskLeavingList(bool on) { SetFlag(settings_at::kZoomAskLeavingList, on); }
  bool ZoomSnapToTable() const { return Flag(settings_at::kZoomSnapToTable); }
  void SetZoomSnapToTable(bool on) { SetFlag(settings_at::kZoomSnapToTable, on); }
  bool ViewsCarryLayers() const { return Flag(settings_at::kViewsCarryLayers); }
  void SetViewsCarryLayers(bool on) { SetFlag(settings_at::kViewsCarryLayers, on); }

  // View slot n (1..10); an empty slot for another n, and writing another n does nothing.
  TViewSlot ViewSlot(int n) const {
    TViewSlot slot;
    if (n < 1 || n > kViewSlotCount) return slot;
    const int at = settings_at::kViewSlotBase + kViewSlotSize * n;
    slot.originX = Real(at);
    slot.originY = Real(at + 4);
    slot.scaleIndex = Short(at + 8);
    slot.name = String(at + 10, kViewSlotNameMax);  // a length byte from the file is cut to 11
    slot.layerPosition = Short(at + 22);
    return slot;
  }
  void SetViewSlot(int n, const TViewSlot& slot) {
    if (n < 1 || n > kViewSlotCount) return;
    const int at = settings_at::kViewSlotBase + kViewSlotSize * n;
    SetReal(at, slot.originX);
    SetReal(at + 4, slot.originY);
    SetShort(at + 8, slot.scaleIndex);
    SetViewSlotName(n, slot.name.View());
    SetShort(at + 22, slot.layerPosition);
  }
  void SetViewSlotName(int n, std::string_view name) {
    if (n >= 1 && n <= kViewSlotCount)
      SetString(settings_at::kViewSlotBase + kViewSlotSize * n + 10, kViewSlotNameMax, name);
  }

  // The 8 characters of the name of selection set n (0..7); blanks for another n.
  void SelectionSetName(int n, char (&name)[kSelectionSetNameLength]) const;
  void SetSelectionSetName(int n, const char (&name)[kSelectionSetNameLength]);
};
static_assert(sizeof(TDrawingSettings) == kDrawingSettingsSize, "the settings are their stored image");

// The text style of one text kind as the settings hold it: kind 1 dimension texts, kind 2 the
// second text kind, any other the general texts (kinds 1 and 2 differ only in the font field).
struct TTextStyleSettings {
  float height = 0;
  std::int16_t width = 0;
  float slant = 0;
  float aspect = 0;
  TShortString font;  // at most kSettingsFontNameMax characters
};
TTextStyleSettings TextStyleSettings(const TDrawingSettings& settings, int kind);

}  // namespace kv
