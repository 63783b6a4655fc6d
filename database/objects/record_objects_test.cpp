/*
 * Checks how raw drawing records turn into property lines, and how attribute objects repair and
 * rewrite their records. The entity tests fill a raw record, let its type code pick the class,
 * load the object and compare the lines it lists. The attribute tests start from one record with
 * every compared field filled, damage or load it, and compare the result bit for bit. Both
 * fixtures work inside a fresh context and with a fixed decimal separator, which has to be set
 * before any real is formatted.
 */
#include "database/objects/record_objects.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

// Single precision, because the record fields these are stored in are Singles. FormatPropertyReal
// receives them widened to double, where a NaN stays a NaN and an infinity stays infinite.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class RecordObjectsTest : public ::testing::Test {
 protected:
  // Expected texts such as "12.50" need a point whatever the user's locale says. A test may switch
  // the separator midway, since the destructor resets it for the next one.
  RecordObjectsTest() { platform::SetDecimalSeparator('.'); }
  ~RecordObjectsTest() override { platform::ResetDecimalSeparator(); }

  // Runs the whole path from record to lines, with the class chosen by record.type alone. A type
  // without a class fails the test and yields an empty list. EXPECT_NE is used because ASSERT_NE
  // needs a function returning void, hence the explicit null check after it.
  static TPropertyList Listed(const TEntityRecord& record) {
    auto object = NewEntityObject(static_cast<int>(record.type));
    EXPECT_NE(object, nullptr);
    if (!object) return {};
    object->LoadFromRecord(record);
    return object->GetProperties();
  }
  // The "#" is part of the search text, so a name matches only as a whole: "user" does not find
  // "user0#i__=100". The first match is returned, and a missing line gives "", which then shows up
  // in the failed comparison.
  static std::string LineNamed(const TPropertyList& lines, std::string_view name) {
    for (const auto& line : lines) {
      if (line.starts_with(std::string(name) + "#")) return line;
    }
    return "";
  }

  // As a member it is built before the constructor bodies of this fixture and of derived ones, and
  // destroyed after their destructor bodies. Settings written in those bodies therefore land in
  // the fresh context.
  testing::FreshContext context_;
};

TEST_F(RecordObjectsTest, LineListsClassEntityHeaderAndPoints) {
  auto record = std::make_unique<TEntityRecord>();
  record->type = TEntityType::line;
  record->last = true;
  record->linetype = 2;
  record->width = 3;
  record->factor = 384;
  // -0.125 is exact in binary and so a true tie at two decimals. The expected "-0.12" shows it
  // going to the even digit, not away from zero.
  record->ovrshut = -0.125f;
  record->attr = 4;
  record->color = 5;
  record->visLvl = 6;
  record->user0 = 100;
  record->user3 = -7;
  // The top bit of the 16-bit value is set, to show that it widens without a sign: 0x8001 has to
  // list as 32769, while a signed widening would give -32767.
  record->ss = 0x8001;
  record->index = 70000;
  record->WallIndex = 8;
  record->lastWallIndex = 9;
  record->hatched = true;
  record->pt1 = {1, 2.5f, -3};
  record->pt2 = {1e6f, 0, 0.006f};
  const TPropertyList expected = {
      "Class#s__=TEntityLine", "last#b__=TRUE",        "linetype#i__=2",        "width#i__=3",
      "factor#d__=384.00",     "ovrshut#d__=-0.12",    "attr#i__=4",            "color#i__=5",
      "visLvl#i__=6",          "user0#i__=100",        "user1#i__=0",           "user2#i__=0",
      "user3#i__=-7",          "ss#i__=32769",         "index#i__=70000",       "WallIndex#i__=8",
      "lastWallIndex#i__=9",   "hatched#b__=TRUE",     "pt1#p__=(1.00,2.50,-3.00)",
      "pt2#p__=(1000000.00,0.00,0.01)"};
  // The whole list is compared, so a line added, dropped or moved in any of the classes involved
  // fails here: one class line, 17 common entity lines and the two points.
  EXPECT_EQ(Listed(*record), expected);

  // The user's decimal separator shows in every real.
  platform::SetDecimalSeparator(',');
  // Coordinates are still separated by commas, so with a decimal comma the text cannot be split
  // back into its three numbers by commas alone.
  EXPECT_EQ(LineNamed(Listed(*record), "pt1"), "pt1#p__=(1,00,2,50,-3,00)");
}

