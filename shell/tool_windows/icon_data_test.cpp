// The shipped icon bars (data/LOGO): the icon-menu file's records name shipped sets, the commands
// that have a set find it through the mode table, and every set loads whole, its buttons pressing
// a menu key of the command with a glyph of its own.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/input/keyboard_macros.h"
#include "engine/core/mode_table.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/source_dir.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"
#include "shell/tool_windows/icon_bars_state.h"

namespace kv {
namespace {

// The path ends without a slash, so callers add their own: "/KVIKONY.DAT" to read the record file,
// "/" to hand the folder to LoadBars.
std::string IconDataFolder() { return kv::testing::FindSourceDir() + "/data/LOGO"; }

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char may hold for bytes above 127.
std::string IconDataUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The sets shipped, by upper-case base name.
std::set<std::string> IconDataShippedSets() {
  std::set<std::string> sets;
  for (const auto& entry : std::filesystem::directory_iterator(IconDataFolder())) {
    const std::string name = entry.path().filename().string();
    // The length test comes first: a name under four characters would make the substr start wrap
    // round and throw. A file called just ".MNU" is left out too, as its base name would be empty.
    // "Zoom.mnu" gives "ZOOM".
    if (name.size() > 4 && IconDataUpper(name.substr(name.size() - 4)) == ".MNU")
      sets.insert(IconDataUpper(name.substr(0, name.size() - 4)));
  }
  return sets;
}

// Records count from 1, so record 1 starts at byte 0 of the file. The name is padded with blanks,
// which are cut here. For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0,
// so the result is empty. The file must be long enough for the record, as substr throws when its
// start lies past the end.
std::string IconDataRecordName(const std::string& file, int record) {
  const std::string name = file.substr(static_cast<std::size_t>((record - 1) * kIconRecordSize + kIconRecordNameOffset),
                                       kIconRecordNameLength);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

TEST(ShippedIconData, EveryRecordNamesAShippedSetOrIsBlank) {
  const std::string file = kv::testing::ReadFileBytes(IconDataFolder() + "/KVIKONY.DAT");
  // A hard stop, because the loops below index the file by record and byte without checking its
  // length again.
  ASSERT_EQ(file.size(), 130u * kIconRecordSize);
  const std::set<std::string> sets = IconDataShippedSets();
  std::set<std::string> named;
  for (int record = 1; record <= 130; ++record) {
    const std::string name = IconDataRecordName(file, record);
    if (!name.empty()) {
      EXPECT_TRUE(sets.count(IconDataUpper(name))) << "record " << record << " names " << name;
      named.insert(IconDataUpper(name));
    }
    // The name field must hold printable ASCII, blanks included, and the rest of the record must
    // be zero bytes. Padding the name with zeros would therefore fail.
    for (int byte = 0; byte < kIconRecordSize; ++byte) {
      const char c = file[static_cast<std::size_t>((record - 1) * kIconRecordSize + byte)];
      if (byte >= kIconRecordNameOffset && byte < kIconRecordNameOffset + kIconRecordNameLength) {
        EXPECT_TRUE(c >= ' ' && c <= '~') << "record " << record << " byte " << byte;
      } else {
        EXPECT_EQ(c, 0) << "record " << record << " byte " << byte;
      }
    }
  }
  // The loop has shown that the names found are among the shipped sets; equality adds the other
  // direction. Both sides are upper-case, so the spelling of file names and records may differ in
  // case.
  EXPECT_EQ(named, sets) << "a shipped set that no record names";
  // Every mode of the table points at a record of the file.
  for (const TIconBarEntry& entry : IconBarTable()) EXPECT_TRUE(entry.record >= 1 && entry.record <= 130);

  // Several modes may share one set, as the four CIRCLE modes do. Modes 100 and 1105 expect an
  // empty name: their record must exist and be blank, since whatever IconBarRecord returns is used
  // to cut the name out of the file.
  const struct {
    std::int16_t mode;
    const char* set;
  } commands[] = {{500, "MOVE"},   {501, "COPY"},   {507, "GRID"},   {512, "ZOOM"},   {515, "SNAP"},
                  {536, "VIEWS"},  {569, "ORTHO"},  {361, "CIRCLE"}, {364, "CIRCLE"}, {367, "CIRCLE"},
                  {371, "CIRCLE"}, {100, ""},       {1105, ""}};
  for (const auto& c : commands) EXPECT_EQ(IconDataRecordName(file, IconBarRecord(c.mode)), c.set) << c.mode;
}

// A tool bar that keeps what it was given.
class IconDataBar final : public TIconBarView {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void ClearButtons() override { buttons.clear(), separators = 0; }
  void SetCaption(std::string_view ansi) override { caption = ansi; }
  void AddSeparator() override { ++separators; }
  // Buttons are kept in the order they arrive, separators only as a count. The test finds the menu
  // item behind a button through the button's tag, not through its place in this list.
  bool AddButton(const TIconButtonLook& button) override {
    buttons.push_back(button);
    return true;
  }
  int ButtonDown(int) override { return -1; }
  bool ToggleButton(int) override { return false; }
  void PostShowMenu(const std::string&) override {}
  std::string caption;
  std::vector<TIconButtonLook> buttons;
  int separators = 0;
};

// Stands in for the dock and owns what AddBar creates. The three vectors grow together, so index i
// means the same bar in names, views and states. The unique_ptr elements keep the returned state's
// address valid while the vectors grow, until FreeBars.
class IconDataDock final : public TIconBarSetView {
 public:
  void BeginDockUpdate() override {}
  void EndDockUpdate() override {}
  TIconsState* AddBar(const std::string& objectName) override {
    names.push_back(objectName);
    views.push_back(std::make_unique<IconDataBar>());
    states.push_back(std::make_unique<TIconsState>(""));
    // The state gets its view before it is handed back, so what is loaded into the state
    // afterwards can reach the view.
    states.back()->SetToolBar(views.back().get());
    return states.back().get();
  }
  // States go before views because a state was given a bare pointer to its view. The member order
  // below gives the same sequence on destruction, as the last declared is destroyed first.
  void FreeBars() override { names.clear(), states.clear(), views.clear(); }
  bool IsBarVisible(int) override { return false; }
  void SetBarVisible(int, bool) override {}
  void ClearMenu() override {}
  void AddMenuEntry(std::string_view, bool) override {}
  void SetMenuEnabled(bool) override {}
  bool MenuEntryChecked(int) override { return false; }
  void SetMenuEntryChecked(int, bool) override {}
  std::vector<std::string> names;
  std::vector<std::unique_ptr<IconDataBar>> views;
  std::vector<std::unique_ptr<TIconsState>> states;
};

TEST(ShippedIconData, EverySetLoadsAsABarWhoseButtonsPressACommandKey) {
  // The dock is declared before the bars that refer to it, so it outlives them.
  IconDataDock dock;
  TIconBarsState bars(dock);
  EXPECT_EQ(bars.LoadBars(IconDataFolder() + "/"), "");
  ASSERT_EQ(static_cast<std::size_t>(bars.BarCount()), IconDataShippedSets().size());
  for (int i = 0; i < bars.BarCount(); ++i) {
    const TIconsState& state = *bars.Bar(i);
    const IconDataBar& view = *dock.views[static_cast<std::size_t>(i)];
    SCOPED_TRACE(state.FileName());
    EXPECT_EQ(dock.names[static_cast<std::size_t>(i)], "IB" + state.BaseName());
    EXPECT_EQ(state.LastError(), "");
    EXPECT_FALSE(view.caption.empty());
    // Tells that no item was dropped on the way to the view: with 9 buttons and 2 separators the
    // state must hold 11 items.
    EXPECT_EQ(state.ItemCount(), static_cast<int>(view.buttons.size()) + view.separators);
    ASSERT_GE(view.buttons.size(), 2u);
    std::set<std::int16_t> keys;
    for (const TIconButtonLook& button : view.buttons) {
      const TMenuItemState& item = state.Items()[static_cast<std::size_t>(button.tag)].second;
      EXPECT_FALSE(button.hint.empty());
      // Its own glyph, 16 pixels square, not the built-in default.
      ASSERT_FALSE(button.glyphPath.empty()) << item.image;
      const std::string png = kv::testing::ReadFileBytes(button.glyphPath);
      ASSERT_GE(png.size(), 24u) << button.glyphPath;
      EXPECT_EQ(png.substr(1, 3), "PNG");
      // In a PNG the width and height are big-endian 32-bit numbers at bytes 16 to 23, hence the
      // size check of 24 above. Hex 10 is 16 pixels. The length 8 is passed explicitly because the
      // literal begins with a zero byte and would otherwise give an empty string.
      EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x10\0\0\0\x10", 8)) << button.glyphPath;
      // One keyboard macro of one menu key, none pressed twice in a set.
      ASSERT_EQ(item.actions.size(), 1u);
      EXPECT_EQ(item.actions[0].first, "sendkavrelmacro");
      const std::vector<std::int16_t> expanded = ExpandKeyboardMacro("A" + item.actions[0].second);
      ASSERT_EQ(expanded.size(), 1u) << item.actions[0].second;
      EXPECT_GT(FunctionKeyIndex(expanded[0]), 0) << item.actions[0].second;
      // insert reports false for a key already present. The set of keys is made anew for each bar,
      // so two bars may use the same key.
      EXPECT_TRUE(keys.insert(expanded[0]).second) << item.actions[0].second;
    }
    // The last button leaves the command (Shift+F10).
    EXPECT_TRUE(keys.count(FunctionKeyCode(20)));
  }
}

}  // namespace
}  // namespace kv
