#include "catalogue/symbol_preview/component_symbol.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/symbol_fixture.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/ports/symbols.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/symbol_files.h"

namespace kv {
namespace {

using testing::TSymbolFixture;

constexpr int kSide = 40;

// A preview device of its own beside the harness's drawing window, opened as the browser opens
// the control it gives the symbol.
class TSymbolPreviewDevice {
 public:
  TSymbolPreviewDevice() : window(kSide, kSide), device(window.Id()) {
    TGdtDevice* before = SetCurrentGraphicsDevice(&device);
    if (device.LoadGraphicsDriver("VEZUR32")) {
      std::int16_t status = -1;
      DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
      for (int n = 0; n < kPaletteSize; ++n) {
        const TRgb rgb = GetPaletteRGB(n);
        DeviceSetPaletteRGB(static_cast<std::int16_t>(n), rgb.red, rgb.green, rgb.blue);
      }
    }
    SetCurrentGraphicsDevice(before);
    if (before) before->SelectDevice(-1);
  }
  ~TSymbolPreviewDevice() { device.Close(); }

  // Its pixels as a picture, rows from the top; the current device as it was.
  std::string Picture() {
    TGdtDevice* before = SetCurrentGraphicsDevice(&device);
    device.SelectDevice(-1);
    std::string picture = testing::DevicePicture(kSide, kSide);
    SetCurrentGraphicsDevice(before);
    if (before) before->SelectDevice(-1);
    return picture;
  }

  THeadlessWindow window;
  TGdtDevice device;
};

TEntityRecord SymbolFrameLine(float x1, float y1, float x2, float y2, std::int16_t colour) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.pt1 = {x1, y1, 0};
  r.pt2 = {x2, y2, 0};
  r.color = colour;
  r.linetype = 1;
  r.width = 0;
  return r;
}

class ComponentSymbol : public ::testing::Test {
 protected:
  ComponentSymbol() : h(200, 150) {
    // The shipped texts: the files carry the program's identification and extension.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
  }

  // A symbol file of a frame around (0, 0) .. (w, ht) in colour 1 and a line from its lower left
  // corner to the middle of its top (members take the current style's colour); the identification's version text as given, the
  // header pieces where a file of that version keeps them.
  struct TExtraMember {
    TEntityRecord record;
    const char* attribute;
  };
  std::string WriteFrame(const std::string& name, float w, float ht, const char* version = "05.00",
                         int symVersion = -1, const std::vector<TExtraMember>& extra = {}) {
    const TEntityAddress at = TSymbolFixture::Define(name);
    for (const TExtraMember& member : extra) TSymbolFixture::AddMember(at, member.record, member.attribute);
    for (const TEntityRecord& line : {SymbolFrameLine(0, 0, w, 0, 1), SymbolFrameLine(w, 0, w, ht, 1),
                                      SymbolFrameLine(w, ht, 0, ht, 1), SymbolFrameLine(0, ht, 0, 0, 1),
                                      SymbolFrameLine(0, 0, w / 2, ht, 2)}) {
      TSymbolFixture::AddMember(at, line);
    }
    TSymbolDefRecord def = TSymbolFixture::Def(at);
    def.min = {0, 0, 0};
    def.max = {w, ht, 0};
    if (symVersion >= 0) {
      TAttributeRecord a;
      InitAttribute(a, kAttrInteger);
      a.name = TShortString("SYMVERSION");
      a.Int = static_cast<std::int16_t>(symVersion);
      EXPECT_TRUE(AddAttribute(a, def.attrHead, def.attrTail));
    }
    WriteSymbolDef(def);
    const std::string base = folder.Path(name);
    EXPECT_EQ(WriteSymbolFile(def, base), kSymbolFileWritten);
    const std::string file = base + ".SM6";
    std::string bytes = folder.Read(name + ".SM6");
    if (bytes.size() < 160) {
      ADD_FAILURE() << "no symbol file " << file;
      return file;
    }
    std::memcpy(&bytes[32 + 25], version, 5);
    if (!(std::isdigit(static_cast<unsigned char>(version[1])) && std::strcmp(version, "05.00") >= 0)) {
      // An older file has no check block: its counts and extents lie one slot earlier.
      std::memmove(&bytes[64], &bytes[96], 64);
      std::memset(&bytes[128], 0, 32);
    }
    testing::WriteFileBytes(file, bytes);
    return file;
  }

