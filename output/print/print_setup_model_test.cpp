/*
 * Drives the printer setup model by calling its handlers as a form would, and checks the control
 * values, print settings and drawing attributes that result. The fixture installs a scripted print
 * library with a Laser and a Plotter beside the PDF printer and puts the former library back
 * afterwards. Most tests begin with ShownWith, which runs FormShow and picks a printer by name,
 * because PrintSetupForm hands out one shared instance. Paper changes made in the printer's
 * properties come from a list of scripted dialog results, one for each ButtonSetupClick. Driver
 * sizes are in 0.1 mm, the settings in millimetres and the edit texts in the chosen unit.
 */
#include "output/print/print_setup_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/testing/fake_ports.h"
#include "output/print/print_settings.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

// The headless library with a properties dialog that changes the printer's paper: each confirmed
// GetDevMode makes the next scripted code and size the default printer's.
class TResizingPrintLibrary final : public platform::TPrintLibrary {
 public:
  // Holds the scripted printers and takes the calls that this class does not answer itself: its
  // own are the default printer, the properties dialog and the paper size.
  platform::THeadlessPrintLibrary inner;
  std::string defaultName = "Plotter";
  int paperCode = 9;
  // In 0.1 mm, and 0 until a scripted dialog is confirmed. SetPaperSize and SetPaperDimension go
  // to inner, so they do not change what GetPaperSizeX and GetPaperSizeY answer.
  int sizeX = 0, sizeY = 0;
  std::vector<std::array<int, 3>> devModes;  // code, width, length of each confirmed dialog
  std::size_t nextDevMode = 0;

  std::vector<platform::TPrinterFacts> Printers() override { return inner.Printers(); }
  int StartPrintingEx(const platform::TPrintJob& job) override { return inner.StartPrintingEx(job); }
  void lineOut(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int16_t w, std::int16_t p,
               std::int16_t n, std::uint32_t colour, std::int16_t& status) override {
    inner.lineOut(a, b, c, d, w, p, n, colour, status);
  }
  void StartFilling() override { inner.StartFilling(); }
  void EndFilling() override { inner.EndFilling(); }
  void StartHole() override { inner.StartHole(); }
  void EndHole() override { inner.EndHole(); }
  void EndPrinting(int status) override { inner.EndPrinting(status); }
  int StartPrinting(platform::TWindowId w, std::int32_t a, std::int32_t b, int r, std::string_view n,
                    std::string_view p) override {
    return inner.StartPrinting(w, a, b, r, n, p);
  }
  int bmpOut(int t, int r, const platform::TPrintBitmap& b) override { return inner.bmpOut(t, r, b); }
  int stretchBmpOut(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                    const platform::TPrintBitmap& bitmap) override {
    return inner.stretchBmpOut(l, t, r, b, bitmap);
  }
  // Answers the length of the name without its terminator, even when nothing is copied. The copy
  // needs room for the terminator too: "Plotter" has 7 characters and is copied only into 8 bytes
  // or more, otherwise the buffer stays as it was.
  int GetDefaultPrn(char* buffer, int size, int& orientation, int& code) override {
    orientation = 1;
    code = paperCode;
    if (buffer && size > static_cast<int>(defaultName.size()))
      std::copy(defaultName.c_str(), defaultName.c_str() + defaultName.size() + 1, buffer);
    return static_cast<int>(defaultName.size());
  }
  int SetPrintDevice(std::string_view name) override { return inner.SetPrintDevice(name); }
  int GetDevMode(platform::TWindowId) override {
    // A used-up script answers 0, and the paper code and sizes stay those of the last confirmed
    // dialog.
    if (nextDevMode >= devModes.size()) return 0;
    const auto& next = devModes[nextDevMode++];
    paperCode = next[0];
    sizeX = next[1];
    sizeY = next[2];
    return 1;
  }
  int GetNumCopies() override { return inner.GetNumCopies(); }
  void SetNumCopies(int copies) override { inner.SetNumCopies(copies); }
  int GetPaperSizeX() override { return sizeX; }
  int GetPaperSizeY() override { return sizeY; }
  void SetPaperSize(int code) override { inner.SetPaperSize(code); }
  void SetPaperDimension(int w, int l) override { inner.SetPaperDimension(w, l); }
  std::int32_t GetDeviceCapsHORZRES() override { return inner.GetDeviceCapsHORZRES(); }
  std::int32_t GetDeviceCapsVERTRES() override { return inner.GetDeviceCapsVERTRES(); }
  std::string WrittenFile() override { return inner.WrittenFile(); }
  int pr_open(int port, std::string_view job) override { return inner.pr_open(port, job); }
  void pr_sendC(const std::uint8_t* b, std::int32_t n, std::uint8_t port) override { inner.pr_sendC(b, n, port); }
  void pr_abort() override { inner.pr_abort(); }
  void pr_close() override { inner.pr_close(); }
};

