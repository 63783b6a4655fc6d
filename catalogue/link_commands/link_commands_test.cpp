// The database-link commands on the engine harness: the article table through the scripted
// navigator, a handed-on key the table lacks, a missing default table; the quantity article and
// article programs as small scripts that write their answer files.
#include "catalogue/link_commands/link_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/banks/element_banks.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/dm/data_module.h"
#include "catalogue/navigator/db_browser.h"
#include "catalogue/testing/browser_fixture.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/testing/fake_ports.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace link_commands_test {

// Fixed texts for the messages the commands build names and lines from. Any other number gives "K"
// and the number, so a test can tell which message was shown: 3025 reads "K3025".
std::string LinkMessage(int n) {
  static const std::map<int, std::string> texts = {
      {2155, "DB@"},          {2274, "ARTIKL  |Artikl  |Artikly"}, {2396, "ROH_WALL"},
      {2397, "2"},            {2398, "TLOUSTKA"},                   {2880, "kvdbedit"},
      {2881, "KVQELEM.TXT"},  {2882, "KVQARTIC.TXT"},               {2917, "DBPROGRAM6"},
      {2918, " KVARTIC.TXT"}, {2919, "KVARTIC.TXT"},                {2933, "DBPARAM6"},
      {2963, "NOVY"},         {2964, "ARTIKL"},                     {2965, ".DBF"},
      {2966, ".DBF"},         {4949, "QELEMENT"},                   {4950, "ARTIC_Q"},
      {6380, "Tabulka "},     {6381, " neexistuje"},                {6485, "ELEMENT"}};
  const auto found = texts.find(n);
  return found != texts.end() ? found->second : "K" + std::to_string(n);
}

// Gives each test its own folders, a three-record article table and "ARTIKL" as the current kind,
// so links are looked for under that name.
class LinkCommandsTest : public ::testing::Test {
 protected:
  LinkCommandsTest() {
    // Config writes vxad.cfg into this folder, so it has to exist first.
    std::filesystem::create_directories(HomeDirectory());
    Hooks().messageText = LinkMessage;
    // The slots end in a slash, which the commands must strip before they join a name. Slots 29
    // and 32 share one folder of programs, while the answer of mode 1128 goes to another.
    paths.slots[18] = db.Dir() + "/";
    paths.slots[29] = programs.Dir() + "/";
    paths.slots[32] = programs.Dir() + "/";
    paths.slots[33] = results.Dir() + "/";
    Config("");
    StartCatalogueServices();
    RegisterCatalogueModes();
    ViewState().SetCurrentLinkName("ARTIKL");
    testing::MakeBrowserTable(db.Path("ARTIKLY.DBF"),
                              {testing::BrowserC("ELEMENT", 10), testing::BrowserC("NAZEV", 20)},
                              {{"A1", "okno"}, {"A2", "dvere"}, {"A3", "schody"}});
  }
  ~LinkCommandsTest() override {
    // The message hook and the browser form are set from outside the fixture's own members, so
    // they are taken back here and do not reach the next test.
    Hooks().messageText = nullptr;
    InstallDBBrowserForm({});
  }

  void Config(const std::string& extra) {
    // Replaces the whole file, so settings of an earlier call do not add up with the new ones.
    platform::WriteWholeFile(HomeDirectory() + "vxad.cfg", "[ROOT]\r\n" + extra);
  }
  void Navigator(std::vector<TScriptedBrowserView::TStep> steps) {
    // The steps are captured by value because the browser is opened long after this call has
    // returned. Each opening gets a new view with the same steps.
    InstallDBBrowserForm([steps] { return std::make_unique<TScriptedBrowserView>(steps); });
  }
  // A program that runs the shell lines in its folder.
  void Program(const std::string& name, const std::string& lines) {
    const std::string path = programs.Path(name);
    // The first line makes the shell run the script; the execute permission set next is needed to
    // start it as a program.
    platform::WriteWholeFile(path, "#!/bin/sh\n" + lines + "\n");
    ::chmod(path.c_str(), 0755);
  }
  void LinkKind(const std::string& code, const std::string& table, const std::string& ext, const std::string& key,
                std::uint8_t type) {
    TDbLink link;
    link.table = TShortString(table);
    link.extension = TShortString(ext);
    link.type = type;
    link.key = TShortString(key);
    // A failed assertion ends only this helper, not the test that called it.
    ASSERT_TRUE(WriteDrawingDbLink(code, link, false));
  }
  bool Link(const std::string& code, TDbLink& link) { return ReadDrawingDbLink(code, false, link); }
  std::string LastInfo() {
    const std::vector<std::string> infos = h.InfoTexts();
    // An empty text when nothing was shown, as back() must not be called on an empty vector.
    return infos.empty() ? std::string() : infos.back();
  }

  kv::testing::TTempFolder temp, db, programs, results;
  // Declared after temp, whose path it needs, and before the harness, so that the variable is set
  // by the time the harness is built.
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  testing::TEngineHarness h;
  testing::FakePaths paths;
  testing::FakeCatalogue component;
};

