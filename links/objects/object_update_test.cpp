#include "links/objects/object_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "building/identify/identify_modes.h"
#include "building/ports/links.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/headless_display.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/port_fake.h"
#include "links/objects/geom_pipe.h"
#include "links/objects/o2c_import.h"
#include "links/visualisation/ov_visu.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/system/dynamic_library.h"
#include "symbols/commands/symbol_insert.h"

namespace kv {
namespace {
namespace object_update_test {

// The stand-in module's controls (libo2cupdatetest.so beside the tests).
struct TUpdateStandIn {
  // Opens the same library the binding loads, so the log read through this handle shows the calls
  // the mode made, and the callbacks can be fired from the test.
  TUpdateStandIn() {
    std::int32_t error = 0;
    module = platform::LoadModule("o2cupdatetest", error);
    // The entry pointers stay null then, so the test asserts the handle before it uses them.
    if (module == nullptr) return;
    const auto entry = [&](const char* name) { return platform::ModuleEntry(module, name); };
    log = reinterpret_cast<decltype(log)>(entry("O2cUpdTestLog"));
    setKey = reinterpret_cast<decltype(setKey)>(entry("O2cUpdTestSetKey"));
    getAttribute = reinterpret_cast<decltype(getAttribute)>(entry("O2cUpdTestGetAttribute"));
    setAttribute = reinterpret_cast<decltype(setAttribute)>(entry("O2cUpdTestSetAttribute"));
    reinterpret_cast<void (*)()>(entry("O2cUpdTestReset"))();
  }
  ~TUpdateStandIn() { platform::FreeModule(module); }
  platform::TModuleHandle module = nullptr;
  const char* (*log)() = nullptr;
  void (*setKey)(std::int32_t, const char*, const char*) = nullptr;
  const char* (*getAttribute)(const char*) = nullptr;
  void (*setAttribute)(const char*, const char*) = nullptr;
};

// A wall face of 2 m x 3 m, the object file's content.
void WallFaces(TDisplayContext& ctx, const TEntityRecord&, const TMat4& matrix, bool, TFaceCallback face) {
  // The face stands upright in the plane y = 0, so its height shows up as the definition's z
  // extent.
  const float m = static_cast<float>(o2cabi::kUnitsPerMetre);
  TEntityRecord r;
  r.type = TEntityType::polygon;
  r.user0 = 1;
  r.color = 1;
  r.npnts = 4;
  r.poly[0] = {0, 0, 0};
  r.poly[1] = {2 * m, 0, 0};
  r.poly[2] = {2 * m, 0, 3 * m};
  r.poly[3] = {0, 0, 3 * m};
  face(ctx, r, r, 0, 0, false, matrix);
}

class TSaveAs final : public platform::TFileDialog {
 public:
  // Accepts at once with the preset name, so the export runs without a user; answer must be set
  // before the export starts.
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest&) override {
    platform::TFileDialogAnswer a;
    a.accepted = true;
    a.fileName = answer;
    return a;
  }
  std::string answer;
};

class ObjectUpdateTest : public testing::TConstructionFixture {
 protected:
  ObjectUpdateTest() {
    Fresh();
    RegisterIdentifyModes();
    // Taking the port out first yields the one that was installed, for the destructor to put back.
    before_ = InstallPort<TObjectUpdatePort>(nullptr);
    InstallObjectUpdate();
    SetO2cUpdateModuleName("");
  }
  ~ObjectUpdateTest() override {
    // The name and the port are program-wide, so a later test would otherwise inherit them.
    SetO2cUpdateModuleName("");
    InstallPort<TObjectUpdatePort>(before_);
  }

  // A one-triangle symbol with the URL (none when empty), placed at the origin.
  TEntityRecord ObjectInsert(const std::string& url) {
    TSymbolDefRecord def;
    {
      // The pipe ends with this block, before the definition gets its URL and is inserted.
      TGeomPipeToLayer pipe;
      const TVec3 p[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
      pipe.Polygon(3, p, nullptr);
      // With a URL the definition gets the name an import of that URL uses, so a reload meets this
      // definition instead of making a second one.
      EXPECT_TRUE(pipe.MakeSymbol(def, url.empty() ? std::string("PLAIN") : O2cSymbolName(url)));
    }
    if (!url.empty()) EXPECT_TRUE(SetSymbolUrl(def, url));
    EXPECT_EQ(InsertSymbol(def, false, TVec3{0, 0, 0}, 0, TVec3{0, 0, 0}), kInsertDone);
    // The insert is found by its symbol name, which is enough because a test inserts a name once.
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::symbol && r.symname.View() == def.name.View()) return r;
    ADD_FAILURE() << "no insert";
    return {};
  }
  void Identify(const TEntityRecord& insert) {
    // The block is a member because the mode gets its address and is still waiting on it after Run
    // returns; a local would be gone by the next key.
    block = TMode1120Request{};
    PutIdentifiedElement(insert, block.record);
    h().Run(kIdentifyElementMode, &block);
  }
  static std::string Label(int n) { return std::string(GetKey(n)->label.View()); }
  static std::string Hint(int n) { return std::string(GetKey(n)->hint.View()); }
  // Read through the insert's address, so a reload that left the insert pointing elsewhere would
  // show here.
  TSymbolDefRecord DefinitionOf(const TEntityRecord& insert) {
    TSymbolDefRecord def;
    EXPECT_TRUE(ReadSymbolDef(def, insert.defAddr));
    return def;
  }

