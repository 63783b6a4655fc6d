/*
 * Checks how print settings turn into paper sizes and how they are kept as attributes of a
 * drawing. The fixture opens a drawing and installs a scripted printer library, so the tests need
 * no real queue. Paper tests set the global PrintSetup, PrintState and Sys values, call the size
 * functions and compare the results, mostly in drawing units of 32 to the inch. Attribute tests
 * save the setup, often clear PrintState to stand for a fresh start, load again and compare the
 * loaded values and the names left in the drawing's chain.
 */
#include "output/print/print_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

// Paper sizes are in tenths of a millimetre, so A4 is 2100 by 2970, while the printable size is in
// pixels. It is smaller than A4 on both sides, and the area tests depend on those margins.
platform::TPrinterFacts Laser(const std::string& name = "Laser") {
  platform::TPrinterFacts facts;
  facts.name = name;
  facts.papers = {{"A4", 9, 2100, 2970}, {"A3", 8, 2970, 4200}, {"Letter", 1, 2159, 2794}};
  facts.resolution = 300;
  facts.printableWidth = 2400;   // 203.2 mm
  facts.printableHeight = 3400;  // 287.9 mm
  return facts;
}

// The constructor installs the fixture's own library by address and keeps the one it replaces. A
// test can therefore edit library.scriptedPrinters later and the next size call sees the change.
class PrintSettingsTest : public ::testing::Test {
 protected:
  PrintSettingsTest() {
    library.scriptedPrinters = {Laser()};
    previous = platform::InstallPrintLibrary(&library);
  }
  // Runs before the members are destroyed, so the global pointer has left the fixture's library
  // while that library still exists.
  ~PrintSettingsTest() override { platform::InstallPrintLibrary(previous); }

  // The names of the drawing's own attributes, in chain order.
  static std::vector<std::string> ChainNames() {
    std::vector<std::string> names;
    TEntityAddress at = DrawingSettings().AttributeHead();
    TAttributeRecord record;
    // A failed ReadAttribute ends the walk. The guard stops it after 100 records, so a chain that
    // loops gives a failed comparison instead of a hang.
    for (int guard = 0; guard < 100 && ReadAttribute(record, at); ++guard) {
      names.push_back(record.name.Str());
      at = NextAttribute(record);
    }
    return names;
  }

  // Paired fields get different values (SzIndex 1 and SzIndexTo 2, DvRot 1 and DvRotTo 0), so a
  // save or load that swaps them shows. 123.5 and 456.25 are exact in binary, which lets the round
  // trip be compared with EXPECT_EQ.
  static void FillSetup() {
    PrintSetupType& s = PrintSetup();
    s.PrnName = "Laser";
    s.PrnNameTo = "PDF";
    s.SzIndex = 1;
    s.SzIndexTo = 2;
    s.DvRot = 1;
    s.DvRotTo = 0;
    s.LayoutRot = 1;
    s.PaperW = 123.5f;
    s.PaperL = 456.25f;
    s.UnitsEng = 1;
    s.Scale = kRouteFactor;
    s.Factor = 250;
    s.FSzIndex = 7;
    s.DrvIndex = 3;
  }

  testing::TDrawingFixture drawing{1};
  // Offers a "PDF" printer besides the scripted ones; the tests use it by name without adding it.
  platform::THeadlessPrintLibrary library;
  platform::TPrintLibrary* previous = nullptr;
};

// Index 7 is 297 x 210 mm, and 297 / 25.4 * 32 = 374.17. Index 1 gives 11 x 8.5 inches (352, 272),
// or 10.5 x 8 (336, 256) in the old style. Index 0 takes the caller's size in inches, where the
// length comes first in the arguments but the width first in the results: 2 and 3 give 96 and 64.
TEST_F(PrintSettingsTest, PaperTableInDrawingUnits) {
  struct Case {
    int index;
    bool oldStyle;
    float userLength, userWidth;
    float width, length;
  } cases[] = {
      {7, false, 0, 0, 374.17f, 264.57f},  {1, false, 0, 0, 352, 272},     {1, true, 0, 0, 336, 256},
      {24, false, 0, 0, 1497.95f, 1059.53f}, {11, false, 0, 0, 1497.95f, 1059.53f},
      {0, false, 2, 3, 96, 64},             {0, true, 2, 3, 96, 64},
  };
  for (const Case& c : cases) {
    Sys().plottersInConfig = c.oldStyle;
    float w = 0, l = 0;
    GetPaperDimensions(c.index, w, l, 0, c.userLength, c.userWidth);
    EXPECT_NEAR(w, c.width, 0.01) << c.index << (c.oldStyle ? " old" : "");
    EXPECT_NEAR(l, c.length, 0.01) << c.index << (c.oldStyle ? " old" : "");
  }
  // The last case leaves the old style on, and Sys() is global, so it is switched off before the
  // next check.
  Sys().plottersInConfig = false;
  PrintSetup().PaperW = 254;
  PrintSetup().PaperL = 127;
  float w = 0, l = 0;
  // With index 0 and no size from the caller, the setup's PaperW and PaperL are used, in
  // millimetres: 254 / 25.4 * 32 = 320.
  GetPaperDimensions(0, w, l, 0, 0, 0);
  EXPECT_FLOAT_EQ(w, 320);
  EXPECT_FLOAT_EQ(l, 160);

  // The lookup also stores its result in Sys().plotPaperIndex. A length of 298 is one off 297, so
  // it gives 0 and clears the stored index as well.
  EXPECT_EQ(PaperIndexFromLength(297), 7);
  EXPECT_EQ(Sys().plotPaperIndex, 7);
  EXPECT_EQ(PaperIndexFromLength(1297), 23);
  EXPECT_EQ(PaperIndexFromLength(298), 0);
  EXPECT_EQ(Sys().plotPaperIndex, 0);
}

