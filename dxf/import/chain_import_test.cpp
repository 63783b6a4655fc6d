// Polylines, multilines, hatches, texts, blocks and dimensions as the reader delivers them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/path_chains.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/hatch_import.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_records.h"
#include "dxf/import/polyline_import.h"
#include "dxf/import/text_import.h"
#include "dxf/mapping/import_mapping.h"
#include "dxf/mapping/mapping_file.h"

namespace kv {
namespace {

// A reader record with its lists behind it; offsets count from the record's start.
struct TChainImage {
  // The fixed part comes first and List grows the vector behind it, so a reference obtained from
  // Record() must not be used after another list has been added.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(dxfin::kEntityRecordSize, 0);
  explicit TChainImage(std::int16_t kind) {
    Set(0, kind);
    Set<std::int16_t>(2, 256);
    // The plane's normal points straight up, so a record lies in plan unless a test overwrites
    // these bytes at 12.
    Set(12, dxfin::TDxfInPoint{0, 0, 1});
  }
  template <typename T>
  void Set(std::size_t at, T v) {
    // Copies sizeof(T) bytes, so the argument's type decides how much is overwritten. Callers
    // write Set<std::int16_t> with plain literals, because an int would also cover the two bytes
    // after the field.
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  void Point(std::size_t at, float x, float y, float z) { Set(at, dxfin::TDxfInPoint{x, y, z}); }
  // Writes the offset of the first node at the given place and appends the nodes. nextAt is where
  // the link lies inside a node: 0 for text and entity nodes, 24 for polyline vertices.
  template <typename Node>
  void List(std::size_t at, std::vector<Node> nodes, std::size_t nextAt) {
    std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
    // Offset 0 is the record itself and never a node, so it can stand for an empty list here and
    // for the end of the chain below.
    Set(at, nodes.empty() ? 0u : offset);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // Three nodes of size s starting at f get the links f + s, f + 2s and 0.
      const std::uint32_t next = i + 1 < nodes.size() ? offset + static_cast<std::uint32_t>(sizeof(Node)) : 0;
      bytes.resize(bytes.size() + sizeof(Node));
      // The whole node goes in first and its link is written over it afterwards, so whatever link
      // value the caller's node held is lost.
      std::memcpy(bytes.data() + offset, &nodes[i], sizeof(Node));
      std::memcpy(bytes.data() + offset + nextAt, &next, 4);
      offset += sizeof(Node);
    }
  }
  // Each text must be shorter than the node's text field to keep a closing zero. Calling this
  // again for the same field points it at a new list; the old nodes stay in the block
  // unreferenced.
  void Texts(std::size_t at, const std::vector<std::string>& texts) {
    std::vector<dxfin::TDxfTextNode> nodes(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::memset(&nodes[i], 0, sizeof nodes[i]);
      std::memcpy(nodes[i].text, texts[i].data(), texts[i].size());
    }
    List(at, nodes, 0);
  }
  // Nested records (no lists of their own).
  void Records(std::size_t at, const std::vector<TChainImage>& records) {
    std::vector<dxfin::TDxfEntityNode> nodes(records.size());
    // Only the fixed 470 bytes of a nested record are taken. An offset to a list would be
    // meaningless in the new block, as it counts from the start of the nested image.
    for (std::size_t i = 0; i < records.size(); ++i) std::memcpy(&nodes[i].record, records[i].bytes.data(), 470);
    List(at, nodes, 0);
  }
  const dxfin::TDxfEntityRecord& Record() const { return *reinterpret_cast<const dxfin::TDxfEntityRecord*>(bytes.data()); }
};

TChainImage Vertex(float x, float y, float z, float bulge = 0, std::int16_t flags = 0) {
  TChainImage v(dxfin::kVertex);
  v.Set<std::int16_t>(dxfin::at::kVertexFlags, flags);
  v.Point(dxfin::at::kVertexPoint, x, y, z);
  v.Set(dxfin::at::kBulge, bulge);
  return v;
}

// The thickness goes to byte 4, where the other records in these tests have it too. The mesh sizes
// matter only for a mesh header.
TChainImage Header(std::int16_t flags, float elevation = 0, float thickness = 0, std::int16_t m = 0, std::int16_t n = 0) {
  TChainImage h(dxfin::kPolyline);
  h.Set(dxfin::at::kPolylineFlags, flags);
  h.Set(dxfin::at::kMeshM, m);
  h.Set(dxfin::at::kMeshN, n);
  h.Set(dxfin::at::kElevation, elevation);
  h.Set(4, thickness);
  return h;
}

class ChainImportTest : public ::testing::Test {
 protected:
  testing::TDrawingFixture d{1};
  // Colour map, convert state and pending polyline are shared by the whole import, so they are
  // reset here; otherwise a polyline left open by one test could swallow the next one's vertices.
  // The identity map lets tests expect a colour number unchanged.
  void SetUp() override {
    SetIdentityColourMap(DxfColourMap());
    DxfConvertState() = TDxfConvertState{};
    ReleasePendingPolyline();
  }
  // Runs the store's integrity check after each test, so a broken chain fails the test even where
  // its own expectations hold.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }
  // Converts the records in order; the entities they added to the layer.
  std::vector<TEntityRecord> Convert(const std::vector<TChainImage>& images) {
    // Entities from earlier calls stay in the drawing. Remembering the chain's length lets the
    // result hold only what this call added.
    const std::size_t before = d.Chain(d.layers[0]).size();
    for (const TChainImage& image : images) {
      TEntityRecord e;
      // The outcome of the conversion is not looked at; a record that gives nothing shows up as a
      // missing entity in the result.
      ConvertDxfEntity(image.Record(), e, d.layers[0], 0, 1, 1);
    }
    std::vector<TEntityRecord> out;
    const auto chain = d.Chain(d.layers[0]);
    for (std::size_t i = before; i < chain.size(); ++i) {
      TEntityRecord r;
      EXPECT_TRUE(ReadEntity(r, chain[i]));
      out.push_back(r);
    }
    return out;
  }
  // Fills out even if the attribute is not found, then with whatever FindAttribute left in a fresh
  // record, so the return value has to be tested first.
  static bool Has(const TEntityRecord& r, std::string_view name, TAttributeRecord* out = nullptr) {
    TAttributeRecord a;
    const bool found = FindAttribute(r.attrHead, name, a);
    if (out) *out = a;
    return found;
  }
  static int Count(const std::vector<TEntityRecord>& v, TEntityType t) {
    int n = 0;
    for (const auto& r : v) n += r.type == t;
    return n;
  }
};

// Covers the polylines that arrive as a header, separate vertices and a sequence end. The header's
// flags choose between an outline, a mesh, a face mesh and a 3D polyline.
TEST_F(ChainImportTest, ClassicPolylines) {
  // A closed bulged outline; flag 128 (continuous line type) changes nothing.
  for (std::int16_t flags : {1, 129}) {
    // The elevation of 300 becomes the base, and the thickness of 100 gives the top at 400.
    auto out = Convert({Header(flags, 300, 100), Vertex(0, 0, 0, 1), Vertex(10, 0, 0), Vertex(10, 10, 0, -0.5f),
                        TChainImage(dxfin::kSeqEnd)});
    ASSERT_EQ(out.size(), 1u) << flags;
    EXPECT_EQ(out[0].type, TEntityType::polyline);
    EXPECT_TRUE(out[0].pclos);
    EXPECT_FLOAT_EQ(out[0].base, 300);
    EXPECT_FLOAT_EQ(out[0].hite, 400);  // the thickness above the elevation
    EXPECT_EQ(CountPathVertices(out[0].firstVertex), 3);
    TPathCursor c;
    ASSERT_TRUE(ReadPathVertex(c, out[0].firstVertex, out[0].firstVertex));
    // A bulge is the tangent of a quarter of the arc's angle, so 1 on the first vertex means a
    // half circle from there to the second.
    EXPECT_EQ(c.kind, kSegmentArc);
    EXPECT_FLOAT_EQ(c.bulge, 1);
  }
  // A 3 x 4 mesh open both ways: 2 x 3 cells of two triangles sharing a hidden diagonal.
  std::vector<TChainImage> mesh{Header(16, 0, 0, 3, 4)};
  // Vertices come row by row with the second index running faster: three rows of four, each marked
  // 64 as a mesh vertex.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) mesh.push_back(Vertex(j * 10.0f, i * 10.0f, static_cast<float>(i + j), 0, 64));
  mesh.push_back(TChainImage(dxfin::kSeqEnd));
  auto out = Convert(mesh);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[0].npnts, 3);
  // isln tells which edges are drawn. The diagonal is the second edge of the first triangle and
  // the third edge of its partner, so those two entries are false.
  EXPECT_TRUE(out[0].isln[0] && !out[0].isln[1] && out[0].isln[2]);
  EXPECT_TRUE(out[1].isln[0] && out[1].isln[1] && !out[1].isln[2]);
  // A face mesh record 1, 2, -3, 4.
  TChainImage face = Vertex(0, 0, 0, 0, 128);
  face.Set<std::int16_t>(dxfin::at::kFaceCorners, 4);
  const std::int16_t idx[] = {1, 2, -3, 4};
  // Corner numbers count from 1, and a negative one hides the edge that starts there: -3 switches
  // off the edge from vertex 3 to vertex 4, which is isln[2] below.
  for (int k = 0; k < 4; ++k) face.Set(dxfin::at::kFaceIndices + 2 * k, idx[k]);
  // The four positions carry 192, that is 128 + 64, while the face itself carries 128 alone. Only
  // the face gives an entity.
  out = Convert({Header(64), Vertex(0, 0, 0, 0, 192), Vertex(10, 0, 0, 0, 192), Vertex(10, 10, 0, 0, 192),
                 Vertex(0, 10, 0, 0, 192), face, TChainImage(dxfin::kSeqEnd)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].npnts, 4);
  EXPECT_TRUE(out[0].isln[0] && out[0].isln[1] && !out[0].isln[2] && out[0].isln[3]);
  // A closed 3D polyline of four vertices: four 3D lines.
  out = Convert({Header(9), Vertex(0, 0, 0), Vertex(1, 0, 1), Vertex(1, 1, 2), Vertex(0, 1, 3),
                 TChainImage(dxfin::kSeqEnd)});
  // Flags 9 are 8 for 3D and 1 for closed: three lines between the four vertices and one back to
  // the start.
  EXPECT_EQ(Count(out, TEntityType::line3), 4);
  // A vertex or end without a header is ignored.
  EXPECT_TRUE(Convert({Vertex(1, 1, 1), TChainImage(dxfin::kSeqEnd)}).empty());
}

// Makes a closed polyline at elevation 20 with thickness 5 and a constant width of 7. The width
// kind decides whether that width or the vertices' own widths count. The link follows six floats,
// hence 24.
TChainImage LwPolyline(std::int16_t widthKind, const std::vector<dxfin::TDxfLwVertex>& v) {
  TChainImage p(dxfin::kLwPolyline);
  p.Set<std::int16_t>(dxfin::at::kLwFlags, 1);
  p.Set(dxfin::at::kWidthKind, widthKind);
  p.Set(dxfin::at::kConstantWidth, 7.0f);
  p.Set(dxfin::at::kLwElevation, 20.0f);
  p.Set(4, 5.0f);
  p.List(dxfin::at::kLwVertices, v, 24);
  return p;
}

TEST_F(ChainImportTest, LightWeightPolylines) {
  // The third vertex has no widths, and the differing widths of the first two show which vertex an
  // attribute came from.
  const std::vector<dxfin::TDxfLwVertex> square{
      {{0, 0, 20}, 0.5f, 1, 2, 0}, {{10, 0, 20}, 0, 3, 4, 0}, {{10, 10, 20}, 0, 0, 0, 0}};
  auto out = Convert({LwPolyline(1, square)});
  ASSERT_EQ(out.size(), 1u);
  TAttributeRecord a;
  // Kind 1 keeps the constant width in attributes of the entity, next to the kind itself.
  ASSERT_TRUE(Has(out[0], "VX_Widthtype", &a));
  EXPECT_EQ(a.Int, 1);
  ASSERT_TRUE(Has(out[0], "VX_Cwidth", &a));
  EXPECT_FLOAT_EQ(a.rl, 7);
  EXPECT_FLOAT_EQ(out[0].base, 20);
  EXPECT_FLOAT_EQ(out[0].hite, 25);
  // The import leaves the last polyline's heights as the current ones.
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultBase(), 20);
  EXPECT_FLOAT_EQ(DrawingSettings().DefaultHeight(), 25);
  out = Convert({LwPolyline(2, square)});
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(Has(out[0], "VX_Vert_2", &a));
  // With kind 2 the widths are kept per vertex: the second vertex's start width 3 and end width 4
  // sit in the x and y of a point attribute.
  EXPECT_FLOAT_EQ(a.Pnt.x, 3);
  EXPECT_FLOAT_EQ(a.Pnt.y, 4);
  // Tilted: a definition holding the polyline and its insert.
  TChainImage tilted = LwPolyline(0, square);
  // (0.6, 0, 0.8) has length 1, since 0.36 + 0.64 = 1, and leans away from vertical, so the
  // outline cannot be kept as a flat polyline in plan.
  tilted.Set(12, dxfin::TDxfInPoint{0.6f, 0, 0.8f});
  out = Convert({tilted});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::symbol);
  EXPECT_EQ(out[0].symname.Str(), "VX_POLYLINE\\0");
  EXPECT_TRUE(Has(out[0], "VX_POLYLINE"));
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), "VX_POLYLINE\\0", def));
  EXPECT_EQ(def.cnt, 1);
  TAttributeRecord marker;
  EXPECT_TRUE(FindAttribute(def.attrHead, "VX_POLYLINE", marker));
  // Unlike a named block, the same tilted record does not reuse its definition; a second import
  // gets the next number.
  out = Convert({tilted});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].symname.Str(), "VX_POLYLINE\\1");
}

