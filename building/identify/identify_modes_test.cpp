// Identifying elements through the engine harness: the pick loop (1119) with its highlight,
// hand-over by kind and leaving, the element's keys and adoptions (1120), the text's (1121).
#include "building/identify/identify_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/text/text_settings.h"
#include "annotation/wall_dimensions/wall_dim_command.h"
#include "annotation/wall_dimensions/wall_dim_defaults.h"
#include "building/building_modes.h"
#include "building/identify/adoptions.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/automation.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "database/records/sub_contours.h"
#include "engine/feedback/highlight.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/text_builders.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/hatch/hatch_settings.h"
#include "walls/openings/opening_parameters.h"
#include "database/records/attributes.h"
#include "database/drawing/database_links.h"

namespace kv {
namespace {
namespace identify_modes_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

class IdentifyTest : public ::testing::Test {
 protected:
  IdentifyTest() {
    RegisterBuildingModes();
    ResetTextBarRecord();
    h.Run();
  }

  // A line on layer L1 from (100, 100) to (300, 100).
  TEntityRecord AddLine(std::int16_t colour = 5, std::int16_t width = 2) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {100, 100, -20};
    r.pt2 = {300, 100, 40};
    TEntityStyle style = CurrentEntityStyle();
    style.color = colour;
    style.width = width;
    style.factor = 500;
    style.ovrshut = 7;
    style.linetype = 2;
    EXPECT_TRUE(AddEntity(r, style, h.layers[1]));
    return r;
  }
  TEntityRecord AddText() {
    TEntityRecord r;
    r.type = TEntityType::chars;
    r.start = {100, 200, 0};
    r.txtsiz = 96;
    r.ang = 0.5f;
    r.width = 3;
    r.slant = 0.25f;
    r.aspect = 1.5f;
    r.txt = "ABC";
    r.font = "ISO";
    TEntityStyle style = CurrentEntityStyle();
    style.width = 3;
    EXPECT_TRUE(AddEntity(r, style, h.layers[1]));
    return r;
  }
  bool Highlighted(TEntityAddress a) {
    TEntityRecord r;
    return ReadEntity(r, a) && (r.ss & (1u << kHighlightSelectionSet)) != 0;
  }
  std::string Info() {
    const std::vector<std::string> texts = h.InfoTexts();
    return texts.empty() ? std::string() : texts.back();
  }
  std::string KeyLabel(int n) {
    const TBtnState* key = GetKey(n);
    return key == nullptr ? std::string() : std::string(TrimRightSpaces(key->label.View()));
  }
  static std::string MessageText(std::int16_t n) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, n);
    return text.Str();
  }

  testing::TEngineHarness h;
  testing::FakeAutomation automation;
};

// A point on a line highlights it and shows its keys in 1120; the keys adopt its layer, colour
// and heights; Shift+F10 leaves both modes with everything put back.
TEST_F(IdentifyTest, PointOnALineShowsItsKeysAndAdoptsItsLayerColourAndHeights) {
  const TEntityRecord line = AddLine();
  DrawingSettings().SetAutoSelection(0x8003);
  Sys().currentPoint[0] = 11;
  h.Point(200, 100);
  h.Run(kElementDataMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kIdentifyElementMode, 3}));
  EXPECT_TRUE(Highlighted(line.addr));
  EXPECT_EQ(automation.events, (std::vector<std::string>{"133 " + std::to_string(line.addr.block) + ":" +
                                                         std::to_string(line.addr.offset)}));
  EXPECT_EQ(KeyLabel(2), "L1");
  EXPECT_NE(KeyLabel(8), "");  // base and top: a line shows two heights
  EXPECT_NE(KeyLabel(9), "");

  h.Key(F(2));
  h.Key(F(3));
  h.Key(F(8));
  h.Key(F(9));
  h.Run();
  EXPECT_EQ(DrawingSettings().CurrentLayer().offset, h.layers[1].offset);
  EXPECT_EQ(CurrentEntityStyle().color, 5);
  TLayerRecord layer;
  ASSERT_TRUE(ReadCurrentLayer(layer));
  EXPECT_EQ(layer.color, 5);
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultBase(), -20);
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultHeight(), 40);
  EXPECT_EQ(Info().rfind(MessageText(912), 0), 0u) << Info();

  // Shift+F10: 1120 hands the key back and 1119 leaves with it.
  DrawingSettings().SetAutoSelection(0);
  Sys().currentPoint[0] = 99;
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(Highlighted(line.addr));
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  EXPECT_EQ(DrawingSettings().AutoSelection(), 0x8003);
  EXPECT_EQ(Sys().currentPoint[0], 11);
  EXPECT_EQ(automation.events.back(), "133 CANCELLED");
}