// Its paper codes 9 and 8 lie below 257 and it sets no largest user size, so the tests expect no
// user paper in its list.
platform::TPrinterFacts ScriptedLaser() {
  platform::TPrinterFacts facts;
  facts.name = "Laser";
  facts.papers = {{"A4", 9, 2100, 2970}, {"A3", 8, 2970, 4200}};
  facts.resolution = 300;
  facts.printableWidth = 2400;
  facts.printableHeight = 3400;
  return facts;
}

// A roll plotter: driver papers with codes from 257 on, so it takes a user paper.
platform::TPrinterFacts ScriptedPlotter(int rolls) {
  platform::TPrinterFacts facts;
  facts.name = "Plotter";
  facts.papers = {{"A4", 9, 2100, 2970}, {"Vlastni", 300, 5000, 5000}};
  // The rolls share one name and size and differ only in the code 257 + i, which sits at list
  // position 2 + i. With 17 rolls the codes end at 273, clear of the 300 used by "Vlastni".
  for (int i = 0; i < rolls; ++i) facts.papers.push_back({"Role 610 x 914 mm", 257 + i, 6100, 9140});
  facts.maxUserWidth = 9140;
  facts.maxUserLength = 20000;
  facts.resolution = 300;
  facts.printableWidth = 7000;
  facts.printableHeight = 10000;
  return facts;
}

class PrintSetupModelTest : public ::testing::Test {
 protected:
  PrintSetupModelTest() {
    // 17 rolls are enough to resize sixteen different papers, one more than the table of resized
    // papers holds.
    library.inner.scriptedPrinters = {ScriptedLaser(), ScriptedPlotter(17)};
    previous = platform::InstallPrintLibrary(&library);
  }
  // The body runs before the members are destroyed, so the former library is back in place while
  // this one still exists.
  ~PrintSetupModelTest() override { platform::InstallPrintLibrary(previous); }

  // Walks the drawing's attribute chain from its head, so the names come in chain order; an empty
  // result means that nothing is stored.
  static std::vector<std::string> ChainNames() {
    std::vector<std::string> names;
    TEntityAddress at = DrawingSettings().AttributeHead();
    TAttributeRecord record;
    // The limit of 100 ends the walk if the chain should ever lead back into itself, so a test
    // fails instead of hanging.
    for (int guard = 0; guard < 100 && ReadAttribute(record, at); ++guard) {
      names.push_back(record.name.Str());
      at = NextAttribute(record);
    }
    return names;
  }

  // The model shown with the printer of that name chosen.
  TFPrintSetup& ShownWith(const std::string& printer) {
    TFPrintSetup& setup = PrintSetupForm();
    setup.FormShow();
    // A name that is not in the list clicks nothing and leaves the printer FormShow chose.
    for (std::size_t i = 0; i < setup.PrinterItems.size(); ++i)
      if (setup.PrinterItems[i] == printer) setup.ComboPrintersClick(static_cast<int>(i));
    return setup;
  }

  testing::TDrawingFixture drawing{1};
  TResizingPrintLibrary library;
  platform::TPrintLibrary* previous = nullptr;
};

TEST_F(PrintSetupModelTest, UserPaperIsOfferedOnlyByPrintersThatTakeOne) {
  TFPrintSetup& setup = ShownWith("Laser");
  EXPECT_EQ(setup.SizeItems, (std::vector<std::string>{"A4", "A3"}));
  setup.ComboSizesClick(1);
  EXPECT_FALSE(setup.SizeEditsEnabled);

  setup.ComboPrintersClick(2);  // PDF, Laser, Plotter
  // 2 named papers + 17 rolls + the user paper entry = 20, which puts the user paper at index 19.
  ASSERT_EQ(setup.SizeItems.size(), 20U);
  EXPECT_EQ(setup.SizeItems.back(), "Voln\xA0 definice");
  EXPECT_EQ(setup.SizeToItems, setup.SizeItems);
  setup.ComboSizesClick(19);
  EXPECT_TRUE(setup.SizeEditsEnabled);
  EXPECT_TRUE(setup.FocusWidth);
  // Going back to a driver paper has to lock the edits again, so their state follows the current
  // choice and not the click before.
  setup.ComboSizesClick(0);
  EXPECT_FALSE(setup.SizeEditsEnabled);
}