// Checks how many lines and arcs the style bits add. The counts depend on the number of elements,
// so the geometry is kept small enough to work them out by hand.
TEST_F(ChainImportTest, MultilineCaps) {
  TChainImage ml(dxfin::kMLine);
  ml.Set<std::int16_t>(dxfin::at::kMLineStyle, 64 | 1024);
  ml.Set<std::int16_t>(dxfin::at::kMLineElements, 3);
  ml.Set<std::int16_t>(dxfin::at::kMLineVertices, 2);
  std::vector<dxfin::TDxfSegmentNode> segments;
  std::vector<dxfin::TDxfElementPoint> points;
  // Three parallel elements at y = 0, 2 and 4. The outer two are 4 apart, which gives the caps
  // their radius of 2.
  for (int k = 0; k < 3; ++k) segments.push_back({{0, k * 2.0f, 0}, {20, k * 2.0f, 0}, 256, 0});
  for (int v = 0; v < 2; ++v)
    for (int k = 0; k < 3; ++k) points.push_back({{v * 20.0f, k * 2.0f, 0}, 256, 0});
  // A segment's link follows two points and a 16-bit value, 24 + 2 = 26 bytes; an element point's
  // link follows one point and such a value, 12 + 2 = 14.
  ml.List(dxfin::at::kMLineSegments, segments, 26);
  ml.List(dxfin::at::kMLinePoints, points, 14);
  auto out = Convert({ml});
  EXPECT_EQ(Count(out, TEntityType::line3), 3);
  // Two caps, each drawn as two quarter circles meeting at its middle.
  ASSERT_EQ(Count(out, TEntityType::arc), 4);
  for (const auto& r : out)
    if (r.type == TEntityType::arc) {
      EXPECT_FLOAT_EQ(r.Radius, 2);
      EXPECT_NEAR(r.Endang - r.Startang, M_PI / 2, 1e-5);
      // The start cap lies left of the first vertex, the end cap right of the last.
      const float mid = (r.Startang + r.Endang) / 2;
      const float x = r.Center.x + r.Radius * std::cos(mid);
      EXPECT_TRUE(r.Center.x == 0 ? x < 0 : x > 20);
    }
  // Line caps and joints: a cap is two lines meeting at the middle.
  ml.Set<std::int16_t>(dxfin::at::kMLineStyle, 16 | 256);
  out = Convert({ml});
  // Three element lines, plus two caps of two lines each.
  EXPECT_EQ(Count(out, TEntityType::line3), 3 + 4);

  // Three vertices: a joint at the middle one; closed: a joint at each, a closing line per
  // element and no caps.
  TChainImage bent(dxfin::kMLine);
  bent.Set<std::int16_t>(dxfin::at::kMLineElements, 2);
  bent.Set<std::int16_t>(dxfin::at::kMLineVertices, 3);
  bent.Set<std::int16_t>(dxfin::at::kMLineStyle, 2 | 64);
  std::vector<dxfin::TDxfElementPoint> corners;
  // The third vertex shares x = 10 with the second, so it is recognised by the four points already
  // stored. The result is (0, 0), (10, 0) and (10, 10), with the second element 1 further in x.
  for (const float x : {0.0f, 10.0f, 10.0f})
    for (int k = 0; k < 2; ++k) corners.push_back({{x + k, x == 10 && corners.size() >= 4 ? 10.0f : 0.0f, 0}, 256, 0});
  bent.List(dxfin::at::kMLinePoints, corners, 14);
  out = Convert({bent});
  // No segment list is attached here, so element lines are absent and the two lines are the joint
  // at the middle vertex.
  EXPECT_EQ(Count(out, TEntityType::line3), 2);
  EXPECT_EQ(Count(out, TEntityType::arc), 2) << "the start cap";
  bent.Set<std::int16_t>(dxfin::at::kMLineClosed, 1);
  out = Convert({bent});
  // Three joints of two lines each, plus one closing line for each of the two elements.
  EXPECT_EQ(Count(out, TEntityType::line3), 3 * 2 + 2);
  EXPECT_EQ(Count(out, TEntityType::arc), 0);
}

