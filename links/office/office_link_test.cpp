/*
 * Checks the office link against a recording module, which logs each call as a line of text that
 * the tests compare with the calls they expect. The fixture loads that module beside the link's
 * own binding of it; since both reach one instance, the fixture can set the code and project base
 * for the next initialisation, clear the log and read it back. Registry, settings and folders are
 * pointed into a temporary folder. A joined test needs the installation key and the program's file
 * in place first, then the services installed, then the join, whose own log line is cleared before
 * the test proper.
 */
#include "links/office/office_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ports/global_commands.h"
#include "files/drawing_caption.h"
#include "files/main_file_handlers.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "links/links_services.h"
#include "output/plot/plot_job_modes.h"
#include "output/ports/links.h"
#include "output/plot/plot_stream.h"
#include "output/print/print_setup_model.h"
#include "platform/text/codepages.h"
#include "platform/system/dynamic_library.h"
#include "platform/files/registry.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using TOfficeLog = const char*();
using TOfficeReset = void(std::int16_t code, const char* base);

// The recording module, loaded beside the link's own binding of it (one instance of its state).
struct OfficeLink : ::testing::Test {
  testing::FreshContext fresh;
  // Must stand before the two environment members, whose initialisers ask it for paths. Members
  // are destroyed in reverse order, so the folder outlasts both settings.
  testing::TTempFolder temp{"kv_office"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  platform::TModuleHandle module = nullptr;
  TOfficeLog* log = nullptr;
  TOfficeReset* reset = nullptr;

  // A module that does not load leaves the three pointers null; the check waits for SetUp, because
  // gtest's fatal asserts cannot be used in a constructor.
  OfficeLink() {
    std::int32_t error = 0;
    module = platform::LoadModule("kvofficetest", error);
    if (module) {
      log = reinterpret_cast<TOfficeLog*>(platform::ModuleEntry(module, "KvOfficeTestLog"));
      reset = reinterpret_cast<TOfficeReset*>(platform::ModuleEntry(module, "KvOfficeTestReset"));
    }
    std::filesystem::create_directories(temp.Path("data/kavrel"));
    InitConfigFileNames();
    // Must lead to the same library as the LoadModule call above, or the link's calls would not
    // appear in the log read here.
    OfficeLinkState().moduleName = "kvofficetest.dll";
    Sys().drawingName = "/work/PLAN";
  }
  ~OfficeLink() override {
    // The binding lives in a global, not in the fixture, so it has to be dropped by hand; it goes
    // before the fixture's own handle.
    OfficeLinkState().binding.reset();
    platform::FreeModule(module);
  }
  // The recording module stays loaded from one test to the next: each starts from its first state.
  void SetUp() override {
    ASSERT_TRUE(module && log && reset) << "libkvofficetest.so beside the tests";
    reset(1, "");
  }

  // With officeProgram false the key names an existing folder without the program, which must
  // count as not installed. An empty file is enough to stand for the program.
  void Install(bool officeProgram) {
    platform::TRegistry registry(platform::TRootKey::kLocalMachine);
    ASSERT_TRUE(registry.OpenKey(kOfficeRegistryKey, true));
    std::filesystem::create_directories(temp.Path("office"));
    ASSERT_TRUE(registry.WriteString("Path", temp.Path("office")));
    if (officeProgram) testing::WriteFileBytes(temp.Path("office/KavrelOffice.exe"), "");
  }
  // One entry per logged call, in the order of the calls. A newline at the end of the log adds no
  // empty entry, and an empty log gives an empty vector.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Joined to the project of the recording module.
  void Join() {
    Install(true);
    reset(1, "");
    InstallLinkServices();
    ASSERT_EQ(JoinOfficeLink(), 1);
    // Clears the initialisation's line, so a joined test compares only the calls it causes itself.
    reset(1, "");
  }
};

// In each row, code is what the module would answer and state is what the join must return. The
// first two rows return 0 although the module would answer 1, and their empty log shows that it
// was not asked at all.
TEST_F(OfficeLink, TheStartJoinsOnlyWithTheProgramInstalledAndTheModulePresent) {
  const struct {
    const char* what;
    bool installed, program;
    std::int16_t code;
    int state;
    bool on;
  } cases[] = {
      {"not installed", false, false, 1, 0, false},
      {"installed without the program", true, false, 1, 0, false},
      {"a project", true, true, 1, 1, true},
      {"not running", true, true, -1, -1, false},
      {"refused", true, true, -2, -2, false},
      {"outdated", true, true, -3, -3, false},
  };
  for (const auto& c : cases) {
    // A fresh state drops the previous row's binding, but it also brings back the default module
    // name, hence the next line.
    OfficeLinkState() = {};
    OfficeLinkState().moduleName = "kvofficetest.dll";
    {
      // The inner block ends this registry object before Install opens the same key.
      platform::TRegistry registry(platform::TRootKey::kLocalMachine);
      if (registry.OpenKey(kOfficeRegistryKey, true)) registry.DeleteValue("Path");
    }
    std::filesystem::remove_all(temp.Path("office"));
    if (c.installed) Install(c.program);
    reset(c.code, "");
    InstallLinkServices();
    EXPECT_EQ(OfficeLinkState().OfficeLinkActive, 1) << c.what;  // the module is there
    EXPECT_EQ(JoinOfficeLink(), c.state) << c.what;
    EXPECT_EQ(OfficeLinkOn(), c.on) << c.what;
    EXPECT_EQ(Port<TOfficeHistoryPort>().OfficeLinkActive(), c.on) << c.what;
    if (c.state != 0) {
      ASSERT_FALSE(Calls().empty()) << c.what;
      // 255 is the room offered for each of the three answers: a TOfficeText has 256 bytes, one of
      // them the length.
      EXPECT_EQ(Calls()[0], "Init 255 255 255 \"" + HomeDirectory() + "\" \"" + GetPath(26) + "\"") << c.what;
      // The project id is taken over even when the module's code is negative; the code alone
      // decides whether the link is on.
      EXPECT_EQ(OfficeLinkState().OfficeProjectId, "P-17") << c.what;
    } else {
      EXPECT_TRUE(Calls().empty()) << c.what;
    }
    FreeOfficeBinding();
    // OfficeLinkOn needs a binding as well as code 1, so without the binding it must be false even
    // in the row that joined.
    EXPECT_FALSE(OfficeLinkOn()) << c.what;
  }
}

TEST_F(OfficeLink, AModuleThatDoesNotLoadLeavesTheLinkOff) {
  OfficeLinkState().moduleName = "kvnoofficemodule.dll";
  EXPECT_FALSE(OfficeDllPresent());
  EXPECT_EQ(InitOfficeLink(), kOfficeLoadFailed);
  EXPECT_EQ(OfficeLinkState().binding, nullptr);
}

TEST_F(OfficeLink, AJoinedProjectGetsItsFoldersMade) {
  Install(true);
  SetConfiguredPath(0, "~DWG");
  SetConfiguredPath(9, "~\\PLOT\\OUT");
  // The second argument is the project base that the module hands back at initialisation. With it
  // "~DWG" becomes project/DWG, and "~\PLOT\OUT" needs its parent PLOT made too.
  reset(1, (temp.Path("project") + "\\").c_str());
  ASSERT_EQ(InitOfficeLink(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("project/DWG")));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("project/PLOT/OUT")));
}

