// The pen table dialog's model: what it shows without a pen file, the pen field and the list keys,
// rows that keep storing into the pens they show while scrolling, the width check and key filter,
// the palette conversion and its file-exists question, and OK, Storno, load and reset with the
// rows returned to the top.
#include "symbols/pens/pen_table_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
namespace pen_table_dialog_test {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Plays the user's part: the public fields hold the answers a test sets before it calls the
// dialog, and the vectors keep what the dialog asked, in order.
class ScriptedPenTableView final : public TPenTableView {
 public:
  bool ChooseColour(TRgb& colour) override {
    // The starting colour is recorded before the answer is chosen, so a cancelled question can be
    // checked too.
    asked.push_back(colour);
    if (!chooseOk) return false;
    colour = chosen;
    return true;
  }
  void ShowMessage(std::string_view title, std::string_view text) override {
    // Title and text are joined by '|', which lets a test split a box at that sign again.
    boxes.push_back(std::string(title) + "|" + std::string(text));
  }
  bool AskLoadFile(std::string_view, std::int16_t title, std::string& name, bool& rgb) override {
    titles.push_back(title);
    name = loadName;
    rgb = loadRgb;
    // An empty loadName plays a cancelled question. The name and the rgb flag are handed over
    // either way, so the return value alone tells the two apart.
    return !loadName.empty();
  }
  bool AskSaveFile(std::string_view, std::int16_t title, std::string& name) override {
    titles.push_back(title);
    name = saveName;
    return !saveName.empty();
  }
  TFileExistsAnswer AskFileExists(std::string& name) override {
    questions.push_back(name);
    // The proposed name is replaced for kNewName only; with the other answers it goes back as it
    // came.
    if (existsAnswer == kNewName) name = newName;
    return existsAnswer;
  }

  bool chooseOk = true;
  TRgb chosen{255, 0, 0};
  std::vector<TRgb> asked;
  std::vector<std::string> boxes;
  std::vector<std::int16_t> titles;
  std::string loadName, saveName, newName;
  bool loadRgb = false;
  // The storno test relies on this default and sets no answer of its own.
  TFileExistsAnswer existsAnswer = kAbandon;
  std::vector<std::string> questions;
};

// Splits at CR LF only. A closing CR LF adds no empty line, so "a\r\nb\r\n" and "a\r\nb" both give
// two lines, and the line counts below are counts of written lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    // Without a further CR LF, end is npos and the length is huge; substr cuts it at the end of
    // the text.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// A pen file whose pen n has width "0.n" (pens 1..255, n written as it stands) and colour c on pen c.
std::string NumberedPenFile() {
  std::vector<std::string> lines;
  // Pen 19 gets the line "RW19.5;100" and so the width "19.5". As no two pens share a width, the
  // width in a row tells which pen the row shows.
  for (int n = 1; n <= kPenCount; ++n) lines.push_back("RW" + std::to_string(n) + ".5;100");
  for (int c = 1; c <= kPenCount; ++c) lines.push_back(AssignmentLine(c, c));
  return testing::TPenHome::Lines(lines);
}

class PenTableDialogTest : public ::testing::Test {
 protected:
  PenTableDialogTest() {
    // A message text is its number in braces, which is why the default pen file is called "{6800}"
    // in these tests.
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    // Colour c starts on pen c + 1, so colour 3 has pen 4. The shift tells an assignment left at
    // its default from one read from NumberedPenFile, where colour c has pen c.
    for (int c = 1; c <= 15; ++c) SetPenOfColour(c, static_cast<std::int16_t>(c + 1));
    PlotInColour() = 1;
  }
  void Open() { dialog.Show(view); }
  // One complete user scroll. The closing kEndScroll matters: until it arrives, edits of the rows
  // are not stored in the pens, as the end of the scroll test shows.
  void Scroll(TPenScroll code, int p) {
    dialog.UserOnScroll(code, p);
    dialog.UserOnScroll(TPenScroll::kEndScroll, p);
  }