TEST_F(PrintSettingsTest, PrintableAreaIsClampedToThePaperAndFollowsRotation) {
  PrintSetupType& s = PrintSetup();
  s.PrnName = s.PrnNameTo = "Laser";
  s.SzIndex = 0;  // A4
  ASSERT_NE(library.SetPrintDevice("Laser"), 0);
  float first = 0, second = 0;
  // Index -1 asks for the selected printer's paper, so the device has to be set first. 3400 / 300
  // * 32 = 362.67 is below A4's 374.17, so the printable length is what comes back.
  GetPaperDimensions(-1, first, second, 0, 0, 0);
  // 3400 x 2400 pixels at 300 dpi, within A4.
  EXPECT_NEAR(first, 3400.0 / 300 * 32, 0.01);
  EXPECT_NEAR(second, 2400.0 / 300 * 32, 0.01);
  EXPECT_EQ(PrintState().PrinterDpiX, 300);

  // A printable area larger than the paper is the paper.
  library.scriptedPrinters[0].printableHeight = 9000;
  // 9000 pixels would be 762 mm, more than A4 holds. Both sides are then expected at full paper
  // size: the second becomes 264.57, though its 2400 pixels alone would give 256.
  GetPaperDimensions(-1, first, second, 0, 0, 0);
  EXPECT_NEAR(first, 297 / 25.4 * 32, 0.01);
  EXPECT_NEAR(second, 210 / 25.4 * 32, 0.01);

  // A rotated paper is compared long side to long side.
  PrintState().setupView.deviceRotatedChecked = true;
  GetPaperDimensions(-1, first, second, 0, 0, 0);
  EXPECT_NEAR(PrintState().PaperLength, 297 / 25.4 * 32, 0.01);
  EXPECT_NEAR(first, 297 / 25.4 * 32, 0.01);

  // A queue that gives no resolution prints on the whole paper.
  library.scriptedPrinters[0].resolution = 0;
  GetPaperDimensions(-1, first, second, 0, 0, 0);
  EXPECT_EQ(PrintState().PrinterDpiX, 0);
  EXPECT_NEAR(first, 297 / 25.4 * 32, 0.01);
  EXPECT_NEAR(second, 210 / 25.4 * 32, 0.01);
}

// The printable area follows the paper chosen: the laser's margins on A4 (81 and 108 pixels at
// 300 dpi) stay on A3, and the PDF printer prints each paper whole.
TEST_F(PrintSettingsTest, PrintableAreaFollowsThePaperChosen) {
  PrintSetupType& s = PrintSetup();
  const struct {
    const char* printer;
    int paper;  // position in the printer's list
    double first, second;  // millimetres
  } cases[] = {
      {"Laser", 0, 3400 * 25.4 / 300, 2400 * 25.4 / 300},
      {"Laser", 1, (4961 - 108) * 25.4 / 300, (3508 - 81) * 25.4 / 300},
      {"PDF", 0, 297, 210},
      {"PDF", 1, 420, 297},
      {"PDF", 4, 1189, 841},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.paper));
    s.PrnName = s.PrnNameTo = c.printer;
    s.SzIndex = c.paper;
    ASSERT_NE(library.SetPrintDevice(c.printer), 0);
    // The paper is applied after the device is selected and before measuring, because the area has
    // to belong to the paper in force. On A3, 4961 pixels are 420 mm at 300 dpi; less the margin
    // of 108 that leaves 410.89 mm.
    ApplyPaperCode(PrinterPaperCount(c.printer));
    float first = 0, second = 0;
    GetPaperDimensions(-1, first, second, 0, 0, 0);
    // Turns drawing units back into millimetres. One pixel at 300 dpi is 0.085 mm, so the
    // tolerance of 0.01 catches a size that is one pixel off.
    EXPECT_NEAR(first / 32 * 25.4, c.first, 0.01);
    EXPECT_NEAR(second / 32 * 25.4, c.second, 0.01);
  }
}