TEST_F(PrintSetupModelTest, UnitsConvertWhatIsShownNotWhatIsKept) {
  TFPrintSetup& setup = ShownWith("Plotter");
  // Written past the handlers, so englishclick has to take the values from the settings: 210 /
  // 25.4 = 8.2677 and 297 / 25.4 = 11.6929, shown with two decimals.
  PrintSetup().PaperW = 210;
  PrintSetup().PaperL = 297;
  setup.englishclick();
  EXPECT_EQ(setup.WidthText, "8.27");
  EXPECT_EQ(setup.LengthText, "11.69");
  EXPECT_FLOAT_EQ(PrintSetup().PaperW, 210);
  setup.metricclick();
  // Converting the shown text back would give 8.27 * 25.4 = 210.06, so this holds only when the
  // kept millimetres are the source.
  EXPECT_EQ(setup.WidthText, "210.00");
  // Typed inches are kept as millimetres.
  setup.englishclick();
  // 10 * 25.4 = 254 mm; leaving the edit is what stores the typed value.
  setup.EditWidthExit("10");
  EXPECT_FLOAT_EQ(PrintSetup().PaperW, 254);
  EXPECT_EQ(PrintSetup().UserSize, 1);
}

// Each A paper of the PDF printer, chosen, shows its own size in the size edits and as the
// effective size, with either orientation on the device, whatever the user paper holds; it is the
// printable area the plot takes, and OK leaves the user paper's values as they were.
TEST_F(PrintSetupModelTest, AChosenPaperShowsItsOwnSizeAndIsPrintable) {
  TFPrintSetup& setup = ShownWith("PDF");
  // 42 x 30 inches, a size none of the papers below has, so a user paper value that got into the
  // edits would show.
  PrintSetup().PaperW = 1066.8f;
  PrintSetup().PaperL = 762;
  const struct {
    const char* paper;
    const char* width;
    const char* length;
  } cases[] = {{"A0", "841.00", "1189.00"},
               {"A1", "594.00", "841.00"},
               {"A2", "420.00", "594.00"},
               {"A3", "297.00", "420.00"},
               {"A4", "210.00", "297.00"}};
  for (const auto& c : cases) {
    // Looked up by name, so the test does not depend on the order of the PDF printer's list.
    const auto at = std::find(setup.SizeItems.begin(), setup.SizeItems.end(), c.paper);
    ASSERT_NE(at, setup.SizeItems.end()) << c.paper;
    setup.ComboSizesClick(static_cast<int>(at - setup.SizeItems.begin()));
    for (const bool rotated : {false, true}) {
      SCOPED_TRACE(std::string(c.paper) + (rotated ? " rotated" : " normal"));
      rotated ? setup.DeviceRotatedClick() : setup.DeviceNormalClick();
      EXPECT_FALSE(setup.SizeEditsEnabled);
      EXPECT_EQ(setup.WidthText, c.width);
      EXPECT_EQ(setup.LengthText, c.length);
      EXPECT_EQ(setup.EffectiveSizeText, std::string("{6792}") + c.width + "{93}{1568}" + c.length + "{93}");
      float first = 0, second = 0;
      // -1 asks for the printer's own paper, the same value PlotPaperInUse answers on the
      // presentation route.
      GetPaperDimensions(-1, first, second, 0, 0, 0);
      // The results count 32 units to the inch with the length first: the 297 mm of A4 are about
      // 374.17 units, and 374.17 / 32 * 25.4 gives 297 again. Rotating the device does not swap
      // the two.
      EXPECT_NEAR(first / 32 * 25.4, std::stod(c.length), 0.005);
      EXPECT_NEAR(second / 32 * 25.4, std::stod(c.width), 0.005);
    }
  }
  ASSERT_TRUE(setup.BtnOKClick());
  // The edits show 210 and 297 at this point, and OK must not take them for the user paper.
  EXPECT_FLOAT_EQ(PrintSetup().PaperW, 1066.8f);
  EXPECT_FLOAT_EQ(PrintSetup().PaperL, 762);
  EXPECT_EQ(PrintSetup().PaperCode, 9);  // A4, the last one chosen
  EXPECT_EQ(PrintSetup().UserSize, 0);
}

