#include "files/open_drawing.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "database/drawing/view_state.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "engine/input/key_conversion.h"
#include "engine/core/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/list_files.h"
#include "files/testing/held_file.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "platform/files/files.h"
#include "platform/testing/read_denied_for.h"
#include "shell/startup/engine_startup.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t kOpenYes = 319;  // F5
constexpr std::int16_t kOpenNo = 320;   // F6
constexpr int kOpenVersionDigitAt = 64;

// The engine harness with the file layer's drawing files and mode 532, the harness's own drawing
// closed; the drawing to open is "plan" in the harness's folder. Every trace line is kept.
class TOpenEngine : public TEngineHarness {
 public:
  TOpenEngine() {
    CloseRecordStoreEx(DrawingStore(), true, false);
    before_ = InstallDrawingFiles();
    registered = RegisterOpenDrawingMode();
    traceBefore_ = Hooks().trace;
    Hooks().trace = [this](std::string_view line) { traced.emplace_back(line); };
    DrawingFileState().drawingPath = TShortString(Folder().Path("plan"));
    Sys().drawingName = "plan";
  }
  ~TOpenEngine() override {
    Hooks().trace = traceBefore_;
    CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(before_);
  }

  std::string In(const std::string& name) const { return Folder().Path(name); }

  // A drawing at rest as plan.vx6: one layer, the password and autosave interval given, the
  // version's digit in its header text ('5' for 500, '6' for 600).
  void MakeDrawing(const std::string& password, char versionDigit = '6', std::int16_t autosave = 5) {
    ASSERT_EQ(CreateDrawingStore(In("plan.vx6")), 0);
    ASSERT_TRUE(testing::MakeEmptyDrawingRecords());
    DrawingSettings().SetString(settings_at::kPassword, 11, password);
    DrawingSettings().SetShort(kAutosaveIntervalAt, autosave);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
    std::string bytes = Folder().Read("plan.vx6");
    ASSERT_EQ(bytes[kOpenVersionDigitAt], '6');
    bytes[kOpenVersionDigitAt] = versionDigit;
    Folder().Write("plan.vx6", bytes);
    DrawingSettings().SetString(settings_at::kPassword, 11, "");
    DrawingSettings().SetShort(kAutosaveIntervalAt, 0);
  }

  // A drawing at rest as plan.vx6 whose one layer holds `lines` lines; its bytes.
  std::string MakeDrawingOfLines(int lines) {
    EXPECT_EQ(CreateDrawingStore(In("plan.vx6")), 0);
    EXPECT_TRUE(testing::MakeEmptyDrawingRecords());
    for (int i = 0; i < lines; ++i) {
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = {float(i), 0, 0};
      line.pt2 = {float(i), 100, 0};
      EXPECT_TRUE(AddEntity(line, CurrentEntityStyle(), DrawingState().firstLayer));
    }
    EXPECT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
    return Folder().Read("plan.vx6");
  }

  // Everything the user could have seen or the trace kept.
  std::vector<std::string> Everything() {
    std::vector<std::string> all = traced;
    for (const std::string& s : status.calls) all.push_back(s);
    for (const std::string& s : BoxTexts()) all.push_back(s);
    return all;
  }

  bool registered = false;
  std::vector<std::string> traced;
  TNewDrawingRequest block;

 private:
  TDrawingFilesPort* before_ = nullptr;
  std::function<void(std::string_view)> traceBefore_;
};

std::vector<std::int16_t> Typed(const std::string& text) {
  std::vector<std::int16_t> keys;
  for (char c : text) keys.push_back(c == '\n' ? testing::kEnterKey : static_cast<std::int16_t>(c));
  return keys;
}