TEST_F(RecordObjectsTest, ArcListsCircleLinesAfterTheHeights) {
  auto record = std::make_unique<TEntityRecord>();
  record->type = TEntityType::arc;
  record->hite = 2;
  record->Center = {1, 2, 3};
  record->Radius = 4;
  record->Startang = 0.5f;
  // Loading and listing an entity do not mend a bad real; it has to come through visibly as "NAN".
  record->Endang = kNan;
  record->CCW = true;
  const TPropertyList lines = Listed(*record);
  // One class line, 17 common entity lines, two heights from the 2D base and five circle lines.
  // The first 18 are the same for every entity, which is why the tail below starts at index 18.
  ASSERT_EQ(lines.size(), 1u + 17 + 2 + 5);
  EXPECT_EQ(lines[0], "Class#s__=TEntityArc");
  const TPropertyList tail(lines.begin() + 18, lines.end());
  EXPECT_EQ(tail, (TPropertyList{"hite#d__=2.00", "base#d__=0.00", "Center#p__=(1.00,2.00,3.00)",
                                 "Radius#d__=4.00", "Startang#d__=0.50", "Endang#d__=NAN", "CCW#b__=TRUE"}));
}

TEST_F(RecordObjectsTest, PolygonArraysFollowTheirCountWithinTheArray) {
  auto record = std::make_unique<TEntityRecord>();
  record->type = TEntityType::polygon;
  // The whole array is filled, with x equal to the index and the flags alternating from TRUE, so
  // the start of each list shows that elements come in order from index 0.
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    record->poly[i] = {float(i), 0, 0};
    record->isln[i] = i % 2 == 0;
  }
  struct Case {
    std::int16_t npnts;
    int listed;
  };
  // The stored count is not trusted as an array bound: 200 lists the 36 elements there are, and -3
  // lists none. The "npnts" line still shows the count as stored, so the two may differ.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{36, 36}, Case{200, 36}, Case{-3, 0}}) {
    SCOPED_TRACE(c.npnts);
    record->npnts = c.npnts;
    const TPropertyList lines = Listed(*record);
    EXPECT_EQ(LineNamed(lines, "npnts"), "npnts#i__=" + std::to_string(c.npnts));
    const std::string poly = LineNamed(lines, "poly");
    const std::string isln = LineNamed(lines, "isln");
    if (c.listed == 0) {
      EXPECT_EQ(poly, "poly#pa_=()");
      EXPECT_EQ(isln, "isln#ba_=()");
    } else {
      // n groups of three reals; n flags.
      EXPECT_EQ(std::count(poly.begin(), poly.end(), '('), c.listed + 1);
      // Flags have no brackets of their own, so they are counted by their separators: two flags
      // hold one comma, and 1 + 1 = 2.
      EXPECT_EQ(std::count(isln.begin(), isln.end(), ',') + 1, c.listed);
      EXPECT_TRUE(poly.starts_with("poly#pa_=((0.00,0.00,0.00),(1.00,0.00,0.00)"));
      EXPECT_TRUE(isln.starts_with("isln#ba_=(TRUE,FALSE"));
    }
  }
}

