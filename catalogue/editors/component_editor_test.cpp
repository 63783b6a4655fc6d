// The 2D component editor's cycle with the recording stand-in module (libkvvideda_test.so): the
// arguments it is called with, the [ROOT] section written for it against a golden file, the
// autosave file removed, going back and finishing, the cancel question, a missing module and a
// kind outside the four; and the record page's frames: the key filter, refused numbers and the
// form's place.
#include "catalogue/editors/component_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/editors/db_editor.h"
#include "catalogue/items/btl_item.h"
#include "catalogue/lists/catalogue_links.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "foundation/testing/source_dir.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/system/dynamic_library.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/codepages.h"

namespace kv {
namespace component_editor_test {

constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Answers the boxes from a queue (OK once it is used up) and keeps their texts (UTF-8).
class QueuedBoxes final : public testing::TPortFake<TMessageBoxPort> {
 public:
  int ShowMessageBox(std::string_view text, std::string_view, unsigned) override {
    texts.push_back(platform::AnsiToUtf8(text));
    // OK is not Yes, so the cancel question counts it as a No and the step is repeated. A test
    // that expects a cancel to go through has to queue kIdYes.
    if (answers.empty()) return kIdOk;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<int> answers;
  std::vector<std::string> texts;
};

// The stand-in module's controls.
struct TRecorder {
  TRecorder() {
    std::int32_t error = 0;
    module = platform::LoadModule("kvvideda_test", error);
    if (!module) return;
    reset = reinterpret_cast<decltype(reset)>(platform::ModuleEntry(module, "KvVidedaTestReset"));
    log = reinterpret_cast<decltype(log)>(platform::ModuleEntry(module, "KvVidedaTestLog"));
  }
  ~TRecorder() { platform::FreeModule(module); }
  // Sets the results the next editor calls return, and starts a new log: a later test expects no
  // calls after a reset although the editor ran before it.
  void Results(std::vector<std::int16_t> r) { reset(r.data(), static_cast<int>(r.size())); }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::string all = log();
    // Each logged call ends with a semicolon, so "a;b;" gives a and b; text after the last
    // semicolon would be dropped.
    for (std::size_t at; (at = all.find(';')) != std::string::npos; all.erase(0, at + 1)) calls.push_back(all.substr(0, at));
    return calls;
  }
  platform::TModuleHandle module = nullptr;
  void (*reset)(const std::int16_t*, int) = nullptr;
  const char* (*log)() = nullptr;
};

class ComponentEditor : public ::testing::Test {
 protected:
  ComponentEditor() {
    std::filesystem::create_directories(HomeDirectory());
    // Set before GetWorkFolder() is asked, since the config and parameter files below are placed
    // by its answer.
    paths.slots[11] = temp.Dir() + "/";
    work = GetWorkFolder();
    std::filesystem::create_directories(work);
    // A blank wall gives the record page a parameter file to start from; ParValue reads the same
    // file back.
    CreateBlankBtlItem<TWallItem>()->WritePar(work + "SYM_3D.PAR");
    SetComponentEditorModuleName("kvvideda_test");
    recorder.Results({});
  }
  // The installed factory would outlive the test, so it is replaced by an empty one.
  ~ComponentEditor() override { InstallDBEditorForm({}); }

  // The record page answers each showing with the next result, running the step first.
  void Pages(std::vector<int> results, std::function<void(TFDBEditor&)> step = {}) {
    // The queue is shared by pointer because std::function may copy the lambda; every copy must
    // take from the same row of results.
    auto queue = std::make_shared<std::deque<int>>(results.begin(), results.end());
    InstallDBEditorForm([queue, step] {
      // Once the results are used up the page cancels. With no Yes queued for the question that
      // would repeat without end, so a test must give a result for each showing it expects.
      const int result = queue->empty() ? kEditorCancel : queue->front();
      if (!queue->empty()) queue->pop_front();
      return std::make_unique<TScriptedDBEditorView>(std::vector<TScriptedDBEditorView::TStep>{
          [result, step](TFDBEditor& form) {
            if (step) step(form);
            // Set after the step, so the queued result wins over whatever the step did to the
            // form.
            form.ModalResult = result;
          }});
    });
  }
  std::string ParValue(const std::string& section, const std::string& key) {
    platform::TIniFile ini;
    ini.Load(work + "SYM_3D.PAR");
    // The "?" tells a missing key from one that is present but empty.
    return ini.ReadString(section, key, "?");
  }