bool Shows(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The password and the store check: what is asked, what ends the opening, and what stays behind.
// A failed opening leaves the drawing at rest as it was, nothing held; a good one holds the
// in-use file, has the store open and the drawing's own autosave interval back.
TEST(OpenDrawingMode, ThePasswordAndTheStoreCheckDecideTheOpening) {
  struct TCase {
    const char* what;
    std::string password;
    char version;
    std::string keys;  // "\n" Enter
    std::vector<std::int16_t> answer;
    std::int16_t result;
    int wrongShown;       // times message 280 showed
    bool checkOffered;    // message 6445 showed
    bool checked;         // message 6242 reached the input line
  };
  const TCase cases[] = {
      {"no password", "", '6', "", {}, 0, 0, false, false},
      {"the right password", "tajne", '6', "tajne\n", {}, 0, 0, false, false},
      {"wrong, then right", "tajne", '6', "tajny\ntajne\n", {}, 0, 1, false, false},
      {"one character short", "tajne", '6', "tajn\ntajne\n", {}, 0, 1, false, false},
      {"three wrong", "tajne", '6', "qjwv\nqjwvv\nTAJNE\n", {}, kOpenWrongPassword, 3, false, false},
      {"version 500, checked", "", '5', "", {kOpenYes}, 0, 0, true, true},
      {"version 500, not checked", "", '5', "", {kOpenNo}, 0, 0, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenEngine h;
    ASSERT_TRUE(h.registered);
    h.MakeDrawing(c.password, c.version);
    for (std::int16_t k : Typed(c.keys)) h.Key(k);
    for (std::int16_t k : c.answer) h.Key(k);
    h.Run(kOpenDrawingMode, &h.block);

    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(h.block.word, c.result);
    const std::vector<std::string> info = h.InfoTexts();
    EXPECT_EQ(std::count(info.begin(), info.end(), "{280}"), c.wrongShown);
    EXPECT_EQ(Shows(info, "{6445}"), c.checkOffered);
    EXPECT_EQ(Shows(h.InputLines(), "{6242}"), c.checked);
    for (const std::string& line : h.Everything()) {
      EXPECT_EQ(line.find("qjw"), std::string::npos) << line;
      EXPECT_EQ(line.find("tajn"), std::string::npos) << line;
      EXPECT_EQ(line.find("TAJNE"), std::string::npos) << line;
    }
    if (c.result == 0) {
      EXPECT_TRUE(h.block.name.Empty());
      EXPECT_TRUE(DrawingStore().FileOpen);
      EXPECT_TRUE(platform::FileInUse(h.In("plan.vx$")));
      EXPECT_FALSE(platform::FileExists(h.In("plan.vx6")));
      EXPECT_EQ(DrawingSettings().Short(kAutosaveIntervalAt), 5);
      EXPECT_NE(Sys().drawingOpenedTime, 0u);
      EXPECT_FALSE(DrawingFileState().readOnlyDrawing);
      EXPECT_FALSE(IsNewDrawing());
    } else {
      EXPECT_EQ(h.block.name.Str(), "{44}");
      EXPECT_TRUE(Shows(h.traced, "{44}"));
      EXPECT_FALSE(DrawingStore().FileOpen);
      EXPECT_FALSE(DrawingFileState().filesOpen);
      EXPECT_EQ(DrawingFileState().hold, platform::kInvalidHandle);
      EXPECT_TRUE(platform::FileExists(h.In("plan.vx6")));
      EXPECT_FALSE(platform::FileExists(h.In("plan.vx$")));
      EXPECT_FALSE(platform::FileInUse(h.In("plan.vx6")));
      EXPECT_EQ(DrawingState().layerCount, 0);
    }
  }
}

// While the password is asked no autosave can run; an abort there lets go of the file and the
// store, and the drawing is at rest as before.
TEST(OpenDrawingMode, AnAbortAtThePasswordReleasesFileAndStore) {
  TOpenEngine h;
  h.MakeDrawing("tajne");
  h.Text("ta", false);
  h.Run(kOpenDrawingMode, &h.block);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kOpenDrawingMode, 8, 2}));
  EXPECT_EQ(DrawingSettings().Short(kAutosaveIntervalAt), 0);
  EXPECT_TRUE(platform::FileInUse(h.In("plan.vx$")));
  EXPECT_TRUE(DrawingStore().FileOpen);
  const std::string work = GetStoreFileNameText(DrawingStore());

  h.Key(kKeyCtrlC);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(h.block.word, kOpenCleanedUp);
  EXPECT_FALSE(DrawingStore().FileOpen);
  EXPECT_FALSE(platform::FileExists(work));
  EXPECT_EQ(DrawingFileState().hold, platform::kInvalidHandle);
  EXPECT_TRUE(platform::FileExists(h.In("plan.vx6")));
  EXPECT_FALSE(platform::FileExists(h.In("plan.vx$")));
  for (const std::string& line : h.InputLines()) EXPECT_EQ(line.find("ta"), std::string::npos) << line;
}

