/*
 * Checks the preview from outside through its public functions: which picture file is found beside
 * a drawing, what the ".POF" port does by default, and what the drawing itself looks like when
 * drawn. A fixture builds a small drawing under a display harness, saves it and closes it, so that
 * the preview has a real file to open. The drawn picture is turned into text and compared with an
 * expected one, while a snapshot of the screen state and the file's bytes are compared before and
 * after. Damaged copies of the same file then exercise the refusals.
 */
#include "files/drawing_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/save_thread.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The picture saved beside a drawing wins in the order ".BMP", ".POF", whatever the case of its
// name; a dot in a folder name is not the drawing's extension.
TEST(DrawingPreview, FindsThePictureBesideTheDrawing) {
  testing::FreshContext fresh;
  struct TCase {
    std::vector<const char*> present;
    TPreviewSource source;
    const char* picture;
  };
  // The name found is built from the drawing's name and the extension asked for, not read back
  // from the folder, so a file "plan.bmp" is reported as "plan.BMP". The last case finds nothing
  // because the extension is replaced, not added: "plan.VX6" leads to "plan.BMP", never to
  // "plan.VX6.BMP".
  const TCase cases[] = {
      {{}, TPreviewSource::none, ""},
      {{"d.x/plan.POF"}, TPreviewSource::pof, "d.x/plan.POF"},
      {{"d.x/plan.pof", "d.x/plan.bmp"}, TPreviewSource::bitmap, "d.x/plan.BMP"},
      {{"d.x/plan.VX6.BMP"}, TPreviewSource::none, ""},
  };
  for (const TCase& c : cases) {
    testing::TTempFolder folder;
    std::filesystem::create_directories(folder.Path("d.x"));
    for (const char* name : c.present) folder.Write(name, "picture");
    std::string picture;
    EXPECT_EQ(FindPreviewSource(folder.Path("d.x/plan.VX6"), picture), c.source);
    // An empty expected name has to stay empty; passed through folder.Path it would be compared as
    // a path.
    EXPECT_EQ(picture, *c.picture ? folder.Path(c.picture) : "");
  }
  std::string picture;
  EXPECT_EQ(FindPreviewSource("", picture), TPreviewSource::none);
}

TEST(DrawingPreview, APofPictureComesFromThePortWhoseDefaultReadsNothing) {
  testing::FreshContext fresh;
  TPreviewPicture picture;
  // The file need not exist: with no port installed the call reaches the default, which returns
  // false without opening the name or touching the picture.
  EXPECT_FALSE(PofPreviewPort().ReadPofPicture("any.POF", picture));
  EXPECT_TRUE(picture.Empty());
}

// ---- The drawing drawn ---------------------------------------------------------------------------

constexpr int kPreviewWidth = 40;
// 40 x 24 has the same 5:3 ratio as the 400 x 240 test drawing, so the fit is about equally tight
// both ways. The margin of 1.06 makes the box 424 x 254.4, which leaves one blank row or column at
// each edge.
constexpr int kPreviewHeight = 24;

std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be opened right after.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The picture as text: "." the background, a base colour as its hex digit, "?" any other colour.
std::string PreviewText(const TPreviewPicture& picture) {
  // Packs a palette entry as the preview does, with alpha 0xFF. It asks the program's palette, so
  // the text matches only if the preview's device was given that same palette.
  const auto colour = [](int n) {
    const TRgb rgb = GetPaletteRGB(n);
    return 0xFF000000u | (std::uint32_t(rgb.red) << 16) | (std::uint32_t(rgb.green) << 8) | rgb.blue;
  };
  std::string out;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t pixel = picture.pixels[std::size_t(y) * picture.width + x];
      char c = '?';
      // The background is tested first, so a base colour with the same RGB also shows as ".".
      if (pixel == colour(GetBackgroundColour())) {
        c = '.';
      } else {
        for (int n = 1; n < 16; ++n) {
          if (pixel == colour(n)) c = "0123456789ABCDEF"[n];
        }
      }
      out += c;
    }
    // The line end makes a row width + 1 characters long; code that finds a row by its position in
    // the text has to count it.
    out += '\n';
  }
  return out;
}