  // Declared first, so the pen folder is set up before the dialog is constructed and goes away
  // after it.
  testing::TPenHome home;
  TPenTableDialog dialog;
  ScriptedPenTableView view;
};

TEST_F(PenTableDialogTest, WithoutAPenFileTheRowsShowTheDefaultAndColoursFrom16PlotWithPen1) {
  Open();
  for (int r = 1; r <= kPenRows; ++r) {
    EXPECT_EQ(dialog.rows[r], (TPenRow{"0.25", "100", false, ""})) << r;
    // The number is right-aligned to three places before the colon: "  9:" and " 10:".
    EXPECT_EQ(dialog.labels[r], (r < 10 ? "  " : " ") + std::to_string(r) + ":");
  }
  EXPECT_EQ(AssignmentPen(dialog.list[2]), 4);  // colour 3 keeps its pen of PenOfColour
  for (int c = 16; c <= kPenCount; ++c) EXPECT_EQ(AssignmentPen(dialog.list[c - 1]), 1) << c;
  EXPECT_EQ(dialog.editPen, "2");
  EXPECT_EQ(dialog.selectedLine, 0);
}

TEST_F(PenTableDialogTest, ThePenFieldTakesAWholePenFrom1To255) {
  Open();
  dialog.ListBoxPensClick(40);
  const struct {
    const char* typed;
    // Zero, negative numbers and text that is no number become pen 1, numbers above 255 become pen
    // 255, and a leading blank is dropped.
    const char* shown;
  } cases[] = {{"0", "1"}, {"-3", "1"}, {"a", "1"}, {"", "1"}, {"300", "255"}, {"256", "255"}, {"12", "12"}, {" 7", "7"}};
  for (const auto& c : cases) {
    dialog.EditPenChange(c.typed);
    EXPECT_EQ(dialog.editPen, c.shown) << c.typed;
    EXPECT_EQ(AssignmentPen(dialog.list[40]), std::stoi(c.shown)) << c.typed;
    EXPECT_EQ(dialog.list[40], AssignmentLine(41, std::stoi(c.shown))) << c.typed;
  }
}

TEST_F(PenTableDialogTest, TheListKeysWrapAroundItsEnds) {
  Open();
  using K = TPenTableDialog::TListKey;
  const struct {
    int from;
    K key;
    int to;
  } cases[] = {{250, K::kPageDown, 11}, {0, K::kUp, 254},      {100, K::kPageDown, 115}, {3, K::kPageUp, 242},
               {254, K::kDown, 0},      {30, K::kPageUp, 15},  {9, K::kEnd, 254},        {200, K::kHome, 0}};
  for (const auto& c : cases) {
    dialog.ListBoxPensClick(c.from);
    dialog.EditPenKeyDown(c.key);
    EXPECT_EQ(dialog.selectedLine, c.to) << c.from;
    // The colour label follows the selection, as the first nine characters of the selected list
    // line.
    EXPECT_EQ(dialog.labelColour, dialog.list[c.to].substr(0, 9)) << c.from;
  }
}

TEST_F(PenTableDialogTest, AfterScrollingDownTo20AndOneLineUpTheFocusedRowIsPen19) {
  // The drawing names no pen file here, so opening reads the one with the default name.
  WriteFileBytes(home.PenPath("{6800}"), NumberedPenFile());
  Open();
  // The first 14 steps move the focus from row 1 to row 15; the other five move the window, so row
  // 1 shows pen 6 and row 15 pen 20.
  for (int p = 2; p <= 20; ++p) Scroll(TPenScroll::kLineDown, p);
  EXPECT_EQ(dialog.focusRow, 15);
  EXPECT_EQ(dialog.labels[15], " 20:");
  // Going up first moves the focus inside the unchanged window: row 14 with a window offset of 5
  // is pen 19.
  Scroll(TPenScroll::kLineUp, 19);
  const int r = dialog.focusRow;
  EXPECT_EQ(r, 14);
  EXPECT_EQ(dialog.labels[r], " 19:");
  EXPECT_EQ(dialog.rows[r].width, "19.5");
  dialog.PenWidthOnChange(r, "0.7");
  EXPECT_EQ(PenDefinitions()[19].Width, "0.7");
  // The neighbour keeps its width, which an edit stored one pen off would have changed.
  EXPECT_EQ(PenDefinitions()[18].Width, "18.5");

  // A reload by the scroll handler does not store what it puts into the rows.
  dialog.UserOnScroll(TPenScroll::kPosition, 100);
  dialog.PenWidthOnChange(1, "9.9");
  EXPECT_EQ(PenDefinitions()[86].Width, "86.5");
  dialog.UserOnScroll(TPenScroll::kEndScroll, 100);
  EXPECT_EQ(dialog.labels[1], " 86:");
}

TEST_F(PenTableDialogTest, TheWidthCheckAndTheKeyFilter) {
  Open();
  // The cases stand on both sides of each limit: 0.009 passes and 0.008 fails, 99 passes and 100
  // fails. A comma counts as the decimal sign, and an empty field fails.
  const struct {
    const char* width;
    bool passes;
  } widths[] = {{"0.009", true}, {"0.008", false}, {"100", false}, {"99", true}, {"0,5", true}, {"x", false}, {"", false}};
  for (const auto& w : widths) {
    view.boxes.clear();
    dialog.PenWidthOnChange(3, w.width);
    EXPECT_EQ(dialog.WidthCheck(view, 3), w.passes) << w.width;
    EXPECT_EQ(view.boxes.empty(), w.passes) << w.width;
    EXPECT_EQ(PenDefinitions()[3].Width, w.width);  // kept in the pen either way
  }
  // The last case, the empty width, fails, so there is a last box to look at.
  EXPECT_EQ(view.boxes.back(), "Neplatná tloušťka pera|Přípustné zadání je mezi 0.01 a 99.0");
  // A comma is turned into a point, and the field's text decides whether a point may still come:
  // after "1." neither sign passes. The codes 8, 13 and 22 pass unchanged.
  const struct {
    const char* field;
    char key;
    bool passes;
    char out;
  } keys[] = {{"", '5', true, '5'},  {"", ',', true, '.'},  {"1.", ',', false, '.'}, {"1.", '.', false, '.'},
              {"", 'a', false, 'a'}, {"", 8, true, 8},      {"", 13, true, 13},     {"", 22, true, 22},
              {"", '-', false, '-'}, {"", ' ', false, ' '}};
  for (const auto& k : keys) {
    char out = 0;
    EXPECT_EQ(FilterPenFieldKey(k.field, k.key, out), k.passes) << k.field << k.key;
    // The character handed back is checked for accepted keys only; for a refused key no value is
    // required.
    if (k.passes) {
      EXPECT_EQ(out, k.out);
    }
  }
}

TEST_F(PenTableDialogTest, AColourBoxTakesTheChosenColourAndACancelUnchecksIt) {
  Open();
  dialog.CheckBoxClick(view, 2, true);
  EXPECT_TRUE(PenDefinitions()[2].HasColour);
  EXPECT_EQ(PenDefinitions()[2].Colour, "clRed");
  EXPECT_EQ(view.asked.front(), (TRgb{0, 0, 0}));  // from black without a colour
  view.chooseOk = false;
  // Cancelling takes away the colour the pen already had, not just the new choice.
  dialog.CheckBoxClick(view, 2, true);
  EXPECT_FALSE(dialog.rows[2].checked);
  EXPECT_FALSE(PenDefinitions()[2].HasColour);
  EXPECT_EQ(view.asked.back(), (TRgb{255, 0, 0}));  // from the pen's colour
}

TEST_F(PenTableDialogTest, AnRgbWhosePenFileExistsAnsweredStornoLoadsNothing) {
  std::string rgb;
  for (int c = 0; c < 256; ++c) rgb += "10 20 30\r\n";
  WriteFileBytes(home.PenPath("PAL.RGB"), rgb);
  WriteFileBytes(home.PenPath("PAL.pen"), "old");
  Open();
  view.loadName = home.PenPath("PAL.RGB");
  // Marks the chosen name as a palette, so it must be converted to a pen file before it can be
  // loaded.
  view.loadRgb = true;
  dialog.Load(view);
  EXPECT_EQ(view.questions, (std::vector<std::string>{home.PenPath("PAL.pen")}));
  EXPECT_EQ(ReadFileBytes(home.PenPath("PAL.pen")), "old");
  EXPECT_TRUE(view.boxes.empty());
  // The palette would have given pen 2 a colour, so an unchecked box shows that nothing was
  // loaded.
  EXPECT_EQ(dialog.rows[2].checked, false);

  // Overwritten, and a new name: each converted, announced as done and loaded.
  const struct {
    TPenTableView::TFileExistsAnswer answer;
    std::string target;
  } cases[] = {{TPenTableView::kOverwrite, home.PenPath("PAL.pen")}, {TPenTableView::kNewName, home.PenPath("NEW.pen")}};
  for (const auto& c : cases) {
    view.boxes.clear();
    view.existsAnswer = c.answer;
    view.newName = home.PenPath("NEW.pen");
    dialog.Load(view);
    // A full pen file has 510 lines: 255 pens followed by 255 colour assignments.
    EXPECT_EQ(Lines(ReadFileBytes(c.target)).size(), 510u);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].substr(0, view.boxes[0].find('|')), "Konverze dokončena.");
    EXPECT_NE(view.boxes[0].find("úspěšně"), std::string::npos);
    EXPECT_TRUE(dialog.rows[2].checked);
    EXPECT_EQ(CurrentPenFileName(), std::filesystem::path(c.target).filename().string());
  }
  EXPECT_EQ(view.titles.front(), 6822);
}

