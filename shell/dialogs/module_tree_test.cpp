/*
 * Checks the tree's rules on literal texts and the chooser on a real temporary folder, without a
 * toolkit. Tree tests load a text, act on it and compare its one-line shape, so both order and
 * level are covered. Chooser tests go through Open, Select and Choose as a view would, then look
 * at the result and at the bytes of MODULE.INI. One of them makes file calls fail to see that the
 * old file survives.
 */
#include "shell/dialogs/module_tree.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The tree as indented text with "/" for each tab, lines joined by "|": easy to read in a failure.
std::string Shape(const TModuleTree& tree) {
  std::string out;
  for (const int id : tree.Nodes()) {
    if (!out.empty()) out += '|';
    out.append(static_cast<std::size_t>(tree.Level(id)), '/');
    out += tree.Text(id);
  }
  return out;
}

TEST(ModuleTree, LoadsWhatIsSavedAndMendsWhatIsNot) {
  struct TCase {
    const char* name;
    std::string text;
    std::string shape;
  };
  const TCase cases[] = {
      {"round trip", "Moduly\r\n\tOkna\r\n\t\tOKNO1\r\n\tOstatní\r\n\t\tA\r\n", "Moduly|/Okna|//OKNO1|/Ostatní|//A"},
      {"empty", "", "Moduly|/Ostatní"},
      {"no root", "\tOkna\n\t\tX\n", "Moduly|/Okna|//X|/Ostatní"},
      {"no Ostatní", "Moduly\n\tOkna\n\t\tX\n", "Moduly|/Okna|//X|/Ostatní"},
      {"macro before any category", "Moduly\n\t\tX\n\tOkna\n", "Moduly|/Ostatní|//X|/Okna"},
      {"deeper lines dropped", "Moduly\n\tOkna\n\t\tX\n\t\t\tY\n\t\t\t\tZ\n\t\tW\n", "Moduly|/Okna|//X|//W|/Ostatní"},
      {"names that are no file names dropped", "Moduly\n\tOkna\n\t\t../x\n\t\ta/b\n\t\tok\n",
       "Moduly|/Okna|//ok|/Ostatní"},
      {"two Ostatní are one", "Moduly\n\tOstatní\n\t\tA\n\tOstatní\n\t\tB\n", "Moduly|/Ostatní|//A|//B"},
      {"blank lines and blanks", "Moduly \n\n\t  Okna\t\r\n", "Moduly|/Okna|/Ostatní"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TModuleTree tree;
    tree.LoadText(c.text);
    EXPECT_EQ(Shape(tree), c.shape);
    // Saving the mended tree and loading it again must give the same shape: what LoadText repairs
    // has to be stable once written.
    TModuleTree again;
    again.LoadText(tree.SaveText());
    EXPECT_EQ(Shape(again), c.shape);
  }
}

TEST(ModuleTree, MergesTheFolderIntoTheLoadedTree) {
  TModuleTree tree;
  tree.LoadText("Moduly\n\tOkna\n\t\tOKNO\n\t\tStary\n\tOstatní\n\t\tDvere\n");
  // "okno" and "dvere" match their nodes despite the case, so those keep their spelling and place.
  // "Stary" has no file, and the two new names are upper-cased, the last one to cover letters
  // beyond ASCII.
  tree.MergeMacroFolder({"okno", "dvere", "novy", "Žebřík"});
  // New files are in upper case under "Ostatní", a gone file's node is removed, all sorted.
  EXPECT_EQ(Shape(tree), "Moduly|/Okna|//OKNO|/Ostatní|//Dvere|//NOVY|//ŽEBŘÍK");

  TModuleTree fresh;
  // Unlike a merge, building from the folder keeps the names' own case. "Auto" comes first because
  // sorting ignores case.
  fresh.BuildFromFolder({"zed", "Auto", "most"});
  EXPECT_EQ(Shape(fresh), "Moduly|/Ostatní|//Auto|//most|//zed");
  // The same tree is reused to show that the old nodes are cleared even when there is nothing to
  // put in their place.
  fresh.BuildFromFolder({});
  EXPECT_TRUE(fresh.Empty());
}

TEST(ModuleTree, CategoryActionsSpareOstatni) {
  TModuleTree tree;
  tree.LoadText("Moduly\n\tOkna\n\t\tB\n\t\tA\n\tOstatní\n\t\tC\n");
  const int other = tree.Other();
  EXPECT_FALSE(tree.RenameCategory(other, "Jiné"));
  EXPECT_FALSE(tree.DeleteCategory(other));
  EXPECT_FALSE(tree.RenameCategory(tree.Root(), "X"));
  // The lower-case "a" does find the macro, so the refusal comes from its level and not from a
  // missing node.
  EXPECT_FALSE(tree.RenameCategory(tree.FindMacro("a"), "X"));

  const int added = tree.NewCategory();
  EXPECT_EQ(tree.Text(added), "Nová kategorie");
  // Dropping the tab and trimming the blanks leaves nothing, so the old name stays.
  EXPECT_FALSE(tree.RenameCategory(added, "  \t "));
  // The inner tab is removed and not turned into a blank, which would have split the word.
  EXPECT_TRUE(tree.RenameCategory(added, "  Dve\tře  "));
  EXPECT_EQ(tree.Text(added), "Dveře");

  // Dragging: only a macro onto a category other than its own.
  const int a = tree.FindMacro("A");
  // The four refusals are in turn its own category, the root, another macro, and a category being
  // dragged instead of a macro.
  EXPECT_FALSE(tree.Drop(a, tree.Parent(a)));
  EXPECT_FALSE(tree.Drop(a, tree.Root()));
  EXPECT_FALSE(tree.Drop(a, tree.FindMacro("C")));
  EXPECT_FALSE(tree.Drop(tree.Parent(a), added));
  EXPECT_TRUE(tree.Drop(a, added));
  EXPECT_EQ(tree.Parent(a), added);

  const int windows = tree.Parent(tree.FindMacro("B"));
  // Only B is left to move, since A was dragged away before. The sort that follows also puts the
  // renamed "Dveře" ahead of "Ostatní".
  EXPECT_TRUE(tree.DeleteCategory(windows));
  EXPECT_EQ(Shape(tree), "Moduly|/Dveře|//A|/Ostatní|//B|//C");
}

class ModuleChooser : public ::testing::Test {
 protected:
  ModuleChooser() {
    std::filesystem::create_directory(home.Path("makra"));
    // The mixed case of names and extension shows that the listing finds ".VXX" too, while the
    // text file below must stay out of the tree.
    for (const char* macro : {"zed.vxx", "Auto.VXX", "most.vxx"}) home.Write(std::string("makra/") + macro, "x");
    home.Write("makra/popis.txt", "x");
  }
  // The folder ends in a slash because the chooser joins file names to it directly.
  TModuleChooserPlaces Places() const { return {home.Path("makra") + "/", home.Path("MODULE.INI")}; }

  testing::TTempFolder home{"kv_modules"};
};

TEST_F(ModuleChooser, WithoutModuleIniListsTheFolderAndOkWritesIt) {
  TModuleChooser chooser(Places());
  chooser.Open("");
  EXPECT_EQ(Shape(chooser.Tree()), "Moduly|/Ostatní|//Auto|//most|//zed");
  EXPECT_EQ(chooser.Selected(), 0);
  // With nothing selected the choice is a cancel, and a cancel must not create MODULE.INI.
  EXPECT_EQ(chooser.Choose(), kModuleChooserCancel);
  EXPECT_FALSE(std::filesystem::exists(home.Path("MODULE.INI")));

  chooser.Select(chooser.Tree().Other());
  EXPECT_EQ(chooser.Choose(), kModuleChooserCancel);

  chooser.Select(chooser.Tree().FindMacro("MOST"));
  EXPECT_EQ(chooser.Choose(), kModuleChooserOk);
  EXPECT_EQ(chooser.Result(), home.Path("makra/most.vxx"));
  EXPECT_TRUE(chooser.Saved());
  // Compares exact bytes: CRLF line ends, one tab per level and the sorted order.
  EXPECT_EQ(home.Read("MODULE.INI"), "Moduly\r\n\tOstatní\r\n\t\tAuto\r\n\t\tmost\r\n\t\tzed\r\n");

  // Next time the file is read, the previous choice is selected, and the folder's changes show.
  home.Write("makra/novy.vxx", "x");
  std::filesystem::remove(home.Path("makra/zed.vxx"));
  TModuleChooser next(Places());
  next.Open("most");
  // "NOVY" comes after "most" only because case is ignored; by byte value the capital N would come
  // first.
  EXPECT_EQ(Shape(next.Tree()), "Moduly|/Ostatní|//Auto|//most|//NOVY");
  EXPECT_EQ(next.Tree().Text(next.Selected()), "most");
  // Until Choose runs, the result is the bare name and not a path.
  EXPECT_EQ(next.Result(), "most");
}

TEST_F(ModuleChooser, DescriptionsComeFromRichTextFiles) {
  // The escapes ed, e8 and e1 must come out as í, č and á, as they stand in the Windows-1250 code
  // page.
  home.Write("makra/Auto.rtf", "{\\rtf1 Kresl\\'ed \\'e8\\'e1ry.\\par}");
  home.Write("makra/Ostatní.rtf", "Vše ostatní");
  TModuleChooser chooser(Places());
  chooser.Open("auto");
  EXPECT_EQ(chooser.Description(), "Kreslí čáry.");
  chooser.Select(chooser.Tree().FindMacro("zed"));
  EXPECT_EQ(chooser.Description(), "Popis pro modul zed není k dispozici.");
  // The root has no description file, and the "not available" text is meant for macros only, so
  // the answer is empty.
  chooser.Select(chooser.Tree().Root());
  EXPECT_EQ(chooser.Description(), "");
  chooser.Select(0);
  EXPECT_EQ(chooser.Description(), "");
}

TEST_F(ModuleChooser, AFailingWriteKeepsTheOldFile) {
  // Lists only "zed", so the merge adds "Auto" and "most" to the loaded tree. A write that did go
  // through would therefore differ from this text.
  const std::string old = "Moduly\r\n\tMoje\r\n\t\tzed\r\n\tOstatní\r\n";
  home.Write("MODULE.INI", old);
  // One failure for each stage of replacing the file: writing the new one, flushing it, and
  // renaming it over the old.
  for (const platform::TFileCall call :
       {platform::TFileCall::kWrite, platform::TFileCall::kFsync, platform::TFileCall::kRename}) {
    TModuleChooser chooser(Places());
    chooser.Open("zed");
    // Set up after Open, so the fault meets the write in Choose; it is scoped to one pass of the
    // loop.
    platform::TFileFaults faults;
    faults.FailNext(call, ENOSPC);
    EXPECT_EQ(chooser.Choose(), kModuleChooserOk);
    EXPECT_FALSE(chooser.Saved());
    EXPECT_EQ(home.Read("MODULE.INI"), old);
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(home.Dir())) left.push_back(entry.path().filename());
  EXPECT_EQ(left.size(), 2u);  // makra and MODULE.INI: no temporary file left behind
}

TEST_F(ModuleChooser, TheHeadlessViewDrivesTheModel) {
  THeadlessModuleChooser view;
  view.ChooseMacro("AUTO");
  TModuleChooser chooser(Places());
  chooser.Open("");
  EXPECT_EQ(view.RunModuleChooser(chooser), kModuleChooserOk);
  EXPECT_EQ(chooser.Result(), home.Path("makra/Auto.vxx"));
  EXPECT_EQ(view.RunModuleChooser(chooser), kModuleChooserCancel);  // the script is used up
  // The run that cancelled is recorded as well.
  ASSERT_EQ(view.shownTrees.size(), 2u);
}

}  // namespace
}  // namespace kv