// Parameter 1 takes the table from the link, so no file is asked for. The script moves from the
// linked A1 to the second record, and A2 replaces the key in the same link.
TEST_F(LinkCommandsTest, TheChosenArticleBecomesTheKindsLink) {
  LinkKind("ARTIKL", "ARTIKLY", "DBF", "A1", kLinkSourceDbf);
  Navigator({[](TFDBBrowser& b) {
    b.GotoRecord(2);
    b.OkClicked();
  }});
  TMode1079Request request{1};
  h.Run(kArticleTableMode, &request);
  TDbLink link;
  ASSERT_TRUE(Link("ARTIKL", link));
  EXPECT_EQ(link.table.Str(), "ARTIKLY");
  EXPECT_EQ(link.extension.Str(), "DBF");
  EXPECT_EQ(link.key.Str(), "A2");
  EXPECT_EQ(link.type, kLinkSourceDbf);
  // One frame means that the mode has left by itself.
  EXPECT_EQ(h.Frames().size(), 1U);
}

// The kind has no link, so the handed-on key is looked up in the default table. NEW7 is not there:
// the window appears, the browse is left, the record is added and the second browse is left too.
TEST_F(LinkCommandsTest, AHandedOnKeyTheTableLacksIsAppendedWhenNothingIsChosen) {
  Config("PATHDEFAULTARTICLE=" + db.Dir() + "/\r\nDEFAULTARTICLENAME=ARTIKLY.DBF\r\n");
  LinkCommands().handedKey = "NEW7";
  Navigator({});  // left without a choice, twice
  h.Key(' ');     // closes the information window
  TMode1079Request request{2};
  h.Run(kArticleTableMode, &request);
  std::string value;
  EXPECT_EQ(ReadDbfFieldValue(db.Path("ARTIKLY"), "", 0, "NEW7", "ELEMENT", value), 0);
  EXPECT_EQ(value, "NEW7");
  EXPECT_TRUE(LinkCommands().handedKey.empty());
  // The record stays in the table, but without a choice no link is written.
  TDbLink link;
  EXPECT_FALSE(Link("ARTIKL", link));
  {
    const std::string out = temp.Path("keys.txt");
    const std::string script = "import dbfread,sys\nopen(sys.argv[2],'w').write(','.join(r['ELEMENT'] for r in "
                               "dbfread.DBF(sys.argv[1])))\n";
    platform::WriteWholeFile(temp.Path("read.py"), script);
    // A reader independent of this program checks the file and shows that the new record stands
    // last. Without the dbfread module this part is skipped.
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
      ASSERT_EQ(std::system(("/usr/bin/python3 " + temp.Path("read.py") + " " + db.Path("ARTIKLY.DBF") + " " + out)
                                .c_str()),
                0);
      std::string keys;
      ASSERT_TRUE(platform::ReadWholeFile(out, keys));
      EXPECT_EQ(keys, "A1,A2,A3,NEW7");
    }
  }
}

TEST_F(LinkCommandsTest, AMissingDefaultTableIsNamedCutTo79Characters) {
  TMode1079Request request{2};
  h.Run(kArticleTableMode, &request);
  // With no default article set the path is empty, and only the extension is left to show.
  EXPECT_EQ(LastInfo(), "Tabulka .DBF neexistuje");
  const std::string deep = temp.Path(std::string(90, 'x'));
  Config("PATHDEFAULTARTICLE=" + deep + "/\r\nDEFAULTARTICLENAME=CHYBI.DBF\r\n");
  h.Run(kArticleTableMode, &request);
  const std::string line = LastInfo();
  // The two texts take 8 and 11 characters, which leaves the last 60 of the path: 8 + 60 + 11 =
  // 79.
  EXPECT_EQ(line.size(), 79U);
  EXPECT_TRUE(line.starts_with("Tabulka "));
  // The path appears in capitals because the default article's path is turned to upper case.
  EXPECT_TRUE(line.ends_with("XXX/CHYBI.DBF neexistuje")) << line;
  TDbLink link;
  EXPECT_FALSE(Link("ARTIKL", link));
}

TEST_F(LinkCommandsTest, TheQuantityProgramsAnswerIsLinkedAfterItsEnd) {
  // The pause of 0.2 s spans several turns of the wait, so an answer read too early would be
  // missing. The blanks and the CR behind the key must not get into the link.
  Program("kvdbedit", "sleep 0.2\nprintf 'ART-7   \\r\\n' > KVQELEM.TXT");
  h.Run(kQuantityArticleMode);
  // Key 1 selects letter 'E', and with it the answer file KVQELEM.TXT and the link QELEMENT.
  h.Key(FunctionKeyCode(1));
  h.Run();
  TDbLink link;
  ASSERT_TRUE(Link("QELEMENT", link));
  EXPECT_EQ(link.key.Str(), "ART-7");
  EXPECT_EQ(link.type, kLinkSourceQuantity);
  // "NOVY.DBF" is kept in two parts, the name here and the extension below.
  EXPECT_EQ(link.table.Str(), "NOVY");
  EXPECT_EQ(link.extension.Str(), "DBF");
  EXPECT_EQ(LinkCommands().quantityMode, 1);
}

