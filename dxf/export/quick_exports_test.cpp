/*
 * Runs the facility-management, quick DXF and VRML exports against real files in a temporary
 * folder and checks what lands on disk and what reaches the user. The fixture redirects the XDG
 * folders, starts from an empty ini file and draws one line into a drawing named plan.vx6, from
 * which the expected file names follow. A scripted dialog stands for the save dialog, and a shell
 * script stands for the viewer and records its arguments. Since that script runs as its own
 * process, the tests poll for its record instead of reading it at once.
 */
#include "dxf/export/quick_exports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "annotation/annotation_services.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/testing/path_builder.h"
#include "dxf/dxf_services.h"
#include "dxf/export/block_conversion.h"
#include "dxf/export/export_run.h"
#include "dxf/export/testing/peer_summary.h"
#include "dxf/ports/links.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/dialogs/file_dialog.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace quick_exports_test {
namespace {

using testing::Has;
using testing::Summary;

// The save dialog answered with one name; the request kept.
class TScriptedSave final : public platform::TFileDialog {
 public:
  // An empty answer plays the user's cancel, because the reply's first field is then false.
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest& r) override {
    request = r;
    return {!answer.empty(), answer, 1};
  }
  std::string answer;
  platform::TFileDialogRequest request;
};

// An office link that reports itself active and keeps the target of each written file, in order,
// so a test can compare the whole list.
class TOfficeLink final : public testing::TPortFake<TExportOfficeLinkPort> {
 public:
  bool OfficeLinkActive() override { return true; }
  void ReportWrittenFile(std::string_view, std::string_view target, int) override { told.emplace_back(target); }
  std::vector<std::string> told;
};

// The harness must stay the first member: both environment overrides take their paths from its
// folder, and as later members they are undone before it is destroyed.
struct QuickExports : ::testing::Test {
  testing::TAnnotationHarness h;
  testing::TScopedEnv data{"XDG_DATA_HOME", h.Folder().Path("data")};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", h.Folder().Path("config")};
  std::string drawing;

  void SetUp() override {
    InitConfigFileNames();
    std::filesystem::create_directories(std::filesystem::path(IniFileName()).parent_path());
    std::ofstream(IniFileName()) << "";
    testing::UseNewDrawingSettings();
    InstallDxfServices();
    // The counters are shared by the whole process, so flags left by one test would otherwise show
    // up in the checks of the next.
    BlockCounters() = {};
    drawing = h.Folder().Path("plan.vx6");
    Sys().drawingName = TShortString(drawing);
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt2 = {1000, 0, 0};
    EXPECT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
  }
  // Dropping the writer here matters because a test may have set a lambda that refers to its own
  // local variables, which are gone once the test body ends.
  void TearDown() override {
    SetVrmlFileWriter({});
    InitConfigFileNames();
  }

