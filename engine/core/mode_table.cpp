/*
 * Answers questions about mode numbers from two constant tables, one of owned number ranges and
 * one of icon bars. Both lookups are binary searches, so each table has to stay in ascending
 * order; an entry out of place could make its own number or a neighbour's come back as missing.
 * The range lookup searches by the end of a run and then checks its start, while the icon lookup
 * wants an exact match. Nothing here is allocated, changed or set up beforehand, so the functions
 * can be called at any time and in any order, and what they point to lives as long as the program.
 */
#include "engine/core/mode_table.h"

#include <algorithm>

namespace kv {
namespace {

// Owners by folder number: 1 foundation, 3 database, 4 engine, 5 display, 6 shell, 7 files,
// 8 commands2d, 9 annotation, 10 symbols, 11 walls, 12 building, 13 model3d, 14 render, 15 macro,
// 16 dxf, 17 output, 18 catalogue, 19 automation, 20 links.
constexpr TModeTableRange kModes[] = {
    {-1, -1, 7, "StartupDrawingMode"},
    {0, 0, 4, ""},  // the root menu
    {2, 2, 4, "GetKeyMode"},
    {3, 3, 4, "GetPointMode"},
    {4, 4, 4, "GetStringMode"},
    {5, 5, 4, "GetIntegerMode"},
    {6, 6, 4, "GlobalEscape"},
    {7, 7, 4, "GetRealMode"},
    {8, 8, 4, "EditStringMode"},
    {9, 9, 4, "EditIntegerMode"},
    {10, 10, 4, "EditRealMode"},
    {11, 11, 4, "MenuBaseInputMode"},
    {12, 12, 4, "LengthFieldMode"},
    {13, 13, 4, "GetLengthMode"},
    {14, 14, 4, "EditAngleMode"},
    {15, 15, 4, "GetAngleMode"},
    {16, 16, 8, ""},  // polyline segment and vertex input
    {17, 17, 4, "GetYesNoWordMode"},
    {18, 18, 4, "OutlineInputMode"},
    {19, 19, 8, "PolylineVertexEditInput"},
    {20, 20, 8, "PolylineBuildInput"},
    {100, 100, 8, "ParametersMenuMode"},
    {101, 101, 8, "ParametersMode101"},
    {102, 102, 8, "AngleUnitMode"},
    {103, 103, 8, "ParametersMode103"},
    {104, 104, 8, "ParametersMode104"},
    {105, 105, 8, "FreehandMode"},
    {106, 106, 8, "ParametersMode106"},
    {107, 107, 1, "JournalMode"},
    {108, 108, 8, "FitByReferencePointsMode"},
    {200, 200, 8, "MeasureMenuMode"},
    {201, 201, 8, "MeasureMode201"},
    {202, 202, 8, "MeasureAreaMode"},
    {250, 250, 9, "TextsMenuMode"},
    {251, 251, 9, "TextMode"},
    {252, 252, 9, "TextMode252"},
    {253, 253, 9, ""},
    {254, 254, 9, "TextMode254"},
    {255, 255, 9, "TextMode255"},
    {256, 256, 9, "TextParameterSetsMode"},
    {257, 257, 4, "GetScaledLengthMode"},
    {258, 258, 9, "TextMode258"},
    {300, 300, 9, "DimensioningMenuMode"},
    {301, 301, 9, "LinearDimensionMode"},
    {302, 302, 9, "DimensionMode"},
    {303, 313, 9, ""},
    {314, 314, 9, "ChangeDimensionTextStyleMode"},
    {315, 315, 9, "RubberBandPointInput"},
    {316, 316, 9, "RubberBandBoxInput"},
    {317, 317, 9, "DimensionStyleFileMode"},
    {318, 318, 9, "DimensionChainPointsMode"},
    {330, 331, 17, ""},  // plot menu, pen-table plot
    {333, 337, 17, ""},  // pen-table plot modes, plot-frame placement
    {341, 344, 17, ""},  // print, plot run, plot mode
    {350, 350, 10, "HatchWorkerMode"},
    {351, 351, 10, "HatchMenuMode"},
    {360, 360, 8, "CurvesMenuMode"},
    {361, 361, 8, "CircleArcMode"},
    {362, 367, 8, ""},
    {368, 368, 8, "EllipseArcMode"},
    {369, 371, 8, ""},
    {372, 372, 8, "CurveMode"},
    {373, 374, 8, ""},
    {375, 375, 8, "CircleMode"},
    {376, 378, 8, ""},
    {379, 379, 8, "CurveMode379"},
    {380, 381, 8, ""},
    {383, 384, 8, ""},
    {390, 390, 11, "Walls2DMenuMode"},
    {391, 391, 11, ""},
    {392, 392, 11, "WallCutMode"},
    {393, 393, 11, "Windows2DMode"},
    {394, 394, 11, "Doors2DMode"},
    {395, 396, 14, ""},  // image output
    {400, 400, 10, "SymbolsMenuMode"},
    {401, 401, 10, "SymbolFileMode"},
    {402, 402, 10, "SymbolPreviewMode"},
    {403, 403, 10, "SymbolChooserMode"},
    {404, 404, 10, "SymbolMode404"},
    {405, 405, 10, ""},
    {407, 408, 10, ""},
    {409, 409, 10, "DefineSymbolMode"},
    {410, 410, 10, "InsertSymbolDefinitionsMode"},
    {411, 412, 10, ""},
    {413, 413, 10, "SaveSymbolFileMode"},
    {414, 416, 10, ""},
    {417, 417, 10, "ListSymbolAttributesMode"},
    {419, 419, 10, ""},
    {420, 420, 10, "SymbolMode420"},
    {421, 424, 10, ""},
    {425, 425, 4, "SymbolInsertMode"},
    {500, 500, 8, "MoveMode"},
    {501, 501, 8, "CopyMode"},
    {502, 503, 4, ""},  // entity selection
    {504, 505, 6, ""},  // file-open and file-save dialogs
    {507, 507, 4, "GridSettingsMode"},
    {508, 508, 4, "GetColourMode"},
    {509, 509, 4, "ListPickMode"},
    {510, 510, 10, "LineTypesMode"},
    {511, 512, 5, ""},  // zoom by window, zoom
    {513, 513, 8, "CopyMode513"},
    {514, 514, 8, "CopyMode514"},
    {515, 515, 4, "SnapSettingsMode"},
    {516, 516, 8, "RotateMode"},
    {517, 517, 8, "EnlargeMode"},
    {518, 518, 8, "MirrorMode"},
    {519, 519, 7, "LayerManagerMode"},
    {520, 520, 3, "LayerSelectMode"},
    {521, 521, 3, "LayerRequestMode"},
    {522, 526, 7, ""},  // layer-manager sub-modes
    {527, 527, 7, "EmptyLayerMode"},
    {528, 528, 7, "WriteLayerFileMode"},
    {529, 529, 7, "ReadLayerFileMode"},
    {530, 530, 4, "YesNoMode"},
    {531, 531, 4, "YesNoCancelMode"},
    {532, 532, 7, "NewDrawingMode"},
    {533, 533, 15, ""},
    {534, 537, 5, ""},  // stored scales and named views
    {538, 538, 15, "RunMacroCommand"},
    {539, 539, 8, "RegularPolygonMode"},
    {540, 540, 8, "ModifyMenuMode"},
    {541, 541, 8, "ModifyMode"},
    {542, 542, 8, ""},
    {543, 543, 8, "ExtendTrimMode"},
    {544, 548, 8, ""},
    {549, 549, 4, ""},  // display switches
    {550, 550, 9, "PolylineMode"},
    {551, 551, 8, "ConstructionMode"},
    {552, 552, 4, "CoordinateReadoutMode"},
    {553, 554, 8, ""},
    {555, 555, 4, "PointEntityMode"},
    {556, 556, 7, ""},
    {557, 557, 7, "DeleteLayerMode"},
    {558, 559, 7, ""},
    {560, 560, 8, "GeometryMenuMode"},
    {561, 561, 8, "NamedSelectionSetsMode"},
    {562, 562, 8, "Change2DMode"},
    {563, 563, 8, "StretchMode"},
    {564, 564, 4, ""},  // project properties
    {565, 565, 8, "NewGroupMode"},
    {566, 566, 8, "EraseMode"},
    {567, 567, 8, "MoveSelectionMode"},
    {568, 568, 7, "FileMenuMode"},
    {569, 569, 4, "OrthoAngleMode"},
    {570, 570, 8, "ExportDxfCommandMode"},
    {571, 571, 8, "ImportDxfCommandMode"},
    {572, 572, 16, "ExportDxfMode"},
    {573, 573, 16, "ImportDxfMode"},
    {574, 574, 8, "RectangleMode"},
    {575, 575, 7, "EndDrawingMode"},
    {576, 576, 8, "MoveToLayerMode"},
    {577, 577, 8, ""},
    {578, 578, 10, "ReadLayerFileMode"},
    {579, 579, 10, "WriteLayerFileMode"},
    {580, 580, 7, ""},
    {581, 582, 8, ""},
    {583, 583, 4, "DirectoryBrowserMode"},
    {584, 584, 8, ""},
    {585, 585, 4, ""},  // layer draw order
    {586, 586, 10, "LoadLineTypeFileMode"},
    {587, 587, 8, "FilePickerMode"},
    {588, 589, 8, ""},
    {590, 590, 7, "FileManagerMode"},
    {591, 597, 18, ""},  // element bank
    {598, 598, 8, "GeometryMode598"},
    {599, 599, 4, "GetLengthOrPointMode"},
    {600, 600, 8, "OutlineToZoneMode"},
    {601, 601, 8, ""},
    {602, 602, 18, ""},
    {603, 603, 7, ""},  // reference drawings
    {1000, 1000, 4, ""},  // the 3D command menu
    {1001, 1001, 14, ""},
    {1002, 1003, 14, ""},  // the plan and parallel view commands
    {1004, 1005, 14, ""},
    {1006, 1017, 13, ""},
    {1018, 1018, 14, ""},
    {1019, 1022, 13, ""},
    {1023, 1023, 13, "SlabHoleMode"},
    {1024, 1024, 13, ""},
    {1026, 1032, 13, ""},
    {1033, 1034, 14, ""},  // hidden-line output
    {1035, 1036, 13, ""},
    {1037, 1037, 8, "ArcConstructionInput"},
    {1038, 1038, 13, ""},
    // 1039 and 1040 have request setters but never had an entry: requesting them is an error.
    {1041, 1042, 13, ""},
    {1043, 1043, 6, ""},  // coordinate display
    {1044, 1045, 13, ""},
    {1051, 1052, 13, ""},
    {1058, 1058, 13, ""},
    {1059, 1059, 14, ""},
    {1060, 1060, 13, ""},
    {1061, 1062, 14, ""},
    {1063, 1064, 13, ""},
    {1065, 1065, 14, ""},  // the walk-through shares the perspective command's settings
    {1066, 1070, 13, ""},
    {1072, 1072, 13, ""},
    {1073, 1073, 14, ""},
    {1074, 1074, 13, ""},
    {1075, 1075, 17, ""},  // print and plot options
    {1076, 1078, 13, ""},
    {1079, 1079, 18, ""},
    {1082, 1082, 14, ""},
    {1084, 1087, 14, ""},
    {1088, 1088, 10, "PaletteFilesMode"},
    {1089, 1090, 15, ""},  // macro dialogs
    {1091, 1092, 14, ""},
    {1094, 1094, 14, ""},
    {1096, 1097, 14, ""},
    {1098, 1098, 4, ""},  // menu-command object
    {1099, 1099, 14, ""},
    {1100, 1100, 7, "LayerOrderMode"},
    {1101, 1101, 13, ""},  // volume and centre of gravity
    {1103, 1103, 4, "HeightRangeMode"},
    {1104, 1104, 4, "EditStringOrPointMode"},
    {1105, 1105, 11, "WallsMode"},
    {1106, 1106, 11, "WallOpeningsMode"},
    {1109, 1109, 12, "RoomsMode"},
    {1110, 1110, 11, "ArchitectureMenuMode"},
    {1111, 1111, 11, "WallEditMenuMode"},
    {1112, 1112, 11, "WallCornerJoinMode"},
    {1113, 1113, 11, "WallTeeJoinMode"},
    {1114, 1114, 11, "WallCrossMode"},
    {1115, 1115, 11, "WallCutPieceMode"},
    {1116, 1116, 11, "WallMergeMode"},
    {1117, 1117, 11, "RepairWallJunctionsMode"},
    {1118, 1118, 11, "WallsAndRoofMode"},
    {1119, 1119, 12, "ElementDataMode"},
    {1120, 1120, 12, "IdentifyElementMode"},
    {1121, 1121, 12, "IdentifyTextMode"},
    {1122, 1122, 12, "IdentifyWallMode"},
    {1123, 1123, 9, "WallDimensioningMode"},
    {1124, 1124, 18, ""},
    {1126, 1126, 12, "ChooseSelectionSetMode"},
    {1127, 1127, 12, "UpdateEntitiesMode"},
    {1128, 1128, 18, ""},
    {1133, 1133, 12, "SelectEntitiesMode"},
    {1134, 1134, 3, "ZoneLayerMode"},
    {1135, 1135, 11, "Generate2DMode"},
    {1136, 1137, 4, ""},  // interactive picking, selection criteria editor
    {1138, 1138, 12, "CeilingsMode"},
    {1139, 1139, 12, "ColumnsMode"},
    {1140, 1140, 11, "WallWorkModeMode"},
    {1141, 1141, 11, "Generate3DMode"},
    {1142, 1142, 3, ""},  // entity attributes
    {1143, 1143, 11, "WallDoubleJoinMode"},
    {1145, 1145, 11, "TrimWallsAtLineMode"},
    {3000, 3002, 14, ""},  // photo 3D
    {3003, 3003, 20, "OvrinOemViewerMode"},
    {3004, 3008, 14, ""},  // raster images, photo 3D, 3D output
    {3009, 3009, 17, "PenMenuMode"},
    {3010, 3010, 6, ""},   // paste from the clipboard
    {3011, 3011, 20, "HliImportMode"},
    {3012, 3012, 20, "HliExportMode"},
    {3013, 3013, 20, "VisualisationMode"},
    {3014, 3014, 12, "TerrainModelMode"},
    {3015, 3015, 20, ""},
    {3020, 3020, 16, "ExportDxfDwgViaWriterDll"},
    {3021, 3021, 6, ""},   // paste from the clipboard
    {3022, 3023, 19, ""},  // automation
};

// Sorted by mode, the first number of each pair, because IconBarRecord searches on it; the record
// numbers follow no order and need none, as 390 with record 11 stands before 500 with record 1.
// There are no runs here: each mode with a bar has its own pair, even where the mode table groups
// several numbers. In the run 362 to 367, for instance, 363 has record 40 while 362 has no pair
// and so no bar. A new pair goes in at its sorted place, and its record must not be 0, which the
// lookup returns for "no bar".
constexpr TIconBarEntry kIconBars[] = {
    {18, 118},   {100, 25},   {200, 26},   {250, 14},   {300, 28},   {330, 27},   {351, 16},   {360, 13},
    {361, 35},   {363, 40},   {364, 36},   {365, 37},   {366, 38},   {367, 39},   {368, 41},   {369, 42},
    {370, 43},   {371, 44},   {390, 11},   {392, 57},   {393, 56},   {394, 55},   {400, 24},   {401, 62},
    {500, 1},    {501, 2},    {507, 22},   {510, 15},   {512, 18},   {513, 46},   {514, 47},   {515, 30},
    {516, 3},    {517, 6},    {518, 4},    {519, 23},   {535, 19},   {536, 21},   {539, 12},   {540, 10},
    {541, 48},   {542, 49},   {543, 51},   {544, 52},   {546, 50},   {547, 53},   {548, 54},   {549, 29},
    {550, 31},   {553, 58},   {554, 59},   {560, 20},   {561, 61},   {562, 8},    {563, 5},    {564, 34},
    {565, 32},   {566, 9},    {567, 45},   {568, 33},   {569, 60},   {1000, 106}, {1005, 69},  {1007, 71},
    {1008, 107}, {1009, 74},  {1010, 90},  {1011, 92},  {1012, 88},  {1014, 76},  {1015, 94},  {1016, 77},
    {1017, 78},  {1018, 63},  {1019, 80},  {1020, 82},  {1021, 81},  {1022, 83},  {1023, 96},  {1024, 75},
    {1026, 102}, {1027, 98},  {1028, 99},  {1029, 100}, {1030, 101}, {1031, 104}, {1032, 105}, {1033, 73},
    {1036, 79},  {1042, 72},  {1045, 103}, {1059, 66},  {1060, 64},  {1063, 17},  {1064, 85},  {1065, 68},
    {1066, 86},  {1067, 87},  {1072, 84},  {1073, 67},  {1105, 110}, {1106, 111}, {1109, 114}, {1110, 108},
    {1119, 7},   {1123, 115}, {1135, 116}, {1138, 113}, {1139, 112}, {1140, 109}, {1141, 117}, {3009, 119},
    {3010, 120}, {3011, 121}, {3012, 122}, {3013, 123}, {3015, 130},
};

}  // namespace

// A view of the static array, so callers may keep it and free nothing; the names in it view string
// literals and last just as long. Its size counts runs, not modes: the entry from 303 to 313 is
// one element that stands for eleven numbers. To visit every mode, walk each element from first to
// last, both included, and leave out the gaps between elements, such as 332.
std::span<const TModeTableRange> ModeTable() { return kModes; }
// Here one element is one mode, so the size is the number of modes that have a bar. The two tables
// are not cross-checked: a mode may be listed in the other table without appearing here, as 0 and
// 2 are, and a pair added here does not make its number a mode that FindModeTableRange knows.
std::span<const TIconBarEntry> IconBarTable() { return kIconBars; }

// Searching on the end of each run works because the runs ascend without overlapping, so their
// ends ascend too, and at most one run can hold the number. For 305 the search passes the runs
// ending at 301 and 302 and stops at 303 to 313; 303 is not above 305, so that run is returned.
// For 332 it passes 330 to 331 and stops at 333 to 337, which starts too late, so the answer is
// nullptr. Overlapping runs would make the result depend on which of them ends first.
const TModeTableRange* FindModeTableRange(std::int16_t mode) {
  // The first range that does not end before the number; it holds it if it starts at or below it.
  const auto* it = std::lower_bound(std::begin(kModes), std::end(kModes), mode,
                                    [](const TModeTableRange& r, std::int16_t m) { return r.last < m; });
  // The end test has to come first: for a number above 3023, where the last run ends, the search
  // returns the end of the array, which must not be read. The second test catches the gaps: 506
  // stops at the run for 507, and -3 stops at the first entry, which starts at -1. The pointer
  // leads into the static table, so it stays valid and is not the caller's to free.
  return it != std::end(kModes) && it->first <= mode ? it : nullptr;
}

// Records count from 1, which leaves 0 free to mean that the mode has no bar. A caller has to test
// for 0 before it turns the record into a position in the icon-menu file. Unknown numbers and
// listed modes without a bar give the same 0, so the result cannot tell whether a mode exists.
std::int16_t IconBarRecord(std::int16_t mode) {
  // Finds the first pair whose mode is not below the one asked for. That pair need not be a match:
  // asking for 362 stops at the pair for 363, as there is none for 362. If a mode were listed
  // twice, the search would stop at the first pair and the second would have no effect.
  const auto* it = std::lower_bound(std::begin(kIconBars), std::end(kIconBars), mode,
                                    [](const TIconBarEntry& e, std::int16_t m) { return e.mode < m; });
  // Equality is needed here, where the range lookup is content with a start at or below the
  // number, because a pair stands for a single mode. With 363 the pair matches and gives 40; with
  // 362 the same pair is found but refused, giving 0. Above 3015, the last mode listed, the search
  // ends past the array, so the end test must precede the read.
  return it != std::end(kIconBars) && it->mode == mode ? it->record : 0;
}

}  // namespace kv