// In the first case the program writes nothing, so OLD-1 would be linked if it were not deleted
// before the start. In the second only the first line counts, and A9 on the next one is ignored.
TEST_F(LinkCommandsTest, AStaleOrBlankAnswerLinksNothing) {
  struct Case {
    const char* name;
    const char* program;
  } cases[] = {{"stale answer", "exit 0"}, {"blank first line", "printf '   \\nA9\\n' > KVQELEM.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WriteWholeFile(programs.Path("KVQELEM.TXT"), "OLD-1\r\n");
    Program("kvdbedit", c.program);
    h.Run(kQuantityArticleMode);
    h.Key(FunctionKeyCode(1));
    h.Run();
    TDbLink link;
    EXPECT_FALSE(Link("QELEMENT", link));
    EXPECT_EQ(h.Frames().size(), 1U);
  }
}

TEST_F(LinkCommandsTest, EscEndsTheWaitAndLinksNothing) {
  Program("kvdbedit", "sleep 3\nprintf 'LATE\\n' > KVQELEM.TXT");
  const auto start = std::chrono::steady_clock::now();
  h.Run(kQuantityArticleMode);
  h.Key(FunctionKeyCode(1));
  // Typed ahead: the key before it answers the menu, and this one is left for the wait on the
  // program.
  h.Key(testing::kEscapeKey);
  h.Run();
  // Less than the program's own 3 s shows that the wait was broken off and did not run to its end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  TDbLink link;
  EXPECT_FALSE(Link("QELEMENT", link));
}

TEST_F(LinkCommandsTest, WithoutTheQuantityProgramNothingIsLinked) {
  h.Run(kQuantityArticleMode);
  // Key 2 selects letter 'A', whose link is ARTIC_Q. The folder holds no kvdbedit, so the start is
  // refused with message 3025.
  h.Key(FunctionKeyCode(2));
  h.Run();
  EXPECT_EQ(LastInfo(), "K3025");
  TDbLink link;
  EXPECT_FALSE(Link("ARTIC_Q", link));
}

TEST_F(LinkCommandsTest, TheArticleProgramsAnswerIsLinked) {
  Config("DBPROGRAM6=artprog\r\nDBPARAM6=-x\r\n");
  // The script records its arguments, which shows that the parameter and the answer file's name
  // arrive as two.
  Program("artprog", "echo \"$1 $2\" > " + results.Path("args.txt") + "\nprintf 'P-42\\n' > " +
                         results.Path("KVARTIC.TXT"));
  h.Run(kArticleProgramMode);
  TDbLink link;
  ASSERT_TRUE(Link("ARTIKL", link));
  EXPECT_EQ(link.key.Str(), "P-42");
  EXPECT_EQ(link.table.Str(), "artprog");
  EXPECT_EQ(link.extension.Str(), "EXE");
  EXPECT_EQ(link.type, kLinkSourceProgram);
  std::string args;
  ASSERT_TRUE(platform::ReadWholeFile(results.Path("args.txt"), args));
  EXPECT_EQ(args, "-x KVARTIC.TXT\n");
}

// "../x" and "/bin/sh" contain separators, and "nic" is a bare name without a file in the folder.
// All three fall back to the configured program, whose answer then overwrites the link.
TEST_F(LinkCommandsTest, ADrawingCannotChooseAProgramOutsideTheProgramFolder) {
  Config("DBPROGRAM6=artprog\r\nDBPARAM6=-x\r\n");
  Program("artprog", "printf 'GOOD\\n' > " + results.Path("KVARTIC.TXT"));
  // A program beside the folder that a drawing names by a relative path.
  const std::string outside = std::filesystem::path(programs.Dir()).parent_path().string() + "/x";
  // The file really exists and can be run, so "../x" is turned down for its form and not for want
  // of a program.
  platform::WriteWholeFile(outside, "#!/bin/sh\nprintf 'EVIL\\n' > " + results.Path("KVARTIC.TXT") + "\n");
  ::chmod(outside.c_str(), 0755);
  for (const char* named : {"../x", "/bin/sh", "nic"}) {
    SCOPED_TRACE(named);
    LinkKind("ARTIKL", named, "EXE", "OLD", kLinkSourceProgram);
    TMode1128Request request{1};
    h.Run(kArticleProgramMode, &request);
    TDbLink link;
    ASSERT_TRUE(Link("ARTIKL", link));
    EXPECT_EQ(link.key.Str(), "GOOD");
    EXPECT_EQ(link.table.Str(), "artprog");
  }
  // It lies beside the programs folder and not in it, so the test removes it itself.
  std::filesystem::remove(outside);
  // The two direct calls show both outcomes: a bare name found in the folder is kept, and ".."
  // gives the configured name.
  EXPECT_EQ(ChooseArticleProgram("artprog", "conf", programs.Dir()), "artprog");
  EXPECT_EQ(ChooseArticleProgram("..", "conf", programs.Dir()), "conf");
}

}  // namespace link_commands_test
}  // namespace kv