// Pairs a text as DXF writes it with the bytes expected in the drawing: control codes, caret
// codes, characters given by number, and the change of code page. An unfinished code such as "x%%"
// stays as it is.
TEST_F(ChainImportTest, TextCodes) {
  // In the first row the expected string is split after \xED, because a hexadecimal escape would
  // otherwise take the following digits 2 and 5 as part of itself.
  const struct {
    std::string in, out;
  } cases[] = {
      {"%%c25", "\xED" "25"},
      {"%%123", "{"},
      {"50%%%", "50%"},
      {"^J", "\n"},
      {"^ ", "^"},
      {"a^xb", "axb"},
      {"%%d%%p", "\xF8\xF1"},
      {"%%ux%%o", "x"},
      {"x%%", "x%%"},
      {"a\tb", "a b"},
      // CP1250 "Příliš žluťoučký kůň" into CP852.
      {"P\xF8\xEDli\x9A \x9Elu\x9Do\xE8k\xFD k\xF9\xF2", "P\xFD\xA1li\xE7 \xA7lu\x9Co\x9Fk\xEC k\x85\xE5"},
      {"\xA7 \xB0 \xC4\xD6\xDC\xDF\xE4\xF6\xFC", "\x85 \x7F \x8E\x99\x9A\xE1\x84\x94\x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertDxfText(c.in), c.out) << c.in;
  // A text is cut to 255 characters, the longest a short string can hold.
  EXPECT_EQ(ConvertDxfText(std::string(400, 'x')).size(), 255u);
}

// Without a paragraph width the text stays on one line, and the paragraph mark \P turns into a
// blank.
TEST_F(ChainImportTest, ParagraphText) {
  TChainImage mt(dxfin::kMText);
  mt.Point(dxfin::at::kTextPoint, 0, 100, 0);
  mt.Set(dxfin::at::kMTextHeight, 10.0f);
  mt.Set(dxfin::at::kMTextWidthDivisor, 1.0f);
  mt.Texts(dxfin::at::kMTextList, {"A\\PB"});
  auto out = Convert({mt});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].txt.Str(), "A B");
  EXPECT_FLOAT_EQ(out[0].start.y, 90);  // the first base line one height below
  // A colour change ends the current piece, so one paragraph gives two entities: what stood before
  // the code, and the rest in colour 3. The braces stay in the text as ordinary characters.
  mt.Texts(dxfin::at::kMTextList, {"{\\C3;red}"});
  out = Convert({mt});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].txt.Str(), "{");
  EXPECT_EQ(out[1].txt.Str(), "red}");
  EXPECT_EQ(out[1].color, 3);
}

