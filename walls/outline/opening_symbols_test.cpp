#include "walls/outline/opening_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "geometry/matrices.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/library/symbol_files.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/library_symbols.h"
#include "walls/outline/profile_members.h"
#include "walls/outline/wall_layers.h"
#include "walls/outline/wall_outline.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TSymbolFixture;
using testing::TWallFixture;

constexpr std::int32_t kDoorKey = 11, kWindowKey = 12, kJambKey = 13, kWallKey = 14;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string MessageText(int n) {
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

TEntityRecord LineMember(TVec3 a, TVec3 b, std::int16_t colour = 7) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  r.pt1 = a;
  r.pt2 = b;
  r.color = colour;
  return r;
}

TEntityRecord PolygonMember(std::vector<TVec3> points, bool hatched) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polygon);
  r.npnts = static_cast<std::int16_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    r.poly[i] = points[i];
    r.isln[i] = true;
  }
  r.hatched = hatched;
  return r;
}

TEntityRecord Rectangle(float x0, float y0, float x1, float y1, bool hatched) {
  return PolygonMember({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, hatched);
}

void AddHatchHeader(TEntityAddress member, std::string_view pattern, float scale, TVec3 origin) {
  TEntityRecord r = TSymbolFixture::Entity(member);
  THatchHeader header;
  InitHatchHeader(header);
  SetHatchHeaderName(header, pattern);
  header.scale = scale;
  header.origin = origin;
  TAttributeRecord attribute;
  WriteHatchHeaderAttribute(attribute, header, true);
  ASSERT_TRUE(AddAttribute(attribute, r.attrHead, r.attrTail));
  ASSERT_TRUE(UpdateEntity(r));
}

THatchHeader HatchOf(const TEntityRecord& r) {
  TAttributeRecord attribute;
  THatchHeader header;
  EXPECT_TRUE(ReadHatchHeaderAttribute(r, attribute));
  ReadHatchHeader(attribute, header);
  return header;
}

// A drawing with walls, the catalogue naming test symbols, and a symbol folder of its own.
class OpeningSymbols : public ::testing::Test {
 protected:
  OpeningSymbols() {
    Hooks().messageText = MessageText;
    SetConfiguredPath(kPathSlotSymbols, folder.Dir());
    for (auto [message, key] : {std::pair{2738, kDoorKey}, {2737, kWindowKey}, {2748, kJambKey},
                                {2749, kJambKey}, {2396, kWallKey}}) {
      catalogue.namedInts[MessageText(message)] = key;
    }
  }

  // A definition in the drawing with the members and its extents.
  static TSymbolDefRecord Define(std::string_view name, const std::vector<TEntityRecord>& members, TVec3 min = {},
                                 TVec3 max = {}) {
    const TEntityAddress address = TSymbolFixture::Define(name);
    for (const TEntityRecord& m : members) {
      // Members take the current style as they are added; a profile's lines keep their own.
      TEntityRecord stored = TSymbolFixture::Entity(TSymbolFixture::AddMember(address, m));
      stored.color = m.color;
      stored.user0 = m.user0;
      EXPECT_TRUE(UpdateEntity(stored));
    }
    TSymbolDefRecord def = TSymbolFixture::Def(address);
    def.min = min;
    def.max = max;
    WriteSymbolDef(def);
    return def;
  }

  TEntityRecord Wall(float width = 150, std::uint16_t hinge = 0) {
    TWallAxis axis = TWallFixture::AlongX(0, 1000, width);
    axis.hinge = hinge;
    return d.AddWall(axis);
  }

  TWallFixture d;
  testing::FakeCatalogue catalogue;
  testing::TTempFolder folder{"kv_outlinesym"};
};

TEST(SymbolFolders, TheFolderReplacesTheSecondToLastComponent) {
  const struct {
    const char* path;
    const char* folder;
    const char* result;
  } cases[] = {
      {"DOORS\\D1", "2D", "2D\\D1"},
      {"SYM\\DOORS\\D1", "2D", "SYM\\2D\\D1"},
      {"C:\\A\\DOORS\\D1", "V", "C:\\A\\V\\D1"},
      {"SYM\\DOORS\\D1", "", "SYM\\DOORS\\D1"},
      {"D1", "2D", "D1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceSymbolFolder(c.path, c.folder), c.result) << c.path;
}

// The catalogue's door symbol is taken from the state's door folder and fitted to the chord of the
// opening's inner face: its right end lands on the far end of that face.
TEST_F(OpeningSymbols, APlanSymbolIsFittedToTheInnerFace) {
  catalogue.symbols[kDoorKey].plan = "SYM\\DOORS\\D1";
  const TSymbolDefRecord def = Define("SYM\\2D\\D1", {LineMember({0, 0, 0}, {100, 40, 0})}, {0, 0, 0}, {100, 40, 0});
  TEntityRecord wall = Wall();
  TEntityRecord door = TWallFixture::Opening(wall, 1, 400, 50);
  door.Depth = 40;
  TWallOutlineState state;
  TEntityRecord insert;
  EXPECT_FALSE(PlaceOpeningPlanSymbol(door, state, insert)) << "DOORS\\D1 is not defined";
  std::snprintf(state.doorPlanFolder.text, sizeof state.doorPlanFolder.text, "2D");
  ASSERT_TRUE(PlaceOpeningPlanSymbol(door, state, insert));
  EXPECT_EQ(insert.type, TEntityType::symbol);
  EXPECT_EQ(insert.symname.Str(), "SYM\\2D\\D1");
  EXPECT_TRUE(SameAddress(insert.defAddr, def.addr));
  const TWallAxis inner = OpeningInnerFaceAxis(door);
  EXPECT_FLOAT_EQ(inner.width, 0);
  TVec3 start, end;
  GetAxisEndPoints(inner, start, end);
  const TVec3 origin = TransformPoint({0, 0, 0}, insert.modmat);
  const TVec3 far = TransformPoint({100, 0, 0}, insert.modmat);
  EXPECT_NEAR(origin.x, 400, 1e-3);
  EXPECT_NEAR(far.x, 450, 1e-3);
  // The inner face lies Depth in from the acrossMin face: 75 - 40 from the centre line.
  EXPECT_NEAR(std::fabs(origin.y), 35, 1e-3);
  EXPECT_NEAR(std::fabs(far.y), 35, 1e-3);

  catalogue.symbols.clear();
  EXPECT_FALSE(PlaceOpeningPlanSymbol(door, state, insert)) << "no name from the catalogue";
}

// A name whose file is missing is tried once; repaints do not reopen it, and the symbol is read
// after a drawing opens (or the folder changes) and then stays a definition.
TEST_F(OpeningSymbols, AMissingSymbolFileIsNotReopenedOnEveryRepaint) {
  catalogue.symbols[kWindowKey].plan = "SYM\\WIN\\W1";
  TEntityRecord wall = Wall();
  const TEntityRecord window = TWallFixture::Opening(wall, 3, 400, 50);
  TWallOutlineState state;
  TEntityRecord insert;
  EXPECT_FALSE(PlaceOpeningPlanSymbol(window, state, insert));
  // The file appears: a repaint still keeps the generic lines, as the name is known to be missing.
  const TSymbolDefRecord source = Define("SOURCE", {LineMember({0, 0, 0}, {100, 0, 0})}, {}, {100, 10, 0});
  std::filesystem::create_directories(folder.Path("WIN"));
  ASSERT_EQ(WriteSymbolFile(source, folder.Path("WIN/W1")), kSymbolFileWritten);
  for (int repaint = 0; repaint < 10; ++repaint) EXPECT_FALSE(PlaceOpeningPlanSymbol(window, state, insert));
  ForgetMissingSymbols();
  ASSERT_TRUE(PlaceOpeningPlanSymbol(window, state, insert));
  TSymbolDefRecord def;
  EXPECT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "SYM\\WIN\\W1", def));

  catalogue.symbols[kWindowKey].plan = "SYM\\WIN\\W2";
  EXPECT_FALSE(PlaceOpeningPlanSymbol(window, state, insert));
  ASSERT_EQ(WriteSymbolFile(source, folder.Path("WIN/W2")), kSymbolFileWritten);
  EXPECT_FALSE(PlaceOpeningPlanSymbol(window, state, insert));
  testing::TTempFolder other{"kv_outlinesym2"};
  std::filesystem::create_directories(other.Path("WIN"));
  ASSERT_EQ(WriteSymbolFile(source, other.Path("WIN/W2")), kSymbolFileWritten);
  SetConfiguredPath(kPathSlotSymbols, other.Dir());
  EXPECT_TRUE(PlaceOpeningPlanSymbol(window, state, insert)) << "a changed symbol folder is looked at anew";
}

// The profile hole stands in the opening: along over back .. front, height over base .. hite, at
// the opening's across position; with hinge bit 1 it is turned end for end.
TEST_F(OpeningSymbols, TheProfileHoleFillsTheOpeningInTheWallsCoordinates) {
  catalogue.symbols[kWindowKey].profileHole = "HOLE";
  Define("HOLE", {LineMember({0, 0, 0}, {1, 1, 0}), Rectangle(0, 0, 100, 50, false)}, {0, 0, 0}, {100, 50, 0});
  TEntityRecord wall = Wall();
  for (std::uint16_t hinge : {0, 2}) {
    TEntityRecord window = TWallFixture::Opening(wall, 3, 400, 50);
    window.Bound.base = 100;
    window.Bound.hite = 200;
    window.Bound.hinge = hinge;
    TEntityRecord polygon;
    ASSERT_TRUE(GetOpeningProfilePolygon(window, polygon));
    ASSERT_EQ(polygon.npnts, 4);
    float alongLow = 1e9, alongHigh = -1e9, low = 1e9, high = -1e9;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(polygon.poly[i].x, window.Bound.dis, 1e-3);
      alongLow = std::min(alongLow, polygon.poly[i].y);
      alongHigh = std::max(alongHigh, polygon.poly[i].y);
      low = std::min(low, polygon.poly[i].z);
      high = std::max(high, polygon.poly[i].z);
    }
    EXPECT_NEAR(alongLow, 400, 1e-3) << hinge;
    EXPECT_NEAR(alongHigh, 450, 1e-3) << hinge;
    EXPECT_NEAR(low, 100, 1e-3) << hinge;
    EXPECT_NEAR(high, 200, 1e-3) << hinge;
  }
}