TEST_F(PrintSetupModelTest, ResizedDriverPapersKeepFifteenEntries) {
  // Sixteen different codes, 257 to 272, with widths from 620 to 635 mm, so each dialog resizes a
  // paper not resized before.
  for (int i = 0; i < 16; ++i) library.devModes.push_back({257 + i, 6200 + 10 * i, 9000});
  TFPrintSetup& setup = ShownWith("Plotter");
  for (int i = 0; i < 16; ++i) setup.ButtonSetupClick();
  EXPECT_EQ(setup.UserPaperCount, kUserPaperEntries);
  EXPECT_EQ(setup.UserPapers[14].ComboIndex, 15);  // the 14th: codes from 257 sit from position 2
  // The last dialog has i = 15: code 272 at position 2 + 15 = 17, width 6200 + 150 = 6350. The
  // full table keeps its count and gives up its last entry.
  EXPECT_EQ(setup.UserPapers[15].ComboIndex, 17) << "the 16th took the 15th's place";
  EXPECT_EQ(setup.UserPapers[15].Width, 6350);
  // The name holds whole millimetres, so 6350 and 9000 tenths become 635 and 900.
  EXPECT_EQ(setup.SizeItems[17], "Role 635 x 900 mm");
  EXPECT_EQ(setup.UserPaperActive, 1);
}

TEST_F(PrintSetupModelTest, APaperNameWithoutSizeKeepsItsText) {
  // Code 300 is "Vlastni" at index 1. Its name has no " x ", so there is no size to rewrite and no
  // resized paper becomes active, yet the paper is still selected.
  library.devModes.push_back({300, 4000, 4500});
  TFPrintSetup& setup = ShownWith("Plotter");
  setup.ButtonSetupClick();
  EXPECT_EQ(setup.SizeItems[1], "Vlastni");
  EXPECT_EQ(setup.UserPaperActive, 0);
  EXPECT_EQ(setup.SizeIndex, 1);

  // Text around the two numbers is kept. With nothing ahead of the first number the result begins
  // with a space, which callers comparing names have to expect.
  const struct {
    const char* text;
    const char* renamed;
  } cases[] = {
      {"Role 610 x 914 mm", "Role 620 x 900 mm"},
      {"610 x 914", " 620 x 900"},
      {"Vlastni", "Vlastni"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResizedPaperName(c.text, 620, 900), c.renamed) << c.text;
}

TEST_F(PrintSetupModelTest, UserFilePaperOfNoSizeShowsZeros) {
  TFPrintSetup& setup = ShownWith("Laser");
  // Both sides are zero, so a fallback to the printer's paper size would show up in the effective
  // size.
  PrintSetup().PaperW = PrintSetup().PaperL = 0;
  setup.RBToFileClick();
  setup.ComboToFileClick(kToFileUserPaper);
  EXPECT_TRUE(setup.SizeEditsEnabled);
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), 0);
  EXPECT_EQ(PlotPaperInUse(), 0) << "the user paper, not the printer's";
  EXPECT_EQ(setup.EffectiveSizeText, "{6792}0.00{93}{1568}0.00{93}");
  setup.ComboToFileClick(7);  // A3: 420 x 297 mm
  EXPECT_FALSE(setup.SizeEditsEnabled);
  // The drawing stores the combo index plus one, 7 + 1 = 8, while the user paper at index 23 is
  // stored as 0.
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), 8);
  // The text has the shorter side first, although the paper counts as 420 x 297.
  EXPECT_EQ(setup.EffectiveSizeText, "{6792}297.00{93}{1568}420.00{93}");
  EXPECT_EQ(setup.ToFileItems[7], "DIN-{3900}") << "the first word of the key label";
}

TEST_F(PrintSetupModelTest, OkRefusesAUserPaperWithoutSize) {
  testing::FakeMessageBoxes boxes;
  TFPrintSetup& setup = ShownWith("Plotter");
  setup.ComboSizesClick(19);
  // Choosing the user paper has already set the flag; clearing it here proves that the refusal
  // sets it again.
  setup.FocusWidth = false;
  // The texts are set without a change event, so OK has to read the edits itself. One side of zero
  // is enough for the refusal.
  setup.WidthText = "0";
  setup.LengthText = "300";
  EXPECT_FALSE(setup.BtnOKClick());
  ASSERT_EQ(boxes.boxes.size(), 1U);
  EXPECT_EQ(boxes.boxes[0].text, "{6791}");
  EXPECT_TRUE(setup.FocusWidth);
  EXPECT_TRUE(ChainNames().empty()) << "nothing stored";

  setup.WidthText = "200";
  EXPECT_TRUE(setup.BtnOKClick());
  EXPECT_EQ(PrintSetup().PaperCode, platform::kUserPaperCode);
}