// The fake font makes the widths predictable: at height 5 the text "AB" is 10 wide, and the
// expected starts follow from that.
TEST_F(ChainImportTest, AlignmentsAndLineBreaks) {
  // Every glyph of "roman" is one text height wide.
  testing::FakeVectorFonts fonts;
  fonts.fonts = {{"roman", 1}};
  fonts.widths = {{1, 10}};
  fonts.cellHeight = 10;
  // The text point is (10, 20). Centred text starts half its width to the left, at 5, and
  // right-aligned text a full width, at 0. Vertical middle lowers the start by half the height, to
  // 17.5, and top by the full height, to 15. Horizontal 4 centres both ways.
  const struct {
    std::int16_t horizontal, vertical;
    float x, y;
  } cases[] = {
      {0, 0, 10, 20}, {1, 0, 5, 20}, {2, 0, 0, 20}, {4, 0, 5, 17.5f}, {0, 2, 10, 17.5f}, {0, 3, 10, 15},
  };
  for (const auto& c : cases) {
    TChainImage text(dxfin::kText);
    text.Point(dxfin::at::kTextPoint, 10, 20, 0);
    text.Set(dxfin::at::kTextHeight, 5.0f);
    text.Set(dxfin::at::kTextWidth, 1.0f);
    text.Set(dxfin::at::kHorizontal, c.horizontal);
    text.Set(dxfin::at::kVertical, c.vertical);
    text.Texts(dxfin::at::kTextList, {"AB"});
    const auto out = Convert({text});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].start.x, c.x) << c.horizontal << "/" << c.vertical;
    EXPECT_FLOAT_EQ(out[0].start.y, c.y) << c.horizontal << "/" << c.vertical;
  }
  // A paragraph narrower than "A B" breaks after the blank; the next line one height lower.
  TChainImage mt(dxfin::kMText);
  mt.Point(dxfin::at::kTextPoint, 0, 100, 0);
  mt.Set(dxfin::at::kMTextHeight, 10.0f);
  mt.Set(dxfin::at::kMTextWidthDivisor, 1.0f);
  // Three glyphs of 10 make "A B" 30 wide, too much for 25 but not for the 40 set further down.
  // The blank stays at the end of the first line.
  mt.Set(dxfin::at::kMTextWidth, 25.0f);
  mt.Texts(dxfin::at::kMTextList, {"A\\PB"});
  auto out = Convert({mt});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].txt.Str(), "A ");
  EXPECT_EQ(out[1].txt.Str(), "B");
  EXPECT_FLOAT_EQ(out[0].start.y, 90);
  EXPECT_FLOAT_EQ(out[1].start.y, 80);
  EXPECT_FLOAT_EQ(out[1].start.x, 0);
  mt.Set(dxfin::at::kMTextWidth, 40.0f);
  out = Convert({mt});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].txt.Str(), "A B");
}