TEST_F(PrintSettingsTest, SourcePaperWithoutSizeGivesFactorOne) {
  library.scriptedPrinters.push_back(Laser("Empty"));
  library.scriptedPrinters.back().papers = {{"Nic", 9, 0, 0}};
  PrintSetupType& s = PrintSetup();
  s.PrnName = "Empty";
  s.PrnNameTo = "Laser";
  s.Scale = kRouteFitToPaper;
  ComputePaperSize();
  EXPECT_EQ(PrintState().PaperLength, 0);
  EXPECT_EQ(PrintState().PaperWidth, 0);
  s.PrnName = "Laser";
  s.SzIndex = 0;
  s.SzIndexTo = 1;  // A4 fitted to A3
  // PaperLength is the target's 420 in millimetres here, not in drawing units as after
  // GetPaperDimensions.
  ComputePaperSize();
  EXPECT_FLOAT_EQ(PrintState().PaperLength, 420);
  EXPECT_EQ(Sys().plotPaperIndex, 8);
}

TEST_F(PrintSettingsTest, SavedSettingsReadBackAfterReopen) {
  FillSetup();
  ASSERT_TRUE(SavePrintSettings());
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsPresent);
  // The factor route prints on the printer's own paper; the drawing stores 0, a paper of its range.
  EXPECT_EQ(PlotPaperInUse(), -1);
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), 0);
  // A table paper stored afterwards (a macro, a plot layout) is the paper from then on.
  DrawingSettings().SetPlotPaperIndex(5);
  EXPECT_EQ(PlotPaperInUse(), 5);
  DrawingSettings().SetPlotPaperIndex(0);
  EXPECT_EQ(PlotPaperInUse(), -1);
  const std::vector<std::string> expected(std::begin(kPrintAttributeNames), std::end(kPrintAttributeNames));
  EXPECT_EQ(ChainNames(), expected);

  ASSERT_EQ(drawing.Reopen(), 0);
  // Copied by value, because PrintSetup() returns a reference to the global setup, which the load
  // below refills.
  const PrintSetupType saved = PrintSetup();
  PrintState() = TPrintState{};
  LoadPrintSettings(true);
  const PrintSetupType& s = PrintSetup();
  EXPECT_EQ(s.SettingsState, kSettingsPresent);
  EXPECT_EQ(s.PrnName, saved.PrnName);
  EXPECT_EQ(s.PrnNameTo, saved.PrnNameTo);
  EXPECT_EQ(s.SzIndex, saved.SzIndex);
  EXPECT_EQ(s.SzIndexTo, saved.SzIndexTo);
  EXPECT_EQ(s.DvRot, saved.DvRot);
  EXPECT_EQ(s.DvRotTo, saved.DvRotTo);
  EXPECT_EQ(s.LayoutRot, saved.LayoutRot);
  EXPECT_EQ(s.PaperW, saved.PaperW);
  EXPECT_EQ(s.PaperL, saved.PaperL);
  EXPECT_EQ(s.UnitsEng, saved.UnitsEng);
  EXPECT_EQ(s.Scale, saved.Scale);
  EXPECT_EQ(s.Factor, saved.Factor);
  EXPECT_EQ(s.FSzIndex, saved.FSzIndex);
  EXPECT_EQ(s.DrvIndex, saved.DrvIndex);
  // Factor is a percentage, so 250 gives 2.5.
  EXPECT_FLOAT_EQ(PrintState().PlotFactor, 2.5f);
  // The device name carries a closing NUL inside the string: its length is 6, and a comparison
  // with plain "Laser" would fail.
  EXPECT_EQ(PrintState().PrintDeviceName, std::string("Laser") + '\0');
  EXPECT_EQ(PrintState().PrinterDpiX, 600);  // the factor route prints on "PDF"

  // A second save updates in place.
  PrintSetup().Factor = 50;
  ASSERT_TRUE(SavePrintSettings());
  EXPECT_EQ(ChainNames(), expected);
  std::int32_t factor = 0;
  ASSERT_TRUE(ReadIntegerAttribute("VX-Factor", factor));
  EXPECT_EQ(factor, 50);
}