// A drawing another run holds is opened only on Yes, and then as a read-only copy of its in-use
// file, which stays the other run's; No leaves everything as it was.
TEST(OpenDrawingMode, ADrawingHeldElsewhereOpensReadOnlyOnYes) {
  struct TCase {
    const char* what;
    std::int16_t answer;
    std::int16_t result;
  };
  const TCase cases[] = {{"yes", kOpenYes, 0}, {"no", kOpenNo, kOpenElsewhereDeclined}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenEngine h;
    h.MakeDrawing("");
    ASSERT_TRUE(platform::MoveFile(h.In("plan.vx6"), h.In("plan.vx$"), false));
    const std::string before = h.Folder().Read("plan.vx$");
    testing::THeldFile other(h.In("plan.vx$"));
    ASSERT_TRUE(other.Holding());
    h.Key(c.answer);
    h.Run(kOpenDrawingMode, &h.block);

    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_TRUE(Shows(h.InfoTexts(), "{2367}"));
    EXPECT_EQ(h.block.word, c.result);
    EXPECT_EQ(DrawingStore().FileOpen, c.result == 0);
    EXPECT_EQ(DrawingFileState().readOnlyDrawing, c.result == 0);
    EXPECT_EQ(DrawingFileState().hold, platform::kInvalidHandle) << "the file is not ours to hold";
    if (c.result != 0) {
      EXPECT_EQ(h.block.name.Str(), "{2367}");
    }
    CloseDrawingFiles();
    EXPECT_EQ(h.Folder().Read("plan.vx$"), before);
    EXPECT_FALSE(platform::FileExists(h.In("plan.vx6")));
  }
}