  testing::TDrawingFixture drawing;
  kv::testing::TTempFolder temp;
  // The order of the members matters: temp must exist before its path is used here, and the
  // variable must be set before the constructor body asks for HomeDirectory().
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  testing::FakePaths paths;
  QueuedBoxes boxes;
  TRecorder recorder;
  std::string work;
};

TEST_F(ComponentEditor, TheEditorGetsItsTenArgumentsAndTheRootSectionAndTheAutosaveFileIsGone) {
  ASSERT_NE(recorder.module, nullptr);
  platform::WriteWholeFile(HomeDirectory() + "ViDeda2d.asv", "old");
  // A section other than ROOT, which has to survive the writing of the config.
  platform::WriteWholeFile(work + "VIDeda.cfg", "[DETAILS]\r\nCount=0\r\n");
  // One factor that parses and one that does not; SCALE_CORRECT is missing altogether.
  platform::WriteWholeFile(HomeDirectory() + "vxad.cfg", "[ROOT]\r\nASPECT_HOR=1.25\r\nASPECT_VERT=x\r\n");
  Dev().hiliteColor = 14;
  Dev().hiliteLinetype = 2;
  Dev().fontName = TShortString("ARIAL");
  Dev().pofPixelWorldSize = 2.5F;
  Dev().pofPixelRatio = 1.5F;
  Sys().userName = TShortString("PETR");
  Sys().graficPalette = TShortString("KAVREL");
  SetConfiguredPath(18, "^DBF");
  SetConfiguredPath(6, "LANG\\");
  SetDoNet(true);
  recorder.Results({1});
  Pages({kEditorFinish});
  EXPECT_EQ(RunComponentEditor(3), 1);
  const std::vector<std::string> calls = recorder.Calls();
  ASSERT_EQ(calls.size(), 1U);
  // No "asv": the autosave file was deleted before the call; "cfg": the section was there.
  EXPECT_EQ(calls[0], "ViDeda.ini|" + HomeDirectory() + "|" + work + "|SYM_3D.PAR|0|0|0|1|0|3|cfg");
  EXPECT_FALSE(platform::FileExists(HomeDirectory() + "ViDeda2d.asv"));

  std::string written, golden;
  ASSERT_TRUE(platform::ReadWholeFile(work + "VIDeda.cfg", written));
  ASSERT_TRUE(platform::ReadWholeFile(testing::SourceDir() + "/catalogue/editors/testdata/videda_root.cfg", golden));
  // The work folder differs from run to run, so the golden file holds a six-character marker in
  // its place.
  for (std::size_t at; (at = golden.find("@WORK@")) != std::string::npos;) golden.replace(at, 6, work);
  EXPECT_EQ(written, golden);
}

TEST_F(ComponentEditor, BackRunsTheEditorAgainAndFinishWritesTheParameters) {
  // Two results, as the editor runs twice: editor 1, page back, editor 1, page finish.
  recorder.Results({1, 1});
  Pages({kEditorBack, kEditorFinish}, [](TFDBEditor& form) {
    form.Frame->EdName = "Nova stena";
    // Setting the text alone is not enough; leaving the field is what the form acts on, as when a
    // user moves on.
    form.Frame->LeaveName();
  });
  EXPECT_EQ(RunComponentEditor(3), 1);
  EXPECT_EQ(recorder.Calls().size(), 2U);
  EXPECT_EQ(ParValue("Basics", "Name"), "Nova stena");
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ComponentEditor, CancelAsksAndNoRepeatsTheStep) {
  // The editor's 0 brings the question, No runs the editor again, and its 1 leads to the page that
  // finishes: two calls, one question.
  recorder.Results({0, 1});
  boxes.answers = {kIdNo};
  Pages({kEditorFinish});
  EXPECT_EQ(RunComponentEditor(2), 1);
  EXPECT_EQ(recorder.Calls().size(), 2U);
  ASSERT_EQ(boxes.texts.size(), 1U);
  EXPECT_EQ(boxes.texts[0], "Přejete si úpravy skutečně stornovat?");

  // Now the cancel comes from the record page, and Yes ends the cycle with 0.
  recorder.Results({1});
  boxes.texts.clear();
  boxes.answers = {kIdYes};
  Pages({kEditorCancel});
  EXPECT_EQ(RunComponentEditor(2), 0);
  EXPECT_EQ(boxes.texts.size(), 1U);
}

TEST_F(ComponentEditor, TheEditorsOwnEndAndAKindOutsideTheFourEndTheCycle) {
  // A 2 from the editor ends the cycle before any record page, so no pages are set up.
  recorder.Results({2});
  EXPECT_EQ(RunComponentEditor(0), 2);
  recorder.Results({1});
  EXPECT_EQ(RunComponentEditor(7), 0);
  EXPECT_EQ(RunComponentEditor(-1), 0);
  // The log was emptied by the second Results, so this shows that the two refused kinds never
  // reached the editor.
  EXPECT_TRUE(recorder.Calls().empty());
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ComponentEditor, WithoutTheModuleTheLoadIsReportedAndNothingAsked) {
  SetComponentEditorModuleName("kvvideda");
  EXPECT_EQ(RunComponentEditor(3), 0);
  // The single box is the load's own report; a cancel question would have made it two.
  ASSERT_EQ(boxes.texts.size(), 1U);
  EXPECT_NE(boxes.texts[0].find("kvvideda.dll"), std::string::npos) << boxes.texts[0];
}

TEST_F(ComponentEditor, TheKeyFilterMakesACommaAPointAndDropsLetters) {
  // The second value is what the field receives, 0 meaning that the key is dropped. Character 8 is
  // backspace and must pass; the minus is dropped, so a sign cannot be typed.
  const std::pair<char, char> cases[] = {{',', '.'}, {'.', '.'}, {'7', '7'}, {8, 8}, {'a', 0}, {'-', 0}, {' ', 0}};
  for (const auto& [key, passed] : cases) EXPECT_EQ(ConvertComma(key), passed) << int(key);
}

TEST_F(ComponentEditor, ANumberThatIsNoNumberIsRefusedWithTheFocusKept) {
  std::unique_ptr<TWallItem> wall = CreateBlankBtlItem<TWallItem>();
  TWallDBEditorFrame frame;
  frame.SetItem(wall.get());
  EXPECT_EQ(frame.CbTypItems.size(), 5U);
  frame.CbHatchF = "abc";
  EXPECT_FALSE(frame.LeaveHatchFactor());
  EXPECT_EQ(frame.Focus, "CbHatchF");
  frame.EdWall = "x";
  EXPECT_FALSE(frame.LeaveWall());
  EXPECT_EQ(frame.Focus, "EdWall");
  EXPECT_EQ(boxes.texts.size(), 2U);
  // A good value is stored in the item itself and clears the focus, which still named EdWall from
  // the refusal before.
  frame.CbHatchF = "25.0";
  EXPECT_TRUE(frame.LeaveHatchFactor());
  EXPECT_FLOAT_EQ(wall->HatchFactor, 25);
  EXPECT_TRUE(frame.Focus.empty());
}

TEST_F(ComponentEditor, TheFormOpensWhereItWasClosed) {
  {
    // The first form is closed and destroyed in its own block, so the place must be kept outside
    // the form. The second form has another kind, which shows that the kinds share one place.
    TFDBEditor form(kEditorWall);
    EXPECT_EQ(form.Left, 10);
    EXPECT_EQ(form.Top, 10);
    EXPECT_EQ(form.Caption, "Wand");
    form.Left = 120;
    form.Top = 45;
    form.Close();
  }
  TFDBEditor again(kEditorJamb);
  EXPECT_EQ(again.Left, 120);
  EXPECT_EQ(again.Top, 45);
  EXPECT_EQ(again.Caption, "Befestigung");
}

}  // namespace component_editor_test
}  // namespace kv