// Shift+F8 takes everything the element shows, silently, and names its type once.
TEST_F(IdentifyTest, ShiftF8AdoptsEverythingSilently) {
  AddLine(6, 4);
  h.Point(200, 100);
  h.Run(kElementDataMode);
  h.ClearShown();
  h.Key(347);
  h.Run();
  const TEntityStyle& style = CurrentEntityStyle();
  EXPECT_EQ(style.color, 6);
  EXPECT_EQ(style.width, 4);
  EXPECT_EQ(style.linetype, 2);
  EXPECT_FLOAT_EQ(style.factor, 500);
  EXPECT_FLOAT_EQ(style.ovrshut, 7);
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultBase(), -20);
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultHeight(), 40);
  ASSERT_EQ(h.InfoTexts().size(), 1u);
  TShortString type;
  AssignEntityTypeName(type, kShortStringMax, 1, 0);
  EXPECT_EQ(Info(), MessageText(1651) + " " + type.Str() + MessageText(924));
}

// A point given while 1120 waits picks the next element at once: here the text, shown in 1121.
TEST_F(IdentifyTest, PointInTheElementModePicksTheNextElement) {
  const TEntityRecord line = AddLine();
  const TEntityRecord text = AddText();
  h.Point(200, 100);
  h.Run(kElementDataMode);
  h.Point(100, 200);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kIdentifyTextMode, 3}));
  EXPECT_FALSE(Highlighted(line.addr));
  EXPECT_TRUE(Highlighted(text.addr));
  EXPECT_EQ(automation.events.size(), 2u);
}

// The text's keys adopt its size and font; the record of the text bar reaches the text settings.
TEST_F(IdentifyTest, TextKeysAdoptSizeFontAndStyle) {
  AddText();
  h.Point(100, 200);
  h.Run(kElementDataMode);
  ASSERT_EQ(h.Frames()[2], kIdentifyTextMode);
  EXPECT_EQ(KeyLabel(4), "ISO");
  h.Key(F(5));
  h.Key(F(4));
  h.Key(F(7));
  h.Key(F(8));
  h.Run();
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextHeight), 96);
  EXPECT_EQ(DrawingSettings().String(settings_at::kTextFont, kSettingsFontNameMax), "ISO");
  EXPECT_EQ(DrawingSettings().Short(settings_at::kTextWidth), 3);
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextSlant), 0.25f);
  TTextSettings settings;
  ReadTextSettings(0, settings);
  EXPECT_EQ(settings.FontName, "SISO");  // a vector font follows the drawing's current font
  EXPECT_TRUE(settings.Bold);
  EXPECT_EQ(settings.BoldWidth, 3);
  EXPECT_TRUE(settings.Italic);
  EXPECT_FLOAT_EQ(settings.ItalicAngle, 0.25f);
}

// A wall goes to the element data sheet when there is one, else its measures show in 1120.
TEST_F(IdentifyTest, WallGoesToTheSheetWhenThereIsOne) {
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
  wall.Bound.base = 0;
  wall.Bound.hite = 2500;
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
  h.Point(500, 0);
  h.Run(kElementDataMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kElementSheetMode, 3}));
  const std::string measures = Info();
  EXPECT_NE(measures.find(MessageText(2926)), std::string::npos) << measures;
  EXPECT_NE(measures.find(MessageText(2953)), std::string::npos) << measures;
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  TMode1122Request seen;
  ASSERT_TRUE(UnregisterMode(kElementSheetMode));
  int entered = 0;
  RegisterMode(kElementSheetMode, DefineMode<char, TMode1122Request*>(
                                      [&](char&, TMode1122Request* io) {
                                        ++entered;
                                        seen = *io;
                                        static_cast<TPointRequest*>(io->pointer2)->kind = kPointKeyEnded;
                                        static_cast<TPointRequest*>(io->pointer2)->key = kBackKey;
                                        return kModeLeave;
                                      },
                                      [](char&, TMode1122Request*) { return kModeLeave; }));
  h.Point(500, 0);
  h.Run(kElementDataMode);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(static_cast<TEntityRecord*>(seen.pointer)->type, TEntityType::wall);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// 1122 holds the wall alone in set 12; F8 opens its heights, whose keys take its base, height and
