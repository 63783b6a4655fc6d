// The hard-copy key inside the console's line editor: printing's hard copy reads the console's
// cells through the text console port, and the edit goes on afterwards.
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "annotation/testing/shipped_messages.h"
#include "engine/input/event_layer.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "output/hardcopy/hardcopy_key.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/console_ports.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {

// Runs the console line editor on a scripted key queue and presses the hard-copy key in mid-edit.
// Keys hands out the script from the front and returns 0 once it is empty, so a script has to end
// with the key that closes the edit, here 13. The test edits the same text under two values of
// hardCopyOption, then compares the file written by the second with the screen cells read back
// through GetCrtChar.
class Keys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    if (script.empty()) return 0;
    const std::int16_t key = script.front();
    script.pop_front();
    return key;
  }
  std::deque<std::int16_t> script;
};

TEST(ConsoleHardCopy, TheKeyInTheLineEditorWritesTheConsolesCellsAsText) {
  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_console_hardcopy"};
  Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
    const auto found = texts.find(n);
    return found == texts.end() ? std::string() : found->second;
  };
  Sys().msgDelimiter = '~';
  InstallConsolePorts();
  InstallHardcopyKey();
  SetConfiguredPath(9, folder.Dir() + "/");
  SetHardcopyTicksSource([] { return 77; });
  InitCrt(true, 0);
  TTextWindow w;
  InitTextWindow(w, 10, 5, 50, 9, "~Kopie~ obrazovky", 3, true, 0);
  OpenTextWindow(w, true);
  WriteInTextWindow(w, 2, 1, "Jm\x82no:");

  const struct {
    std::int16_t option;
    bool written;
  } cases[] = {{0, false}, {2, true}};
  // The case that must write nothing runs first: both cases look for the same file name, made from
  // the fixed tick count 77, so a file left by option 2 would spoil the check for option 0.
  for (const auto& c : cases) {
    Sys().hardCopyOption = c.option;
    Keys keys;
    keys.script = {'x', kHardCopyKey, 'y', 13};
    TShortString text("abc");
    const TShortString allowed("xyz");
    TLineEdit e;
    InitLineEdit(e, w, 9, 30, 1, text, allowed, 1, 1, 20);
    EXPECT_EQ(TextWindowEditLine(e), 13);
    EXPECT_EQ(text.Str(), "xy") << c.option;
    EXPECT_EQ(std::filesystem::exists(folder.Path("77______.TXT")), c.written) << c.option;
  }
  std::string cells;
  // Cells are joined row by row with no line breaks, so column c of row r sits at index (r - 1) *
  // 80 + c - 1.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) cells += static_cast<char>(GetCrtChar(column, row));
  }
  // Copied after the "x": the "y" came later.
  std::string expected = cells;
  // The field starts in screen column 19, which holds the "x"; the "y" is in column 20, index 19
  // of row 6.
  expected[(6 - 1) * 80 + 19] = ' ';
  EXPECT_EQ(folder.Read("77______.TXT"), expected);
  EXPECT_EQ(cells.substr((6 - 1) * 80 + 11, 10), "Jm\x82no: xy ");
  SetHardcopyTicksSource(nullptr);
  RemoveConsolePorts();
  Hooks().messageText = nullptr;
}

}  // namespace
}  // namespace kv
