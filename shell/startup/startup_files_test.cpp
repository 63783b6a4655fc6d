/*
 * Checks how the start picks its drawing: from the command line, from the automation hand-over
 * file or from the default name. It also covers the start macro and the answers of the office
 * link. The fixture builds a fresh context with path slots inside a temporary folder, and hooks
 * that supply message texts and collect trace lines. Tests then run StartArgumentsFrom,
 * ReadHandoverDrawingName or FindDrawingToOpen on real files, and compare the drawing path, the
 * system record's name and what the fake host and message boxes recorded.
 */
#include "shell/startup/startup_files.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::FakeMessageBoxes;
using testing::TTempFolder;

// Records what the step asks of the higher subsystems.
class StartupFilesHostFake : public TStartupDrawingHost {
 public:
  bool StartedByAutomation() override { return automation; }
  // Copied into a string because the caption passed in can be a temporary that is gone after the
  // call.
  void SetDrawingCaption(std::string_view caption) override { captions.emplace_back(caption); }
  int JoinOfficeLink() override { return officeState; }
  void FreeOfficeBinding() override { ++officeFreed; }

  bool automation = false;
  // The absent state lets a start succeed without a message box, so tests that are not about the
  // office link need not set it.
  int officeState = kOfficeLinkAbsent;
  std::vector<std::string> captions;
  int officeFreed = 0;
};

class StartupFilesTest : public ::testing::Test {
 protected:
  StartupFilesTest() {
    // Numbers 274 and 2361 give the at-rest and in-use extensions that an argument is compared
    // with. Other numbers come back in braces, so a caption of "{4925}" shows which message was
    // asked for.
    Hooks().messageText = [](int n) -> std::string {
      if (n == 274) return ".VX6";
      if (n == 2361) return ".VX$";
      return "{" + std::to_string(n) + "}";
    };
    Hooks().trace = [this](std::string_view line) { traces.emplace_back(line); };
    AllocPathTables();
    // The "default" folder is never created: the default drawing's name is returned without a
    // check that the file exists, so only the text matters.
    SetPath(kDefaultDrawingPathSlot, folder.Path("default"));
    SetPath(kHandoverPathSlot, folder.Path("handover"));
    Dev().defaultName = "NOVY.VX6";
    std::filesystem::create_directory(folder.Path("handover"));
  }