// Checks that a block is defined once and then referenced, and that a dimension arrives either as
// loose entities or as one dimension entity, depending on its code.
TEST_F(ChainImportTest, BlocksAndDimensions) {
  TChainImage line(dxfin::kLine);
  line.Point(dxfin::at::kStart, 0, 0, 0);
  line.Point(dxfin::at::kEnd, 5, 0, 0);
  TChainImage insert(dxfin::kInsert);
  insert.Set(dxfin::at::kScaleX, 1.0f);
  insert.Set(dxfin::at::kScaleY, 1.0f);
  insert.Set(dxfin::at::kScaleZ, 1.0f);
  // Four bytes without a closing zero are enough, as the record was zeroed when it was made.
  std::memcpy(insert.bytes.data() + dxfin::at::kBlockName, "DOOR", 4);
  insert.Records(dxfin::at::kBlockEntities, {line, line});
  // Both inserts carry the same list, but only the first builds the definition. The count of 2
  // below is the two lines of one list, not four from both.
  auto out = Convert({insert, insert});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, TEntityType::symbol);
  EXPECT_EQ(out[1].symname.Str(), "DOOR");
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), "DOOR", def));
  EXPECT_EQ(def.cnt, 2);
  // A block inserting itself arrives with the inner list cut: the outer one is defined once.
  TChainImage inner(dxfin::kInsert);
  // This inner insert has no entity list, and SELF is not defined until the outer list has been
  // converted. It therefore finds no definition and adds nothing, leaving the line as the only
  // member.
  std::memcpy(inner.bytes.data() + dxfin::at::kBlockName, "SELF", 4);
  TChainImage self = inner;
  self.Records(dxfin::at::kBlockEntities, {line, inner});
  out = Convert({self});
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), "SELF", def));
  EXPECT_EQ(def.cnt, 1);
  // An empty block gives nothing.
  TChainImage empty(dxfin::kInsert);
  std::memcpy(empty.bytes.data() + dxfin::at::kBlockName, "NONE", 4);
  EXPECT_TRUE(Convert({empty}).empty());

  // The dimension code is still 0 here, which asks for the nested lines themselves, moved by the
  // offset of 100 in x.
  TChainImage dim(dxfin::kDimension);
  dim.Point(dxfin::at::kDimensionOffset, 100, 0, 0);
  dim.Records(dxfin::at::kDimensionEntities, {line, line, line});
  out = Convert({dim});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FLOAT_EQ(out[0].pt1.x, 100);
  // The nested lines are still attached, but with code 1 they are ignored and the definition
  // points are used.
  dim.Set<std::int16_t>(dxfin::at::kDimensionCode, 1);
  dim.Point(dxfin::at::kDimPoint1, 0, 0, 0);
  dim.Point(dxfin::at::kDimPoint2, 50, 0, 0);
  dim.Set(dxfin::at::kDimTextHeight, 2.5f);
  out = Convert({dim});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::disTxt);
  // The first two points share y, so the dimension is horizontal, type 0. Further down they share
  // x, and the type becomes 1.
  EXPECT_EQ(out[0].dmtype, 0);
  // The record names no style, so the font falls back to ROMAN.
  EXPECT_EQ(out[0].dmfont.Str(), "ROMAN");
  EXPECT_FLOAT_EQ(out[0].dmpt2.x, 50);
  EXPECT_FLOAT_EQ(out[0].dmtxtsz, 2.5f);
  dim.Point(dxfin::at::kDimPoint2, 0, 50, 0);
  dim.Set<std::int16_t>(dxfin::at::kDimensionCode, 2);
  out = Convert({dim});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].dmtype, 1);
}

