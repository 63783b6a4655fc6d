/*
 * Runs the browser settings against a real INI file in a temporary folder. Store puts raw text
 * into the file, Open builds settings with the browser's defaults and section, and Stored reads a
 * key back from disk. Since the settings read the file when constructed, Store has to come before
 * Open.
 */
#include "catalogue/browser/window_settings.h"

#include <gtest/gtest.h>

#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class BrowserSettings : public ::testing::Test {
 protected:
  kv::testing::TTempFolder folder{"kv_btlsettings"};
  // Initialised from folder, so it must stay declared after it.
  std::string ini = folder.Path("Kavrel32.ini");

  void Store(const std::string& text) { kv::testing::WriteFileBytes(ini, text); }
  TBtlSettings Open() {
    TBtlSettings settings(ini);
    SetBrowserDefaults(settings);
    settings.SetSection("WindowBrowser");
    return settings;
  }
  // Loads the file afresh, so it sees what was really saved and not what a settings object holds
  // in memory. A missing key comes back as "-".
  std::string Stored(const std::string& key) {
    platform::TIniFile file;
    file.Load(ini);
    return file.ReadString("WindowBrowser", key, "-");
  }
};

TEST_F(BrowserSettings, AStoredWindowIsBroughtOntoTheDesktop) {
  const std::string width = platform::Utf8ToAnsi("Šířka"), height = platform::Utf8ToAnsi("Výška");
  struct Case {
    const char* what;
    int left, top, w, h;
    int wantLeft, wantTop, wantW, wantH;
    bool changed;
  };
  // Each case breaks at most one edge, which shows that the other direction keeps its stored place
  // and size. A negative left is only set to 0 and keeps its width of 700; past the right edge the
  // width falls back to 640.
  const Case cases[] = {
      {"left of the desktop", -20, 10, 700, 500, 0, 10, 700, 500, true},
      {"beyond the right edge", 1500, 10, 700, 500, (1280 - 640) / 2, 10, 640, 500, true},
      {"below the bottom edge", 10, 900, 700, 500, 10, (1024 - 480) / 2, 700, 480, true},
      {"fitting", 100, 50, 700, 500, 100, 50, 700, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store("[WindowBrowser]\r\nLeft=" + std::to_string(c.left) + "\r\nTop=" + std::to_string(c.top) + "\r\n" + width +
          "=" + std::to_string(c.w) + "\r\n" + height + "=" + std::to_string(c.h) + "\r\nSplitV=100\r\nSplitH=120\r\n");
    TBtlSettings settings = Open();
    std::int32_t l, t, w, h;
    settings.Read(l, t, w, h);
    EXPECT_EQ(settings.Validate(l, t, w, h, 1280, 1024), c.changed);
    EXPECT_EQ(l, c.wantLeft);
    EXPECT_EQ(t, c.wantTop);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
    // A moved window comes back with its splitters where they start.
    EXPECT_EQ(settings.ReadSplitV(), c.changed ? 265 : 100);
    EXPECT_EQ(settings.ReadSplitH(), c.changed ? 290 : 120);
  }
}

TEST_F(BrowserSettings, MissingFileGivesDefaultsAndWritesUseTheCzechKeys) {
  TBtlSettings settings = Open();
  std::int32_t l, t, w, h;
  settings.Read(l, t, w, h);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(settings.ReadSplitH(), 290);
  settings.Write(5, 6, 700, 600);
  settings.WriteSplitV(300);
  EXPECT_EQ(Stored(platform::Utf8ToAnsi("Šířka")), "700");
  EXPECT_EQ(Stored(platform::Utf8ToAnsi("Výška")), "600");
  EXPECT_EQ(Stored("SplitV"), "300");
  // A second object reads the file anew, which proves the values reached the disk.
  TBtlSettings again = Open();
  again.Read(l, t, w, h);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(t, 6);
  EXPECT_EQ(again.ReadSplitV(), 300);
}

TEST_F(BrowserSettings, NoSectionRaisesWithItsText) {
  // Built without Open, so no section is set.
  TBtlSettings settings(ini);
  const std::string text = "Položka ceny pro atribut \"Section\" je neplatná.";
  std::int32_t l = 0, t = 0, w = 0, h = 0;
  const auto expectRaised = [&](auto&& call) {
    try {
      call();
      // Reached only when the call did not raise; without it such a call would pass unnoticed.
      ADD_FAILURE() << "no ESettings";
    } catch (const ESettings& e) {
      EXPECT_EQ(e.what(), text);
    }
  };
  expectRaised([&] { settings.Read(l, t, w, h); });
  expectRaised([&] { settings.WriteSplitH(1); });
  expectRaised([&] { settings.Validate(l, t, w, h, 800, 600); });
  expectRaised([&] { settings.SetSection(""); });
  // The refused WriteSplitH must not have left anything in the file.
  EXPECT_FALSE(kv::testing::ReadFileBytes(ini).size());
}

}  // namespace
}  // namespace kv