TEST_F(PenTableDialogTest, OkWritesThePenFileTempPenAndTheColourTables) {
  Open();
  ASSERT_TRUE(CurrentPenFileName().empty());
  dialog.PenWidthOnChange(1, "0.35");
  dialog.ListBoxPensClick(19);
  dialog.EditPenChange("2");
  dialog.CheckBoxClick(view, 2, true);
  ASSERT_TRUE(dialog.Ok(view));
  // No pen file: the default name, which the drawing then names too.
  const std::string written = home.PenPath("{6800}");
  EXPECT_EQ(home.penFile.name, written);
  const std::vector<std::string> pen = Lines(ReadFileBytes(written));
  ASSERT_EQ(pen.size(), 510u);
  EXPECT_EQ(pen[0], "RW0.35;100");
  // A pen with a colour is written with a minus before the 100 and the colour's name after it; pen
  // 1 above, without a colour, has neither.
  EXPECT_EQ(pen[1], "RW0.25;-100:clRed");
  // The assignments follow the 255 pens, so colour 20 stands at index 255 + 19 = 274.
  EXPECT_EQ(pen[255 + 19], AssignmentLine(20, 2));
  const std::vector<std::string> temp = Lines(ReadFileBytes(TempPenFileName()));
  ASSERT_EQ(temp.size(), 255u);
  EXPECT_EQ(temp[0], "001  0.35 000 000 000 4 4 99");
  EXPECT_EQ(temp[1], "002  0.25 255 000 000 4 4 99");
  EXPECT_EQ(PenOfColour(20), 2);
  EXPECT_EQ(PenOfColour(3), 4);
  EXPECT_EQ(ColourPenRgbTable()[20].pen, 2);
  EXPECT_EQ(ColourPenRgbTable()[20].red, 255);
  // Colour 21 was left on pen 1, which has no colour and therefore gives red 0.
  EXPECT_EQ(ColourPenRgbTable()[21].pen, 1);
  EXPECT_EQ(ColourPenRgbTable()[21].red, 0);

  // All black: the pens keep their colours in the file but plot black.
  dialog.AllBlackClick(true);
  EXPECT_EQ(PlotInColour(), 0);
  EXPECT_FALSE(dialog.coloursEnabled);
  ASSERT_TRUE(dialog.Ok(view));
  EXPECT_EQ(Lines(ReadFileBytes(TempPenFileName()))[1], "002  0.25 000 000 000 4 4 99");
  EXPECT_EQ(ColourPenRgbTable()[20].red, 0);

  // Opened again: the list and rows come from the file OK wrote, the scroll state from OK's reset.
  for (int p = 2; p <= 18; ++p) Scroll(TPenScroll::kLineDown, p);
  ASSERT_TRUE(dialog.Ok(view));
  Open();
  EXPECT_EQ(dialog.window, 0);
  EXPECT_EQ(dialog.cursor, 1);
  EXPECT_FALSE(dialog.scrollGuard);
  EXPECT_EQ(dialog.labels[1], "  1:");
  EXPECT_EQ(dialog.rows[1].width, "0.35");
  EXPECT_EQ(AssignmentPen(dialog.list[19]), 2);
  // The choice outlives the closing of the dialog, as PlotInColour was left at 0.
  EXPECT_TRUE(dialog.allBlack);
}