  TMode1120Request block;
  TObjectUpdatePort* before_ = nullptr;
};

// What the key panel last painted for F1.
class TPaintedPanel final : public testing::TPortFake<TKeyMenuWindowPort> {
 public:
  // Keeps the label as it stood at the moment of painting: a key set after the last repaint leaves
  // the old text here, though GetKey already has the new one.
  void RepaintKeyMenu() override { painted = std::string(GetKey(1)->label.View()); }
  std::string painted;
};

TEST_F(ObjectUpdateTest, OurModuleReloadsAFileObjectOnF1) {
  testing::THeadlessDisplay display(64, 64, false);
  DeviceSetPaletteRGB(1, 255, 0, 0);
  // The generator replaces what a line draws, so the single line below is exported as the wall.
  RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, WallFaces);
  Line({0, 0, 0}, {1, 0, 0}, 1);
  const std::string file = ::testing::TempDir() + "/kv_update_wall.O2C";
  TSaveAs dialog;
  dialog.answer = file;
  // The dialog is exchanged just around the export, since the object is a local of this test.
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  TViewOvrin().ExportO2C();
  platform::InstallFileDialog(before);
  std::string oem;
  ASSERT_TRUE(SystemNameToOem(file, oem));

  const TEntityRecord insert = ObjectInsert("file:" + oem);
  // One triangle, flat at z = 0: the state before the reload.
  ASSERT_EQ(DefinitionOf(insert).cnt, 1);
  // Made before Identify so that the first painting is caught too.
  TPaintedPanel panel;
  Identify(insert);
  EXPECT_EQ(Label(1), "Obnovit ");
  EXPECT_EQ(panel.painted, "Obnovit ") << "the key panel shows the module's key";
  EXPECT_NE(Hint(1).find("Obnovit objekt"), std::string::npos);
  h().Key(kKeyF1);
  h().Run();
  const std::vector<std::string> info = h().InfoTexts();
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back(), "Obnovit objekt: " + oem);
  EXPECT_EQ(Label(1), "Obnovit ") << "the module's key stays after its command";
  EXPECT_EQ(panel.painted, "Obnovit ") << "the key panel is painted after the module's keys";
  const TSymbolDefRecord def = DefinitionOf(insert);
  EXPECT_EQ(def.name.View(), insert.symname.View());
  // The triangle had no height, so an extent of about 3 m can come only from the file. The 2 units
  // leave room for rounding.
  EXPECT_GT(def.max.z - def.min.z, 3 * o2cabi::kUnitsPerMetre - 2) << "the wall's 3 m from the file";
  EXPECT_EQ(GetSymbolUrl(def), "file:" + oem);
  h().Key(kBackKey);
  h().Run();
  // The frame at the bottom is all that is left, so the identify mode has ended.
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
}

TEST_F(ObjectUpdateTest, TheModuleSeesOnlyObjectSymbolsAndItsCallbacksKeepTheirBounds) {
  SetO2cUpdateModuleName("o2cupdatetest");
  TUpdateStandIn module;
  ASSERT_NE(module.module, nullptr);

  // Without a URL: the module is told nothing of keys and every key is the identify mode's.
  const TEntityRecord plain = ObjectInsert("");
  Identify(plain);
  h().Keys({kKeyF1 + 1, kBackKey});
  h().Run();
  // The module is loaded and told an empty URL, but gets no menu and no command: HasUrl is false.
  EXPECT_EQ(std::string(module.log()), "init \ndeinit\n");

  const std::string url = "http://www.example.cz/okno.O2C";
  const TEntityRecord insert = ObjectInsert(url);
  Identify(insert);
  EXPECT_EQ(Label(2), "Modul") << "the module's key over the mode's";
  const std::string before0 = Label(20);
  // 0 and 21 lie just outside the range 1 to 20. The label of key 20 is compared to show that 21
  // is not pulled back to the last key.
  module.setKey(0, "Nula", "");
  module.setKey(21, "Mimo", "");
  EXPECT_EQ(Label(20), before0);
  module.setKey(3, nullptr, nullptr);
  EXPECT_FALSE(GetKey(3)->set) << "no label: the key is off";

  // A missing attribute reads as an empty text; a null here would break the std::string.
  EXPECT_EQ(std::string(module.getAttribute("ZNACKA")), "");
  module.setAttribute("ZNACKA", "prvni");
  // A second write replaces the first value instead of adding another attribute of that name.
  module.setAttribute("ZNACKA", "druha");
  EXPECT_EQ(std::string(module.getAttribute("ZNACKA")), "druha");
  EXPECT_EQ(GetSymbolDefString(DefinitionOf(insert), "ZNACKA"), "druha");
  // The URL is itself a string attribute of the definition, so the module can read it the same
  // way.
  EXPECT_EQ(std::string(module.getAttribute("SYMBOL_URL0")), url);

  // F2 is the module's, F3 throws inside it (and is then the mode's), Shift+F10 leaves.
  h().Keys({kKeyF1 + 1, kKeyF1 + 2, kBackKey});
  h().Run();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  // F2 is 316, F3 317 and the back key 349. The module is asked first for each key, even the one
  // that leaves, and its menu is set again after the two keys that stay in the mode. The log runs
  // on over both inserts.
  EXPECT_EQ(std::string(module.log()), "init \ndeinit\ninit " + url + "\nmenu\ncommand 316\nmenu\ncommand 317\nmenu\ncommand 349\ndeinit\n");
}

TEST_F(ObjectUpdateTest, WithoutTheModuleTheIdentifyModeWorksAsBefore) {
  // No such file exists, so the constructor returns early and HasUrl stays false.
  SetO2cUpdateModuleName("KVO2cMissing.dll");
  const TEntityRecord insert = ObjectInsert("file:/tmp/okno.O2C");
  Identify(insert);
  // The label the default module would set must not appear.
  EXPECT_NE(Label(1), "Obnovit ");
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_TRUE(h().BoxTexts().empty()) << "a missing update module is no fault";
}

}  // namespace object_update_test
}  // namespace
}  // namespace kv