// A hatch record with the data block at 92 and boundary paths of lines, or one polyline.
TChainImage HatchRecord(const char* pattern, std::int16_t style, bool polyline) {
  TChainImage h(dxfin::kHatch);
  std::memcpy(h.bytes.data() + dxfin::at::kHatchPattern, pattern, std::strlen(pattern));
  h.Set(dxfin::at::kHatchScale, 1.0f);
  h.Set(dxfin::at::kHatchStyle, style);
  // A square with sides of 100, given either as four line paths or as one closed polyline path.
  const float corners[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<dxfin::TDxfPathNode> paths(polyline ? 1 : 4);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::memset(&paths[i], 0, sizeof paths[i]);
    paths[i].type = polyline ? 3 : 0;
    if (!polyline) {
      // A line path holds its start and end as two points of three floats. The modulo joins the
      // fourth corner back to the first.
      const float line[6] = {corners[i][0], corners[i][1], 0, corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], 0};
      std::memcpy(paths[i].data, line, sizeof line);
    } else {
      const std::int16_t closed = 1;
      std::memcpy(paths[i].data + 4, &closed, 2);
    }
  }
  h.List(dxfin::at::kHatchPaths, paths, 4);
  // The vertices hang on the path node, not on the record, so they can only be added once the node
  // is in the block and its offset can be read back.
  if (polyline) {
    const std::uint32_t node = h.Record().kind == dxfin::kHatch ? *reinterpret_cast<const std::uint32_t*>(
                                                                      h.bytes.data() + dxfin::at::kHatchPaths)
                                                                : 0;
    std::vector<dxfin::TDxfLwVertex> v;
    for (const auto& c : corners) v.push_back({{c[0], c[1], 0}, 0, 0, 0, 0});
    // The node is addressed by offset, so it is still found when the block grows. Its vertex list
    // field lies 24 bytes in.
    h.List(node + 24, v, 24);
  }
  return h;
}