// "~" puts the rest under the project base and "^" under slot 16's folder, with exactly one
// separator between: "^\SHARED\" over /net/base gives /net/base\SHARED\. An absolute path only
// gains its closing backslash, a plain name resolves as GetPath does, and an empty text or a lone
// backslash gives the home folder.
TEST_F(OfficeLink, OfficePathsResolveByTheirPrefixes) {
  SetConfiguredPath(16, "/net/base");
  const struct {
    int slot;
    const char* configured;
    std::string path;
  } cases[] = {
      {3, "~SYMBOLS", "C:\\PROJ\\SYMBOLS\\"},
      {3, "~\\SYMBOLS", "C:\\PROJ\\SYMBOLS\\"},
      {4, "^SHARED", "/net/base\\SHARED\\"},
      {4, "^\\SHARED\\", "/net/base\\SHARED\\"},
      {5, "D:\\ABS\\DIR", "D:\\ABS\\DIR\\"},
      {6, "X", "GetPath"},
      {6, "", HomeDirectory()},
      {16, "/net/base", GetPath(16)},
      {8, "PLANS", "GetPath"},
      {7, "\\", HomeDirectory()},
  };
  for (const auto& c : cases) {
    // Slot 16 is the base of the "^" rows and was set before the table, whose last column already
    // reads it.
    if (c.slot != 16) SetConfiguredPath(c.slot, c.configured);
    // "GetPath" is a marker, resolved only here because the answer depends on the slot's text set
    // just above.
    const std::string expected = c.path == "GetPath" ? GetPath(c.slot) : c.path;
    EXPECT_EQ(ResolveOfficePath("C:\\PROJ", c.slot), expected) << c.configured;
  }
}

