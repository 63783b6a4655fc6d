/*
 * Drives TInfoState with a view that paints nothing and records icon loads and shown texts in
 * order, so a test sees both the state's result and how often the view was called. The fixture's
 * fake drawing files play the background save through saveRunning. The tests call the state
 * directly, except the last, which goes through ShowStatusText and a status port that forwards to
 * the state.
 */
#include "shell/tool_windows/info_state.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"
#include "shell/tool_windows/input_state.h"

namespace kv {
namespace {

// Six pixels a character; every icon load and every text shown, in order.
class TRecordedInfoLine final : public TInfoLineView {
 public:
  int TextWidth(std::string_view oem) override { return static_cast<int>(oem.size()) * 6; }
  int PanelWidth() override { return panel; }
  void SetPanelWidth(int width) override { panel = width; }
  void ShowInfoIcon(int kind) override { icons.push_back(kind); }
  void ShowInfoText(std::string_view oem) override { texts.emplace_back(oem); }

  // Wide enough that nothing is cut by accident: 340 - 25 - 30 = 285 px take 47 characters whole.
  int panel = 340;
  std::vector<int> icons;
  std::vector<std::string> texts;
};

struct TInfoLineFixture {
  testing::FreshContext context;
  testing::FakeDrawingFiles files;
  TRecordedInfoLine view;
  TInfoState state{view};
};

TEST(InfoLine, ABackgroundSaveShowsTheBusyIconUntilItEnds) {
  TInfoLineFixture f;
  f.state.Bind();
  f.files.saveRunning = true;
  // The first kind turns into busy and loads that icon; the other two turn into busy as well, find
  // it already shown and load nothing.
  for (int kind : {kInfoIconWarning, kInfoIconError, kInfoIconInfo}) f.state.SetIcon(kind);
  EXPECT_EQ(f.state.IconKind(), kInfoIconBusy);
  f.files.saveRunning = false;
  f.state.SetIcon(kInfoIconWarning);
  EXPECT_EQ(f.view.icons, (std::vector<int>{kInfoIconInfo, kInfoIconBusy, kInfoIconWarning}))
      << "loaded at the start, once for the whole save, then the message's own";
}

TEST(InfoLine, AnIconIsLoadedOnlyWhenItsKindChanges) {
  TInfoLineFixture f;
  // Bind is not called, so no start icon is recorded; a repeat or an ignored kind leaves the
  // recorder untouched, while going from 2 back to 0 loads again.
  for (int kind : {0, 1, 1, 2, 2, 2, 0, 7, -1, 3, 3}) f.state.SetIcon(kind);
  EXPECT_EQ(f.view.icons, (std::vector<int>{1, 2, 0, 3})) << "0 is shown from the start; 7 and -1 are no kinds";
}

TEST(InfoLine, TextsAreShownAppendedAndFittedWithoutTouchingTheIcon) {
  TInfoLineFixture f;
  f.state.SetIcon(kInfoIconError);
  // Drops the error icon's load, so the empty list at the end speaks for the text calls alone.
  f.view.icons.clear();
  // The literal is split because the e after \x9f would be read as a further hex digit.
  f.state.SetText("Vrstva zam\x9f" "ena");  // CP852 as the core sends it
  f.state.AppendText("(L1)");
  EXPECT_EQ(f.state.Text(), "Vrstva zam\x9f" "ena (L1)");
  EXPECT_EQ(f.view.texts.back(), f.state.Text());

  f.view.panel = 100;  // 100 - 25 - 10 = 65 px hold 10 characters
  f.state.AppendText("nelze kreslit");
  // Ten characters take 60 px, eleven would take 66; four of the ten give way to the blank and
  // dots.
  EXPECT_EQ(f.view.texts.back(), "Vrstva ..." ) << "the appended text is fitted like any other";
  EXPECT_EQ(f.state.Text(), "Vrstva zam\x9f" "ena (L1) nelze kreslit");
  EXPECT_TRUE(f.view.icons.empty());
}

TEST(InfoLine, TheGripShowsACutTextWholeAgain) {
  TInfoLineFixture f;
  f.view.panel = 120;
  f.state.SetText(std::string(20, 'x'));  // 120 px: needs 175
  // 120 - 25 - 10 = 85 px hold 14 characters, of which four make room for the ending.
  EXPECT_EQ(f.view.texts.back(), std::string(10, 'x') + " ...");
  f.state.GripDown(1);
  // 120 + 56 - 1 = 175, exactly the width needed; one pixel less would still cut the text.
  f.state.GripMove(56);
  f.state.GripUp();
  EXPECT_EQ(f.view.panel, 175);
  EXPECT_EQ(f.view.texts.back(), std::string(20, 'x'));
  f.state.GripDown(4);
  f.state.GripMove(-500);
  // 24 is the width of the cut ending, so the drag stops at 25 + 48 + 10 = 83 instead of a
  // negative width.
  EXPECT_EQ(f.view.panel, kLineIconWidth + 2 * 24 + 10);
}

TEST(InfoLine, MessagesShowTheirTextWithTheKindAsked) {
  TInfoLineFixture f;
  Hooks().messageText = [](int n) { return "zprava " + std::to_string(n); };
  struct TCase {
    void (TInfoState::*show)(int);
    int kind;
  };
  // Information comes last because the line starts with that icon: after an error it has to change
  // for the check to pass.
  for (const TCase c : {TCase{&TInfoState::ShowWarning, kInfoIconWarning}, TCase{&TInfoState::ShowError, kInfoIconError},
                        TCase{&TInfoState::ShowInfo, kInfoIconInfo}}) {
    (f.state.*c.show)(1008);
    EXPECT_EQ(f.state.IconKind(), c.kind);
    EXPECT_EQ(f.state.Text(), "zprava 1008");
  }
}

TEST(InfoLine, AStringTableTextComesInTheOemCodePage) {
  TInfoLineFixture f;
  f.state.SetIcon(kInfoIconError);
  const int id = 2706;
  // An empty text would let the comparison below pass without proving anything.
  ASSERT_FALSE(platform::ResourceString(id).empty());
  f.state.ShowResourceText(id);
  EXPECT_EQ(f.state.Text(), platform::AnsiToOem(platform::ResourceString(id)));
  EXPECT_EQ(f.state.IconKind(), kInfoIconInfo);
}

// The info line as the status port serves it, as the main window forwards it.
class TInstalledInfoLine final : public testing::TPortFake<TStatusPort> {
 public:
  explicit TInstalledInfoLine(TInfoState& state) : state_(state) {}
  bool HasStatusBar() override { return false; }
  void SetStatusBarField(TStatusBarField, std::string_view) override {}
  void SetGaugePercent(int) override {}
  void SetGaugeBackground(std::uint8_t, std::uint8_t, std::uint8_t) override {}
  bool HasInfoLine() override { return true; }
  void SetInfoText(std::string_view text) override { state_.SetText(text); }
  void SetInfoIcon(int kind) override { state_.SetIcon(kind); }
  void ShowInputLine(std::string_view) override {}
  bool HasInputLine() override { return false; }
  void SetInputLineText(std::string_view) override {}
  std::string InputLineText() override { return {}; }
  void ShowMenuName(std::string_view) override {}
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  void FillProgressBand(int, int, int, int, int) override {}

 private:
  TInfoState& state_;
};

TEST(InfoLine, StatusTextsOfKindsTwoAndFour) {
  TInfoLineFixture f;
  TInstalledInfoLine installed(f.state);
  f.state.SetIcon(kInfoIconWarning);
  ShowStatusText(kStatusInfo, "hotovo");
  EXPECT_EQ(f.state.Text(), "hotovo");
  EXPECT_EQ(f.state.IconKind(), kInfoIconWarning) << "kind 2 leaves the icon";
  ShowStatusText(kStatusError, "chyba");
  EXPECT_EQ(f.state.Text(), "chyba");
  EXPECT_EQ(f.state.IconKind(), kInfoIconError);
  f.files.saveRunning = true;
  ShowStatusText(kStatusError, "chyba");
  EXPECT_EQ(f.state.IconKind(), kInfoIconBusy);
}

}  // namespace
}  // namespace kv