// width over; Shift+F10 goes back, and leaving empties set 12 and hands the key to 1119.
TEST_F(IdentifyTest, WallSheetModeAdoptsHeightsAndWidth) {
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
  wall.Bound.width = 240;
  wall.Bound.base = 100;
  wall.Bound.hite = 2600;
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[1]));
  ClearSelectionSet(kElementSheetSet);
  h.Point(500, 0);
  h.Run(kElementDataMode);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kElementSheetMode, 3}));
  EXPECT_EQ(SelectionSetCount(kElementSheetSet), 1);
  EXPECT_EQ(KeyLabel(2), "L1");
  EXPECT_EQ(KeyLabel(8), MessageText(4116).substr(0, MessageText(4116).find(' ')));
  EXPECT_NE(KeyLabel(15), "");

  h.Key(F(8));
  h.Run();
  EXPECT_NE(KeyLabel(3), "");
  h.Key(F(3));
  h.Run();
  EXPECT_FLOAT_EQ(DrawingSettings().DoubleLineSpacing(), 240);
  EXPECT_EQ(Info().rfind(MessageText(517), 0), 0u) << Info();
  h.Key(347);
  h.Run();
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultBase(), 100);
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultHeight(), 2600);
  EXPECT_EQ(Info(), MessageText(2312));

  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kElementSheetMode, 3}));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(SelectionSetCount(kElementSheetSet), 0);
}

// An opening's sill, head and floor offset go into the openings command's block, to the group of
// its kind: a window's to the window group, a door's to the door group.
TEST_F(IdentifyTest, OpeningHeightsGoToTheirKindsGroup) {
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
  wall.Bound.base = 100;
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[1]));
  const struct {
    std::int16_t kind;
    float base, top, floorOffset, sill, head;
    float TOpeningParameters::*sillField;
    float TOpeningParameters::*headField;
  } cases[] = {
      {kOpeningWindow, 1000, 2500, 50, 850, 2350, &TOpeningParameters::windowSill, &TOpeningParameters::windowHead},
      {kOpeningDoor, 100, 2200, 0, 0, 2100, &TOpeningParameters::doorSill, &TOpeningParameters::doorHead},
  };
  for (const auto& c : cases) {
    TEntityRecord opening;
    opening.type = TEntityType::wallOpen;
    opening.ownerWall = wall.addr;
    opening.Kind = c.kind;
    opening.Bound.base = c.base;
    opening.Bound.hite = c.top;
    opening.FloorOffset = c.floorOffset;
    const TAdoptionSource source{opening, GetEntityZValues(opening)};
    for (TAdoption a : {TAdoption::openingSill, TAdoption::openingHead, TAdoption::openingFloorOffset})
      ASSERT_TRUE(Adopt(a, source, true));
    const TOpeningParameters p = ReadOpeningParameters();
    EXPECT_FLOAT_EQ(p.*c.sillField, c.sill) << c.kind;
    EXPECT_FLOAT_EQ(p.*c.headField, c.head) << c.kind;
    EXPECT_FLOAT_EQ(p.floorOffset, c.floorOffset) << c.kind;
  }
  const TEntityRecord line = AddLine();
  EXPECT_FALSE(Adopt(TAdoption::openingSill, TAdoptionSource{line, GetEntityZValues(line)}, true));
  EXPECT_FALSE(Adopt(TAdoption::wallWidth, TAdoptionSource{line, GetEntityZValues(line)}, true));
}