TEST_F(PrintSetupModelTest, OkStoresTheFourteenAttributesInOrder) {
  // List and default name change together, because RunPrinterSetup looks for the default printer
  // first and the stored name is expected to be that one.
  library.inner.scriptedPrinters = {ScriptedLaser()};
  library.defaultName = "Laser";
  testing::FakeMessageBoxes boxes;
  RunPrinterSetup();  // without a form: the headless view answers OK
  EXPECT_FALSE(PrintSetupOpen());
  EXPECT_TRUE(boxes.boxes.empty());
  const std::vector<std::string> expected(kPrintAttributeNames, kPrintAttributeNames + kPrintAttributeCount);
  EXPECT_EQ(ChainNames(), expected);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsPresent);
  std::string name;
  ASSERT_TRUE(ReadStringAttribute("VX-PrnName", name));
  EXPECT_EQ(name, "Laser");
  EXPECT_EQ(DrawingSettings().PlotCopies(), 1);

  // Again: each is updated, none added.
  RunPrinterSetup();
  EXPECT_EQ(ChainNames(), expected);
}

TEST_F(PrintSetupModelTest, RoutesSetTheirControlsAndTheRecord) {
  TFPrintSetup& setup = ShownWith("Laser");
  setup.RBTestPlotClick();
  // The test route starts as fit to paper; choosing the factor afterwards changes the record's
  // route once more.
  EXPECT_EQ(PrintSetup().Scale, kRouteFitToPaper);
  EXPECT_TRUE(setup.TestControlsShown);
  EXPECT_FALSE(setup.SizesShown);
  EXPECT_TRUE(setup.FitToChecked);
  EXPECT_EQ(setup.Pictures, TPaperPictures::hidden);
  setup.FactorClick(50);
  EXPECT_EQ(PrintSetup().Scale, kRouteFactor);
  // The edit holds percent and the state a ratio: 50 becomes 0.5.
  EXPECT_FLOAT_EQ(PrintState().PlotFactor, 0.5f);

  setup.RBToFileClick();
  EXPECT_EQ(PrintSetup().Scale, kRouteToFile);
  EXPECT_TRUE(setup.ToFileShown);
  EXPECT_FALSE(setup.SetupShown);
  EXPECT_EQ(setup.GroupPrinterCaption, "pou\xA7\xA1van\xEC ovlada\x9F");

  setup.RBPresentationplotClick();
  EXPECT_EQ(PrintSetup().Scale, kRoutePresentation);
  EXPECT_TRUE(setup.SizesShown);
  // The printer's own paper: the drawing keeps 0, a paper of its range.
  EXPECT_EQ(PlotPaperInUse(), -1);
  // The user-defined file paper is stored as 0 as well, so the stored value alone does not tell
  // the two apart; PlotPaperInUse does, with -1 here and 0 there.
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), 0);
  setup.DeviceRotatedClick();
  EXPECT_EQ(setup.Pictures, TPaperPictures::landscape);
  EXPECT_TRUE(IsDeviceRotated());
}

TEST_F(PrintSetupModelTest, LayoutRotationIsTypedInDegrees) {
  TFPrintSetup& setup = ShownWith("Laser");
  setup.LayoutRotatedClick();
  EXPECT_TRUE(DrawingSettings().LayoutRotated());
  EXPECT_TRUE(setup.AngleEnabled);
  setup.ERotationAngleChange("90");
  // Degrees become radians with the sign turned: 90 is kept as -π/2.
  EXPECT_NEAR(DrawingSettings().LayoutRotation(), -1.5707963f, 1e-6);
  setup.LayoutNormalClick();
  EXPECT_FALSE(DrawingSettings().LayoutRotated());
  EXPECT_EQ(setup.AngleText, "0");
  // 7.0 is above 2π, about 6.2832, so one full turn comes off and about 0.7168 is left.
  EXPECT_NEAR(NormaliseSetupAngle(7.0), 7.0 - 6.283185307179586, 1e-9);
}

}  // namespace
}  // namespace kv