// Layer lines at their symbol positions scaled to the wall (300 thick on a 150 wall: one half),
// measured from the face the wall's flip bit names; hatched areas give a start and an end entry.
TEST_F(OpeningSymbols, TheLayerSymbolIsScaledToTheWallAndFlippedWithIt) {
  catalogue.symbols[kWallKey].plan = "LAYERS";
  Define("LAYERS", {LineMember({0, 0, 0}, {10, 0, 0}), LineMember({0, 100, 0}, {10, 100, 0}),
                    Rectangle(0, 0, 10, 300, false), Rectangle(0, 100, 10, 200, true),
                    LineMember({0, 260, 0}, {10, 280, 0})});
  const struct {
    std::uint16_t hinge;
    float across[5];
  } cases[] = {{0, {-75, -25, 60, -25, 25}}, {1, {75, 25, -60, 25, -25}}};
  for (const auto& c : cases) {
    TWallOutlineState state;
    ASSERT_TRUE(PrepareWallLayers(state.layers, "", Wall(150, c.hinge)));
    const std::uint8_t kinds[] = {1, 1, 1, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(state.layers[i].kind, kinds[i]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(state.layers[i].across, c.across[i], 1e-3) << c.hinge << " " << i;
    EXPECT_FLOAT_EQ(state.layers[0].start, 0);
    EXPECT_FLOAT_EQ(state.layers[0].end, 1000);
  }
  catalogue.symbols.clear();
  TWallOutlineState state;
  state.layers[0].kind = 1;
  EXPECT_FALSE(PrepareWallLayers(state.layers, "", Wall()));
  EXPECT_EQ(state.layers[0].kind, 0);
}

// A mitred end cap ends each layer line where the line meets it.
TEST_F(OpeningSymbols, LayerLinesEndAtAMitredCap) {
  TWallAxis wall = TWallFixture::AlongX(0, 1100, 150);
  const TVec3 a = AxisLocalToWorld(wall, {wall.dis - 75, 925, 0});
  const TVec3 b = AxisLocalToWorld(wall, {wall.dis + 75, 1075, 250});
  TWallAxis cap = InitAxis();
  MakeLineAxis(cap, a, b);
  TWallLayerEntry list[kWallLayerEntries];
  const float across[] = {-50, 0, 50};
  for (int i = 0; i < 3; ++i) {
    list[i].kind = 1;
    list[i].across = across[i];
    list[i].start = 0;
    list[i].end = 1100;
  }
  ClipLayersByCap(list, wall, cap, true);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(list[i].end, 1000 + across[i], 1e-2) << i;
  ClipLayersByCap(list, wall, ReverseAxis(cap), false);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(list[i].start, 1000 + across[i], 1e-2) << i;
}

std::vector<std::pair<float, float>> DrainLayerLines(TWallOutlineState& state, const TWallAxis& current, bool flip,
                                                     const TWallAxis& wall, std::vector<float>* acrossOut = nullptr) {
  std::vector<std::pair<float, float>> pieces;
  TEntityRecord r;
  while (NextLayerLine(state, current, flip, r)) {
    EXPECT_EQ(r.type, TEntityType::line);
    EXPECT_EQ(r.user0, 4);
    const TVec3 p = AxisWorldToLocal(wall, r.pt1), q = AxisWorldToLocal(wall, r.pt2);
    pieces.push_back({p.y, q.y});
    if (acrossOut) acrossOut->push_back(p.x - wall.dis);
    if (pieces.size() > 40) break;
  }
  return pieces;
}

// Lines stop at a through opening's back and go on from its front; a recess on the other face
// leaves the lines it does not reach whole. The last pieces run to the lines' ends.
TEST_F(OpeningSymbols, LayerLinesBreakAtOpeningsThatReachThem) {
  const TWallAxis wall = TWallFixture::AlongX(0, 1000, 150);
  TWallOutlineState state;
  const float across[] = {-50, 0, 50};
  for (int i = 0; i < 3; ++i) {
    state.layers[i].kind = 1;
    state.layers[i].across = across[i];
    state.layers[i].start = 0;
    state.layers[i].end = 1000;
  }
  TWallAxis hole = wall;
  hole.back = 200;
  hole.front = 300;
  LayerGapsAtDepth(state, hole, hole.width);
  using Pieces = std::vector<std::pair<float, float>>;
  std::vector<float> at;
  EXPECT_EQ(DrainLayerLines(state, hole, true, wall, &at), (Pieces{{0, 200}, {0, 200}, {0, 200}}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], across[i], 1e-3);

  TWallAxis recess = wall;
  recess.back = 500;
  recess.front = 600;
  recess.hinge = 1;  // on the acrossMax face, 40 deep: only the line at 50 is reached
  LayerGapsAtDepth(state, recess, 40);
  EXPECT_EQ(DrainLayerLines(state, recess, true, wall), (Pieces{{300, 500}}));

  ResumeLayerLinesAtEnd(state, wall);
  EXPECT_EQ(DrainLayerLines(state, wall, false, wall), (Pieces{{1000, 300}, {1000, 300}, {1000, 600}}))
      << "with the flip bit clear the lines run backwards";
}

// A jamb profile's visible edges give each layer the along distance where the profile crosses it.
TEST_F(OpeningSymbols, AProfileSetsEachLayersGapWhereItCrossesIt) {
  TWallLayerEntry list[kWallLayerEntries];
  const float across[] = {-70, -40, 0, 60};
  for (int i = 0; i < 4; ++i) {
    list[i].kind = 1;
    list[i].across = across[i];
  }
  TProfileWalk profile;
  profile.scale = 2;
  // From the face (y 0) in 10, then diagonally to 20 along at y 40, then across to y 75.
  const TVec3 points[] = {{10, 0, 0}, {10, 20, 0}, {20, 40, 0}, {20, 75, 0}};
  std::copy(std::begin(points), std::end(points), profile.points);
  profile.pointCount = 4;
  profile.edgeVisible[0] = profile.edgeVisible[1] = 1;
  profile.edgeVisible[2] = 0;
  LayerGapsFromProfile(list, profile, 150, false);
  // Across -70 and -40 are 5 and 35 from the face: 2.5 and 17.5 in profile units.
  EXPECT_TRUE(list[0].pending);
  EXPECT_NEAR(list[0].gap, 20, 1e-3);
  EXPECT_TRUE(list[1].pending);
  EXPECT_NEAR(list[1].gap, 20, 1e-3);
  EXPECT_TRUE(list[2].pending);  // 37.5: on the diagonal, 18.75 along
  EXPECT_NEAR(list[2].gap, 37.5, 1e-3);
  EXPECT_FALSE(list[3].pending) << "the edge that reaches it is hidden";
}

// A profile's hatched polygon takes the origin of the filled layer with its pattern, scale and
// angle, so its hatch continues the wall's.
TEST_F(OpeningSymbols, AProfileHatchContinuesTheMatchingLayer) {
  const TEntityAddress layers = TSymbolFixture::Define("LAYERS");
  const TEntityAddress brick = TSymbolFixture::AddMember(layers, Rectangle(0, 0, 10, 100, true));
  const TEntityAddress wool = TSymbolFixture::AddMember(layers, Rectangle(0, 100, 10, 200, true));
  AddHatchHeader(brick, "BRICK", 2, {5, 7, 0});
  AddHatchHeader(wool, "WOOL", 2, {9, 9, 0});
  TWallLayerEntry list[kWallLayerEntries];
  const std::uint8_t kinds[] = {1, 2, 3, 2, 3};
  const TEntityAddress members[] = {brick, wool, wool, brick, brick};
  for (int i = 0; i < 5; ++i) {
    list[i].kind = kinds[i];
    list[i].member = members[i];
  }
  const TEntityAddress profile = TSymbolFixture::Define("PROFILE");
  const TEntityAddress same = TSymbolFixture::AddMember(profile, Rectangle(0, 0, 5, 5, true));
  const TEntityAddress other = TSymbolFixture::AddMember(profile, Rectangle(0, 0, 5, 5, true));
  AddHatchHeader(same, "brick", 2, {0, 0, 0});
  AddHatchHeader(other, "BRICK", 3, {0, 0, 0});
  EXPECT_TRUE(AlignProfileHatch(list, TSymbolFixture::Entity(same)));
  const THatchHeader aligned = HatchOf(TSymbolFixture::Entity(same));
  EXPECT_FLOAT_EQ(aligned.origin.x, 5);
  EXPECT_FLOAT_EQ(aligned.origin.y, 7);
  EXPECT_FALSE(AlignProfileHatch(list, TSymbolFixture::Entity(other))) << "another scale";
  EXPECT_FLOAT_EQ(HatchOf(TSymbolFixture::Entity(other)).origin.x, 0);
}

// Styles and scales read from symbol files are reals; what is no colour, line type or divisor
// does not become one.
TEST_F(OpeningSymbols, PointStylesAreCheckedBeforeTheyBecomeIntegers) {
  const int loaded = 4;  // a drawing without loaded line types has the four built-in ones
  const struct {
    float marker, packed, factor;
    bool decoded;
    std::int16_t colour, lineType;
    float expectFactor;
  } cases[] = {
      {2, 304, 2.5f, true, 3, 4, 2.5f},
      {2, 30004, 2.5f, true, 1, 4, 2.5f},     // colour 300
      {2, 309, 2.5f, true, 3, 1, 2.5f},       // line type 9 is not loaded
      {2, -250, 2.5f, true, 1, 1, 2.5f},      // negative colour and line type
      {2, kNaN, 2.5f, false, 6, 2, 384},      // no number: the point's own style
      {2, 1e30f, 2.5f, false, 6, 2, 384},     // beyond any integer
      {2, 304, kInf, true, 3, 4, 384},        // the factor stays the point's
      {1, 304, 2.5f, false, 6, 2, 384},       // no style carried
  };
  for (const auto& c : cases) {
    TEntityRecord point, line;
    point.type = TEntityType::pt;
    point.mrkvec = {c.marker, c.packed, c.factor};
    line.color = 6;
    line.linetype = 2;
    line.width = 3;
    line.factor = 384;
    EXPECT_EQ(DecodePointStyle(point, line), c.decoded) << c.packed;
    EXPECT_EQ(line.color, c.colour) << c.packed;
    EXPECT_EQ(line.linetype, c.lineType) << c.packed;
    EXPECT_FLOAT_EQ(line.factor, c.expectFactor) << c.packed;
    EXPECT_EQ(line.width, c.decoded ? 1 : 3) << c.packed;
  }
  EXPECT_LE(LineTypeFromReal(4), loaded);
  EXPECT_FLOAT_EQ(ScaleOrOne(150, 300), 0.5f);
  for (float divisor : {0.5f, 1.0f, kNaN, kInf, -kInf}) EXPECT_FLOAT_EQ(ScaleOrOne(150, divisor), 1) << divisor;
  EXPECT_FLOAT_EQ(ScaleOrOne(1e30, 2), 1) << "a scale beyond a Single";
}

// A window with the profile switch and a profile symbol is drawn by its profile: the generic lines
// go, the wall sides stop and restart at the profile's ends, marked lines come twice (the far jamb
// mirrored), and a point becomes a line between the jambs.
TEST_F(OpeningSymbols, AWindowProfileReplacesTheGenericLines) {
  catalogue.symbols[kJambKey].jambProfile = "JAMB";
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  point.mrkpnt = {0, 75, 0};
  point.mrkvec = {2, 503, 10};
  TEntityRecord mark = point;
  mark.user0 = 920;
  Define("JAMB", {LineMember({0, 0, 0}, {10, 0, 0}, 2), LineMember({0, 5, 0}, {10, 5, 0}, 5),
                  PolygonMember({{0, 150, 0}, {0, 0, 0}, {20, 0, 0}, {20, 150, 0}}, false), point, mark});
  TEntityRecord wall = Wall();
  const TEntityRecord window = TWallFixture::Opening(wall, 3, 400, 100);
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  state.profileAllLines = 0;
  state.opening = window.Bound;
  state.openingKind = window.Kind;
  state.drawGeneric = 1;
  PrepareOpeningProfile(wall, window, state, true);
  EXPECT_EQ(state.drawGeneric, 0);
  EXPECT_FLOAT_EQ(state.profile.scale, 1);
  // The chain from the lowest point (0, 0) to the highest (0, 150): ends 0 in from each jamb.
  EXPECT_NEAR(state.workBox.endMin, 400, 1e-3);
  EXPECT_NEAR(state.box.startMin, 500, 1e-3);
  EXPECT_EQ(state.workBox.faces[kBoxEndCap], 0);
  EXPECT_EQ(state.box.faces[kBoxStartCap], 0);

  std::vector<TEntityRecord> records;
  TEntityRecord r;
  while (records.size() < 10 && NextProfileSegment(wall, state, r, true)) records.push_back(r);
  ASSERT_EQ(records.size(), 3u) << "the marked line twice and the point's line";
  EXPECT_EQ(records[0].user0, kOutlineClassWall);
  EXPECT_EQ(records[0].color, wall.color);
  EXPECT_NEAR(records[0].pt1.x, 400, 1e-3);
  EXPECT_NEAR(records[1].pt1.x, 500, 1e-3) << "the far jamb";
  EXPECT_EQ(records[2].type, TEntityType::line);
  EXPECT_NEAR(records[2].pt1.x, 400, 1e-3);
  EXPECT_NEAR(records[2].pt2.x, 500, 1e-3);
  EXPECT_NEAR(AxisWorldToLocal(wall.Bound, records[2].pt1).x - wall.Bound.dis, 0, 1e-3);
  EXPECT_EQ(records[2].color, 5);
  EXPECT_EQ(records[2].linetype, 3);
  EXPECT_FLOAT_EQ(records[2].factor, 10);
}

std::vector<TEntityRecord> WalkOutline(const TEntityRecord& wall, bool layers) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  if (layers) EnableWallLayers(wall, state);
  std::vector<TEntityRecord> records;
  TEntityRecord r;
  while (records.size() < 200 && NextWallOutlineSegment(wall, state, r, 0)) records.push_back(r);
  return records;
}

int Count(const std::vector<TEntityRecord>& records, TEntityType type, std::int16_t cls) {
  return static_cast<int>(std::count_if(records.begin(), records.end(),
                                        [&](const TEntityRecord& r) { return r.type == type && r.user0 == cls; }));
}

// Through the whole walk: a door whose plan symbol is found is drawn by it alone, and a window with
// a jamb profile loses its three generic lines.
TEST_F(OpeningSymbols, SymbolsReplaceTheGenericLinesInTheWalk) {
  TEntityRecord wall = Wall();
  d.AddItem(wall, TWallFixture::Opening(wall, 1, 200, 80));
  d.AddItem(wall, TWallFixture::Opening(wall, 3, 500, 100));
  const auto generic = WalkOutline(testing::Fresh(wall), false);
  EXPECT_EQ(Count(generic, TEntityType::arc, kOutlineClassOpening), 1);
  EXPECT_EQ(Count(generic, TEntityType::line, kOutlineClassOpening), 4) << "the door's leaf, the window's lines";

  catalogue.symbols[kDoorKey].plan = "DOOR";
  catalogue.symbols[kJambKey].jambProfile = "JAMB";
  Define("DOOR", {LineMember({0, 0, 0}, {100, 100, 0})}, {0, 0, 0}, {100, 100, 0});
  Define("JAMB", {PolygonMember({{0, 150, 0}, {0, 0, 0}, {20, 0, 0}, {20, 150, 0}}, false)});
  const auto symbols = WalkOutline(testing::Fresh(wall), false);
  EXPECT_EQ(Count(symbols, TEntityType::symbol, kOutlineClassOpening), 1);
  EXPECT_EQ(Count(symbols, TEntityType::arc, kOutlineClassOpening), 0);
  EXPECT_EQ(Count(symbols, TEntityType::line, kOutlineClassOpening), 0);
}

// Through the whole walk: layer lines stop at a through hole's back and go on from its front, run
// on past a recess on the other face, and end at the wall's ends.
TEST_F(OpeningSymbols, LayerLinesAreBrokenByTheOpeningsThatReachThem) {
  catalogue.symbols[kWallKey].plan = "LAYERS";
  Define("LAYERS", {LineMember({0, 50, 0}, {10, 50, 0}), LineMember({0, 250, 0}, {10, 250, 0}),
                    Rectangle(0, 0, 10, 300, false)});
  TEntityRecord wall = Wall(150, 1);
  TEntityRecord hole = TWallFixture::Opening(wall, 4, 200, 100);
  hole.Depth = 150;
  d.AddItem(wall, hole);
  TEntityRecord recess = TWallFixture::Opening(wall, 5, 600, 100);
  recess.Depth = 30;  // on the acrossMax face: reaches the line 25 from it
  recess.Bound.hinge = 1;
  d.AddItem(wall, recess);
  std::vector<std::vector<float>> pieces(2);
  for (const TEntityRecord& r : WalkOutline(testing::Fresh(wall), true)) {
    if (r.user0 != 4) continue;
    ASSERT_EQ(r.type, TEntityType::line);
    const TVec3 a = AxisWorldToLocal(wall.Bound, r.pt1), b = AxisWorldToLocal(wall.Bound, r.pt2);
    const int line = a.x - wall.Bound.dis > 0 ? 1 : 0;
    pieces[line].push_back(std::round(std::min(a.y, b.y)));
    pieces[line].push_back(std::round(std::max(a.y, b.y)));
  }
  // The wall is flipped: the line 50 from the acrossMax face lies at across +50, the other at -50.
  EXPECT_EQ(pieces[1], (std::vector<float>{0, 200, 300, 600, 700, 1000}));
  EXPECT_EQ(pieces[0], (std::vector<float>{0, 200, 300, 1000}));
}

}  // namespace
}  // namespace kv