TEST_F(PrintSettingsTest, PartlyReadSetIsCompletedNotDuplicated) {
  FillSetup();
  ASSERT_TRUE(SavePrintSettings());
  // One missing name is enough for the load to report the whole set as not loaded.
  DeleteDrawingAttribute("VX-Factor");
  PrintState() = TPrintState{};
  LoadPrintSettings(true);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsNotLoaded);
  EXPECT_EQ(PrintSetup().PrnName, "Laser");  // what was read so far stays
  EXPECT_EQ(PrintSetup().Scale, kRouteFactor);

  PrintSetup().Factor = 75;
  // The save has to add the missing attribute and update those still there. Adding the full set
  // again would leave names twice, which the count of each name would show.
  ASSERT_TRUE(SavePrintSettings());
  std::vector<std::string> names = ChainNames();
  ASSERT_EQ(names.size(), std::size_t{kPrintAttributeCount});
  for (const char* name : kPrintAttributeNames) EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  PrintState() = TPrintState{};
  LoadPrintSettings(true);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsPresent);
  EXPECT_EQ(PrintSetup().Factor, 75);
}

TEST_F(PrintSettingsTest, MissingPrinterKeepsTheDrawingsSettings) {
  FillSetup();
  PrintSetup().PrnName = "Kancelar";
  ASSERT_TRUE(SavePrintSettings());
  ASSERT_EQ(drawing.Reopen(), 0);
  PrintState() = TPrintState{};
  // The library has no such printer, so the load changes the setup in memory only and the stored
  // name survives.
  LoadPrintSettings(true);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsPrinterMissing);
  EXPECT_EQ(PrintSetup().PrnName, "PDF");  // this run prints on the default printer
  EXPECT_EQ(ChainNames().size(), std::size_t{kPrintAttributeCount});
  std::string name;
  ASSERT_TRUE(ReadStringAttribute("VX-PrnName", name));
  EXPECT_EQ(name, "Kancelar");

  // Confirming the setup here overwrites them.
  ASSERT_TRUE(SavePrintSettings());
  ASSERT_TRUE(ReadStringAttribute("VX-PrnName", name));
  EXPECT_EQ(name, "PDF");
  EXPECT_EQ(ChainNames().size(), std::size_t{kPrintAttributeCount});
}

TEST_F(PrintSettingsTest, NewDrawingTakesTheDefaultPrinter) {
  DrawingSettings().SetPlotPaperIndex(7);
  PrintSetup().Scale = kRouteFactor;
  // With false, a drawing without stored settings is left unfilled. With true the defaults are
  // taken, the state becomes kSettingsPresent although the chain is empty, and the factor route
  // set above gives way to the presentation route.
  LoadPrintSettings(false);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsNotLoaded);
  EXPECT_TRUE(PrintSetup().PrnName.empty());

  LoadPrintSettings(true);
  const PrintSetupType& s = PrintSetup();
  EXPECT_EQ(s.SettingsState, kSettingsPresent);
  EXPECT_EQ(s.PrnName, "PDF");
  EXPECT_EQ(s.PrnNameTo, "PDF");
  EXPECT_EQ(s.DvRot, 1);  // the PDF printer holds its page landscape
  EXPECT_NEAR(s.PaperW, 297, 0.01);
  EXPECT_NEAR(s.PaperL, 210, 0.01);
  EXPECT_EQ(s.Scale, kRoutePresentation);
  EXPECT_TRUE(ChainNames().empty());  // nothing is stored until the setup is confirmed
}

TEST_F(PrintSettingsTest, AttributeValuesAreCutToTheirFields) {
  const std::string longName(100, 'P');
  ASSERT_TRUE(AddStringAttribute("VX-PrnName-and-more", longName));
  std::string value;
  // Names are cut to 12 characters and string values to 80, so the record is found under the
  // shortened name.
  ASSERT_TRUE(ReadStringAttribute("VX-PrnName-a", value));
  EXPECT_EQ(value, std::string(80, 'P'));
  ASSERT_TRUE(AddIntegerAttribute("VX-DvRot", 3));
  std::uint8_t flag = 0;
  // The byte is read as a flag, so the stored 3 comes back as 1.
  ASSERT_TRUE(ReadByteAttribute("VX-DvRot", flag));
  EXPECT_EQ(flag, 1);
  // An update does not create: VX-PaperW was never added, so the call fails.
  EXPECT_FALSE(UpdateRealAttribute("VX-PaperW", 1));

  ASSERT_TRUE(SetPenTableAttr("/pens/A.PEN"));
  ASSERT_TRUE(SetPenTableAttr("/pens/B.PEN"));
  std::string pen;
  GetPenTableName(pen);
  EXPECT_EQ(pen, "/pens/B.PEN");
  // VX-DvRot belongs to the print set and goes. The shortened name and the pen table do not belong
  // to it and stay, the pen table once although it was set twice.
  DeletePrintAttributes();
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"VX-PrnName-a", "VX-PenTable"}));
}

}  // namespace
}  // namespace kv