// A drawing file that lost its end, or whose header links lead nowhere, opens with a box that
// names the damage; one cut short opens read-only, so that its file stays as it is. A sound one
// opens without a word.
TEST(OpenDrawingMode, ADamagedDrawingOpensWithABoxNamingTheDamage) {
  struct TCase {
    const char* what;
    std::function<std::string(const std::string&)> damage;
    const char* box;  // the message the box shows; nullptr for none
    bool readOnly;
  };
  const auto cut = [](std::size_t blocks) {
    return [blocks](const std::string& bytes) { return bytes.substr(0, blocks * kBlockSize); };
  };
  const TCase cases[] = {
      {"sound", [](const std::string& bytes) { return bytes; }, nullptr, false},
      {"only its header block", cut(1), "{7021}", true},
      {"cut after two blocks", cut(2), "{7021}", true},
      {"the scratch layer's link at a block header",
       [](std::string bytes) {
         bytes[238] = bytes[239] = 0;  // the link's offset: slot 0, the block's header
         return bytes;
       },
       "{7022}", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenEngine h;
    const std::string sound = h.MakeDrawingOfLines(535);
    ASSERT_GT(sound.size(), 3u * kBlockSize);
    const std::string bytes = c.damage(sound);
    h.Folder().Write("plan.vx6", bytes);
    h.Run(kOpenDrawingMode, &h.block);

    EXPECT_EQ(h.block.word, 0) << "it opens";
    const std::vector<std::string> boxes = h.BoxTexts();
    if (c.box) {
      // First: a walk into the lost blocks may report what it meets after it.
      ASSERT_GE(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], std::string(c.box) + "\r\n" + h.In("plan.vx6"));
      EXPECT_TRUE(Shows(h.traced, c.box));
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
    EXPECT_EQ(DrawingFileState().readOnlyDrawing, c.readOnly);
    CloseDrawingFiles();
    EXPECT_EQ(h.Folder().Read("plan.vx6"), bytes);
  }
}

// A drawing file this user may not read is refused at once as such: no read-only question (there
// is nothing a copy could be made of), no copy failure, and the file stays as it is.
TEST(OpenDrawingMode, ADrawingThatMayNotBeReadIsRefusedAsAccessDenied) {
  TOpenEngine h;
  h.MakeDrawing("");
  const std::string before = h.Folder().Read("plan.vx6");
  {
    platform::TReadDeniedFor denied("plan.vx6");
    h.Run(kOpenDrawingMode, &h.block);
  }
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(h.block.word, kOpenAccessDenied);
  EXPECT_EQ(h.block.name.Str(), "{7020}");
  EXPECT_FALSE(Shows(h.InfoTexts(), "{2892}"));
  EXPECT_FALSE(DrawingStore().FileOpen);
  EXPECT_EQ(DrawingFileState().hold, platform::kInvalidHandle);
  EXPECT_EQ(h.Folder().Read("plan.vx6"), before);
  EXPECT_FALSE(platform::FileExists(h.In("plan.vx$")));
}

// Without a file the drawing is made new: designer and project from the configuration, the store
// on the work file, nothing under the drawing's names until it is saved.
TEST(OpenDrawingMode, NoFileMakesANewDrawingForTheConfiguredDesigner) {
  TOpenEngine h;
  const std::string lists = h.In("lists/");
  ASSERT_TRUE(platform::MakeFolder(lists));
  SetConfiguredPath(kPathSlotLanguage, lists);
  SetConfiguredPath(kPathSlotUserLists, h.In("none/"));
  for (int message : {kScaleListReadName, kAngleListReadName, kLengthListReadName}) {
    const std::string body = message == kScaleListReadName ? "0\n12\n1:1\n-1\n" : "0\n15\n-1\n";
    h.Folder().Write("lists/" + ListFileName(kPathSlotLanguage, message).substr(lists.size()), body);
  }
  h.Folder().Write("lists/" + ListFileName(kPathSlotLanguage, kRealStepListReadName).substr(lists.size()), "0\n1\n");
  Sys().userName = "NOVAKOVA";
  Sys().currentProject = "P2024-07";
  h.Run(kOpenDrawingMode, &h.block);

  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_EQ(h.block.word, 0) << h.block.name.Str();
  EXPECT_TRUE(IsNewDrawing());
  EXPECT_TRUE(DrawingStore().FileOpen);
  EXPECT_GE(DrawingState().layerCount, 1);
  EXPECT_EQ(DrawingSettings().String(kDesignerAt, kProjectFieldMax).Str(), "NOVAKOV");
  EXPECT_EQ(DrawingSettings().String(kProjectNumberAt, kProjectFieldMax).Str(), "P2024-07");
  EXPECT_EQ(DrawingSettings().String(kSecondProjectAt, kProjectFieldMax).Str(), "P2024-07");
  EXPECT_TRUE(Shows(h.InfoTexts(), "{282}" + h.In("plan.vx6") + "{283}"));
  EXPECT_FALSE(platform::FileExists(h.In("plan.vx6")));
  EXPECT_FALSE(platform::FileExists(h.In("plan.vx$")));
  CloseDrawingFiles();
  EXPECT_FALSE(platform::FileExists(h.In("plan.vx6")));
}

// The view state's last group: kept while every value is in range, otherwise reset whole, and a
// reset group passes the next check unchanged.
// A drawing opens at the view its slot keeps, also when the zoom record of its header says
// otherwise; a shown factor that is not its step's is kept as a free zoom. A slot that is empty or
// names no sound view leaves the zoom record's view (here the default, 1:100 at the origin) and
// says nothing.
TEST(OpenDrawingMode, ADrawingOpensAtTheViewOfItsSlot) {
  enum class TSlot { kSaved, kEmpty, kLayer, kBeyondTheStore, kNaNOrigin, kStepBeyondTheTable };
  struct TCase {
    const char* what;
    std::int16_t step;  // shown when saved
    float factor;       // shown when saved; 0 the step's
    TSlot slot;
    bool atSaved;  // else at the default
  };
  const TCase cases[] = {
      {"a step, panned", 5, 0, TSlot::kSaved, true},
      {"a free factor left at a step", 5, 0.37f, TSlot::kSaved, true},
      {"a free zoom", 0, 0.37f, TSlot::kSaved, true},
      {"no slot", 5, 0, TSlot::kEmpty, false},
      {"a slot naming a layer", 5, 0, TSlot::kLayer, false},
      {"a slot beyond the store", 5, 0, TSlot::kBeyondTheStore, false},
      {"a slot whose origin is no number", 5, 0, TSlot::kNaNOrigin, false},
      {"a slot whose step is beyond the table", 5, 0, TSlot::kStepBeyondTheTable, false},
  };
  constexpr float kX = 1234.5f, kY = -678.25f;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenEngine h;
    ASSERT_EQ(CreateDrawingStore(h.In("plan.vx6")), 0);
    ASSERT_TRUE(testing::MakeEmptyDrawingRecords());
    TZoomTable& zoom = ZoomTable();
    zoom.SetStep(c.step);
    zoom.SetCurrentFactor(c.factor != 0 ? c.factor : zoom.Factor(c.step));
    zoom.SetOrigin(kX, kY);
    const float shown = zoom.CurrentFactor();
    SaveCurrentView();
    const TEntityAddress saved = ViewSlotAddress(0);
    TViewRecord view;
    InitViewRecord(view);
    ASSERT_TRUE(ReadView(view, saved));
    switch (c.slot) {
      case TSlot::kSaved: break;
      case TSlot::kEmpty: ViewState().SetAddress(view_at::kViewSlotAddresses, NilAddress()); break;
      case TSlot::kLayer: ViewState().SetAddress(view_at::kViewSlotAddresses, DrawingSettings().CurrentLayer()); break;
      case TSlot::kBeyondTheStore: ViewState().SetAddress(view_at::kViewSlotAddresses, {30000, 64}); break;
      case TSlot::kNaNOrigin:
        view.originX = std::numeric_limits<float>::quiet_NaN();
        ASSERT_TRUE(WriteView(view));
        break;
      case TSlot::kStepBeyondTheTable:
        view.scaleIndex = kZoomSteps + 1;
        ASSERT_TRUE(WriteView(view));
        break;
    }
    // The header's zoom record is the default: only the slot knows the view.
    DefaultZoomTable(zoom);
    TZoomTable byDefault = zoom;
    RecomputeZoomScales(byDefault);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
    zoom.SetOrigin(-1, -1);

    h.Run(kOpenDrawingMode, &h.block);
    ASSERT_EQ(h.block.word, 0);
    EXPECT_TRUE(h.BoxTexts().empty());
    if (c.atSaved) {
      EXPECT_EQ(zoom.Step(), c.factor != 0 ? 0 : c.step);
      EXPECT_FLOAT_EQ(zoom.CurrentFactor(), shown);
      EXPECT_EQ(zoom.OriginX(), kX);
      EXPECT_EQ(zoom.OriginY(), kY);
    } else {
      EXPECT_EQ(zoom.Step(), byDefault.Step());
      EXPECT_EQ(zoom.CurrentFactor(), byDefault.CurrentFactor());
      EXPECT_EQ(zoom.OriginX(), 0.0f);
      EXPECT_EQ(zoom.OriginY(), 0.0f);
    }
  }
}