  // The extents piece of a version 500 file replaced.
  void PutExtents(const std::string& file, const float (&e)[6]) {
    std::string bytes = testing::ReadFileBytes(file);
    for (int i = 0; i < 6; ++i) StoreSingle(reinterpret_cast<std::uint8_t*>(&bytes[128 + 4 * i]), e[i]);
    testing::WriteFileBytes(file, bytes);
  }

  testing::TDisplayHarness h;
  testing::TTempFolder folder;
  TSymbolPreviewDevice preview;
};

// The square frame fills the 20-pixel box in the middle of the 40-pixel control; the wide one keeps
// the box's width and half its height, centred vertically. Versions 499 and 500 keep their header
// in different slots; a version that is no number reads as an old one.
TEST_F(ComponentSymbol, DrawsTheSymbolFittedIntoTheBox) {
  const std::string squareGolden =
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "..........111111111111111111111.........\n"
      "..........1.........1.........1.........\n"
      "..........1........1..........1.........\n"
      "..........1........1..........1.........\n"
      "..........1.......1...........1.........\n"
      "..........1.......1...........1.........\n"
      "..........1......1............1.........\n"
      "..........1......1............1.........\n"
      "..........1.....1.............1.........\n"
      "..........1.....1.............1.........\n"
      "..........1....1..............1.........\n"
      "..........1....1..............1.........\n"
      "..........1...1...............1.........\n"
      "..........1...1...............1.........\n"
      "..........1..1................1.........\n"
      "..........1..1................1.........\n"
      "..........1.1.................1.........\n"
      "..........1.1.................1.........\n"
      "..........11..................1.........\n"
      "..........11..................1.........\n"
      "..........111111111111111111111.........\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n"
      "........................................\n";
  struct TCase {
    const char* name;
    float width;
    const char* version;
  };
  for (const TCase& c : {TCase{"SQ", 10, "05.00"}, TCase{"SQOLD", 10, "04.99"}, TCase{"SQODD", 10, "0x.99"}}) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteFrame(c.name, c.width, 10, c.version);
    TSymbol symbol;
    symbol.SetPreviewControl(&preview.device);
    // The drawing window's device and mapping are as they were after the preview drew.
    TGdtDevice* const device = CurrentGraphicsDevice();
    const TDeviceMapping mapping = DeviceMapping();
    const std::int16_t area = Sys().activeArea;
    symbol.SetFile(file);
    ASSERT_TRUE(symbol.Loaded());
    EXPECT_EQ(CurrentGraphicsDevice(), device);
    EXPECT_EQ(std::memcmp(&DeviceMapping(), &mapping, sizeof mapping), 0);
    EXPECT_EQ(Sys().activeArea, area);
    EXPECT_FLOAT_EQ(symbol.Extents()[3], 10);
    EXPECT_EQ(preview.Picture(), squareGolden);
  }

  TSymbol wide;
  wide.SetPreviewControl(&preview.device);
  wide.SetFile(WriteFrame("WIDE", 20, 10, "04.99"));
  const std::string picture = preview.Picture();
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < picture.size(); at = picture.find('\n', at) + 1) {
    rows.push_back(picture.substr(at, picture.find('\n', at) - at));
  }
  ASSERT_EQ(rows.size(), 40u);
  // Box rows 10..30, the symbol half as high: rows 15 to 25 framed, the width kept.
  EXPECT_EQ(rows[14], std::string(40, '.'));
  EXPECT_EQ(rows[15].substr(10, 21), std::string(21, '1'));
  EXPECT_EQ(rows[25].substr(10, 21), std::string(21, '1'));
  EXPECT_EQ(rows[26], std::string(40, '.'));
}