// What the preview must leave as it found it on the drawing window's side.
struct TScreenSnapshot {
  // The initializers read the live state, so constructing an object takes the snapshot, and a
  // fresh TScreenSnapshot{} compared with an earlier one tells whether anything moved.
  TGdtDevice* device = CurrentGraphicsDevice();
  std::vector<std::uint8_t> zoom = Bytes(ZoomTable());
  std::vector<std::uint8_t> areas = Bytes(Sys().screenAreas);
  std::int16_t activeArea = Sys().activeArea;
  std::int16_t viewportWidth = Sys().viewportWidth;
  std::int16_t viewportHeight = Sys().viewportHeight;
  std::int16_t displayListMode = Sys().displayListMode;
  std::vector<std::uint8_t> mapping = Bytes(DeviceMapping());
  testing::TDeviceImage image = testing::DeviceImage(kPreviewWidth, kPreviewHeight);

  template <class T>
  static std::vector<std::uint8_t> Bytes(const T& value) {
    // Copies the whole object representation, padding included, so it suits plain types whose
    // value lies in their own bytes.
    std::vector<std::uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
  }
  bool operator==(const TScreenSnapshot&) const = default;
};

// A drawing of 400 x 240 units on the file layer, saved and closed: a frame in colour 1, a
// diagonal in colour 2 and a circle in colour 4 on its one layer, and a line in colour 5 on a
// hidden layer, which the preview leaves out.
class TPreviewDrawing {
 public:
  explicit TPreviewDrawing(testing::TDisplayHarness& h) { Make(h); }
  ~TPreviewDrawing() {
    // A test may have opened another drawing since; it is closed while the port installed by Make
    // is still in place. Make stores the earlier port before its first early return, so there is
    // one to put back even after a failed step.
    if (DrawingStore().FileOpen) CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(filesBefore_);
  }
  TPreviewDrawing(const TPreviewDrawing&) = delete;
  TPreviewDrawing& operator=(const TPreviewDrawing&) = delete;

  // Stops at the first step that fails and leaves made false. A constructor cannot return that, so
  // a test has to check made before it uses the file.
  void Make(testing::TDisplayHarness& h) {
    SetDefaultPalette(ColourPalette());
    SetDefaultUiColours();
    CloseRecordStoreEx(DrawingStore(), true, false);
    filesBefore_ = InstallDrawingFiles();
    path = h.Folder().Path("plan");
    if (!testing::OpenNewTestDrawing(path)) return Fail("opening");
    const TEntityAddress layer = DrawingState().firstLayer;
    // The order counts. Entities are drawn in chain order, so the diagonal, coming last, covers
    // the frame's corners, and the damaged-file test relies on the bottom line being lines[0] and
    // the right side lines[1].
    for (const auto& [x1, y1, x2, y2, colour] : {std::tuple{0.f, 0.f, 400.f, 0.f, 1}, std::tuple{400.f, 0.f, 400.f, 240.f, 1},
                                                 std::tuple{400.f, 240.f, 0.f, 240.f, 1}, std::tuple{0.f, 240.f, 0.f, 0.f, 1},
                                                 std::tuple{0.f, 0.f, 400.f, 240.f, 2}}) {
      TEntityRecord line = Styled(TEntityType::line, static_cast<std::int16_t>(colour));
      line.pt1 = {x1, y1, 0};
      line.pt2 = {x2, y2, 0};
      if (!AddEntity(line, StyleOf(line), layer)) return Fail("a line");
      lines.push_back(line.addr);
    }
    TEntityRecord circle = Styled(TEntityType::circle, 4);
    // Spans 50 to 150 across and 110 to 210 up, inside the frame, so it does not change the
    // extents.
    circle.Center = {100, 160, 0};
    circle.Radius = 50;
    circle.Startang = 0;
    circle.Endang = 6.2831855f;
    if (!AddEntity(circle, StyleOf(circle), layer)) return Fail("the circle");
    TLayerRecord hidden;
    if (CreateLayer(hidden) != kCreateLayerOk) return Fail("the hidden layer");
    MakeUniqueLayerName(hidden.name);
    hidden.Visible = false;
    // Written before the line is added: this record is not read again, so afterwards it would no
    // longer hold the layer's current chain.
    if (!WriteLayer(hidden)) return Fail("writing the hidden layer");
    TEntityRecord outside = Styled(TEntityType::line, 5);
    // Reaches far beyond the frame so that a mistake shows in the fit as well: if it counted, 8000
    // x 1.06 = 8480 units would share 40 columns and the 400-unit frame would shrink to about two
    // pixels.
    outside.pt1 = {-4000, -4000, 0};
    outside.pt2 = {4000, 4000, 0};
    if (!AddEntity(outside, StyleOf(outside), hidden.addr)) return Fail("the hidden line");
    if (const int code = SaveDrawingSync(); code != 0) return Fail("saving: " + std::to_string(code));
    CloseDrawingFiles();
    file = DrawingFileNameFor(path, ".VX6");
    made = platform::FileExists(file);
    if (!made) Fail("no " + file);
  }