TEST(AfterOpenInit, AViewStateGroupOutOfRangeIsResetOnce) {
  using namespace open_view_at;
  struct TCase {
    const char* what;
    int at;
    int value;
    bool word;
    bool reset;
  };
  const TCase cases[] = {
      {"all in range", kGroupWordA, 500, true, false},
      {"first word 0", kGroupWordA, 0, true, true},
      {"second word 501", kGroupWordB, 501, true, true},
      {"first level 11", kGroupLevelA, 11, false, true},
      {"first level 50, as an old reset left it", kGroupLevelA, 50, false, true},
      {"second level 0", kGroupLevelB, 0, false, true},
  };
  testing::TStoreFixture store(kDefaultCachePages, false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TViewState& view = ViewState();
    view.SetShort(kGroupWordA, 100);
    view.SetShort(kGroupWordB, 200);
    view.SetByte(kGroupLevelA, 3);
    view.SetByte(kGroupLevelB, 4);
    for (int i = 0; i < 3; ++i) view.SetByte(kGroupSwitches + i, 7);
    view.SetReal(kGroupReal, 1);
    if (c.word) {
      view.SetShort(c.at, static_cast<std::int16_t>(c.value));
    } else {
      view.SetByte(c.at, static_cast<std::uint8_t>(c.value));
    }
    EXPECT_EQ(CheckViewStateGroup(), c.reset);
    if (c.reset) {
      EXPECT_EQ(view.Short(kGroupWordA), 20);
      EXPECT_EQ(view.Short(kGroupWordB), 20);
      EXPECT_EQ(view.Byte(kGroupLevelA), 1);
      EXPECT_EQ(view.Byte(kGroupLevelB), 1);
      EXPECT_EQ(view.Byte(kGroupSwitches), 0);
      EXPECT_EQ(view.Byte(kGroupSwitches + 1), 0);
      EXPECT_EQ(view.Byte(kGroupSwitches + 2), 1);
      EXPECT_FLOAT_EQ(view.Real(kGroupReal), 3840);
    } else {
      EXPECT_EQ(view.Short(kGroupWordB), 200);
      EXPECT_EQ(view.Byte(kGroupSwitches), 7);
    }
    EXPECT_FALSE(CheckViewStateGroup()) << "a checked group stays as it is";
  }
}