TEST_F(PenTableDialogTest, LoadAndResetReturnTheRowsToTheTopAndStornoTheOpeningState) {
  WriteFileBytes(home.PenPath("A.pen"), NumberedPenFile());
  home.penFile.name = home.PenPath("A.pen");
  Open();
  EXPECT_EQ(dialog.caption, "Tabulka per - [A.PEN]");
  // Position 30 is in row 15, so row 1 shows pen 16 and the edit below goes to that pen.
  for (int p = 2; p <= 30; ++p) Scroll(TPenScroll::kLineDown, p);
  ASSERT_EQ(dialog.labels[1], " 16:");
  dialog.PenWidthOnChange(1, "0.6");  // pen 16
  dialog.AllBlackClick(true);
  dialog.Reset();
  EXPECT_EQ(dialog.labels[1], "  1:");
  EXPECT_EQ(dialog.scrollPosition, 1);
  for (int r = 1; r <= kPenRows; ++r) EXPECT_EQ(dialog.rows[r].width, PenDefinitions()[r].Width) << r;
  EXPECT_EQ(PenDefinitions()[16].Width, "16.5");
  // Reset also takes back the all-black choice made above.
  EXPECT_EQ(PlotInColour(), 1);

  // A load while scrolled: rows, labels and the pens their edits reach agree.
  WriteFileBytes(home.PenPath("B.pen"), testing::TPenHome::Lines(std::vector<std::string>(255, "RW0.7;100")));
  for (int p = 2; p <= 25; ++p) Scroll(TPenScroll::kLineDown, p);
  view.loadName = home.PenPath("B.pen");
  dialog.Load(view);
  EXPECT_EQ(dialog.caption, "Tabulka per - [B.PEN]");
  EXPECT_EQ(dialog.labels[3], "  3:");
  dialog.PenWidthOnChange(3, "0.9");
  EXPECT_EQ(PenDefinitions()[3].Width, "0.9");
  EXPECT_EQ(AssignmentPen(dialog.list[2]), 4);  // the short file's list is reset

  // Storno: the file of the opening, and its rows.
  dialog.Cancel();
  EXPECT_EQ(PenDefinitions()[3].Width, "3.5");
  EXPECT_EQ(CurrentPenFileName(), "A.pen");
  EXPECT_EQ(dialog.window, 0);

  // Save under a new name.
  view.saveName = home.PenPath("C.pen");
  dialog.Save(view);
  // Storno dropped B.pen and the edit of pen 3, so saving must give the bytes of A.pen again.
  EXPECT_EQ(ReadFileBytes(home.PenPath("C.pen")), ReadFileBytes(home.PenPath("A.pen")));
  EXPECT_EQ(dialog.caption, "Tabulka per - [C.PEN]");
}

}  // namespace pen_table_dialog_test
}  // namespace
}  // namespace kv