class HatchImportTest : public ChainImportTest {
 protected:
  // The pattern file must be in place and its folder configured before a hatch is converted.
  // ANSI31 has one family of lines and NET has two, at 0 and 90 degrees, which is what the family
  // counts below rely on.
  void SetUp() override {
    ChainImportTest::SetUp();
    SetConfiguredPath(6, home.Dir() + "/");
    home.Write("SRAFY.PAT", "*ANSI31,Lines\r\n0,0,45,0,0,0,10\r\n*NET,Net\r\n0,0,0,0,0,0,20\r\n0,0,90,0,0,0,20\r\n");
    // An assignment gives the DXF pattern name, the name in the pattern file and a scale factor.
    // NETZ becomes NET at double scale.
    DxfHatchAssignments() = {{"ANSI31", "ANSI31", 1}, {"NETZ", "NET", 2}};
    // Files in drawing units: the pattern scales come in as the records hold them.
    SetDxfUnitFactorValue(1);
  }
  // The assignments outlive a test, so they are emptied for those that follow.
  void TearDown() override {
    DxfHatchAssignments().clear();
    ChainImportTest::TearDown();
  }
  static int Families(const TEntityRecord& r) {
    int n = 0;
    TAttributeRecord a;
    // Each hit continues the search from the attribute after it, so the loop counts the families
    // and ends when no further one is found.
    for (TEntityAddress at = r.attrHead; FindHatchLineAttribute(DrawingStore(), at, a); at = a.next) ++n;
    return n;
  }
  testing::TTempFolder home{"kv_dxfhatch"};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
};

TEST_F(HatchImportTest, StandAloneHatches) {
  // Style 1: the boundary is kept on the hatch's layer, hatched with the pattern's families.
  auto out = Convert({HatchRecord("NETZ", 1, true)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::polyline);
  EXPECT_TRUE(out[0].hatched);
  TAttributeRecord header;
  ASSERT_TRUE(ReadHatchHeaderAttribute(out[0], header));
  THatchHeader h;
  ReadHatchHeader(header, h);
  EXPECT_EQ(HatchHeaderName(h), "NET");
  // The record's scale of 1 times the assignment's factor of 2.
  EXPECT_FLOAT_EQ(h.scale, 2);
  EXPECT_EQ(Families(out[0]), 2);
  // Style 0: lines over the boundary on the hatch's layer; the boundary itself goes.
  out = Convert({HatchRecord("ANSI31", 0, false)});
  ASSERT_GT(out.size(), 5u);
  for (const auto& r : out) {
    EXPECT_EQ(r.type, TEntityType::line);
    // The hatch lines run at 45 degrees, so a horizontal line at y = 0 or y = 100 could only be
    // part of the square's outline.
    EXPECT_FALSE(r.pt1.y == r.pt2.y && (r.pt1.y == 0 || r.pt1.y == 100)) << "a boundary line stayed";
  }
  // Seen from below (a mirrored plane) the outline is carried into the plan.
  TChainImage mirrored = HatchRecord("NETZ", 1, true);
  // With the normal pointing down, the plane's x axis runs the other way in plan: the corner at x
  // = 100 lands at -100, while the one at 0 stays.
  mirrored.Set(12, dxfin::TDxfInPoint{0, 0, -1});
  out = Convert({mirrored});
  ASSERT_EQ(out.size(), 1u);
  TPathCursor corner;
  ASSERT_TRUE(ReadPathVertex(corner, out[0].lastVertex, out[0].firstVertex));
  EXPECT_FLOAT_EQ(corner.pnt.x, 0);
  ASSERT_TRUE(ReadPathVertex(corner, out[0].firstVertex, out[0].firstVertex));
  // Steps on to the second vertex through the link read from the first.
  ASSERT_TRUE(ReadPathVertex(corner, corner.next, out[0].firstVertex));
  EXPECT_FLOAT_EQ(corner.pnt.x, -100);
  EXPECT_TRUE(out[0].hatched);
  // In a tilted plane the hatched outline is kept as a symbol placed by the plane.
  TChainImage tilted = HatchRecord("NETZ", 1, true);
  tilted.Set(12, dxfin::TDxfInPoint{0.6f, 0, 0.8f});
  out = Convert({tilted});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::symbol);
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), out[0].symname.View(), def));
  TEntityRecord member;
  // The definition's first member is the outline itself, so the hatch must sit there and not on
  // the symbol that places it.
  ASSERT_TRUE(ReadEntity(member, def.first));
  EXPECT_EQ(member.type, TEntityType::polyline);
  EXPECT_TRUE(member.hatched);
  // Style -1 and an unassigned pattern import nothing.
  EXPECT_TRUE(Convert({HatchRecord("ANSI31", -1, false)}).empty());
  EXPECT_TRUE(Convert({HatchRecord("WOOD", 0, false)}).empty());
}