// Shift+F8 of the pick loop and the colour input give the highlight its colour, Shift+F9 and the
// list of line types its line type.
TEST_F(IdentifyTest, HighlightColourAndLineTypeAreChosen) {
  Dev().hiliteColor = 3;
  h.Run(kElementDataMode);
  h.Key(347);
  h.Run();
  EXPECT_EQ(h.Frames()[2], 508);
  h.Key(F(9));
  h.Run();
  EXPECT_EQ(Dev().hiliteColor, 9);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, 3}));
  h.Key(348);
  h.Run();
  EXPECT_EQ(h.Frames()[2], 509);
  h.Key(F(3));
  h.Run();
  EXPECT_EQ(Dev().hiliteLinetype, 3);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, 3}));
}

// F10 of a hatched element opens its hatch keys, which adopt its kind, name, scale and the outline
// flag of an associative hatch; Shift+F8 there takes them all, Shift+F10 goes back to the element.
TEST_F(IdentifyTest, HatchKeysAdoptTheElementsHatch) {
  TEntityRecord line = AddLine();
  THatchHeader header;
  InitHatchHeader(header);
  SetHatchHeaderName(header, "BRICK");
  header.style = 4;
  header.scale = 3;
  header.angle = 0.5f;
  header.origin = {10, 20, 0};
  header.outline = 0;
  TAttributeRecord attribute;
  WriteHatchHeaderAttribute(attribute, header, true);
  ASSERT_TRUE(AddAttribute(attribute, line.attrHead, line.attrTail));
  ASSERT_TRUE(UpdateEntity(line));
  SetHatchStyle(1);
  SetHatchOutlineHidden(false);

  h.Point(200, 100);
  h.Run(kElementDataMode);
  EXPECT_NE(KeyLabel(10), "");
  h.Key(F(10));
  h.Key(F(1));
  h.Key(F(7));
  h.Run();
  EXPECT_EQ(HatchStyle(), 4);
  EXPECT_TRUE(HatchOutlineHidden());
  EXPECT_EQ(Info(), MessageText(2106));
  EXPECT_EQ(HatchPatternName(), std::string());  // only what was asked for
  h.Key(347);
  h.Run();
  EXPECT_EQ(HatchPatternName(), "BRICK");
  EXPECT_FLOAT_EQ(HatchScale(), 3);
  EXPECT_FLOAT_EQ(HatchAngle(), 0.5f);
  EXPECT_FLOAT_EQ(HatchOrigin().y, 20);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kIdentifyElementMode, 3}));
  EXPECT_NE(KeyLabel(8), "");
}

// An opening adopts its wall's layer; an element without a hatch has no hatch keys.
TEST_F(IdentifyTest, AnOpeningAdoptsItsWallsLayer) {
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[1]));
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.ownerWall = wall.addr;
  opening.layer = h.layers[0];
  const TAdoptionSource source{opening, GetEntityZValues(opening)};
  ASSERT_TRUE(Adopt(TAdoption::layer, source, false));
  EXPECT_EQ(DrawingSettings().CurrentLayer().offset, h.layers[1].offset);
  EXPECT_FALSE(Adopt(TAdoption::hatchName, source, false));
}

// Shift+F1 lists the element's database links; a link's key makes it the drawing's link of its
// name. A link whose kind starts a program is offered under Shift+F2 too.
TEST_F(IdentifyTest, LinkKeysWriteTheElementsLinkIntoTheDrawing) {
  TEntityRecord line = AddLine();
  TDbLink wall;
  wall.table = "WALLS";
  wall.extension = "DBF";
  wall.key = "W-12";
  ASSERT_TRUE(WriteEntityDbLink(line, wall, "WALL"));
  TDbLink plan = wall;
  plan.type = 4;
  plan.key = "P-1";
  ASSERT_TRUE(WriteEntityDbLink(line, plan, "PLAN"));
  h.Point(200, 100);
  h.Run(kElementDataMode);
  EXPECT_NE(KeyLabel(11), "");
  EXPECT_NE(KeyLabel(12), "");
  h.Key(340);
  h.Run();
  EXPECT_EQ(KeyLabel(1), "WALL");
  EXPECT_EQ(KeyLabel(2), "PLAN");
  h.Key(F(2));
  h.Run();
  TDbLink written;
  ASSERT_TRUE(ReadDrawingDbLink("PLAN", false, written));
  EXPECT_EQ(written.key, "P-1");
  EXPECT_FALSE(ReadDrawingDbLink("WALL", false, written));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kIdentifyElementMode, 3}));
}