TEST_F(RecordObjectsTest, ValueKindsFormatAsTheirTags) {
  auto record = std::make_unique<TEntityRecord>();
  record->type = TEntityType::symbol;
  // Each element holds its own index, so the listed numbers tell which element went where: group 1
  // reads 1, 5, 9, 13, which are elements 4 * row + 1.
  for (int i = 0; i < 16; ++i) record->modmat.m[i] = float(i);
  record->symname = "DOOR";
  TPropertyList lines = Listed(*record);
  // Group j holds element j of the four rows.
  EXPECT_EQ(LineNamed(lines, "modmat"),
            "modmat#m__=((0.00,4.00,8.00,12.00),(1.00,5.00,9.00,13.00),(2.00,6.00,10.00,14.00),"
            "(3.00,7.00,11.00,15.00))");
  EXPECT_EQ(lines.back(), "symname#s__=DOOR");

  record = std::make_unique<TEntityRecord>();
  record->type = TEntityType::property;
  record->dim = 'X';
  // The text fills the field to its last byte, so reading must stop at the field's width. The
  // shorter block text below must stop at the zero after "B7" instead.
  std::memcpy(record->material1, "0123456789ABCDEF", kMaterialLength);  // no terminator
  std::memcpy(record->block, "B7", 2);
  lines = Listed(*record);
  EXPECT_EQ(LineNamed(lines, "dim"), "dim#c__=X");
  EXPECT_EQ(LineNamed(lines, "material1"), "material1#s__=0123456789ABCDEF");
  EXPECT_EQ(LineNamed(lines, "block"), "block#s__=B7");

  record = std::make_unique<TEntityRecord>();
  record->type = TEntityType::bezier;
  lines = Listed(*record);
  const std::string control = LineNamed(lines, "control");
  // Twenty control points with a bracket each, plus the outer one, make 21. The leader list below
  // follows the same sum with nine points: 9 + 1 = 10.
  EXPECT_EQ(std::count(control.begin(), control.end(), '('), 21);
  EXPECT_TRUE(control.starts_with("control#a__=("));

  record->type = TEntityType::disTxt;
  const std::string leader = LineNamed(Listed(*record), "dmldrpt");
  EXPECT_EQ(std::count(leader.begin(), leader.end(), '('), 10);
  EXPECT_TRUE(leader.starts_with("dmldrpt#l__=("));

  EXPECT_EQ(FormatPropertyReal(kInf), "INF");
  EXPECT_EQ(FormatPropertyReal(-kInf), "-INF");
  // A NaN may carry a sign bit, which some C libraries print as "-nan". The text has to be "NAN"
  // either way.
  EXPECT_EQ(FormatPropertyReal(-kNan), "NAN");
}

TEST_F(RecordObjectsTest, EveryTypeCodeHasItsClassAndKind) {
  // Runs one code past both ends of the valid range, so the bounds of the factory and of the name
  // lookup are tested along with the gaps at 12 and 27.
  for (int code = -1; code <= kMaxEntityType + 1; ++code) {
    SCOPED_TRACE(code);
    auto object = NewEntityObject(code);
    const bool hasClass = code >= 1 && code <= kMaxEntityType && code != 12 && code != 27;
    ASSERT_EQ(object != nullptr, hasClass);
    if (!hasClass) {
      EXPECT_EQ(EntityClassName(code), "unkonwn");
      continue;
    }
    EXPECT_EQ(object->kind, code);
    // The name can be had from the code alone or from a created object. The two must agree for
    // every code, aliases included.
    EXPECT_EQ(EntityClassName(code), object->ClassName());
    auto record = std::make_unique<TEntityRecord>();
    record->type = static_cast<TEntityType>(code);
    object->LoadFromRecord(*record);
    const TPropertyList lines = object->GetProperties();
    EXPECT_EQ(lines[0], "Class#s__=" + std::string(object->ClassName()));
    for (const auto& line : lines) {
      const std::size_t hash = line.find('#');
      ASSERT_NE(hash, std::string::npos) << line;
      // The tag has three characters, so "=" stands four places after the "#": in "last#b__=TRUE"
      // the "#" is at 4 and the "=" at 8.
      EXPECT_EQ(line[hash + 4], '=') << line;
    }
  }
  // The loop only compares the factory with the lookup, so a mistake made in both would pass.
  // These literal names pin some codes down independently.
  EXPECT_EQ(EntityClassName(4), "TEntityArc");
  EXPECT_EQ(EntityClassName(23), "TEntitySlab3D");
  EXPECT_EQ(EntityClassName(37), "TEntityWallDimLink");
}

TEST_F(RecordObjectsTest, LayerAndSymbolDefinitionList) {
  TLayerRecord layer;
  std::memcpy(layer.name, "ABCDEFGH", kLayerNameSize);  // eight characters, no terminator
  layer.num = 3;
  TLayer layerObject;
  EXPECT_EQ(layerObject.kind, kKindLayer);
  layerObject.LoadFromRecord(layer);
  const TPropertyList lines = layerObject.GetProperties();
  // The class line and 17 layer lines, so index 17 checked below is the last one.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "Class#s__=TLayer");
  EXPECT_EQ(lines[2], "num#i__=3");
  EXPECT_EQ(lines[6], "name#s__=ABCDEFGH");
  EXPECT_EQ(lines[17], "lastindex#i__=0");

  TSymbolDefRecord def;
  def.name = "WINDOW";
  def.serialno = 12;
  TSymbolDef defObject;
  EXPECT_EQ(defObject.kind, kKindSymbolDef);
  defObject.LoadSymbolDef(def);
  const TPropertyList defLines = defObject.GetProperties();
  EXPECT_EQ(defLines, (TPropertyList{"Class#s__=TSymbolDef", "name#s__=WINDOW", "min#p__=(0.00,0.00,0.00)",
                                     "max#p__=(0.00,0.00,0.00)", "num#i__=0", "refFlag#b__=FALSE", "cnt#i__=0",
                                     "serialno#i__=12"}));
}