// What the opening leaves to parts above: the reference drawings loaded and a failure warned
// about, the office link's flag cleared only while the link is active.
TEST(AfterOpenInit, RunsTheHooksOfTheOpenedDrawing) {
  struct TCase {
    const char* what;
    bool xrefsLoaded;
    bool linkActive;
    std::vector<std::string> calls;
  };
  const TCase cases[] = {
      {"all loaded, no link", true, false, {"owners", "xrefs", "images"}},
      {"one missing, link active", false, true, {"owners", "xrefs", "warn", "images", "link"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenEngine h;
    h.MakeDrawing("");
    std::vector<std::string> calls;
    TOpenDrawingHooks& hooks = OpenDrawingHooks();
    hooks.refreshLayerOwnerFlags = [&] { calls.push_back("owners"); };
    hooks.loadAllXrefs = [&] {
      calls.push_back("xrefs");
      return c.xrefsLoaded;
    };
    hooks.warnMissingXrefs = [&] { calls.push_back("warn"); };
    hooks.readImageAttributes = [&] { calls.push_back("images"); };
    hooks.officeLinkActive = [&] { return c.linkActive; };
    hooks.clearOfficeLinkChanged = [&] { calls.push_back("link"); };
    h.Run(kOpenDrawingMode, &h.block);
    EXPECT_EQ(h.block.word, 0);
    EXPECT_EQ(calls, c.calls);
    hooks = TOpenDrawingHooks();
  }
}

}  // namespace
}  // namespace kv