// A dimension's style becomes the current dimension settings and the dimensions' text style; any
// other element has none to give.
TEST_F(IdentifyTest, DimensionStyleIsAdoptedFromADimensionOnly) {
  TEntityRecord dimension;
  dimension.type = TEntityType::disTxt;
  dimension.dmtxtsz = 120;
  dimension.dmarrsz = 30;
  dimension.dmtic = 1;
  dimension.dmtxtwt = 3;
  dimension.dmslnt = 0.2f;
  dimension.dmtol = true;
  dimension.dmfont = "ROMAN";
  dimension.txtclr = 4;
  const TAdoptionSource source{dimension, GetEntityZValues(dimension)};
  ASSERT_TRUE(Adopt(TAdoption::dimensionStyle, source, false));
  const TDrawingSettings& s = DrawingSettings();
  EXPECT_FLOAT_EQ(s.Real(settings_at::kDimensionTextHeight), 120);
  EXPECT_FLOAT_EQ(s.Real(settings_at::kDimArrowSize), 30);
  EXPECT_EQ(s.Short(settings_at::kDimTickKind), 1);
  EXPECT_TRUE(s.Flag(settings_at::kDimTolerance));
  EXPECT_EQ(s.String(settings_at::kDimensionTextFont, kSettingsFontNameMax), "ROMAN");
  EXPECT_EQ(s.Short(settings_at::kDimTextColour), 4);
  EXPECT_EQ(Info(), MessageText(3047));
  TTextSettings text;
  ReadTextSettings(1, text);
  EXPECT_TRUE(text.Bold);
  EXPECT_TRUE(text.Italic);

  TEntityRecord line;
  line.type = TEntityType::line;
  EXPECT_FALSE(Adopt(TAdoption::dimensionStyle, TAdoptionSource{line, GetEntityZValues(line)}, false));
}

// A wall dimension's style goes into the wall dimensioning's settings blobs: what the command made
// from its settings comes back as they were.
TEST_F(IdentifyTest, AWallDimensionsStyleFillsItsSettingsBlobs) {
  TWallDimDefaults made;
  DefaultWallDimSettings(made);
  DefaultWallDimExtras(made);
  made.SetReal(wall_dim_at::kFirstDistance, 500);
  made.SetReal(wall_dim_at::kSecondDistance, 300);
  made.SetFlag(wall_dim_at::kInnerRow, true);
  made.SetFlag(wall_dim_at::kPartsRow, true);
  made.SetFlag(wall_dim_at::kPartsNearer, true);
  made.SetFlag(wall_dim_at::kSillTexts, true);
  made.SetFlag(wall_dim_at::kDimension3, true);
  made.SetShort(wall_dim_at::kSillColour, 5);
  made.SetShort(wall_dim_at::kTextHeightMode, 1);
  made.SetRecessPrefix(0, "VX");
  made.SetReal(wall_dim_at::kExtensionGap, 7);
  TEntityRecord dim;
  dim.type = TEntityType::wallDim;
  dim.Size = 100;
  WallDimStyleFromSettings(made, dim, dim.Size, 0, false, false);
  TWallDimDefaults plain;
  DefaultWallDimSettings(plain);
  DefaultWallDimExtras(plain);
  ASSERT_TRUE(WriteWallDimDefaults(plain));
  ASSERT_TRUE(Adopt(TAdoption::wallDimensionStyle, TAdoptionSource{dim, GetEntityZValues(dim)}, false));
  EXPECT_EQ(Info(), MessageText(6272));
  TWallDimDefaults back;
  ASSERT_TRUE(ReadWallDimDefaults(back));
  for (int at : {wall_dim_at::kInnerRow, wall_dim_at::kPartsRow, wall_dim_at::kOuterRow, wall_dim_at::kPartsNearer,
                 wall_dim_at::kSillTexts, wall_dim_at::kDimension3, wall_dim_at::kAlongWall})
    EXPECT_EQ(back.Flag(at), made.Flag(at)) << at;
  for (int at : {wall_dim_at::kFirstDistance, wall_dim_at::kSecondDistance, wall_dim_at::kExtensionGap})
    EXPECT_NEAR(back.Real(at), made.Real(at), 1e-3) << at;
  EXPECT_EQ(back.Short(wall_dim_at::kSillColour), 5);
  EXPECT_EQ(back.Short(wall_dim_at::kTextHeightMode), 1);
  EXPECT_EQ(back.RecessPrefix(0).Str(), "VX");
  // Its font, weight and slant become the wall dimensions' text settings (kind 3) and no other.
  TTextSettings dimensions;
  ReadTextSettings(1, dimensions);
  dim.Font = TShortString("ISO3");
  dim.TextWeight = 2;
  dim.TextSlant = 0.25f;
  ASSERT_TRUE(Adopt(TAdoption::wallDimensionStyle, TAdoptionSource{dim, GetEntityZValues(dim)}, false));
  TTextSettings walls;
  ReadTextSettings(3, walls);
  EXPECT_EQ(walls.FontName.Str(), "SISO3");
  EXPECT_TRUE(walls.Bold);
  EXPECT_EQ(walls.BoldWidth, 2);
  EXPECT_TRUE(walls.Italic);
  EXPECT_FLOAT_EQ(walls.ItalicAngle, 0.25f);
  TTextSettings after;
  ReadTextSettings(1, after);
  EXPECT_EQ(after.FontName.Str(), dimensions.FontName.Str());
  TEntityRecord line;
  line.type = TEntityType::line;
  EXPECT_FALSE(Adopt(TAdoption::wallDimensionStyle, TAdoptionSource{line, GetEntityZValues(line)}, false));
}