// ---- Attributes ------------------------------------------------------------------------------------

TAttributeRecord SoundAttribute(int kind) {
  // Fields of all kinds are filled whatever the kind asked for, so code that touches another
  // kind's value is noticed. Text size, angle, slant and aspect differ from their repair values,
  // so a needless repair shows too.
  TAttributeRecord r;
  r.typ = static_cast<std::int16_t>(kind);
  r.name = "NAME";
  r.visible = 1;
  r.state = 2;
  r.positn = {1, 2, 3};
  r.txtcolor = 4;
  r.txtsize = 5;
  r.txtang = 0.5f;
  r.txtslant = 0.25f;
  r.txtaspect = 0.8f;
  r.Int = -12;
  r.rl = 1.5f;
  r.str = "text";
  r.Dis = 2.5f;
  r.Ang = 1.25f;
  r.Pnt = {7, 8, 9};
  r.db_name = "TABLE";
  r.db_extension = "DBF";
  r.db_type = 3;
  r.art_type = 1;
  r.art_name = "KEY";
  r.font = "ISO";
  return r;
}

// Comparing bytes makes a NaN equal to itself, which == never does, and also tells 0 from -0,
// which == takes as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const TVec3& a, const TVec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field the object model reads or repairs, compared bit for bit (a NaN stays a NaN).
bool SameAttribute(const TAttributeRecord& a, const TAttributeRecord& b) {
  // A field added to the attribute objects has to be added here as well, or the repair and save
  // tests will not notice when it changes.
  return a.typ == b.typ && a.name == b.name && a.visible == b.visible && a.state == b.state &&
         SameBits(a.positn, b.positn) && a.txtcolor == b.txtcolor && SameBits(a.txtsize, b.txtsize) &&
         SameBits(a.txtang, b.txtang) && SameBits(a.txtslant, b.txtslant) && SameBits(a.txtaspect, b.txtaspect) &&
         a.Int == b.Int && SameBits(a.rl, b.rl) && a.str == b.str && SameBits(a.Dis, b.Dis) &&
         SameBits(a.Ang, b.Ang) && SameBits(a.Pnt, b.Pnt) && a.db_name == b.db_name &&
         a.db_extension == b.db_extension && a.db_type == b.db_type && a.art_type == b.art_type &&
         a.art_name == b.art_name && a.font == b.font;
}

class AttributeObjectsTest : public RecordObjectsTest {
 protected:
  // These are the values a repair has to take over from the drawing. They differ from 0 and from
  // the sound record, so a repair that wrote 0 or did nothing would fail.
  AttributeObjectsTest() {
    DrawingSettings().SetReal(settings_at::kTextHeight, 2.5f);
    DrawingSettings().SetReal(settings_at::kTextSlant, 0.1f);
    DrawingSettings().SetReal(settings_at::kTextAspect, 0.9f);
  }
};

