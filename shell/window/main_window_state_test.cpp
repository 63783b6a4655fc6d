// The main window's state: the device configuration put in order, options and placement kept in
// the INI file, the font size, the warnings.
#include "shell/window/main_window_state.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Each case checks the same bytes twice: first through the function that works on a string, then
// through a real file in a folder of its own, where the inode tells a replaced file from an
// untouched one.
TEST(NormaliseDeviceConfig, PutsTheFileInOrderAndRewritesOnlyAChangedOne) {
  struct TCase {
    const char* what;
    std::string before;
    std::string after;  // empty: unchanged
  };
  const TCase cases[] = {
      {"no [ROOT] line: inserted first",
       "DEVICE1=VEZUR32\r\nDEVICE2=VUVEZU32\r\n",
       "[ROOT]\r\nDEVICE1=VEZUR32\r\nDEVICE2=VUVEZU32\r\n"},
      {"a [KAVREL] line: that line alone goes",
       "[ROOT]\r\nDEVICE1=VEZUR32\r\n[KAVREL]\r\nDEVICE2=VUVEZU32\r\n",
       "[ROOT]\r\nDEVICE1=VEZUR32\r\nDEVICE2=VUVEZU32\r\n"},
      {"no DEVICE1 nor DEVICE2: the standard drivers",
       "[ROOT]\r\nFONTNAME=ROMAN\r\n",
       "[ROOT]\r\nFONTNAME=ROMAN\r\nDEVICE1=VEZUR32\r\nDEVICE2=VUVEZU32\r\n"},
      {"an empty DEVICE1 is no missing one", "[ROOT]\r\nDEVICE1=\r\nDEVICE2=X\r\n", ""},
      {"a file in order", "[ROOT]\r\nDEVICE1=VEZUR32\r\nDEVICE2=VUVEZU32\r\n", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty `after` stands for the input itself, so the case with a bare DEVICE1= expects its
    // own bytes back, with no standard drivers added.
    const std::string expected = c.after.empty() ? c.before : c.after;
    EXPECT_EQ(NormalisedDeviceConfig(c.before), expected);
    testing::TTempFolder folder("kv_devcfg");
    const std::string file = folder.Path("vxad.cfg");
    folder.Write("vxad.cfg", c.before);
    struct stat before {};
    ::stat(file.c_str(), &before);
    const ino_t inode = before.st_ino;
    // True also covers a file that needed no change. A failure ends the whole test here, since the
    // reads below would then prove nothing.
    ASSERT_TRUE(NormaliseDeviceConfig(file));
    EXPECT_EQ(testing::ReadFileBytes(file), expected);
    struct stat after {};
    ::stat(file.c_str(), &after);
    // A file in order is left alone; a changed one is replaced whole, never written in place.
    EXPECT_EQ(after.st_ino == inode, c.after.empty());
  }
  testing::TTempFolder folder("kv_devcfg");
  // A file that is not there counts as a failure, unlike one that is already in order.
  EXPECT_FALSE(NormaliseDeviceConfig(folder.Path("missing.cfg")));
}

TEST(MainWindowOptions, ReadWithDefaultsAndTheHintHidePauseNeverWritten) {
  platform::TIniFile empty = platform::TIniFile::FromBytes("");
  const TMainWindowOptions d = LoadMainWindowOptions(empty);
  EXPECT_EQ(d.hintPause, 500);
  EXPECT_TRUE(d.showHint);
  EXPECT_EQ(d.hintHidePause, 2500);
  EXPECT_EQ(d.snapMarkSize, 5);
  // Joined by OR, a single flag that defaults to true is enough to fail the check.
  EXPECT_FALSE(d.showRefPoint || d.virtualIntersections || d.showSnapType);

  platform::TIniFile ini = platform::TIniFile::FromBytes(
      "[MainWindow]\r\nHintPause=800\r\nShowHint=0\r\nHintHidePause=4000\r\nShowRefPoint=1\r\n"
      "VirtuelleSchnittPunkte=1\r\nFangTypAnzeigen=1\r\nFangMarkSize=x\r\n");
  // Apart from FangMarkSize, the values in this file differ from their defaults, so a key read
  // under a wrong name would show up as its default.
  TMainWindowOptions o = LoadMainWindowOptions(ini);
  EXPECT_EQ(o.hintPause, 800);
  EXPECT_FALSE(o.showHint);
  EXPECT_EQ(o.hintHidePause, 4000);
  EXPECT_TRUE(o.showRefPoint && o.virtualIntersections && o.showSnapType);
  EXPECT_EQ(o.snapMarkSize, 5) << "a value that is no number";

  platform::TIniFile written = platform::TIniFile::FromBytes("");
  // 9999 is neither the default nor the value read above, and saving must still leave no key
  // behind: the next load falls back to 2500.
  o.hintHidePause = 9999;
  SaveMainWindowOptions(written, o);
  EXPECT_FALSE(written.KeyExists("MainWindow", "HintHidePause"));
  const TMainWindowOptions back = LoadMainWindowOptions(written);
  EXPECT_EQ(back.hintPause, 800);
  EXPECT_FALSE(back.showHint);
  EXPECT_TRUE(back.showRefPoint);
}

TEST(WindowPlacement, AMaximisedWindowKeepsItsNormalRectangle) {
  const TScreenRect screen{0, 0, 1920, 1080};
  platform::TIniFile ini = platform::TIniFile::FromBytes("");
  // With nothing stored, the screen handed in serves as the window's rectangle.
  TWindowPlacement p = LoadWindowPlacement(ini, "MainWindow", screen);
  EXPECT_EQ(p.rect, screen);
  EXPECT_FALSE(p.maximized);
  SaveWindowPlacement(ini, "MainWindow", {{100, 50, 800, 600}, false});
  // This save brings the full-screen rectangle along with the flag. If it replaced 100, 50, 800,
  // 600, restoring the window would have no normal size to go back to.
  SaveWindowPlacement(ini, "MainWindow", {{0, 0, 1920, 1080}, true});
  p = LoadWindowPlacement(ini, "MainWindow", screen);
  EXPECT_TRUE(p.maximized);
  EXPECT_EQ(p.rect, (TScreenRect{100, 50, 800, 600}));
}

TEST(WindowPlacement, AWindowOffEveryScreenMovesOntoThePrimary) {
  const TScreenRect primary{0, 0, 1920, 1080};
  const std::vector<TScreenRect> screens = {primary, {1920, 0, 1280, 1024}};
  // The window spans 2000 to 2800, inside the second screen's 1920 to 3200, so it stays where it
  // is.
  EXPECT_EQ(PlaceOnScreens({2000, 100, 800, 600}, screens, primary), (TScreenRect{2000, 100, 800, 600}));
  // 4000 lies beyond the last right edge, 3200. The window keeps its size and is centred on the
  // primary: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(PlaceOnScreens({4000, 100, 800, 600}, screens, primary), (TScreenRect{560, 240, 800, 600}));
  // A window larger than the primary is cut down to it, so it ends up as exactly that screen.
  EXPECT_EQ(PlaceOnScreens({-5000, -5000, 4000, 3000}, screens, primary), primary);
  // An empty rectangle is raised to a width of 1.
  EXPECT_EQ(PlaceOnScreens({10, 10, 0, 0}, screens, primary).width, 1);
}

TEST(MainWindowFont, TheSizeIsKeptBetweenFiveAndThirteen) {
  // 3 is raised to 5, 20 lowered to 13 and 9 passes through. The last row has no key, so the
  // fallback of 8 given to ReadFontSize comes back.
  const struct {
    const char* file;
    int size;
  } cases[] = {{"[GDI]\r\nGroesse=3\r\n", 5}, {"[GDI]\r\nGroesse=20\r\n", 13}, {"[GDI]\r\nGroesse=9\r\n", 9}, {"", 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFontSize(platform::TIniFile::FromBytes(c.file), 8), c.size) << c.file;
  }
}

TEST(MainWarning, EachCodeShowsItsTextUnderTheCaption) {
  testing::FreshContext fresh;
  // Collects the boxes in the order they are shown: boxes[0] belongs to code 20, boxes[1] to code
  // 99.
  testing::FakeMessageBoxes boxes;
  ShowMainWarning(20);
  ShowMainWarning(99);
  ASSERT_EQ(boxes.boxes.size(), 2U);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Změna režimu stěn není v této chvíli možná!");
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].caption), "Aplikační chyba");
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[1].text), "Neznámá chyba!");
  // Codes and text numbers do not run in step (1 gives 2003, 3 gives 2002), so each pair is
  // spelled out.
  const struct {
    int code, text;
  } table[] = {{1, 2003}, {2, 2004}, {3, 2002}, {4, 2005}, {6, 2006}, {7, 2009}, {10, 2007}, {5, 2001}};
  for (const auto& t : table) EXPECT_EQ(MainWarningText(t.code), t.text) << t.code;
}

}  // namespace
}  // namespace kv