// Here the boundary is an entity being imported, not paths from the hatch record. It must be
// stored in either case; the pattern only decides whether it comes out hatched.
TEST_F(HatchImportTest, HatchedBoundaryAndUnmappedOne) {
  TChainImage h = HatchRecord("ANSI31", 0, false);
  TEntityRecord e;
  InitEntityForDxfKind(e, dxfin::kLwPolyline, 256, 1, 1, d.layers[0]);
  ASSERT_TRUE(BuildDxfPathChain({{{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{10, 10, 0}, 0}}, true, e.firstVertex, e.lastVertex));
  e.pclos = true;
  // The call stores the entity, so its address can be read back straight afterwards.
  ASSERT_TRUE(HatchImportedBoundary(e, h.Record(), 0));
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, e.addr));
  EXPECT_TRUE(stored.hatched);
  EXPECT_EQ(Families(stored), 1);
  TChainImage unknown = HatchRecord("WOOD", 0, false);
  InitEntityForDxfKind(e, dxfin::kLwPolyline, 256, 1, 1, d.layers[0]);
  ASSERT_TRUE(BuildDxfPathChain({{{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{10, 10, 0}, 0}}, true, e.firstVertex, e.lastVertex));
  // WOOD has no assignment. The call still succeeds and the outline is kept, only without a hatch.
  ASSERT_TRUE(HatchImportedBoundary(e, unknown.Record(), 0));
  ASSERT_TRUE(ReadEntity(stored, e.addr));
  EXPECT_FALSE(stored.hatched);
}

TEST_F(ChainImportTest, TextsInVectorAndWindowsFonts) {
  // Limits the fonts to a known set, so the resolved face does not depend on what the machine has
  // installed.
  ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
  const TDxfTextFont windows = ResolveDxfTextFont("DejaVuSans.ttf");
  EXPECT_TRUE(windows.windowsFont);
  // A Windows font still gets a vector font name beside it, and the reference carries the face in
  // capitals with a leading T.
  EXPECT_EQ(windows.vectorFont, "ROMAN");
  EXPECT_EQ(windows.reference, "TDEJAVU SANS");
  EXPECT_EQ(ResolveDxfTextFont("").vectorFont, "ROMAN");
  EXPECT_EQ(ResolveDxfTextFont("simplex").vectorFont, "SIMPLEX");
  // A name that matches no font falls back to ROMAN, just as an empty one does.
  EXPECT_EQ(ResolveDxfTextFont("VERYLONGNAME").vectorFont, "ROMAN");

  TChainImage text(dxfin::kText);
  text.Point(dxfin::at::kTextPoint, 10, 20, 3);
  text.Set(dxfin::at::kTextHeight, 5.0f);
  text.Set(dxfin::at::kTextWidth, 1.0f);
  // A thickness of 2 above the text point's z of 3 puts the top at 5.
  text.Set(4, 2.0f);
  text.Texts(dxfin::at::kTextList, {"Pl\xE1n"});
  // Copies the 14 characters of the name; the zero after them is already in the record.
  std::memcpy(text.bytes.data() + dxfin::at::kTextStyle, "DejaVuSans.ttf", 14);
  auto out = Convert({text});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::chars);
  // The accented letter changes from \xE1 in code page 1250 to \xA0 in code page 852.
  EXPECT_EQ(out[0].txt.Str(), "Pl\xA0n");
  EXPECT_EQ(out[0].WinFontNum, 1);
  EXPECT_FLOAT_EQ(out[0].base, 3);
  EXPECT_FLOAT_EQ(out[0].hite, 5);
  TShortString style, face;
  TLogFont font;
  ASSERT_TRUE(ReadTextStyleAttributes(out[0], style, face, font));
  EXPECT_EQ(style.Str(), "STANDARD");
  EXPECT_EQ(face.Str(), "TDEJAVU SANS");
  EXPECT_EQ(font.weight, 400);

  // A blank text is not stored; an attribute carries its tag.
  text.Texts(dxfin::at::kTextList, {"   "});
  EXPECT_TRUE(Convert({text}).empty());
  TChainImage attribute(dxfin::kAttribute);
  attribute.Set(dxfin::at::kTextHeight, 5.0f);
  attribute.Set<std::int16_t>(dxfin::at::kVisible, 1);
  attribute.Set<std::int16_t>(dxfin::at::kNotConstant, 1);
  attribute.Set<std::int16_t>(dxfin::at::kIsDefinition, 0);
  // The first text is what gets drawn and the second is the tag, which is kept as an attribute of
  // the text entity.
  attribute.Texts(dxfin::at::kFirstText, {"12"});
  attribute.Texts(dxfin::at::kSecondText, {"ROOM"});
  out = Convert({attribute});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].txt.Str(), "12");
  TAttributeRecord tag;
  ASSERT_TRUE(Has(out[0], "VX_TAG", &tag));
  EXPECT_EQ(tag.str.Str(), "ROOM");
  // An attribute that is not visible gives no entity, even though its texts are still set.
  attribute.Set<std::int16_t>(dxfin::at::kVisible, 0);
  EXPECT_TRUE(Convert({attribute}).empty());
}

}  // namespace
}  // namespace kv