TEST_F(AttributeObjectsTest, RepairMendsOnlyTheFieldThatIsNotANumber) {
  struct Case {
    const char* field;
    int kind;
    void (*damage)(TAttributeRecord&);
    void (*expect)(TAttributeRecord&);  // the sound record as the repair should leave it
  };
  // Each of the nine kinds appears once. Five carry damage in a common field, showing that their
  // own RepairRecord still runs the common repair; the other four carry it in their own value. One
  // bad coordinate clears the whole point: (1, NaN, 3) becomes (0, 0, 0), not (1, 0, 3).
  const Case cases[] = {
      {"positn", kAttrInteger, [](TAttributeRecord& r) { r.positn.y = kNan; },
       [](TAttributeRecord& r) { r.positn = {0, 0, 0}; }},
      {"txtsize", kAttrString, [](TAttributeRecord& r) { r.txtsize = kNan; },
       [](TAttributeRecord& r) { r.txtsize = 2.5f; }},
      {"txtang", kAttrAddress, [](TAttributeRecord& r) { r.txtang = kNan; },
       [](TAttributeRecord& r) { r.txtang = 0; }},
      {"txtslant", kAttrDatabaseLink, [](TAttributeRecord& r) { r.txtslant = -kNan; },
       [](TAttributeRecord& r) { r.txtslant = 0.1f; }},
      {"txtaspect", kAttrDynamicString, [](TAttributeRecord& r) { r.txtaspect = kNan; },
       [](TAttributeRecord& r) { r.txtaspect = 0.9f; }},
      {"rl", kAttrReal, [](TAttributeRecord& r) { r.rl = kNan; }, [](TAttributeRecord& r) { r.rl = 0; }},
      {"Dis", kAttrDistance, [](TAttributeRecord& r) { r.Dis = kNan; }, [](TAttributeRecord& r) { r.Dis = 0; }},
      {"Ang", kAttrAngle, [](TAttributeRecord& r) { r.Ang = kNan; }, [](TAttributeRecord& r) { r.Ang = 0; }},
      {"Pnt", kAttrPoint, [](TAttributeRecord& r) { r.Pnt.z = kNan; },
       [](TAttributeRecord& r) { r.Pnt = {0, 0, 0}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto object = NewAttributeObject(c.kind);
    ASSERT_NE(object, nullptr);
    TAttributeRecord record = SoundAttribute(c.kind);
    c.damage(record);
    TAttributeRecord expected = SoundAttribute(c.kind);
    c.expect(expected);
    // The object was never loaded; the repair works on the record passed in and uses the object
    // only for its class.
    EXPECT_TRUE(object->RepairRecord(record));
    EXPECT_TRUE(SameAttribute(record, expected));
    // The object itself is left alone.
    EXPECT_EQ(object->txtsize, 0);
  }
}

// The repair takes the drawing's rule for a stored real: tiny values stay, an infinity or a
// magnitude past the format's range is mended as NaN is.
TEST_F(AttributeObjectsTest, SoundAndTinyValuesAreLeftAloneUnstorableOnesMended) {
  for (int kind = 0; kind <= kMaxAttributeKind; ++kind) {
    SCOPED_TRACE(kind);
    auto object = NewAttributeObject(kind);
    ASSERT_NE(object, nullptr);
    TAttributeRecord record = SoundAttribute(kind);
    EXPECT_FALSE(object->RepairRecord(record));
    EXPECT_TRUE(SameAttribute(record, SoundAttribute(kind)));

    // The size is a common field and is checked for every kind, while rl and Pnt belong to one
    // kind each and must stay untouched by the others as well.
    record.txtsize = 6e-15f;
    record.rl = -1e-30f;
    record.Pnt.x = std::numeric_limits<float>::min();
    TAttributeRecord tiny = record;
    EXPECT_FALSE(object->RepairRecord(record));
    EXPECT_TRUE(SameAttribute(record, tiny));

    // The largest float is finite and still has to be mended, so a plain test for infinity would
    // not be enough.
    for (const float bad : {kInf, -kInf, std::numeric_limits<float>::max()}) {
      // Starts from a sound record again, so the angle mended in the previous round cannot hide a
      // missed one.
      record = SoundAttribute(kind);
      record.txtang = bad;
      EXPECT_TRUE(object->RepairRecord(record)) << bad;
      EXPECT_EQ(record.txtang, 0.0f) << bad;
    }
  }
}

TEST_F(AttributeObjectsTest, KindsClassesAndCommonLines) {
  // Ordered by kind code: the index into this array is the kind the factory and the lookup are
  // asked for.
  const char* names[] = {"TAttributInt", "TAttributRl",  "TAttributStr", "TAttributDis",   "TAttributAng",
                         "TAttributPnt", "TAttributAddr", "TAttributDb", "TAttributDynstr"};
  for (int kind = 0; kind <= kMaxAttributeKind; ++kind) {
    auto object = NewAttributeObject(kind);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->kind, kKindAttribute);
    EXPECT_EQ(object->typ, kind);
    EXPECT_EQ(object->ClassName(), names[kind]);
    EXPECT_EQ(AttributeClassName(kind), names[kind]);
  }
  EXPECT_EQ(NewAttributeObject(9), nullptr);
  EXPECT_EQ(NewAttributeObject(-1), nullptr);
  EXPECT_EQ(AttributeClassName(9), "");

  TAttributAddr address;
  address.LoadFromRecord(SoundAttribute(kAttrAddress));
  EXPECT_EQ(address.GetProperties(),
            (TPropertyList{"Class#s__=TAttributAddr", "typ#i__=6", "name#s__=NAME", "visible#b__=TRUE",
                           "state#i__=2", "positn#p__=(1.00,2.00,3.00)", "txtcolor#i__=4", "txtsize#d__=5.00",
                           "txtang#d__=0.50", "txtslant#d__=0.25", "txtaspect#d__=0.80"}));
  TAttributDb db;
  db.LoadFromRecord(SoundAttribute(kAttrDatabaseLink));
  const TPropertyList dbLines = db.GetProperties();
  // Counted from the end, because a class lists its base's lines first and its own last.
  EXPECT_EQ(TPropertyList(dbLines.end() - 5, dbLines.end()),
            (TPropertyList{"db_name#s__=TABLE", "db_extension#s__=DBF", "db_type#i__=3", "art_type#i__=1",
                           "art_name#s__=KEY"}));
}

TEST_F(AttributeObjectsTest, SaveWritesBackWhatLoadRead) {
  for (int kind = 0; kind <= kMaxAttributeKind; ++kind) {
    SCOPED_TRACE(kind);
    auto object = NewAttributeObject(kind);
    object->LoadFromRecord(SoundAttribute(kind));
    TAttributeRecord written;
    object->SaveToRecord(written);
    // Each kind carries its own value back; the common part always.
    TAttributeRecord expected = SoundAttribute(kind);
    // Supplies the default of each field that the kind under test must not write. The string field
    // is shared by two kinds, so it is expected from both.
    TAttributeRecord blank;
    if (kind != kAttrInteger) expected.Int = blank.Int;
    if (kind != kAttrReal) expected.rl = blank.rl;
    if (kind != kAttrString && kind != kAttrDynamicString) expected.str = blank.str;
    if (kind != kAttrDistance) expected.Dis = blank.Dis;
    if (kind != kAttrAngle) expected.Ang = blank.Ang;
    if (kind != kAttrPoint) expected.Pnt = blank.Pnt;
    if (kind != kAttrDatabaseLink) {
      expected.db_name = blank.db_name;
      expected.db_extension = blank.db_extension;
      expected.db_type = blank.db_type;
      expected.art_type = blank.art_type;
      expected.art_name = blank.art_name;
    }
    if (kind != kAttrDynamicString) expected.font = blank.font;
    EXPECT_TRUE(SameAttribute(written, expected));
  }
}

TEST_F(AttributeObjectsTest, SaveCutsValuesToTheirStoredWidths) {
  TAttributDb db;
  // Only the low 16 bits are stored: 0x10007 becomes 7, and the color 0x12345 becomes 0x2345. The
  // one-byte database type keeps 0xFF of 0x1FF.
  db.typ = 0x10007;
  db.name = "ABCDEFGHIJKLMNOP";
  db.txtcolor = 0x12345;
  db.db_name = "TABLE12345";
  db.db_extension = "DBFXXXXX";  // the stored extension has three characters
  db.db_type = 0x1FF;
  db.art_name = std::string(100, 'k');
  TAttributeRecord record;
  db.SaveToRecord(record);
  EXPECT_EQ(record.typ, 7);
  EXPECT_EQ(record.name, "ABCDEFGHIJKL");
  EXPECT_EQ(record.txtcolor, 0x2345);
  EXPECT_EQ(record.db_name, "TABLE123");
  EXPECT_EQ(record.db_extension, "DBF");
  EXPECT_EQ(record.db_type, 0xFF);
  EXPECT_EQ(record.art_name.Length(), kAttributeKeyMax);

  TAttributDynstr dyn;
  dyn.str = std::string(90, 's');
  dyn.font = "LONGFONTNAME";
  // Saves over the record left by the database object. The 90 characters are cut to 80 and the 12
  // of the font name to its first 8.
  dyn.SaveToRecord(record);
  EXPECT_EQ(record.str.Length(), kAttributeStringMax);
  EXPECT_EQ(record.font, "LONGFONT");
}

}  // namespace
}  // namespace kv