  static TEntityRecord Styled(TEntityType type, std::int16_t colour) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    ApplyEntityStyle(CurrentEntityStyle(), r);
    // Colour, line type and width are set over the current style, so the expected picture does not
    // depend on what that style happens to be.
    r.color = colour;
    r.linetype = 1;
    r.width = 0;
    return r;
  }
  // AddEntity takes a style beside the record; taking it from the record itself keeps the two in
  // agreement.
  static TEntityStyle StyleOf(const TEntityRecord& r) {
    TEntityStyle style;
    SaveEntityStyle(style, r);
    return style;
  }

  std::string path, file;
  bool made = false;
  std::vector<TEntityAddress> lines;  // the frame's four, then the diagonal

 private:
  // ADD_FAILURE records the failure without ending the test. Returning void lets Make write
  // "return Fail(...)".
  static void Fail(const std::string& step) { ADD_FAILURE() << "the test drawing: " << step; }
  TDrawingFilesPort* filesBefore_ = nullptr;
};

// The saved drawing fills the picture in the plan, its hidden layer left out, whether a drawing is
// open or not; the file keeps its bytes, the drawing window's device, areas, zoom, mapping and
// pixels are as they were, and the open drawing's store goes on reading and taking entities.
TEST(DrawingPreview, DrawsTheSavedDrawingFittedAndLeavesTheScreenAsItWas) {
  // Declared before the drawing so that it is destroyed after it: the fixture still closes its
  // files under a live harness.
  testing::TDisplayHarness h{kPreviewWidth, kPreviewHeight};
  TPreviewDrawing drawing(h);
  ASSERT_TRUE(drawing.made);
  const std::string bytes = ReadBytes(drawing.file);

  TPreviewPicture picture;
  {
    const TScreenSnapshot before;
    ASSERT_TRUE(DrawDrawingPreview(drawing.file, kPreviewWidth, kPreviewHeight, picture));
    // The frame takes columns 1 to 38 and rows 1 to 22. No "5" appears, and the frame's size shows
    // that the hidden line was left out of the extents too.
    EXPECT_EQ(PreviewText(picture),
      "........................................\n"
      ".11111111111111111111111111111111111112.\n"
      ".1..................................221.\n"
      ".1........44......................22..1.\n"
      ".1.......4..44..................22....1.\n"
      ".1.....44....4.................2......1.\n"
      ".1....4.......4..............22.......1.\n"
      ".1....4.......4............22.........1.\n"
      ".1....4........4.........22...........1.\n"
      ".1....4........4........2.............1.\n"
      ".1....4.......4.......22..............1.\n"
      ".1.....44.....4.....22................1.\n"
      ".1.......44444....22..................1.\n"
      ".1..............22....................1.\n"
      ".1.............2......................1.\n"
      ".1...........22.......................1.\n"
      ".1.........22.........................1.\n"
      ".1.......22...........................1.\n"
      ".1......2.............................1.\n"
      ".1....22..............................1.\n"
      ".1..22................................1.\n"
      ".122..................................1.\n"
      ".21111111111111111111111111111111111111.\n"
      "........................................\n");
    EXPECT_TRUE(TScreenSnapshot{} == before);
    EXPECT_EQ(ReadBytes(drawing.file), bytes);
  }

  ASSERT_TRUE(testing::OpenNewTestDrawing(h.Folder().Path("other")));
  const auto addLine = [](std::int16_t colour) {
    TEntityRecord line = TPreviewDrawing::Styled(TEntityType::line, colour);
    // The colour is stored a second time as the end point's y, so reading the line back checks
    // both its style and its geometry.
    line.pt2 = {10, float(colour), 0};
    EXPECT_TRUE(AddEntity(line, TPreviewDrawing::StyleOf(line), DrawingState().firstLayer));
    return line.addr;
  };
  const TEntityAddress first = addLine(3);
  // Taken after the first line is added, so that whatever adding it changes is not put down to the
  // preview.
  const TScreenSnapshot before;
  TPreviewPicture again;
  ASSERT_TRUE(DrawDrawingPreview(drawing.file, kPreviewWidth, kPreviewHeight, again));
  EXPECT_EQ(again.pixels, picture.pixels);
  EXPECT_TRUE(TScreenSnapshot{} == before);
  // One line from before the preview and one from after it show that the open store both kept its
  // records and still accepts new ones.
  const TEntityAddress second = addLine(6);
  for (const auto& [at, colour] : {std::pair{first, 3}, std::pair{second, 6}}) {
    TEntityRecord back;
    ASSERT_TRUE(ReadEntityFrom(back, at, DrawingStore()));
    EXPECT_EQ(back.color, colour);
    EXPECT_EQ(back.pt2.y, colour);
  }
  EXPECT_EQ(ReadBytes(drawing.file), bytes);
  EXPECT_TRUE(h.BoxTexts().empty());
}