// An element with a fill colour of its own tells it on key 14, the colour's number in the hint.
TEST_F(IdentifyTest, FillColourShowsOnItsKey) {
  TEntityRecord line = AddLine();
  h.Point(200, 100);
  h.Run(kElementDataMode);
  EXPECT_EQ(KeyLabel(14), "");
  h.Key(kBackKey);
  h.Run();
  TAttributeRecord fill;
  InitAttribute(fill, kAttrInteger);
  fill.name = TShortString("FILLCOLR");
  fill.Int = 12;
  ASSERT_TRUE(AddAttribute(fill, line.attrHead, line.attrTail));
  ASSERT_TRUE(UpdateEntity(line));
  h.Point(200, 100);
  h.Run(kElementDataMode);
  EXPECT_NE(KeyLabel(14), "");
  EXPECT_EQ(TrimRightSpaces(GetKey(14)->hint.View()), MessageText(6596) + "12" + MessageText(4912));
}

// A point nearer to a polyline's hole than to its outline picks the hole, which 1120 shows.
TEST_F(IdentifyTest, APointNearAHolePicksTheHole) {
  TEntityRecord outline;
  outline.type = TEntityType::polyline;
  outline.pclos = true;
  const testing::TPathChain path = testing::BuildPath({{0, 0}, {400, 0}, {400, 400}, {0, 400}});
  outline.firstVertex = path.head;
  outline.lastVertex = path.tail;
  ASSERT_TRUE(AddEntity(outline, CurrentEntityStyle(), h.layers[1]));
  TEntityRecord hole;
  ASSERT_TRUE(AddSubContour(outline, hole));
  const testing::TPathChain inner = testing::BuildPath({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
  hole.firstVertex = inner.head;
  hole.lastVertex = inner.tail;
  ASSERT_TRUE(WriteSubContour(hole));
  const auto picked = [&](float x, float y) {
    automation.events.clear();
    h.Point(x, y);
    h.Run(kElementDataMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kIdentifyElementMode, 3}));
    h.Key(kBackKey);
    h.Run();
    return automation.events.empty() ? std::string() : automation.events.front();
  };
  const auto event = [](const TEntityRecord& r) {
    return "133 " + std::to_string(r.addr.block) + ":" + std::to_string(r.addr.offset);
  };
  EXPECT_EQ(picked(110, 200), event(hole));
  EXPECT_EQ(picked(5, 200), event(outline));
}

}  // namespace identify_modes_test
}  // namespace
}  // namespace kv