// The extension picks the call whatever its case, and .txt or no extension sends nothing. A layer
// file's text is split at "%": "WALLS%/lay/walls.ly6" sends WALLS and /lay/walls.ly6, while one
// without "%" sends two empty texts. The queues go out before the save's own notice and still
// carry the old drawing name.
TEST_F(OfficeLink, QueuedNoticesGoOutOnSaveByTheirExtensionAndTheQueuesEmpty) {
  Join();
  for (const char* name : {"/in/model.hli", "/in/plan.DXF", "/in/old.dwg", "WALLS%/lay/walls.ly6", "/lay/plain.LY6",
                           "/img/photo.jpg", "/img/a.bmp", "/img/b.WMF", "/doc/readme.txt", "/doc/noext"}) {
    OfficeFileHooks().noticeImport(name);
  }
  QueueXrefNotice("/ref/site.vx6", 3);
  Port<TOfficeHistoryPort>().NoticeSavedUnderNewName("/work/PLAN2.VX6");
  const std::string d = "\"/work/PLAN\" \"P-17\" ";
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "HLIFile " + d + "\"/in/model.hli\" 0",
                         "DXFFile " + d + "\"/in/plan.DXF\" 0",
                         "DXFFile " + d + "\"/in/old.dwg\" 0",
                         "LayerFile " + d + "\"WALLS\" \"/lay/walls.ly6\" 0",
                         "LayerFile " + d + "\"\" \"\" 0",
                         "ImageFile " + d + "\"/img/photo.jpg\" 0",
                         "ImageFile " + d + "\"/img/a.bmp\" 0",
                         "ImageFile " + d + "\"/img/b.WMF\" 0",
                         "XRef " + d + "\"/ref/site.vx6\" 3",
                         "DrawingFile \"/work/PLAN2.VX6\" 1",
                     }));
  EXPECT_TRUE(OfficeLinkState().pendingFiles.empty());
  EXPECT_TRUE(OfficeLinkState().pendingXrefs.empty());

  // A saved copy and a save and close after saves: the history and the copy's notice.
  reset(1, "");
  OfficeLinkState().OfficeDrawingSaved = true;
  Port<TOfficeHistoryPort>().NoticeSavedCopy("/work/COPY.VX6");
  OfficeNoticeSavedAndClosed();
  // The copy does not become the current drawing: the history line still names /work/PLAN.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"DrawingFile \"/work/COPY.VX6\" 2",
                                               "History \"/work/PLAN\" \"" + LoadResourceText(64831) + "\""}));
  reset(1, "");
  OfficeNoticePlot(6, "/plot/out.plt");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"PlotFile 6 " + d + "\"/plot/out.plt\""}));
}

// A finished job reaches the module through printing's port: a presentation print names the
// drawing, a test print or a job that failed sends nothing.
TEST_F(OfficeLink, AFinishedPrintIsAnnouncedThroughPrintingsPort) {
  Join();
  const std::string d = "\"/work/PLAN\" \"P-17\" ";
  // The toFile value arrives as the plot kind, 0 or 1. Without an output file the title is built
  // from the drawing's name.
  const struct {
    bool test;
    std::int16_t status;
    std::uint8_t toFile;
    const char* file;
    std::vector<std::string> calls;
  } cases[] = {
      {false, 0, 0, "", {"PlotFile 0 " + d + "\"" + platform::Utf8ToOem("Tisk z ") + "/work/PLAN\""}},
      {false, 0, 1, "/plot/out.plt", {"PlotFile 1 " + d + "\"/plot/out.plt\""}},
      {true, 0, 0, "", {}},
      {false, 3, 0, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    reset(1, "");
    PrintSetupForm().TestChecked = c.test;
    TPlotContext context;
    context.JobStatus = c.status;
    context.ToFile = c.toFile;
    // The link is on in every row, so the empty logs of the last two come from the test flag and
    // the job status.
    EXPECT_TRUE(OfficePlotPort().OfficeLinkActive());
    NotifyOfficePrint(context, c.file);
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(OfficeLink, TheCaptionAndDialogsSeeTheProjectOnlyWhileTheLinkIsOn) {
  InstallLinkServices();
  // The module has been found by now but no project is joined, so both hooks must answer with
  // empty texts.
  EXPECT_EQ(OfficeFileHooks().officeProjectName(), "");
  EXPECT_EQ(OfficeFileHooks().officeDrawingFolder(), "");
  Join();
  EXPECT_EQ(OfficeFileHooks().officeProjectName(), "P-17");
  EXPECT_EQ(OfficeFileHooks().officeDrawingFolder(), "C:\\OFFICE\\P17\\");
}

// The recording module is present but never joined, so a notice that skipped the link's check
// would show in the log.
TEST_F(OfficeLink, NoNoticeGoesOutWithoutTheLink) {
  InstallLinkServices();
  OfficeFileHooks().noticeImport("/in/plan.dxf");
  OfficeNoticeSavedUnderNewName("/work/X.VX6");
  OfficeNoticeSavedCopy("/work/Y.VX6");
  Port<TOfficeLinkPort>().SendNewDrawingToOffice();
  EXPECT_FALSE(OfficePlotPort().OfficeLinkActive());
  // Called although the port has just reported the link off: the function itself must hold the
  // notice back.
  OfficePlotPort().Send_Info_PlotFile(0, "/work/PLAN", "Tisk z /work/PLAN");
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace kv