TEST_F(ComponentSymbol, BoxArithmetic) {
  EXPECT_EQ(TSymbol::PreviewBox(100, 60), (TSymbolBox{30, 10, 70, 50}));
  const TSymbolBox box{10, 10, 30, 30};
  EXPECT_EQ(TSymbol::FitBox(box, {0, 0, 0, 10, 10.0000001f, 0}), box);
  EXPECT_EQ(TSymbol::FitBox(box, {0, 0, 0, 20, 10, 0}), (TSymbolBox{10, 15, 30, 25}));
  EXPECT_EQ(TSymbol::FitBox(box, {0, 0, 0, 5, 20, 0}), (TSymbolBox{17, 10, 22, 30}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& e : {std::array<float, 6>{0, 0, 0, 0, 0, 0}, std::array<float, 6>{0, 0, 0, nan, 10, 0},
                        std::array<float, 6>{0, 0, 0, 10, inf, 0}, std::array<float, 6>{5, 0, 0, 1, 10, 0}}) {
    const float extents[6] = {e[0], e[1], e[2], e[3], e[4], e[5]};
    EXPECT_EQ(TSymbol::FitBox(box, extents), TSymbolBox{});
  }
}

TEST_F(ComponentSymbol, TheSameFileInAnotherCaseIsNotLoadedAgain) {
  TSymbol symbol;
  const std::string file = WriteFrame("SAME", 10, 10);
  symbol.SetFile(file);
  EXPECT_EQ(symbol.LoadCount(), 1);
  std::string upper = file;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  symbol.SetFile(upper);
  EXPECT_EQ(symbol.LoadCount(), 1);
  symbol.Reload();
  EXPECT_EQ(symbol.LoadCount(), 2);
  // A file that is gone leaves nothing loaded; a file that is no store loads nothing.
  symbol.SetFile(folder.Path("GONE.SM6"));
  EXPECT_FALSE(symbol.Loaded());
  folder.Write("JUNK.SM6", "not a store");
  symbol.SetFile(folder.Path("JUNK.SM6"));
  EXPECT_FALSE(symbol.Loaded());
  EXPECT_EQ(symbol.SymbolVersion(), -1);
}

// A damaged file: a chain that goes round in a circle ends, and extents that are no numbers or of no
// size draw nothing.
TEST_F(ComponentSymbol, DamagedChainsEndAndUnusableExtentsDrawNothing) {
  const std::string cyclic = WriteFrame("CYCLE", 10, 10);
  {
    TRecordStore* store = nullptr;
    ASSERT_TRUE(AllocRecordStore(store));
    ASSERT_EQ(OpenRecordStore(cyclic, *store), kOpenStoreOk);
    const std::uint8_t* counts = RecordPointer(*store, {0, 96}, false);
    ASSERT_NE(counts, nullptr);
    const TEntityAddress first = LoadAddress(counts), last = LoadAddress(counts + 4);
    SetStoredNext(*store, last, first);
    CloseRecordStore(*store, false);
    FreeRecordStore(store);
  }
  TSymbol looped;
  looped.SetPreviewControl(&preview.device);
  looped.SetFile(cyclic);
  ASSERT_TRUE(looped.Loaded());
  EXPECT_NE(preview.Picture().find('1'), std::string::npos);
  looped.CopyToDrawing();
  EXPECT_GE(looped.ScratchLayer().cnt, 5);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    const char* name;
    float extents[6];
  };
  for (const TCase& c : {TCase{"NAN", {0, 0, 0, nan, 10, 0}}, TCase{"FLAT", {0, 0, 0, 10, 0, 0}},
                         TCase{"POINT", {3, 3, 0, 3, 3, 0}}}) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteFrame(c.name, 10, 10);
    PutExtents(file, c.extents);
    TSymbol symbol;
    symbol.SetPreviewControl(&preview.device);
    symbol.SetFile(file);
    ASSERT_TRUE(symbol.Loaded());
    const std::string picture = preview.Picture();
    EXPECT_EQ(picture.find_first_not_of(".\n"), std::string::npos) << picture;
  }
}

// Members that carry a fill colour are filled through the fill service when they are polylines.
TEST_F(ComponentSymbol, FillsThePolylinesThatCarryAFillColour) {
  class TCountingFill final : public testing::TPortFake<TFillPort> {
   public:
    std::int16_t FillEntityArea(const TEntityRecord& entity, const TMat4*, std::int16_t) override {
      filled.push_back(entity.type);
      return 0;
    }
    void DrawSidePanel() override {}
    std::vector<TEntityType> filled;
  } fills;
  TEntityRecord polyline = SymbolFrameLine(0, 0, 1, 1, 1);
  polyline.type = TEntityType::polyline;
  const std::string file = WriteFrame("FILLED", 10, 10, "05.00", -1,
                                      {{polyline, "FILLCOLR"}, {polyline, "OTHER"}, {SymbolFrameLine(1, 1, 2, 2, 1), "FILLCOLR"}});
  TSymbol symbol;
  symbol.SetPreviewControl(&preview.device);
  symbol.SetFile(file);
  ASSERT_TRUE(symbol.Loaded());
  EXPECT_EQ(fills.filled, (std::vector<TEntityType>{TEntityType::polyline}));
}