  // The path table keeps folders with "\\" at their end.
  std::string DefaultDrawing() const { return folder.Path("default") + "\\NOVY.VX6"; }
  // Hand-over lines are read upper-cased, the folders of the name too; the file layer finds them
  // all the same.
  std::string Upper(std::string text) const {
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
  void WriteHandover(const std::string& text) const { folder.Write("handover/ZIR.ini", text); }

  // Declared first, so it is constructed before the other members and destroyed after them.
  testing::FreshContext context;
  TTempFolder folder{"kv_startup"};
  std::vector<std::string> traces;
  StartupFilesHostFake host;
  FakeMessageBoxes boxes;
  TStartupDrawing drawing;
};

TEST_F(StartupFilesTest, FirstArgumentIsTakenAgainstTheFolderTheProgramStartedIn) {
  std::filesystem::create_directory(folder.Path("work"));
  folder.Write("work/plan.vx6", "x");
  // The two options are dropped, which makes "work/plan.vx6" the first argument and thus the one
  // joined to the start folder.
  const TStartArguments start = StartArgumentsFrom({"--keys=ab", "work/plan.vx6", "--ports"}, folder.Dir());
  ASSERT_EQ(start.args, std::vector<std::string>{folder.Path("work/plan.vx6")});

  // The program's own folder becomes current before the step runs.
  std::string before;
  ASSERT_TRUE(platform::CurrentFolder(before));
  // From the root folder the relative name would no longer lead to the file, so the step can find
  // it only through the absolute form made above.
  ASSERT_TRUE(platform::ChangeFolder("/"));
  const bool found = FindDrawingToOpen(start, host, drawing);
  // The current folder belongs to the whole process, so it is put back before the checks.
  platform::ChangeFolder(before);

  EXPECT_TRUE(found);
  EXPECT_EQ(drawing.drawingPath, folder.Path("work/plan"));
  EXPECT_EQ(Sys().drawingName, "plan");
  // The typed ".vx6" is cut off and the extension from the message table added, hence the upper
  // case.
  EXPECT_EQ(host.captions, std::vector<std::string>{folder.Path("work/plan") + ".VX6"});
  EXPECT_EQ(drawing.embeddedStartMode, 0);
  EXPECT_EQ(drawing.startWordBeside, -1);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(StartupFilesTest, AbsoluteArgumentsAndTheMacroNameStayAsGiven) {
  // The leading slash keeps the first argument from being joined to "/elsewhere". The second holds
  // a slash too but is a macro name, so no folder is put before it.
  const TStartArguments start = StartArgumentsFrom({"/a/b.vx6", "sub/MAKRO"}, "/elsewhere");
  EXPECT_EQ(start.args, (std::vector<std::string>{"/a/b.vx6", "sub/MAKRO"}));
  EXPECT_TRUE(StartArgumentsFrom({"--ports"}, "/x").args.empty());
}

// A missing file that names no drawing leaves no drawing and the no-drawing caption. A drawing
// whose drawing file is gone is still named, by the at-rest or the in-use name in any case: after a
// crash only its in-use and work files are left, and the start choice decides over them.
TEST_F(StartupFilesTest, AMissingFileIsNamedOnlyWhenItNamesADrawing) {
  struct TCase {
    const char* argument;
    const char* path;  // empty: no drawing
  };
  // In "dir.vx6/missing" the last dot stands before the last slash, so it belongs to the folder
  // and the file has no extension. "missing.txt" has one, but it matches neither drawing
  // extension.
  const TCase cases[] = {
      {"missing.txt", ""},  {"missing", ""},         {"dir.vx6/missing", ""},
      {"plan.vx6", "plan"}, {"PLAN.VX$", "PLAN"},    {"Plan.Vx6", "Plan"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.argument);
    // Old values are set in each round to show that the no-drawing cases really empty both names
    // instead of leaving them alone.
    Sys().drawingName = "OLD";
    drawing.drawingPath = "OLD";
    host.captions.clear();
    EXPECT_TRUE(FindDrawingToOpen({{folder.Path(c.argument)}}, host, drawing));
    if (*c.path == 0) {
      EXPECT_TRUE(drawing.drawingPath.Empty());
      EXPECT_TRUE(Sys().drawingName.Empty());
      EXPECT_EQ(host.captions, std::vector<std::string>{"{4925}"});
    } else {
      EXPECT_EQ(drawing.drawingPath, folder.Path(c.path));
      EXPECT_EQ(Sys().drawingName, c.path);
      // The caption shows the at-rest extension even when the argument carried the in-use one:
      // "PLAN.VX$" gives "PLAN.VX6".
      EXPECT_EQ(host.captions, std::vector<std::string>{folder.Path(c.path) + ".VX6"});
    }
  }
}

TEST_F(StartupFilesTest, WithoutArgumentsNothingIsNamed) {
  Sys().drawingName = "KEEP";
  EXPECT_TRUE(FindDrawingToOpen({}, host, drawing));
  // With no argument and no automation, neither the naming nor the no-drawing branch runs, so the
  // earlier name stays and no caption is set.
  EXPECT_EQ(Sys().drawingName, "KEEP");
  EXPECT_TRUE(host.captions.empty());
  EXPECT_FALSE(Sys().startMacro);
}

TEST_F(StartupFilesTest, SecondArgumentStacksTheMacroAndPutsShiftF9FirstInTheKeyBuffer) {
  folder.Write("plan.vx6", "x");
  // The macro depends only on there being a second argument, so it must be set up whether or not
  // the drawing file exists.
  for (const bool firstExists : {true, false}) {
    SCOPED_TRACE(firstExists);
    FlushKeys();
    ClearNameStack();
    Sys().startMacro = false;
    PushKey(13);  // a key already waiting is read after the macro's
    const std::string first = folder.Path(firstExists ? "plan.vx6" : "gone.vx6");
    EXPECT_TRUE(FindDrawingToOpen({{first, "MAKRO"}}, host, drawing));
    EXPECT_TRUE(Sys().startMacro);
    // The macro key was added after 13 but is put in front of it, so the keys come out as 348,
    // then 13.
    EXPECT_EQ(TakeKey(), kStartMacroKey);
    EXPECT_EQ(TakeKey(), 13);
    EXPECT_EQ(PopName(), "MAKRO");
    // An empty second name shows that the macro was stacked exactly once.
    EXPECT_TRUE(PopName().Empty());
  }
}

TEST_F(StartupFilesTest, EachStartClearsTheMacroFlagAndTheNameStack) {
  Sys().startMacro = true;
  PushName("STALE");
  // A single argument sets up no macro, so the flag and the stack can only show the clearing at
  // the start of the step.
  EXPECT_TRUE(FindDrawingToOpen({{folder.Path("gone.vx6")}}, host, drawing));
  EXPECT_FALSE(Sys().startMacro);
  EXPECT_TRUE(PopName().Empty());
}

TEST_F(StartupFilesTest, HandoverFile) {
  folder.Write("named.vx6", "x");
  // This file exists so that the "no .VX6" case falls back because of its extension, not because
  // the file is missing.
  folder.Write("named.dwg", "x");
  const std::string named = folder.Path("named.vx6");
  const std::string namedUpper = Upper(named);
  struct TCase {
    const char* what;
    std::string text;
    std::string expected;
  };
  // A name runs from behind the first =" of its line to the end of the first .VX6 after it. In the
  // case with old="/y.vx6" the search therefore stops inside the first pair of quotes and the
  // second name is never looked at.
  const TCase cases[] = {
      {"a plain line", "[ZIR]\r\nDrawingName=\"" + named + "\"\r\n", namedUpper},
      {"lower case, LF only", "drawingname=\"" + named + "\"\n", namedUpper},
      {"the first line that names it", "DRAWINGNAME=\"" + named + "\"\nDRAWINGNAME=\"/x.vx6\"\n", namedUpper},
      {"a comment line is skipped", "//DRAWINGNAME=\"/x.vx6\"\nDRAWINGNAME=\"" + named + "\"\n", namedUpper},
      {"the name ends at the first .VX6", "DRAWINGNAME=\"" + named + "\" old=\"/y.vx6\"", namedUpper},
      {"no .VX6", "DRAWINGNAME=\"" + folder.Path("named.dwg") + "\"\n", DefaultDrawing()},
      {"no quote after the equals sign", "DRAWINGNAME=" + named + "\n", DefaultDrawing()},
      {"the named file is missing", "DRAWINGNAME=\"" + folder.Path("gone.vx6") + "\"\n", DefaultDrawing()},
      {"only a comment names it", "// DRAWINGNAME=\"" + named + "\"\n", DefaultDrawing()},
      {"an empty file", "", DefaultDrawing()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHandover(c.text);
    EXPECT_EQ(ReadHandoverDrawingName(), c.expected);
  }
}

TEST_F(StartupFilesTest, WithoutHandoverFileTheDefaultDrawing) {
  EXPECT_EQ(ReadHandoverDrawingName(), DefaultDrawing());
  // A missing hand-over file is an ordinary start, so unlike a read error it leaves no trace line.
  EXPECT_TRUE(traces.empty());
}

TEST_F(StartupFilesTest, HandoverReadErrorCountsAsNoNameAndIsTraced) {
  folder.Write("named.vx6", "x");
  // Both the line and the drawing it names are valid, so falling back to the default can only come
  // from the read error.
  WriteHandover("DRAWINGNAME=\"" + folder.Path("named.vx6") + "\"\n");
  // The first read fails before any text; the second after the whole line was read, which must not
  // be taken either.
  for (const int failingRead : {1, 2}) {
    SCOPED_TRACE(failingRead);
    traces.clear();
    std::string name;
    {
      // The block ends the life of the fault object before the checks, and before the next round
      // creates its own.
      platform::TFileFaults faults;
      faults.FailNth(platform::TFileCall::kRead, failingRead, EIO);
      name = ReadHandoverDrawingName();
      // An equal count shows that the injected failure was reached and that no read was tried
      // after it.
      EXPECT_EQ(faults.Calls(platform::TFileCall::kRead), failingRead);
    }
    EXPECT_EQ(name, DefaultDrawing());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("ZIR.ini"), std::string::npos) << traces[0];
  }
}

TEST_F(StartupFilesTest, AutomationStartTakesTheHandoverDrawingOverTheArguments) {
  folder.Write("named.vx6", "x");
  folder.Write("plan.vx6", "x");
  WriteHandover("DrawingName=\"" + folder.Path("named.vx6") + "\"\n");
  host.automation = true;
  // The argument names an existing file as well, so the result shows that automation is asked
  // about first.
  EXPECT_TRUE(FindDrawingToOpen({{folder.Path("plan.vx6")}}, host, drawing));
  // Upper case marks the path as coming from the hand-over line; one taken from the argument would
  // keep its case.
  EXPECT_EQ(drawing.drawingPath, Upper(folder.Path("named")));
  EXPECT_EQ(Sys().drawingName, "NAMED");
  EXPECT_EQ(host.captions, std::vector<std::string>{Upper(folder.Path("named")) + ".VX6"});
}

TEST_F(StartupFilesTest, OfficeLink) {
  struct TCase {
    int state;
    int answer;
    bool started;
    int boxesShown;
    unsigned style;
    bool freed;
  };
  // The answer matters only while the office program is not running: Yes starts without it, No
  // frees the binding and refuses the start. An outdated link shows an error but still starts, and
  // a refused one ends the start without a box.
  const TCase cases[] = {
      {kOfficeLinkAbsent, kIdOk, true, 0, 0, false},
      {kOfficeLinkLibraryPresent, kIdOk, true, 0, 0, false},
      {kOfficeLinkNotRunning, 6 /* Yes */, true, 1, 0x04, false},
      {kOfficeLinkNotRunning, 7 /* No */, false, 1, 0x04, true},
      {kOfficeLinkOutdated, kIdOk, true, 1, kMbOk | kMbIconError, false},
      {kOfficeLinkRefused, kIdOk, false, 0, 0, true},
  };
  for (const TCase& c : cases) {
    // Combines state and answer so that the two not-running cases can be told apart: -1 * 10 + 6
    // gives -4 for Yes, and -3 stands for No.
    SCOPED_TRACE(c.state * 10 + c.answer);
    host.officeState = c.state;
    host.officeFreed = 0;
    boxes.boxes.clear();
    boxes.answer = c.answer;
    EXPECT_EQ(FindDrawingToOpen({}, host, drawing), c.started);
    // An assertion that stops the test, because the first box is read right after it.
    ASSERT_EQ(static_cast<int>(boxes.boxes.size()), c.boxesShown);
    if (c.boxesShown) {
      EXPECT_EQ(boxes.boxes[0].style, c.style);
      EXPECT_EQ(boxes.boxes[0].text,
                LoadResourceText(c.state == kOfficeLinkOutdated ? kOfficeOutdatedText : kOfficeNotRunningText));
    }
    EXPECT_EQ(host.officeFreed, c.freed ? 1 : 0);
  }
}

}  // namespace
}  // namespace kv