// A file that is not a whole drawing gives no picture, shows nothing and is left as it was.
TEST(DrawingPreview, ADamagedFileGivesNoPicture) {
  testing::TDisplayHarness h{kPreviewWidth, kPreviewHeight};
  TPreviewDrawing drawing(h);
  ASSERT_TRUE(drawing.made);
  const std::string good = ReadBytes(drawing.file);
  // The garbage case overwrites the whole second block, so the file must have at least two.
  ASSERT_GE(good.size(), 2u * kBlockSize);
  struct TCase {
    const char* what;
    std::string bytes;
  };
  std::string garbage = good;
  // Only the second block changes, so the size and the header still pass and the refusal has to
  // come from a later step. As 37 is odd, any 256 bytes in a row hold each value once.
  for (std::size_t i = kBlockSize; i < 2 * kBlockSize; ++i) garbage[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  std::string version = good;
  // The header text starts at byte 32 and its version digits are at 31, 32, 34 and 35 within it,
  // so bytes 63 and 64 are the first two.
  version[63] = '0';
  version[64] = '7';  // "07.00": no version the file commands open
  std::string header = good;
  // The text's length byte; a length other than the expected one makes the version -1, which is
  // refused.
  header[32] = 3;
  const TCase cases[] = {
      {"truncated to 100 bytes", good.substr(0, 100)},
      {"cut inside a block", good.substr(0, good.size() - 1)},
      {"empty", ""},
      {"a block of garbage after the header", garbage},
      {"another version", version},
      {"no header text", header},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = h.Folder().Path("damaged.VX6");
    WriteBytes(name, c.bytes);
    TPreviewPicture picture;
    picture.width = 1;
    EXPECT_FALSE(DrawDrawingPreview(name, kPreviewWidth, kPreviewHeight, picture));
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(ReadBytes(name), c.bytes);
    // A refusal must be silent, so each box text becomes a failure of its own; clearing them
    // afterwards keeps one case's boxes out of the next.
    for (const std::string& box : h.BoxTexts()) ADD_FAILURE() << box;
    h.ClearShown();
  }
  TPreviewPicture picture;
  EXPECT_FALSE(DrawDrawingPreview(h.Folder().Path("missing.VX6"), kPreviewWidth, kPreviewHeight, picture));
  // The file is good here: a side below 1 is refused before the file is looked at.
  EXPECT_FALSE(DrawDrawingPreview(drawing.file, 0, kPreviewHeight, picture));

  // A damaged entity ends its layer: the bottom line before it is drawn, nothing after it.
  std::string entity = good;
  const TEntityAddress second = drawing.lines.at(1);
  // An address is a block number and an offset within it, so its place in the file is block x
  // kBlockSize + offset. The first line still links to this record, but the walk cannot read it
  // and so never learns the links after it.
  std::memset(&entity[std::size_t(second.block) * kBlockSize + std::size_t(second.offset)], 0x5A, 32);
  const std::string name = h.Folder().Path("entity.VX6");
  WriteBytes(name, entity);
  ASSERT_TRUE(DrawDrawingPreview(name, kPreviewWidth, kPreviewHeight, picture));
  const std::string text = PreviewText(picture);
  // Alone it is the drawing's whole extent: one row across the picture.
  const std::size_t row = text.find('1') / (kPreviewWidth + 1);
  // A row is 41 characters with its line end, so a first "1" at 493 would mean row 12. The line
  // has no height, so the width alone sets the zoom.
  EXPECT_EQ(text.substr(row * (kPreviewWidth + 1), kPreviewWidth), ".11111111111111111111111111111111111111.") << text;
  // 960 pixels less the line's 38 leave 922 of background, so nothing else was drawn in any
  // colour.
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), kPreviewWidth * kPreviewHeight - 38) << text;
  EXPECT_TRUE(h.BoxTexts().empty());
}

}  // namespace
}  // namespace kv