TEST_F(ComponentSymbol, ReadsTheSymbolVersionAttribute) {
  TSymbol symbol;
  EXPECT_EQ(symbol.SymbolVersion(), -1);
  symbol.SetFile(WriteFrame("PLAIN", 10, 10));
  EXPECT_EQ(symbol.SymbolVersion(), 0);
  symbol.SetFile(WriteFrame("VERSIONED", 10, 10, "06.00", 3));
  EXPECT_EQ(symbol.SymbolVersion(), 3);
}

// The scratch name is one no layer has; a user's layer that comes to bear it later keeps its
// entities; the scratch layer goes with the object, and so does the private copy.
TEST_F(ComponentSymbol, CopiesIntoAScratchLayerOfItsOwnAndCleansUp) {
  EXPECT_EQ(TSymbol::MakeLayerNameFor(0x12), "tam00012");
  EXPECT_EQ(TSymbol::MakeLayerNameFor(0x123456789u).substr(0, 3), "tam");
  EXPECT_EQ(TSymbol::MakeLayerNameFor(0x123456789u).size(), 8u);

  TLayerRecord user;
  ASSERT_EQ(CreateLayer(user), kCreateLayerOk);
  std::memcpy(user.name, "tam00012", 8);
  ASSERT_TRUE(WriteLayer(user));
  EXPECT_NE(TSymbol::MakeLayerNameFor(0x12), "tam00012");

  const std::string file = WriteFrame("COPY", 10, 10);
  TLayerRecord current;
  ASSERT_TRUE(ReadCurrentLayer(current));
  std::string copyName;
  {
    TSymbol symbol;
    // The user names a layer as the symbol's scratch layer will be named and draws on it.
    std::memset(user.name, ' ', sizeof user.name);
    std::memcpy(user.name, symbol.LayerName().data(), symbol.LayerName().size());
    ASSERT_TRUE(WriteLayer(user));
    ASSERT_TRUE(h.AddLine(user.addr, 50).block >= 0);
    ASSERT_TRUE(ReadLayer(user.addr, user));
    const std::int32_t userCount = user.cnt;

    symbol.SetFile(file);
    copyName = symbol.CopyName();
    EXPECT_TRUE(std::filesystem::exists(copyName));
    symbol.CopyToDrawing();
    symbol.CopyToDrawing();  // again: the own layer emptied and filled anew
    const TLayerRecord scratch = symbol.ScratchLayer();
    ASSERT_FALSE(IsNilAddress(scratch.addr));
    EXPECT_FALSE(SameAddress(scratch.addr, user.addr));
    EXPECT_EQ(std::string(scratch.name, 8), symbol.LayerName());
    EXPECT_EQ(scratch.cnt, 5);
    TLayerRecord now;
    ASSERT_TRUE(ReadCurrentLayer(now));
    EXPECT_TRUE(SameAddress(now.addr, scratch.addr));
    ASSERT_TRUE(ReadLayer(user.addr, user));
    EXPECT_EQ(user.cnt, userCount);
  }
  TEntityAddress found;
  EXPECT_TRUE(ReadLayer(user.addr, user));
  EXPECT_TRUE(FindLayerByName(std::string(user.name, 8), found));
  TLayerRecord after;
  ASSERT_TRUE(ReadCurrentLayer(after));
  EXPECT_TRUE(SameAddress(after.addr, current.addr));
  int scratchLayers = 0;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    scratchLayers += std::string(layer.name, 3) == "tam" ? 1 : 0;
    return true;
  });
  EXPECT_EQ(scratchLayers, 1);  // the user's
  EXPECT_FALSE(std::filesystem::exists(copyName));
}

}  // namespace
}  // namespace kv