  // A viewer that writes its arguments into a file, set as the program's viewer.
  std::string RecordingViewer() {
    const std::string script = h.Folder().Path("viewer.sh");
    const std::string record = h.Folder().Path("viewer.txt");
    // The record is written under a ".part" name and then renamed, so a waiting test never reads
    // it half written. Brackets around each argument, one to a line, would reveal a path split at
    // a space or an extra argument.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " << record << ".part\nmv "
                          << record << ".part " << record << "\n";
    chmod(script.c_str(), 0755);
    EXPECT_TRUE(WriteOptionString(kViewerSection, kViewerProgramKey, script));
    return record;
  }
  // Polls up to 200 times with 25 ms between, about 5 seconds. If the file never appears the
  // result is an empty string, so the caller's comparison fails instead of hanging.
  static std::string WaitForFile(const std::string& name) {
    for (int i = 0; i < 200 && !std::filesystem::exists(name); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// A labelled room: the facility-management file holds its block and the values without prefixes;
// the office link hears of the file, the version set for the file menu's export stays.
TEST_F(QuickExports, FacilityManagementFile) {
  const testing::TPathChain path = testing::BuildPath({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  TEntityRecord room;
  room.type = TEntityType::polyline;
  room.firstVertex = path.head;
  room.lastVertex = path.tail;
  room.pclos = true;
  ASSERT_TRUE(AddEntity(room, CurrentEntityStyle(), h.layers[0]));
  // The second value shows the stripping: "{Plocha: |25.00 m2}" is looked for as "25.00" in the
  // written file.
  for (const auto& [name, value] : {std::pair{"@RoomText1", "Sklad"}, std::pair{"@RoomText2", "{Plocha: |25.00 m2}"},
                                    std::pair{"DB@ROH_ROOM", "x"}}) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = TShortString(name);
    a.str = TShortString(value);
    a.txtsize = 200;
    ASSERT_TRUE(AddAttribute(a, room.attrHead, room.attrTail));
  }
  // The attributes were chained to the local copy of the room, so the entity is stored again to
  // make the export see them.
  ASSERT_TRUE(UpdateEntity(room));
  // Version 12 differs on purpose from the 2000 format of the facility file, so the later check
  // can tell an untouched setting from an overwritten one.
  WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_VERSION", "AutoCad Version 12");

  TScriptedSave dialog;
  // The dialog is a local object, so the previous one goes back before the test ends. The check in
  // between is an EXPECT, which lets the restoring line run even after a failure.
  platform::TFileDialog* previous = platform::InstallFileDialog(&dialog);
  TOfficeLink link;
  const std::string target = h.Folder().Path("sfm.kfm");
  dialog.answer = target;
  EXPECT_TRUE(ExportFacilityManagement());
  platform::InstallFileDialog(previous);

  EXPECT_EQ(dialog.request.filter, "Kavrel FM (*.kfm)|*.kfm");
  EXPECT_EQ(dialog.request.defaultExtension, "kfm");
  EXPECT_TRUE(dialog.request.fileName.ends_with("plan.kfm")) << dialog.request.fileName;
  EXPECT_EQ(link.told, std::vector<std::string>{target});
  EXPECT_EQ(DxfOutVersionSetting(), 12);
  EXPECT_EQ(GetPath(kFacilityPathSlot), h.Folder().Path("") );
  EXPECT_TRUE(BlockCounters().roomBlocks);
  // The facility flag holds just during the export and must be off again, while the room block
  // flag is expected to stay set.
  EXPECT_FALSE(BlockCounters().facilityManagement);

  std::filesystem::copy_file(target, target + ".dxf");
  const std::vector<std::string> lines = Summary(target + ".dxf");
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  for (const char* wanted : {"errors 0", "loaded AC1015", "model INSERT 1", "text ATTRIB Sklad", "text ATTRIB 25.00",
                             "text ATTRIB 1"})
    EXPECT_TRUE(Has(lines, wanted)) << wanted << "\n" << all;
  // The space after the name keeps a block such as Room10 from passing for Room1.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("block Room1 "); }))
      << all;

  // Cancelled: nothing written, the flags as they were.
  std::filesystem::remove(target);
  // The target was removed first, so finding it after the cancelled run would mean a new write.
  dialog.answer.clear();
  previous = platform::InstallFileDialog(&dialog);
  EXPECT_FALSE(ExportFacilityManagement());
  platform::InstallFileDialog(previous);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(BlockCounters().facilityManagement);
}

// The viewer set in Kavrel32.ini gets the written file as its one argument: the quick export's DXF
// and the VRML file.
TEST_F(QuickExports, TheViewerGetsTheWrittenFile) {
  const std::string record = RecordingViewer();
  EXPECT_TRUE(ExternalViewerInstalled());
  EXPECT_TRUE(QuickDwgToViewer());
  EXPECT_EQ(WaitForFile(record), "[" + h.Folder().Path("plan.dxf") + "]\n");
  const std::vector<std::string> lines = Summary(h.Folder().Path("plan.dxf"));
  EXPECT_TRUE(Has(lines, "errors 0"));
  EXPECT_TRUE(Has(lines, "model LINE 1"));

  // The dxf door hands the 3D view to the own VRML export.
  std::filesystem::remove(record);
  EXPECT_TRUE(ExportVrmlToViewer());
  EXPECT_EQ(WaitForFile(record), "[" + h.Folder().Path("plan.wrl") + "]\n");
  std::ifstream wrl(h.Folder().Path("plan.wrl"));
  std::string head;
  std::getline(wrl, head);
  // The signature is exactly 16 characters long; cutting there ignores whatever else the line
  // carries, such as a carriage return.
  EXPECT_EQ(head.substr(0, 16), "#VRML V1.0 ascii");

  // The old record has to go before the next run, or WaitForFile would return it at once and the
  // check would pass without a new viewer start.
  std::filesystem::remove(record);
  std::vector<std::string> asked;
  SetVrmlFileWriter([&](const std::string& name) {
    asked.push_back(name);
    std::ofstream(name) << "#VRML V1.0 ascii\n";
    return true;
  });
  EXPECT_TRUE(ExportVrmlToViewer());
  EXPECT_EQ(asked, std::vector<std::string>{h.Folder().Path("plan.wrl")});
  EXPECT_EQ(WaitForFile(record), "[" + h.Folder().Path("plan.wrl") + "]\n");

  // A writer that fails: no viewer.
  std::filesystem::remove(record);
  SetVrmlFileWriter([](const std::string&) { return false; });
  EXPECT_FALSE(ExportVrmlToViewer());
  // A viewer started by mistake needs time to write its record; without the pause the missing file
  // would prove little.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(record));
}

// A refused first save goes to "_1.dxf" and that file is shown; when that save fails too, nothing
// is shown.
TEST_F(QuickExports, ARefusedSaveGoesToTheSecondNameChecked) {
  const std::string record = RecordingViewer();
  std::filesystem::create_directories(h.Folder().Path("plan.dxf"));  // cannot be written as a file
  EXPECT_TRUE(QuickDwgToViewer());
  EXPECT_EQ(WaitForFile(record), "[" + h.Folder().Path("plan_1.dxf") + "]\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(h.Folder().Path("plan_1.dxf")));

  std::filesystem::remove(record);
  std::filesystem::remove(h.Folder().Path("plan_1.dxf"));
  // Now both names are taken by folders, so the second save fails as well.
  std::filesystem::create_directories(h.Folder().Path("plan_1.dxf"));
  EXPECT_FALSE(QuickDwgToViewer());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(record));
}

// Without a viewer set and without a desktop default, a message names the written file and nothing
// is started.
TEST_F(QuickExports, WithoutAViewerAMessageNamesTheFile) {
  // With PATH naming an empty place the desktop tools cannot be found, and the ini file from SetUp
  // sets no viewer, so neither source yields one.
  testing::TScopedEnv path{"PATH", h.Folder().Path("nothing")};
  testing::FakeStatus status;
  EXPECT_FALSE(ExternalViewerInstalled());
  // The result tells whether the file was written, not whether a viewer started, hence true here.
  EXPECT_TRUE(QuickDwgToViewer());
  EXPECT_TRUE(std::filesystem::is_regular_file(h.Folder().Path("plan.dxf")));
  EXPECT_NE(std::find(status.calls.begin(), status.calls.end(),
                      "info " + MessageText(kNoViewerMessage) + h.Folder().Path("plan.dxf")),
            status.calls.end());
  // The VRML file is written all the same and named.
  EXPECT_TRUE(ExportVrmlToViewer());
  EXPECT_TRUE(std::filesystem::is_regular_file(h.Folder().Path("plan.wrl")));
  EXPECT_NE(std::find(status.calls.begin(), status.calls.end(),
                      "info " + MessageText(kNoViewerMessage) + h.Folder().Path("plan.wrl")),
            status.calls.end());
}

}  // namespace
}  // namespace quick_exports_test
}  // namespace kv
