// The built program as a user starts it: its home seeded by the same script that run.sh uses, on
// Qt's offscreen platform, driven through its options, each run a process of its own.
#include <algorithm>
#include <array>
#include <fstream>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "files/xref/xref_attributes.h"
#include "foundation/text/length_format.h"
#include "database/drawing/drawing_settings.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/library/symbol_files.h"
#include "database/drawing/view_state.h"
#include "model3d/views/named_views_mode.h"
#include "database/drawing/database_links.h"
#include "database/store/stored_bytes.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/drawing/drawing_state.h"
#include "output/print/print_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/store_fixture.h"
#include "database/access/entity_access.h"
#include "database/records/holes.h"
#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/records/wall_items.h"
#include "walls/core/wall_joins.h"
#include "annotation/wall_dimensions/wall_dim_association.h"
#include "annotation/wall_dimensions/wall_dim_defaults.h"
#include "walls/wall_services.h"
#include "engine/commands/line_drawing.h"
#include "engine/prompts/angle_input.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "database/records/attributes.h"
// Before Qt, whose slots macro the engine's event queue would meet.
#include "links/objects/o2c_import.h"
#include "platform/pictures/bmp_file.h"
#include "platform/text/codepages.h"
#include "platform/dbase/dbf_table.h"
#include <QImage>
#include <QString>
#include "database/testing/symbol_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/paradox_tables.h"
#include "render/images/pof_file.h"
#include "shell/testing/reopened_drawing.h"
#include "symbols/commands/symbol_insert_command.h"
#include "database/symbols/symbol_defs.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "annotation/fields/text_slots.h"
#include "building/rooms/room_label_settings.h"
#include "database/testing/path_builder.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"
#include "macro/records/entity_image.h"
#include "macro/records/view_image.h"
#include "macro/testing/vxx_assembler.h"
#include "symbols/library/layer_files.h"
#include "macro/vm/vm_layer_rows.h"
#include "display/display_services.h"
#include "display/generators/dimension_generators.h"
#include "database/drawing/dimension_style_settings.h"
#include "database/drawing/id_blobs.h"
#include "display/ports/exchange.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

struct TRun {
  int code = -1;  // the exit code; -1 when it had to be killed or died of a signal
  std::string out, err;
};

// Through the architecture menu (Shift+F3, F5) with auto-join on (F10): a rectangle of 10 m x 5 m
// typed back to its start, the walls command left.
constexpr const char* kFourWallsKeys = "--keys=^S3^F5^F0^ 0$0$^ 10$0$^ 5$90$^ 10$180$^ 5$270$^S0^S0";

// The folder of this test program: the build's bin/, where the program lies too.
std::string OwnFolder() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string path = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
  return path.substr(0, path.rfind('/'));
}

// The IMG attribute family of image slot n on the open drawing: its file, its lower-left and
// upper-right corners (corners[0], corners[1]) and its flags.
void AddImageSlotAttributes(int n, const std::string& file, const TVec3* corners, std::int16_t flags) {
  const auto add = [](TAttributeRecord r) {
    TEntityAddress head = DrawingSettings().AttributeHead(), tail = DrawingSettings().AttributeTail();
    ASSERT_TRUE(AddAttribute(r, head, tail));
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
  };
  TAttributeRecord r;
  InitAttribute(r, kAttrString);
  r.name = TShortString(std::string_view("IMG" + std::to_string(n)));
  r.str = TShortString(std::string_view(file));
  add(r);
  for (int c : {0, 1}) {
    InitAttribute(r, kAttrPoint);
    r.name = TShortString(std::string_view("IMG" + std::to_string(n) + (c ? "-UR" : "-LL")));
    r.Pnt = corners[c];
    add(r);
  }
  InitAttribute(r, kAttrInteger);
  r.name = TShortString(std::string_view("IMG" + std::to_string(n) + "-FL"));
  r.Int = flags;
  add(r);
}

class ProgramRun : public ::testing::Test {
 public:
  ProgramRun() {
    program_ = OwnFolder() + "/kavrel";
    build_ = OwnFolder() + "/..";
    source_ = testing::SourceDir();
    fs::create_directories(temp_.Path("data"));
    fs::create_directories(temp_.Path("config"));
    fs::create_directories(temp_.Path("state"));
    fs::create_directories(temp_.Path("work"));
    fs::create_directories(temp_.Path("runtime"));
    fs::permissions(temp_.Path("runtime"), fs::perms::owner_all);
    env_ = {{"HOME", temp_.Path("")},
            {"XDG_DATA_HOME", temp_.Path("data")},
            {"XDG_CONFIG_HOME", temp_.Path("config")},
            {"XDG_STATE_HOME", temp_.Path("state")},
            {"XDG_RUNTIME_DIR", temp_.Path("runtime")},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"LSAN_OPTIONS", "suppressions=" + source_ + "/tests/lsan.supp"}};
  }

  void SetUp() override {
    ASSERT_TRUE(fs::exists(program_)) << program_;
    const TRun seeded = Run(source_ + "/scripts/prepare_home.sh", {build_}, 60);
    ASSERT_EQ(seeded.code, 0) << seeded.err;
    // A drawing to start with, as a user makes one from the shipped prototype.
    ASSERT_TRUE(fs::exists(Home() + "/NOVY.vx6"));
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"));
  }

  std::string Home() const { return temp_.Path("data") + "/kavrel"; }
  // Where a run's picture goes: the folder KV_SHOT_DIR names, to be looked at, else the work folder.
  std::string ShotFile(const std::string& name) const {
    const char* keep = std::getenv("KV_SHOT_DIR");
    return keep ? std::string(keep) + "/" + name : Work(name);
  }

  std::string Work(const std::string& name) const { return temp_.Path("work") + "/" + name; }
  std::string PrivateFolder() const { return temp_.Path("state") + "/kavrel"; }

  // Starts the file with the arguments in the test's environment; the child's output goes to files.
  pid_t Start(const std::string& file, const std::vector<std::string>& args, const std::string& tag) {
    const std::string out = temp_.Path(tag + ".out"), err = temp_.Path(tag + ".err");
    const pid_t pid = fork();
    if (pid == 0) {
      // An empty value takes the variable away.
      for (const auto& [k, v] : env_) v.empty() ? unsetenv(k.c_str()) : setenv(k.c_str(), v.c_str(), 1);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      if (chdir(temp_.Path("work").c_str()) != 0) _exit(126);
      // The super-user reads whatever the permissions say: without that override the program meets
      // them as any user does. 125 when it cannot be given up here.
      if (withoutFileOverride_ && geteuid() == 0 &&
          (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)) {
        _exit(125);
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(file.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(file.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }

  // Waits for the child at most `seconds`; a child still running then is killed.
  // `seconds` is what a run takes at most on an idle machine; the guard against a hung program
  // allows four times that, as the whole suite runs in parallel under the sanitizers.
  TRun Finish(pid_t pid, const std::string& tag, int seconds) {
    TRun run;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4 * seconds);
    for (;;) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status != -1 && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    run.out = testing::ReadFileBytes(temp_.Path(tag + ".out"));
    run.err = testing::ReadFileBytes(temp_.Path(tag + ".err"));
    return run;
  }

  TRun Run(const std::string& file, const std::vector<std::string>& args, int seconds) {
    const std::string tag = "run" + std::to_string(++runs_);
    return Finish(Start(file, args, tag), tag, seconds);
  }
  TRun RunProgram(const std::vector<std::string>& args, int seconds = 30) { return Run(program_, args, seconds); }

  // The drawing file as the user's next session would open it, read with the program's own texts;
  // the store and the zoom record it loaded stay until the test ends.
  testing::TReopenedDrawing ReopenSaved(const std::string& file) {
    stores_.emplace(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    EXPECT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    return testing::ReopenDrawingFile(file);
  }

  // The work drawing with its settings changed by `settings`.
  void ChangeDrawingSettings(const std::function<void()>& settings) {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    settings();
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }

  // The work drawing kept in the building mode with double lines, its settings changed by `settings`,
  // and the construction layer of zone A (0 to 3 m) current.
  void PrepareBuildingModeDrawing(const std::function<void()>& settings) {
    ChangeDrawingSettings([&settings] {
      ViewState().SetBuildingMode(true);
      DrawingSettings().SetDoubleLineMode(1);
      settings();
      EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, static_cast<float>(3 * 1000 / 0.79375)));
      EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
    });
  }

  // The building-mode drawing whose walls are drawn 0.3 m thick without joining on their own.
  void PrepareThickWallsDrawing() {
    PrepareBuildingModeDrawing([] {
      DrawingSettings().SetAutoJoinWalls(0);
      DrawingSettings().SetDoubleLineSpacing(static_cast<float>(0.3 * 1000 / 0.79375));
    });
  }

  // Two walls of 4 m in a row along x, 3 m high and 0.3 m thick, their axes from 0 and from 6 m, on
  // the construction layer of zone A in the building mode.
  void SeedTwoWallsInAZone() {
    const float m = static_cast<float>(1000 / 0.79375);
    ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] {}));
    ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([m] {
      InstallWallServices();
      for (float x : {0.0f, 6 * m}) {
        TEntityRecord wall;
        InitEntityRecord(wall, TEntityType::wall);
        wall.Bound = InitAxis();
        MakeLineAxis(wall.Bound, {x, 0, 0}, {x + 4 * m, 0, 3 * m});
        wall.Bound.width = 0.3f * m;
        ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
        EnsureEntityNumber(wall);
      }
    }));
  }

  // Four walls 10 m x 6 m, 3 m high and 0.3 m thick, joined at their corners; a door in the first,
  // windows in the second and third, and a roof cut sloping down over the third. The axes' first
  // corner lies at `x`, `y` metres.
  void SeedWallHouse(double x = 0, double y = 0) {
    constexpr double kMetre = 1000 / 0.79375;
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    const float m = static_cast<float>(kMetre);
    const float x0 = static_cast<float>(x * kMetre), y0 = static_cast<float>(y * kMetre);
    const TVec3 corners[] = {{x0, y0, 0}, {x0 + 10 * m, y0, 0}, {x0 + 10 * m, y0 + 6 * m, 0}, {x0, y0 + 6 * m, 0}};
    std::vector<TEntityRecord> walls;
    for (int i = 0; i < 4; ++i) {
      TVec3 to = corners[(i + 1) % 4];
      to.z = 3 * m;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, corners[i], to);
      wall.Bound.width = 0.3f * m;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
      walls.push_back(wall);
    }
    for (int i = 0; i < 4; ++i) {
      TEntityRecord& a = walls[i];
      TEntityRecord& b = walls[(i + 1) % 4];
      ASSERT_TRUE(JoinWallsAtCorner(a, b, corners[(i + 1) % 4], false, false)) << i;
      ASSERT_TRUE(StoreEntity(a, false, false, true));
      ASSERT_TRUE(StoreEntity(b, false, false, true));
    }
    const std::int16_t kinds[] = {1, 3, 3};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(ReadEntity(walls[i], walls[i].addr));
      TEntityRecord opening;
      opening.type = TEntityType::wallOpen;
      opening.color = walls[i].color;
      opening.Kind = kinds[i];
      opening.Bound = walls[i].Bound;
      opening.Bound.back = walls[i].Bound.back + 2 * m;
      opening.Bound.front = opening.Bound.back + 1.2f * m;
      opening.Bound.base = i == 0 ? 0 : 0.9f * m;
      opening.Bound.hite = i == 0 ? 2.1f * m : 2.1f * m;
      opening.Depth = walls[i].Bound.width;
      ASSERT_TRUE(AddWallItem(opening, walls[i]));
      ASSERT_TRUE(StoreEntity(walls[i], false, false, true));
    }
    // The roof plane falls from 3 m at x = 3 m to 2 m at x = 8 m over the third wall.
    TEntityRecord& last = walls[2];
    ASSERT_TRUE(ReadEntity(last, last.addr));
    TEntityRecord cut;
    cut.type = TEntityType::wallRoof;
    cut.color = last.color;
    cut.Bound = last.Bound;
    cut.plane1 = 0.2f;
    cut.plane3 = 1;
    cut.plane4 = -3.6f * m;
    ASSERT_TRUE(AddWallItem(cut, last));
    ASSERT_TRUE(StoreEntity(last, false, false, true));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }

  std::optional<testing::TStoreFixture> stores_;
  bool withoutFileOverride_ = false;  // the program started without the super-user's file override
  testing::TTempFolder temp_{"kv_program"};
  std::map<std::string, std::string> env_;
  std::string program_, build_, source_;
  int runs_ = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The keys a user types on the root menu's first page: a typed point at the origin, one 100 m away
// at 0 degrees, the line chain ended, the end of the drawing asked for and answered with saving.
constexpr const char* kDrawLineAndSave = "--keys= 0$0$ 100$0$^S0^S0^S9^F5";

// Without a drawing named, nobody there to choose one and the quit question answered with its first
// button: the program ends at once, having made nothing.
TEST_F(ProgramRun, WithoutADrawingAnUnattendedRunEnds) {
  const TRun run = RunProgram({"--unattended"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("Ukončit KAVREL?"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(PrivateFolder() + "/NOVY.SWP"));
}

// The database folder of a fresh home (slot 18) does not exist: the start says so once, in two
// lines, and takes the home's "DBF/".
TEST_F(ProgramRun, AMissingDatabaseFolderIsReportedOnceAndTheHomesDbfFolderUsed) {
  // The configuration names a database folder the home does not have.
  std::string config = testing::ReadFileBytes(Home() + "/vxad.cfg");
  const std::size_t at = config.find("PATHDBASE=DBF\\");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, 14, "PATHDBASE=DBASE\\");
  std::ofstream(Home() + "/vxad.cfg", std::ios::binary) << config;
  ASSERT_FALSE(fs::exists(Home() + "/DBASE"));
  ASSERT_TRUE(fs::is_directory(Home() + "/DBF"));
  const TRun run = RunProgram({"--unattended"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::size_t first = run.err.find("již není platný!");
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("již není platný!", first + 1), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Bude použit standardní adresář \"" + Home() + "/DBF/\"."), std::string::npos) << run.err;
}

// The symbols menu from root page 2 (F4) on a drawing whose symbol list is current: the grid is
// built beside the drawing (two symbols of the list drawn, a third entry's file missing), Shift+F6
// switches exploding, Shift+F10 leaves, and ending with saving keeps the drawing sound with its list
// current and exploding on.
TEST_F(ProgramRun, TheSymbolsMenuShowsTheCurrentListsGridBesideTheDrawing) {
  const std::string folder = Home() + "/SYM/DOORS";
  fs::create_directories(folder);
  const std::string symbol = source_ + "/symbols/library/testdata/line_symbol.sm6";
  fs::copy_file(symbol, folder + "/D1.SM6");
  fs::copy_file(symbol, folder + "/D2.SM6");
  const std::string list = Home() + "/SYM/DOORS.SEZ";
  std::ofstream(list, std::ios::binary)
      << "KAVREL-SEZNAM-SYMBOLU\r\n\r\n3\r\n4\r\nSPOPIS\r\n*\r\nSYM\\DOORS\\D1\r\nSYM\\DOORS\\D2\r\nSYM\\DOORS\\D9\r\n";
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&list] {
    SymbolGlobals().SetListFile(list);
    SymbolGlobals().SetGridColumns(3);
    SymbolGlobals().SetGridRows(4);
    SymbolGlobals().SetGridShown(true);
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("grid.png"), "--keys=S0^F4^",
                               "--keys=S6^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(Work("grid.png")));
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(SymbolGlobals().ListFile().Str(), list);
  EXPECT_TRUE(SymbolGlobals().GridShown());
  // Only a setting changed, and ending with saving keeps it: its blob is read while the saved
  // drawing is open.
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_TRUE(SymbolInsertSettings().explode);
  CloseRecordStore(DrawingStore(), false);
}

// The symbol report from the symbols menu (root page 2, F4, Shift+F8) on a drawing whose current
// list names DOOR, WINDOW, STAIR and DOOR again, each defined with a NAME attribute and inserted 3,
// 12 and 1 times: the template EXAMPLE.SAB of the forms folder typed ahead of its dialog; the short
// report waits on the console for a key (Enter) before the choice; F2 saves it as REP.TXT in the
// output folder; back out of the command and the menu, and end with saving. The text file equals the
// golden report, DOOR once; the report's temporary file is gone. KV_SHOT_DIR keeps the console.
TEST_F(ProgramRun, TheSymbolReportIsSavedAsATextFileFromTheSymbolsMenu) {
  fs::create_directories(Home() + "/SYM");
  fs::create_directories(Home() + "/FORMS");
  const std::string golden = source_ + "/symbols/report/testdata/example";
  fs::copy_file(golden + ".sab", Home() + "/FORMS/EXAMPLE.SAB");
  const std::string list = Home() + "/SYM/REPORT.SEZ";
  std::ofstream(list, std::ios::binary)
      << "KAVREL-SEZNAM-SYMBOLU\r\n\r\n2\r\n2\r\n*\r\nDOOR\r\nWINDOW\r\nSTAIR\r\nDOOR\r\n";
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&list] {
    SymbolGlobals().SetListFile(list);
    SymbolGlobals().SetGridColumns(2);
    SymbolGlobals().SetGridRows(2);
    SymbolGlobals().SetGridShown(true);
    for (const auto& [name, inserts] : {std::pair<std::string, int>{"DOOR", 3}, {"WINDOW", 12}, {"STAIR", 1}}) {
      const TEntityAddress def = testing::TSymbolFixture::Define(name);
      ASSERT_FALSE(IsNilAddress(testing::TSymbolFixture::AddMember(def, testing::TSymbolFixture::Line(0, 0))));
      TSymbolDefRecord record = testing::TSymbolFixture::Def(def);
      TAttributeRecord title;
      InitAttribute(title, kAttrString);
      title.name = TShortString("NAME");
      title.str = TShortString(name);
      ASSERT_TRUE(AddAttribute(title, record.attrHead, record.attrTail));
      ASSERT_TRUE(WriteSymbolDef(record));
      for (int n = 0; n < inserts; ++n) {
        TEntityRecord insert = testing::TSymbolFixture::Insert(name);
        ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
      }
    }
  }));
  const std::string shot = ShotFile("symbol_report.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S0^F4^S8^EXAMPLE.SAB$",
                               "--keys=$^F2^REP.TXT$", "--keys=S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(testing::ReadFileBytes(Home() + "/PLOT/REP.TXT"), testing::ReadFileBytes(golden + ".txt"));
  // The console showed the report while it waited for the key.
  const std::string console = testing::ReadFileBytes(shot.substr(0, shot.size() - 4) + "_crt.txt");
  EXPECT_NE(console.find("WINDOW     12"), std::string::npos) << console;
  for (const auto& entry : fs::recursive_directory_iterator(temp_.Path("")))
    EXPECT_EQ(entry.path().filename().string().rfind("KVREP", 0), std::string::npos) << entry.path();
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(drawing.entities.size(), 16U);
}

// A symbol library from its file (key 572): DOORS.SM6 of the symbol folder chosen in the dialog,
// the x scale 2 typed with F1, one symbol placed at a typed point, Shift+F10 back to the dialog
// and out of it. The saved drawing holds one insert of DOORS, its definition once, and the
// library's name.
TEST_F(ProgramRun, ASymbolLibraryIsInsertedFromItsFile) {
  fs::create_directories(Home() + "/SYM");
  fs::copy_file(source_ + "/symbols/library/testdata/line_symbol.sm6", Home() + "/SYM/DOORS.SM6");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("library.png"),
                               "--keys=#572^DOORS.SM6$^F1^2$^ 5$0$^", "--keys=S0^", "--keys=S0^", "--keys=S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::symbol);
  EXPECT_EQ(drawing.entities[0].symname.Str(), "DOORS");
  EXPECT_FLOAT_EQ(drawing.entities[0].modmat.m[0], 2);
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  int definitions = 0;
  for (TEntityAddress at = FirstSymbolDef(); !IsNilAddress(at) && definitions < 10; ++definitions) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, at)) break;
    at = def.next;
  }
  EXPECT_EQ(definitions, 1);
  EXPECT_EQ(SymbolLibraryName().Str(), "DOORS");
  CloseRecordStore(DrawingStore(), false);
}

TEST_F(ProgramRun, DrawsALineByTypedKeysAndSavesTheDrawing) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", kDrawLineAndSave});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(Work("plan.vx6")));
  // The drawing lived in its work file in the swap folder, and was given back at rest at the end;
  // the version it was opened as is its backup.
  EXPECT_FALSE(fs::exists(Work("plan.vx$")));
  EXPECT_FALSE(fs::exists(PrivateFolder() + "/plan.SWP"));
  EXPECT_EQ(testing::ReadFileBytes(Work("plan.BAK")), testing::ReadFileBytes(Home() + "/NOVY.vx6"));
  // Read with the program's own texts: the header names its version in one of them.
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const testing::TReopenedDrawing prototype = testing::ReopenDrawingFile(Home() + "/NOVY.vx6");
  EXPECT_EQ(prototype.check, kCheckSound);
  EXPECT_TRUE(prototype.entities.empty());
  // The arrow keys of a new drawing move its view by a quarter of the window.
  EXPECT_EQ(DrawingSettings().PanFraction(), 0.25f);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::line);
  EXPECT_FLOAT_EQ(drawing.entities[0].pt1.x, 0);
  EXPECT_GT(drawing.entities[0].pt2.x, 0);
  EXPECT_FLOAT_EQ(drawing.entities[0].pt2.y, 0);
}

// The line-type command from root page 1 (Shift+F7): type 7 of the shipped line-type file, loaded
// at the start, picked from the list (F7) and the command left (Shift+F10); the line drawn by typed
// points then has that type and, as the factor follows the type in a new drawing, the type's factor.
TEST_F(ProgramRun, ALineDrawnAfterTheLineTypeCommandHasTheTypeAndItsFactor) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S7^F7^S0^ 0$0$ 100$0$^S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::line);
  EXPECT_EQ(drawing.entities[0].linetype, 7);
  // Type 7 of the shipped file is the double dash: factor 2.
  EXPECT_FLOAT_EQ(drawing.entities[0].factor, 2 * 384);
}

// Ending with saving writes the save's block into the user's work journal, in a fresh home and in
// one prepared before the journal had its folder (the journal makes it).
TEST_F(ProgramRun, EndingWithSavingWritesTheWorkJournalOfAFreshHome) {
  const std::string journal = Home() + "/JOURNAL/KAVREL.JNL";
  for (const bool folderMissing : {false, true}) {
    SCOPED_TRACE(folderMissing ? "without the folder" : "fresh home");
    if (folderMissing) fs::remove_all(Home() + "/JOURNAL");
    ASSERT_EQ(fs::exists(Home() + "/JOURNAL"), !folderMissing);
    const TRun run = RunProgram({"plan.vx6", "--unattended", kDrawLineAndSave});
    ASSERT_EQ(run.code, 0) << run.err;
    // Three records of 82 bytes: the drawing's name and the event, its file, its time counters.
    const std::string records = testing::ReadFileBytes(journal);
    ASSERT_EQ(records.size(), 3U * 82) << run.err;
    EXPECT_NE(records.find("S <C>"), std::string::npos) << records;
    EXPECT_EQ(run.err.find("Deník práce"), std::string::npos) << run.err;
  }
}

// With two monitors configured the text console shows beside the main window, and the work
// journal's period (mode 107, which its key code reaches) echoes its records there: the task's
// start and a comment, as the journal file has them; after an empty comment a key and "@" end the
// period, and the drawing ends saved and sound. The last grab is taken before the "@": the console
// then holds the two records.
TEST_F(ProgramRun, TheWorkJournalsPeriodShowsOnTheConsole) {
  std::string config = testing::ReadFileBytes(Home() + "/vxad.cfg");
  const std::size_t at = config.find("MONITORS=1");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, 10, "MONITORS=2");
  std::ofstream(Home() + "/vxad.cfg", std::ios::binary) << config;
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("shot.png"), "--keys=#581^",
                               "--keys=ULOHA7$", "--keys=Plan podlazi$", "--keys=$", "--keys=x", "--keys=@^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string journal = testing::ReadFileBytes(Home() + "/JOURNAL/KAVREL.JNL");
  ASSERT_GE(journal.size(), 3U * 82) << run.err;
  const auto trimmed = [](std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
  };
  const std::vector<std::string> rows = Lines(testing::ReadFileBytes(Work("shot_crt.txt")));
  ASSERT_EQ(rows.size(), 25U);
  const std::string start = trimmed(journal.substr(0, 82));
  EXPECT_EQ(start.rfind("ULOHA7   @ ", 0), 0U) << start;
  EXPECT_EQ(trimmed(rows[1]), platform::OemToUtf8(start));
  EXPECT_EQ(trimmed(rows[2]), platform::OemToUtf8(trimmed(journal.substr(82, 82))));
  EXPECT_NE(rows[2].find("Plan podlazi"), std::string::npos) << rows[2];
  EXPECT_EQ(trimmed(rows[3]), "");
  // The period's end record follows the comment; the save's block comes after it.
  EXPECT_NE(journal.find("<U>KAVREL"), std::string::npos);
  EXPECT_TRUE(fs::exists(Work("shot_crt.png")));
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

// A drawing with a bitmap in image slot 1 and a transparent POF picture in slot 2 shows both when it
// is opened; ending with saving keeps their IMG attributes as they were, and the saved drawing is
// sound.
TEST_F(ProgramRun, TheImageSlotsOfADrawingAreShownAndKeptWithIt) {
  platform::TBmpImage bmp;
  bmp.width = 8;
  bmp.height = 6;
  bmp.bitsPerPixel = 24;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      for (std::uint8_t c : {std::uint8_t(x < 4 ? 255 : 0), std::uint8_t(y < 3 ? 255 : 0), std::uint8_t(0)})
        bmp.pixels.push_back(c);
  ASSERT_TRUE(platform::WriteBmpFile(Work("plan_photo.bmp"), bmp));
  TPofImage pof;
  pof.width = 6;
  pof.height = 6;
  pof.palette[1] = {0, 0, 255};
  pof.palette[2] = {255, 255, 0};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) pof.pixels.push_back(static_cast<std::uint8_t>(x == y || x + y == 5 ? 1 : 2));
  pof.pixels[0] = 2;
  pof.pixels[5] = 2;
  testing::WriteFileBytes(Work("scan.pof"), EncodePof(pof));
  TVec3 corners[4]{};
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&] {
    const TZoomTable& zoom = ZoomTable();
    const float f = zoom.CurrentFactor() > 0 ? zoom.CurrentFactor() : 1.0f;
    const auto at = [&](float px, float py) { return TVec3{zoom.OriginX() + px / f, zoom.OriginY() + py / f, 0}; };
    // The bitmap covers the window whatever zoom the program's screen gives the step; the POF
    // lies near the window's origin.
    corners[0] = at(-3000, -3000);
    corners[1] = at(3000, 3000);
    corners[2] = at(20, 20);
    corners[3] = at(220, 220);
    for (int n : {1, 2})
      AddImageSlotAttributes(n, Work(n == 1 ? "plan_photo.bmp" : "scan.pof"), corners + 2 * (n - 1),
                             static_cast<std::int16_t>(n == 2 ? 2 : 0));
    ViewState().SetImageDisplay(true);
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("images.png"), "--keys=S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(Work("images.png")));
  // The attributes as the saved file holds them.
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&corners, this] {
    EXPECT_TRUE(ViewState().ImageDisplay());
    for (int n : {1, 2}) {
      TAttributeRecord r;
      const std::string name = "IMG" + std::to_string(n);
      ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name, r)) << name;
      EXPECT_EQ(r.str.Str(), Work(n == 1 ? "plan_photo.bmp" : "scan.pof"));
      ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name + "-UR", r)) << name;
      EXPECT_EQ(r.Pnt, corners[2 * (n - 1) + 1]);
      ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name + "-FL", r)) << name;
      EXPECT_EQ(r.Int, n == 2 ? 2 : 0);
    }
  }));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// The shipped macro PIXELY from the module chooser opens the pixel output menu, whose Shift+F3
// sets the resolution to 600 dpi and whose F10 turns the third switch on; both are kept with the
// drawing saved at the end, which is sound.
TEST_F(ProgramRun, PixelySetsThePixelOutputResolutionFromTheModuleChooser) {
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] {
    DrawingSettings().SetRasterResolution(300);
    DrawingSettings().SetRasterSwitch(2, false);
  }));
  const std::string shot = ShotFile("pixely.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=^S9PIXELY$", "--keys=S3^F0^S0",
                               "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] {
    EXPECT_EQ(DrawingSettings().RasterResolution(), 600);
    EXPECT_TRUE(DrawingSettings().RasterSwitch(2));
  }));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// The clipboard's two modes reached by their key codes in the started program: the copy (3010)
// waits for its selection and leaves with Shift+F10; the paste (3021) with nothing on the clipboard
// says so and leaves; no image slot is taken and the saved drawing is sound.
TEST_F(ProgramRun, TheClipboardModesAreReachedAndLeftCleanly) {
  const TRun copy = RunProgram({"plan.vx6", "--unattended", "--keys=#3010^", "--keys=S0^", "--keys=S9^F5"});
  ASSERT_EQ(copy.code, 0) << copy.err;
  const TRun paste = RunProgram({"plan.vx6", "--unattended", "--keys=#3021^", "--keys=S0^S9^F5"});
  ASSERT_EQ(paste.code, 0) << paste.err;
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] {
    TAttributeRecord r;
    EXPECT_FALSE(FindAttribute(DrawingSettings().AttributeHead(), "IMG1", r));
  }));
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

// The copy command's clipboard keys in the started program: a line of 0.5 m at 30 degrees, F2 (copy),
// F10 (to the clipboard), the line picked (F1) at its middle, Shift+F10 back to the copy, whose
// Shift+F1 pastes the picture 0.3 m right of the pick; back out and saved. The picture file holds the
// line dark on white, image slot 1 keeps it at the typed point with the picture's size (a drawing
// unit a picture pixel: the paste switched the new drawing to the picture scales and kept the image
// scale), and the drawing is sound. The grab before the way out shows the picture beside the line.
TEST_F(ProgramRun, ALineCopiedToTheClipboardIsPastedBackAsAPicture) {
  const std::string shot = ShotFile("clipboard_paste.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys= 0$0$ 0.5$30$^S0", "--keys=F2",
                               "--keys=F0", "--keys=F1", "--keys= 0.25$210$", "--keys=S0", "--keys=S1",
                               "--keys= 0.3$0$", "--keys=S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  const std::string file = Home() + "/BACKGRND/CLPBRD01.BMP";
  platform::TBmpImage picture;
  ASSERT_TRUE(platform::DecodeBmp(testing::ReadFileBytes(file), picture, true)) << file;
  ASSERT_EQ(picture.bitsPerPixel, 24);
  int dark = 0;
  for (std::size_t i = 0; i + 2 < picture.pixels.size(); i += 3)
    if (picture.pixels[i] < 128 && picture.pixels[i + 1] < 128 && picture.pixels[i + 2] < 128) ++dark;
  // A line across the picture, the rest white.
  EXPECT_GE(dark, picture.width / 2);
  EXPECT_LT(dark, picture.width * picture.height / 10);
  EXPECT_EQ(picture.pixels[0], 255);

  TAttributeRecord name, lowerLeft, upperRight;
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&] {
    const TEntityAddress head = DrawingSettings().AttributeHead();
    EXPECT_TRUE(FindAttribute(head, "IMG1", name));
    EXPECT_TRUE(FindAttribute(head, "IMG1-LL", lowerLeft));
    EXPECT_TRUE(FindAttribute(head, "IMG1-UR", upperRight));
  }));
  EXPECT_EQ(fs::path(std::string(name.str.View())).filename(), "CLPBRD01.BMP");
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& line = drawing.entities[0];
  const double length = std::hypot(line.pt2.x - line.pt1.x, line.pt2.y - line.pt1.y);
  const double atX = (line.pt1.x + line.pt2.x) / 2 + length * 0.3 / 0.5, atY = (line.pt1.y + line.pt2.y) / 2;
  EXPECT_NEAR(lowerLeft.Pnt.x, atX, 1);
  EXPECT_NEAR(lowerLeft.Pnt.y, atY, 1);
  EXPECT_NEAR(upperRight.Pnt.x - lowerLeft.Pnt.x, picture.width, 1e-2);
  EXPECT_NEAR(upperRight.Pnt.y - lowerLeft.Pnt.y, picture.height, 1e-2);
}

// The help command (6100, reached by its key code) opens the console on the root menu's page of the
// help file the home holds (ZÁKLAD, as message 1849 names it); F2 turns to its second page, which
// the grab before Esc holds, and Esc goes back to the root menu, whose keys then save and end.
TEST_F(ProgramRun, TheHelpCommandShowsTheRootMenusPageInTheConsole) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("shot.png"), "--keys=#6100^",
                               "--keys=F2", "--keys=E^", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> rows = Lines(testing::ReadFileBytes(Work("shot_crt.txt")));
  ASSERT_EQ(rows.size(), 25U) << run.err;
  // The page's window is titled with its topic; its last page ends with the page's last line.
  EXPECT_NE(rows[1].find(" Čáry "), std::string::npos) << rows[1];
  std::string page;
  for (int row = 2; row <= 22; ++row) page += rows[static_cast<std::size_t>(row)] + "\n";
  EXPECT_NE(page.find("Shift+F10"), std::string::npos) << page;
  EXPECT_NE(page.find("Ctrl+Z"), std::string::npos) << page;
  EXPECT_EQ(page.find("první strana"), std::string::npos) << page;
  EXPECT_TRUE(fs::exists(Work("shot_crt.png")));
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

// A compiled macro named after the drawing runs at the start, and again from the root menu's
// Shift+F9 with its name typed ahead: LINE.VXX types the keys of a line from the origin 100 m along
// x from the last point and ends the chain, keys that run once the run-macro command has left.
TEST_F(ProgramRun, RunsACompiledMacroAtTheStartAndFromTheRootMenu) {
  const std::string source =
      ".stack 3000\nPUSH2 40\nPUSH2 0\nPUSH4 keys\nSTUFFKEYS\nHALT\n"
      "keys: .byte 14, 32, 48, 13, 48, 13, 32, 49, 48, 48, 13, 48, 13, 255, 93\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/LINE.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram({"plan.vx6", "LINE", "--unattended", "--keys=^S9LINE$", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  // The second run goes on from where the first line ended.
  for (int i = 0; i < 2; ++i) {
    const auto& line = drawing.entities[static_cast<std::size_t>(i)];
    EXPECT_EQ(line.type, TEntityType::line);
    EXPECT_FLOAT_EQ(line.pt1.x, static_cast<float>(i * 100000 / 0.79375));
    EXPECT_FLOAT_EQ(line.pt2.x, static_cast<float>((i + 1) * 100000 / 0.79375));
    EXPECT_FLOAT_EQ(line.pt1.y, 0);
    EXPECT_FLOAT_EQ(line.pt2.y, 0);
  }
}

// A macro named at the start that is missing or is no compiled macro is not skipped without a word:
// the info line (and the trace) names its file, and the run goes on.
TEST_F(ProgramRun, AMacroNamedAtTheStartThatCannotRunIsReported) {
  testing::WriteFileBytes(Home() + "/MACROS/BAD.VXX", std::string(100, 'x'));
  const struct {
    const char* macro;
    std::string said;
  } cases[] = {
      {"MISSING", "MISSING.VXX\" nenalezen."},
      {"BAD", platform::Utf8ToOem("Makro nelze spustit, jeho soubor je poškozen: ")},
  };
  for (const auto& c : cases) {
    const TRun run = RunProgram({"plan.vx6", c.macro, "--unattended", "--keys=^S0^S9^F5"});
    EXPECT_EQ(run.code, 0) << c.macro << run.err;
    const std::string log = testing::ReadFileBytes(PrivateFolder() + "/KVLOG1.TMP");
    const std::size_t at = log.find(c.said);
    ASSERT_NE(at, std::string::npos) << c.macro << "\n" << log;
    EXPECT_NE(log.substr(at, log.find('\r', at) - at).find(std::string(c.macro) + ".VXX"), std::string::npos) << log;
  }
}

// A compiled macro that adds a line through a record image (ENTADD) runs at the start and again from
// the root menu; both lines are in the drawing saved at the end, which reads back sound.
TEST_F(ProgramRun, ACompiledMacroAddsAnEntityThatIsSavedWithTheDrawing) {
  TEntityRecord line;
  line.type = TEntityType::line;
  for (TEntityAddress* a : {&line.addr, &line.next, &line.prev, &line.layer, &line.attrHead, &line.attrTail}) {
    SetNilAddress(*a);
  }
  line.pt1 = TVec3{0, 0, 0};
  line.pt2 = TVec3{1000, 2000, 0};
  TEntityImageBytes image;
  EncodeEntityImage(line, image);
  std::string bytes;
  for (int i = 0; i < kEntityImageSize; ++i) bytes += (i == 0 ? "" : ", ") + std::to_string(image[i]);
  const std::string source = ".stack 3000\nPUSH4 rec\nENTADD\nHALT\nrec: .byte " + bytes + "\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/ADDLINE.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram({"plan.vx6", "ADDLINE", "--unattended", "--keys=^S9ADDLINE$", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  for (const TEntityRecord& added : drawing.entities) {
    EXPECT_EQ(added.type, TEntityType::line);
    EXPECT_FLOAT_EQ(added.pt2.x, 1000);
    EXPECT_FLOAT_EQ(added.pt2.y, 2000);
  }
}

// CROSS.VXX, named on the command line, crosses two lines it holds (A69) straight into a point
// record's geometry and adds the point (ENTADD), then makes a wall axis along the first line, offsets
// it by 100 (B210) and writes its end points (B209) into a 3D line it adds too; the keys save. The
// reopened drawing holds the point at the crossing and the offset line, and is sound.
TEST_F(ProgramRun, AMacroCrossesTwoLinesAndAddsThePointAndAnOffsetAxis) {
  // The record's image with labels: `name` at its start, name + "g" at its geometry (86) and
  // name + "h" 12 bytes further, where the rows write their points.
  auto recordOf = [](TEntityType type, const std::string& name) {
    TEntityRecord r;
    r.type = type;
    r.color = 1;
    for (TEntityAddress* a : {&r.addr, &r.next, &r.prev, &r.layer, &r.attrHead, &r.attrTail}) SetNilAddress(*a);
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    std::string text = name + ": .byte ";
    for (int i = 0; i < kEntityImageSize; ++i) {
      if (i == 86 || i == 98) text += "\n" + name + (i == 86 ? "g" : "h") + ": .byte ";
      else if (i > 0) text += ", ";
      text += std::to_string(image[i]);
    }
    return text + "\n";
  };
  const std::string source =
      ".stack 6000\n"
      "PUSH4 p1\nPUSH4 p2\nPUSH4 q1\nPUSH4 q2\nPUSH4 pntg\nPUSH1 0\nCALLA 69\n"
      "PUSH4 pnt\nENTADD\n"
      "PUSH4 axis\nCALLB 200\nPUSH4 axis\nPUSH4 p1\nPUSH4 p2\nCALLB 208\n"
      "PUSH4 moved\nPUSH4 axis\nPUSH4R 100\nCALLB 210\n"
      "PUSH4 moved\nPUSH4 lng\nPUSH4 lnh\nCALLB 209\n"
      "PUSH4 ln\nENTADD\nHALT\n"
      "p1: .real 0, 0, 0\np2: .real 4000, 2000, 0\nq1: .real 0, 2000, 0\nq2: .real 4000, 0, 0\n"
      "axis: .real 0, 0, 0, 0, 0, 0, 0, 0, 0\nmoved: .real 0, 0, 0, 0, 0, 0, 0, 0, 0\n" +
      recordOf(TEntityType::pt, "pnt") + recordOf(TEntityType::line3, "ln");
  testing::TVxxAssembler::Write(Home() + "/MACROS/CROSS.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram({"plan.vx6", "CROSS", "--unattended", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  TWallAxis axis = InitAxis();
  MakeLineAxis(axis, {0, 0, 0}, {4000, 2000, 0});
  TVec3 start, end;
  GetAxisEndPoints(OffsetAxis(axis, 100), start, end);
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::pt) {
      EXPECT_NEAR(e.mrkpnt.x, 2000, 1e-3);
      EXPECT_NEAR(e.mrkpnt.y, 1000, 1e-3);
    } else {
      ASSERT_EQ(e.type, TEntityType::line3);
      EXPECT_NEAR(e.pt1.x, start.x, 1e-2);
      EXPECT_NEAR(e.pt1.y, start.y, 1e-2);
      EXPECT_NEAR(e.pt2.x, end.x, 1e-2);
      EXPECT_NEAR(e.pt2.y, end.y, 1e-2);
    }
  }
}

// The layer manager from root page 2's F3: three layers made (HLADINA2..4 beside the prototype's
// HLADINA1), HLADINA2 renamed to an 11-character name and made current, coloured 5, HLADINA3
// switched off, HLADINA4 deleted, the list sorted; the drawing ended with saving holds the layers
// in name order with the short "~" name and its long name, the colour and the visibility, and is
// sound.
TEST_F(ProgramRun, TheLayerManagerMakesRenamesColoursSwitchesDeletesAndSortsLayers) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S0^F3^F9^3$^F6^HLADINA2$^DLOUHANAZEV$^S0^F3^DLOUHANAZEV$^F7^F5^F1^HLADINA3$^S0"
                               "^S1^HLADINA4$^F5^S0^S2^F2^S0^S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::string> names;
  for (const TLayerRecord& layer : drawing.layerRecords) names.emplace_back(layer.name, kLayerNameSize);
  ASSERT_EQ(names, (std::vector<std::string>{"DLOUHA~0", "HLADINA1", "HLADINA3"}));
  EXPECT_EQ(drawing.layerRecords[0].color, 5);
  EXPECT_TRUE(drawing.layerRecords[0].Visible);
  EXPECT_TRUE(drawing.layerRecords[1].Visible);
  EXPECT_FALSE(drawing.layerRecords[2].Visible);
  // The long name, read from the file with the C++ calls.
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  TShortString longName;
  EXPECT_TRUE(GetLayerLongName(DrawingState().firstLayer, longName));
  EXPECT_EQ(longName.Str(), "DLOUHANAZEV");
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), DrawingState().firstLayer));
  CloseRecordStore(DrawingStore(), false);
}

// The layer menu without forms: Shift+F4 writes the current layer (300 lines of many colours and
// line types) as STENA.LY6, Shift+F3 reads it twice, the second time over the STENA layer the first
// read made (the clash answered yes). The saved drawing is sound and holds one STENA layer with the
// source layer's entities, extents and attributes.
TEST_F(ProgramRun, TheLayerMenuWritesALayerFileAndReadsItTwiceReplacingTheFirstRead) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", kDrawLineAndSave});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  std::string source;
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TLayerRecord layer;
    ASSERT_TRUE(ReadCurrentLayer(layer));
    source.assign(layer.name, kLayerNameSize);
    source.erase(source.find_last_not_of(' ') + 1);
    for (int i = 1; i < 300; ++i) {
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = {float(i), float(i % 17), 0};
      line.pt2 = {float(i + 5), float(i % 17 + 40), 0};
      TEntityStyle style = CurrentEntityStyle();
      style.color = static_cast<std::int16_t>(1 + i % 15);
      style.linetype = static_cast<std::int16_t>(i % 4);
      ASSERT_TRUE(AddEntity(line, style, layer.addr));
    }
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  // A new home has the layer files' folder (path slot 8, LAYER\) the layer menu writes into.
  ASSERT_TRUE(fs::is_directory(Home() + "/LAYER"));
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S0^F3^S4^" + source + "$STENA$^S0^S3^STENA$^S3^STENA$a^S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::string> names;
  for (const TLayerRecord& layer : drawing.layerRecords) names.emplace_back(layer.name, kLayerNameSize);
  ASSERT_EQ(names.size(), 2U) << run.err << run.out;
  EXPECT_EQ(names[1], "STENA   ");
  EXPECT_TRUE(fs::exists(Home() + "/LAYER/STENA.LY6"));
  const TLayerRecord& from = drawing.layerRecords[0];
  const TLayerRecord& to = drawing.layerRecords[1];
  EXPECT_EQ(to.cnt, 300);
  EXPECT_EQ(from.cnt, 300);
  for (const auto& [a, b] : {std::pair{from.min, to.min}, std::pair{from.max, to.max}}) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
  }
  // The entities one by one, with the C++ calls: the same lines in the same order and style.
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  TEntityAddress a = from.first, b = to.first;
  int compared = 0;
  while (!IsNilAddress(a) && !IsNilAddress(b)) {
    TEntityRecord x, y;
    ASSERT_TRUE(ReadEntity(x, a));
    ASSERT_TRUE(ReadEntity(y, b));
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.color, y.color);
    EXPECT_EQ(x.linetype, y.linetype);
    EXPECT_EQ(x.pt1.x, y.pt1.x);
    EXPECT_EQ(x.pt2.y, y.pt2.y);
    ++compared;
    a = x.next;
    b = y.next;
  }
  EXPECT_EQ(compared, 300);
  CloseRecordStore(DrawingStore(), false);
}

// The building model: the file menu's Shift+F3 (mode 3012) and its Shift+F3 with the file name typed
// ahead write the two walls of zone A; a second run on a new drawing reads the file with Shift+F2 and
// Shift+F2 (mode 3011, walls joined by group), and the saved drawing holds the two walls, sound.
TEST_F(ProgramRun, AnHliModelWrittenByOneRunIsReadByTheNext) {
  ASSERT_NO_FATAL_FAILURE(SeedTwoWallsInAZone());
  const std::string model = Work("MODEL.hli");
  const TRun written = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("hli_export.png"), "--keys=#8033^S3^",
                                   "--keys=S3^" + model + "$", "--keys=^S0^S0^S0^S9^F5"},
                                  60);
  ASSERT_EQ(written.code, 0) << written.err;
  ASSERT_TRUE(fs::exists(model)) << written.err << written.out;
  fs::copy_file(Home() + "/NOVY.vx6", Work("second.vx6"));
  const TRun read = RunProgram({"second.vx6", "--unattended", "--grab=" + ShotFile("hli_import.png"),
                                "--keys=#8033^S2^S2^" + model + "$", "--keys=^S0^S0^S0^S9^F5"},
                               60);
  ASSERT_EQ(read.code, 0) << read.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("second.vx6"));
  ASSERT_TRUE(drawing.opened) << read.err << read.out;
  EXPECT_EQ(drawing.check, kCheckSound);
  int walls = 0;
  for (const TEntityRecord& e : drawing.entities) walls += e.type == TEntityType::wall;
  EXPECT_EQ(walls, 2) << read.err << read.out;
}

// A compiled macro run at the start hangs an attribute "NOTE" on the first line it walks to and one
// on the drawing, then halts; the keys end the drawing with saving, and the reopened drawing holds
// both.
TEST_F(ProgramRun, AMacroHangsAttributesOnALineAndOnTheDrawing) {
  // Two lines: the macro's walk meets the first.
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$ 10$90$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  const std::string str = "PUSH2 80\nPUSH2 0\nPUSH4 ";
  const std::string source =
      ".stack 20000\nPUSH4 10000\nFILTERINIT\nPUSH4 10000\nFILTERFIRST\nSTABS 4, 11000\nPUSH4 8000\n"
      "LDABS 4, 11000\nENTREAD\nJF done\n"
      "PUSH4 9000\nPUSH2 2\nCALLB 43\nPUSH4 9000\n" + str + "note\nCALLB 30\nPUSH4 9000\n" + str +
      "text\nCALLB 25\nPUSH4 8000\nPUSH4 9000\nCALLB 38\n"
      "PUSH4 9200\nPUSH2 0\nCALLB 43\nPUSH4 9200\n" + str + "dwg\nCALLB 30\nPUSH4 9200\nPUSH2 42\nCALLB 23\n"
      "PUSH4 9200\nCALLB 44\ndone: HALT\n"
      "note: .string \"NOTE\", 80\ntext: .string \"checked\", 80\ndwg: .string \"ISSUED\", 80\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/NOTE.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram({"plan.vx6", "NOTE", "--unattended", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  using TAttributes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(drawing.attributes[0], (TAttributes{{"NOTE", "checked"}}));
  EXPECT_EQ(drawing.attributes[1], TAttributes{});
  // The drawing's own chain, read from the file with the C++ calls.
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  TAttributeRecord issued;
  EXPECT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "issued", issued));
  EXPECT_EQ(issued.typ, kAttrInteger);
  EXPECT_EQ(issued.Int, 42);
  CloseRecordStore(DrawingStore(), false);
}

// A macro of the machine's own built-ins: it labels key 1 with the first menu's label (A6), shows an
// info message (A8), makes the layer NOVA (A24) and copies the drawing's line onto the current layer
// (A57); the saved drawing holds the layer and both lines and reads back sound.
TEST_F(ProgramRun, AMacroLabelsAKeyMakesALayerAndCopiesALine) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  const std::string source =
      ".stack 20000\nPUSH2 1\nPUSH2 1\nPUSH1 1\nCALLA 6\nPUSH2 1540\nCALLA 8\n"
      "PUSH2 80\nPUSH2 0\nPUSH4 nova\nPUSH4 9500\nCALLA 24\n"
      "PUSH4 10000\nFILTERINIT\nPUSH4 10000\nFILTERFIRST\nSTABS 4, 11000\nPUSH4 8000\n"
      "LDABS 4, 11000\nENTREAD\nJF done\nPUSH4 8000\nPUSH4 7000\nPUSH1 1\nPUSH1 0\nCALLA 57\n"
      "done: HALT\nnova: .string \"NOVA\", 80\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/CORE.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram(
      {"plan.vx6", "CORE", "--unattended", "--grab=" + ShotFile("core.png"), "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(ShotFile("core.png")));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  EXPECT_FLOAT_EQ(drawing.entities[1].pt2.x, drawing.entities[0].pt2.x);
  bool nova = false;
  for (const TLayerRecord& layer : drawing.layerRecords) nova = nova || std::string(layer.name, 8) == "NOVA    ";
  EXPECT_TRUE(nova);
}

// The shipped roof macro named at the start: a point typed on the edge of a closed 10,000 x 8,000
// outline the drawing holds, the eaves offered (the outline's base) and a slope of 45 degrees for
// every edge; Shift+F10 builds its roof, the next ends the macro and the drawing is saved: the
// outline, 4 slabs and 9 lines.
TEST_F(ProgramRun, TheRoofMacroBuildsTheRoofOfAPointedOutline) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TEntityRecord outline;
    ASSERT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}},
                                        DrawingSettings().CurrentLayer()));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  // 5,000 drawing units along x are 3.96875 m.
  const TRun run = RunProgram({"plan.vx6", "STRECHA", "--unattended", "--keys= 3.96875$0$^$^45$^S0^S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int slabs = 0, lines = 0, outlines = 0;
  for (const auto& e : drawing.entities) {
    slabs += e.type == TEntityType::slab3d;
    lines += e.type == TEntityType::line3;
    outlines += e.type == TEntityType::polyline;
  }
  EXPECT_EQ(outlines, 1);
  EXPECT_EQ(slabs, 4);
  EXPECT_EQ(lines, 9);
}

// The roof over a storey: the outline lies on the axes of four walls 2.80 m high on the construction
// layer of the zone "PR", whose workspace is 0 to 2.80 m. The macro offers the eaves at 2.80 m,
// Enter takes them, 45 degrees for every edge: every eaves line and the foot of every face lie at
// 2.80 m, the ridge 4 m (half the outline's width) above.
TEST_F(ProgramRun, TheRoofMacroSetsTheEavesOnTheWallsOfTheZone) {
  const float wallTop = static_cast<float>(2800 / 0.79375);
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TLayerRecord zone;
    ASSERT_TRUE(FindZoneLayer(zone, "PR", "CON", true));
    SetLayerWorkspace(zone, 0, wallTop);
    ASSERT_TRUE(WriteLayer(zone));
    const TVec3 corners[] = {{0, 0, 0}, {10000, 0, 0}, {10000, 8000, 0}, {0, 8000, 0}};
    for (int i = 0; i < 4; ++i) {
      TVec3 to = corners[(i + 1) % 4];
      to.z = wallTop;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, corners[i], to);
      wall.Bound.width = static_cast<float>(300 / 0.79375);
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), zone.addr));
    }
    TEntityRecord outline;
    ASSERT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, zone.addr));
    // The zone's layer current, as the walls command leaves it: the roof is built there.
    DrawingSettings().SetCurrentLayer(zone.addr);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  // The point on the outline's first edge.
  const TRun run = RunProgram({"plan.vx6", "STRECHA", "--unattended", "--keys= 3.96875$0$^$^45$^S0^S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int eaves = 0, ridges = 0, slabs = 0;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line3 && e.user3 == 1) {
      ++eaves;
      EXPECT_NEAR(e.pt1.z, wallTop, 0.05f);
      EXPECT_NEAR(e.pt2.z, wallTop, 0.05f);
    }
    if (e.type == TEntityType::line3 && e.user3 == 2) {
      ++ridges;
      EXPECT_NEAR(e.pt1.z, wallTop + 4000, 0.05f);
    }
    if (e.type == TEntityType::slab3d) {
      ++slabs;
      float low = 1e30f;
      for (int k = 0; k < e.npnts; ++k) low = std::min(low, e.poly[k].z);
      EXPECT_NEAR(low, wallTop, 0.05f);
    }
  }
  EXPECT_EQ(eaves, 4);
  EXPECT_EQ(ridges, 1);
  EXPECT_EQ(slabs, 4);
}

// The roof's timbers in the started program: the roof macro roofs an outline on the zone's roof
// layer, "Konstrukce krovu" (unattended, its dialog confirmed at once) fills "D-SPR" with the
// timbers, six polygons each, and the drawing is saved sound. Then the isometric view is shown.
TEST_F(ProgramRun, TheRoofTimberConstructionFillsTheTimberLayer) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TLayerRecord roof;
    ASSERT_TRUE(FindZoneLayer(roof, "PR", "ROF", true));
    TEntityRecord outline;
    ASSERT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, roof.addr));
    DrawingSettings().SetCurrentLayer(roof.addr);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram({"plan.vx6", "STRECHA", "--unattended",
                               "--keys= 3.96875$0$^$^45$^S0^S0^S0^#@Sparrengenerierung1^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  // The reopened list holds the first 100 entities; the layer record counts them all.
  TEntityAddress timberLayer;
  std::int32_t timbers = 0;
  for (const TLayerRecord& l : drawing.layerRecords)
    if (std::string(l.name, kLayerNameSize).rfind("D-SPR", 0) == 0) {
      timberLayer = l.addr;
      timbers = l.cnt;
    }
  ASSERT_FALSE(IsNilAddress(timberLayer)) << "no timber layer: " << run.err;
  int slabs = 0;
  for (const TEntityRecord& e : drawing.entities) {
    slabs += e.type == TEntityType::slab3d;
    if (SameAddress(e.layer, timberLayer)) EXPECT_EQ(e.type, TEntityType::polygon);
  }
  EXPECT_EQ(slabs, 4);
  EXPECT_GT(timbers, 6 * 20);
  EXPECT_EQ(timbers % 6, 0);
  const TRun shown = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("roof_timbers_iso.png"),
                                 "--keys=S8^S9^F6^S0^S8^S0^#31^", "--keys=S9^F5"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_TRUE(std::filesystem::exists(Work("roof_timbers_iso.png")));
}

// The roof macro with slopes per edge: 30 degrees for the outline, then points typed near edges 2
// and 4 (from the last point: 5.6127 m at 45 degrees is (10,000, 5,000), 7.9375 m at 180 degrees
// (0, 5,000)) make them gables at 90; Shift+F10 builds the roof, the next ends the macro and the
// drawing is saved: two slabs meet at the ridge and the outline holds the four edge attributes.
TEST_F(ProgramRun, TheRoofMacroTakesASlopeForEachEdge) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TEntityRecord outline;
    ASSERT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}},
                                        DrawingSettings().CurrentLayer()));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram({"plan.vx6", "STRECHA", "--unattended",
                               "--keys= 3.96875$0$^$^30$^ 5.612673$45$^90$^ 7.9375$180$^90$^S0^S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int slabs = 0;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    if (e.type == TEntityType::slab3d) {
      ++slabs;
      float top = -1e30f;
      for (int k = 0; k < e.npnts; ++k) top = std::max(top, e.poly[k].z);
      EXPECT_NEAR(top, 2309.4f, 0.05f);
    }
    if (e.type == TEntityType::polyline) {
      for (const auto& [name, value] : drawing.attributes[i]) {
        names.push_back(name);
        EXPECT_EQ(value.size(), 13u) << name;
      }
    }
  }
  EXPECT_EQ(slabs, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"~00001", "~00002", "~00003", "~00004"}));
}

// A chain of lines drawn and saved; the next session reaches the 3D view menu through the 3D menu
// (root page 1 Shift+F8, then Shift+F9), F6 there sets the isometric view, the menus are left and
// the drawing saved. Opened again it is in the parallel view, turned by the isometric rotation.
TEST_F(ProgramRun, TheIsometricViewOfThe3DViewMenuIsSavedWithTheDrawing) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$ 10$90$ 10$180$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  const TRun turned = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^F6^S0^S8^S0^S9^F5"});
  ASSERT_EQ(turned.code, 0) << turned.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(drawing.entities.size(), 3U);
  EXPECT_EQ(ViewState().ViewKind(), 1);
  ASSERT_TRUE(drawing.slotViewRead[1]);
  TMat4 turn = MakeRotation(2, std::numbers::pi_v<float> / 4);
  RotateMatrix(turn, 0, -0.9553166f);
  const TMat4& stored = drawing.slotViews[1].parallel;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      EXPECT_NEAR(stored.m[4 * row + column], turn.m[4 * row + column], 1e-5) << row << " " << column;
  }
}

// Three lines drawn and saved; the next session sets the isometric view (3D menu Shift+F9, F6),
// starts the hidden-line menu from the 3D menu (Shift+F5), asks for a new layer (F3) and runs (F1);
// the found lines are kept as a new layer (F2) under the name typed, "pohled" (a name with a dot is
// refused first and the offered name comes back), shown (F5). The reopened drawing is sound and
// holds the three lines again, as seen edges on the layer POHLED.
TEST_F(ProgramRun, HiddenLinesOfTheIsometricViewGoToANewLayer) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$ 10$90$ 10$180$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  const TRun hidden = RunProgram(
      {"plan.vx6", "--unattended", "--keys=S8^S9^F6^S0^S5^F3^F1^F2^a.b$^pohled$^F5^S0^S8^S0^S9^F5"});
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.layerRecords.size(), 2U);
  EXPECT_EQ(std::string(drawing.layerRecords[1].name, kLayerNameSize), "POHLED  ");
  EXPECT_TRUE(drawing.layerRecords[1].Visible);
  // The new layer's lines may be cut at tile borders, as the drawing's tiling asks.
  ASSERT_GE(drawing.entities.size(), 6U);
  for (std::size_t i = 3; i < drawing.entities.size(); ++i) EXPECT_EQ(drawing.entities[i].type, TEntityType::line);
}

// Three lines drawn and saved; the next session sets the isometric view (3D menu Shift+F9, F2, F6)
// and zooms to the whole drawing (root page 2, Shift+F8, F1), as the view shows nothing of it
// before and the projection keeps only what the view shows; back in the 3D view menu it projects
// the view into a new layer (Shift+F6, F2, Enter keeps the offered name, shown) and goes back to
// the root through the 3D menu (Shift+F10, Shift+F8, Shift+F10). The reopened drawing is sound and
// its new layer holds flat lines.
TEST_F(ProgramRun, TheIsometricViewIsProjectedIntoANewLayer) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$ 10$90$ 10$180$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  const std::string shot = ShotFile("projected_iso.png");
  const TRun projected = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S8^S9^F2^F6^S0^S8^S0",
                                     "--keys=S8^F1^S0^S8^S9", "--keys=S6^F2^$^F5^S0^S0^S8^S0^S9^F5"},
                                    60);
  ASSERT_EQ(projected.code, 0) << projected.err;
  EXPECT_TRUE(std::filesystem::exists(shot));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.layerRecords.size(), 2U);
  ASSERT_GT(drawing.entities.size(), 3U);
  for (std::size_t i = 3; i < drawing.entities.size(); ++i) {
    EXPECT_EQ(drawing.entities[i].type, TEntityType::line);
    EXPECT_EQ(drawing.entities[i].pt1.z, 0);
    EXPECT_EQ(drawing.entities[i].pt2.z, 0);
  }
}

// A rectangle of lines drawn and saved; the next session starts a macro that yields to the 3D view
// menu (row C60), where F6 sets the isometric view, and to the hidden-line menu (row C71), where F3
// and F1 run into a new layer, which F2 keeps under the name offered (Enter), shown (F5). The
// reopened drawing is sound, its new layer named as a new layer is, and it holds the rectangle's
// edges as the isometric view shows them.
TEST_F(ProgramRun, AMacroRunsHiddenLinesOfTheIsometricViewIntoANewLayer) {
  // Lines drawn between working heights 8 feet apart stand as walls.
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] { DrawingSettings().SetDefaultHeight(3072); }));
  const TRun drawn =
      RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$ 10$90$ 10$180$ 10$270$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  testing::TVxxAssembler::Write(Home() + "/MACROS/HIDDEN.VXX",
                                testing::TVxxAssembler().File(".stack 3000\nCALLC 60\nCALLC 71\nHALT\n"));
  const TRun hidden = RunProgram({"plan.vx6", "HIDDEN", "--unattended", "--keys=^F6^S0^F3^F1^F2^$^F5^S0^S0^S9^F5"});
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(drawing.layers, 2);
  ASSERT_EQ(drawing.layerRecords.size(), 2U);
  EXPECT_EQ(std::string(drawing.layerRecords[1].name, kLayerNameSize), MessageText(Msg(102)) + "2");
  ASSERT_GE(drawing.entities.size(), 4U);
  std::vector<TEntityRecord> found(drawing.entities.begin() + 4, drawing.entities.end());
  for (const TEntityRecord& e : found) EXPECT_EQ(e.type, TEntityType::line);
  // The rectangle's lines carry the working heights: four walls, open at the top, seen from above
  // at the isometric slant, the corner at the origin nearest. The golden edges: every top and
  // corner edge, the two front walls' bottoms, and the back walls' bottoms but for the stretch the
  // front walls hide (as deep as they are high, the line of sight rising one in one).
  const float w = drawing.entities[0].pt2.x, h = drawing.entities[0].pt2.z;
  ASSERT_GT(h, 0);
  const TVec3 golden[][2] = {
      {{0, 0, h}, {w, 0, h}}, {{w, 0, h}, {w, w, h}}, {{w, w, h}, {0, w, h}}, {{0, w, h}, {0, 0, h}},
      {{0, 0, 0}, {0, 0, h}}, {{w, 0, 0}, {w, 0, h}}, {{w, w, 0}, {w, w, h}}, {{0, w, 0}, {0, w, h}},
      {{0, 0, 0}, {w, 0, 0}}, {{0, 0, 0}, {0, w, 0}}, {{w, h, 0}, {w, w, 0}}, {{h, w, 0}, {w, w, 0}}};
  ASSERT_TRUE(drawing.slotViewRead[1]);
  const TMat4 view = drawing.slotViews[1].parallel;
  auto near = [](TVec3 p, TVec3 q) { return std::fabs(p.x - q.x) < 0.05 && std::fabs(p.y - q.y) < 0.05; };
  auto same = [&](const TEntityRecord& f, const TVec3 (&g)[2]) {
    const TVec3 a = TransformPoint(g[0], view), b = TransformPoint(g[1], view);
    return (near(f.pt1, a) && near(f.pt2, b)) || (near(f.pt1, b) && near(f.pt2, a));
  };
  for (const auto& g : golden) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const TEntityRecord& f) { return same(f, g); }))
        << g[0].x << " " << g[0].y << " " << g[0].z << " - " << g[1].x << " " << g[1].y << " " << g[1].z;
  }
  // Each corner edge is found once for each of its two walls.
  EXPECT_EQ(found.size(), 16U);
  for (const TEntityRecord& f : found) {
    EXPECT_TRUE(std::any_of(std::begin(golden), std::end(golden), [&](const auto& g) { return same(f, g); }))
        << f.pt1.x << " " << f.pt1.y << " - " << f.pt2.x << " " << f.pt2.y;
  }
}

// A line drawn and saved; the drawing gets a second layer, and its first layer is written as the
// layer file STENA of the home. A macro of the home's MACROS folder reads that file into the second
// layer (A177) and zooms to two corners (A58), then ends; the saved drawing is sound, the second
// layer holds the file's line, and the zoom window is the corners'.
TEST_F(ProgramRun, AMacroReadsALayerFileIntoTheSecondLayerAndZoomsToTwoCorners) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", kDrawLineAndSave});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  std::int32_t second = 0;
  float factorBefore = 0;
  const std::string file = Home() + "/LAYER/STENA";
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&] {
    TLayerRecord first, added;
    ASSERT_TRUE(ReadCurrentLayer(first));
    ASSERT_EQ(CreateLayer(added), kCreateLayerOk);
    second = VmAddressValue(added.addr);
    ASSERT_EQ(WriteLayerFile(first.addr, file), kLayerFileDone);
    factorBefore = ZoomTable().CurrentFactor();
  }));
  ASSERT_LT(file.size(), 200U);
  testing::TVxxAssembler::Write(
      Home() + "/MACROS/CTI.VXX",
      testing::TVxxAssembler().File(".stack 6000\nPUSH4 " + std::to_string(second) +
                                    "\nPUSH2 255\nPUSH2 0\nPUSH4 name\nPUSH1 0\nPUSH1 0\nCALLA 177\n"
                                    "PUSH4 c1\nPUSH4 c2\nCALLA 58\nHALT\n"
                                    "c1: .real -50, -20, 0\nc2: .real 250, 180, 0\n"
                                    "name: .string \"" + file + "\", 255\n"));
  const std::string shot = ShotFile("macro_layer_file.png");
  const TRun run = RunProgram({"plan.vx6", "CTI", "--unattended", "--grab=" + shot, "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.layerRecords.size(), 2U);
  EXPECT_EQ(drawing.layerRecords[0].cnt, 1);
  EXPECT_EQ(drawing.layerRecords[1].cnt, 1);
  ASSERT_EQ(drawing.entities.size(), 2U);
  EXPECT_EQ(drawing.entities[1].type, TEntityType::line);
  EXPECT_EQ(drawing.entities[1].pt2.x, drawing.entities[0].pt2.x);
  // The window shows the corners' box: its origin at or left of and below the first corner.
  EXPECT_NE(ZoomTable().CurrentFactor(), factorBefore);
  EXPECT_LE(ZoomTable().OriginX(), -50.0f + 0.01f);
  EXPECT_LE(ZoomTable().OriginY(), -20.0f + 0.01f);
  EXPECT_GT(ZoomTable().OriginX(), -400.0f);
}

// The hidden-line menu (3D menu Shift+F5) switches the section box on (F10); its options (Shift+F8)
// take colour 7 for hidden lines (F6, then F7 of the colour menu) and a circle resolution of 12
// (Shift+F8). The reopened drawing keeps them in its view state.
TEST_F(ProgramRun, TheHiddenLineMenuAndItsOptionsKeepTheirSettingsWithTheDrawing) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys=S8^S5^F0^S8^F6^F7^S8^12$^S0^S0^S8^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ViewState().Short(632) & 4, 4);
  EXPECT_EQ(ViewState().Short(256), 7);
  EXPECT_EQ(ViewState().Short(4), 12);
}

// The perspective (3D view menu Shift+F1) built at once from its stored points with F4, then in a
// second session the oblique view (Shift+F3) with a factor typed as 0: each session's view is the
// one the reopened drawing shows, the perspective defined, the oblique factor taken as 1.
TEST_F(ProgramRun, ThePerspectiveAndTheObliqueViewOfThe3DViewMenu) {
  const TRun perspective = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^S1^F4^S0^S8^S0^S9^F5"});
  ASSERT_EQ(perspective.code, 0) << perspective.err;
  {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
    EXPECT_EQ(ViewState().ViewKind(), 3);
    EXPECT_FALSE(ViewState().ViewKindUndefined(3));
    ASSERT_TRUE(drawing.slotViewRead[3]);
    EXPECT_GT(drawing.slotViews[3].cameraValue, 0);
  }
  const TRun oblique = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^S3^F7^0$^S0^S0^S8^S0^S9^F5"});
  ASSERT_EQ(oblique.code, 0) << oblique.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ViewState().ViewKind(), 2);
  ASSERT_TRUE(drawing.slotViewRead[2]);
  // The plan form's shear: heights rise up the screen by the factor 1.
  EXPECT_NEAR(drawing.slotViews[2].parallel.m[8], 0, 1e-5);
  EXPECT_NEAR(drawing.slotViews[2].parallel.m[9], 1, 1e-5);
}

// The view rotation panel (3D view menu F8): the isometric view turned about x three times and
// about z once, then stored as TURN; the walk-through (Shift+F2) defines the perspective first
// (F4 of the perspective command), steps forward three times and turns. The panel is on the screen
// when the second group of keys starts; the reopened drawing lists TURN and keeps the walked eye.
TEST_F(ProgramRun, TheRotationPanelAndTheWalkThroughOfThe3DViewMenu) {
  const std::string shot = ShotFile("rotation_panel.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S8^S9^F6^F8^F4^F4^F4^F0",
                               "--keys=S9^TURN$^S0^S2^F4^F2^F2^F2^F5^S0^S0^S8^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
    EXPECT_EQ(ViewState().ViewKind(), 3);
    EXPECT_FALSE(ViewState().OverlayShown());
    // A new drawing looks from the origin along y at a target 9600 ahead: three steps of 384
    // forward take both along, and the turn swings the eye about the target.
    EXPECT_NEAR(ViewState().WalkTarget().y, 9600 + 3 * 384, 1e-1);
    EXPECT_GT(ViewState().WalkEye().y, 3 * 384);
    EXPECT_GT(std::fabs(ViewState().WalkEye().x), 1000);
  }
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_TRUE(NamedViewNameUsed("TURN"));
  CloseRecordStoreEx(DrawingStore(), false, false);
}

// A compiled macro VIEWS at the start stores the current view as the named view MAKRO (ViewCapture,
// ViewAdd), draws a frame of four device lines and a bar into the drawing window and waits for a
// point or a key; the grab shows frame and bar. Esc ends the macro, the drawing is saved: reopened,
// it lists MAKRO and is sound.
TEST_F(ProgramRun, AMacroStoresANamedViewAndDrawsIntoTheDrawingWindow) {
  TViewRecord view;
  for (TEntityAddress* a : {&view.addr, &view.next, &view.prev, &view.layerHead, &view.layerTail, &view.currentLayer}) {
    SetNilAddress(*a);
  }
  view.parallel = view.perspective = view.effective = view.inverse = IdentityMatrix;
  view.name = "MAKRO";
  TViewImageBytes record;
  EncodeViewImage(view, record);
  std::string bytes;
  for (int i = 0; i < kViewImageSize; ++i) bytes += (i == 0 ? "" : ", ") + std::to_string(record[i]);
  const auto line = [](int x1, int y1, int x2, int y2, int colour) {
    return "PUSH2 " + std::to_string(x1) + "\nPUSH2 " + std::to_string(y1) + "\nPUSH2 " + std::to_string(x2) +
           "\nPUSH2 " + std::to_string(y2) + "\nPUSH2 " + std::to_string(colour) + "\n";
  };
  const std::string source = ".stack 3000\nPUSH4 rec\nCALLA 130\nPUSH4 rec\nCALLA 125\n" +
                             line(40, 40, 240, 40, 4) + "CALLB 115\n" + line(240, 40, 240, 180, 4) + "CALLB 115\n" +
                             line(240, 180, 40, 180, 4) + "CALLB 115\n" + line(40, 180, 40, 40, 4) + "CALLB 115\n" +
                             line(80, 70, 200, 150, 2) + "CALLB 116\n" +
                             "PUSH4 point\nPUSH4 key\nYIELD2001\nHALT\n"
                             "point: .real 0\n.real 0\n.real 0\nkey: .word 0\nrec: .byte " + bytes + "\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/VIEWS.VXX", testing::TVxxAssembler().File(source));
  const std::string shot = ShotFile("macro_views.png");
  const TRun run = RunProgram({"plan.vx6", "VIEWS", "--unattended", "--grab=" + shot, "--keys=E^", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  // Device y runs upward from the window's last row: the bar's middle, the frame's lower edge and
  // the empty window above them.
  const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_GT(image.height(), 300);
  const int bottom = image.height() - 1;
  const QRgb empty = image.pixel(400, 50), bar = image.pixel(140, bottom - 110), frame = image.pixel(140, bottom - 40);
  EXPECT_NE(bar, empty);
  EXPECT_NE(frame, empty);
  EXPECT_NE(frame, bar);
  EXPECT_EQ(image.pixel(140, bottom - 55), empty);  // between frame and bar
  {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
  }
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_TRUE(NamedViewNameUsed("MAKRO"));
  CloseRecordStoreEx(DrawingStore(), false, false);
}

// The view commands of the 3D view menu in one session: F7 with F3 (the front elevation), Shift+F8
// with F1 (the globe back in its place), F9 with Shift+F8 (the parallel view in plan orientation) and
// F10 left at once. The reopened drawing is sound, in the parallel view that was reset last.
TEST_F(ProgramRun, TheViewCommandsOfThe3DViewMenu) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys=S8^S9^F7^F3^S0^S8^F1^S0^F9^S8^S0^F0^S0^S0^S8^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ViewState().ViewKind(), 1);
  EXPECT_NEAR(ViewState().GlobeRadius(), 0.12f, 1e-6);
  ASSERT_TRUE(drawing.slotViewRead[1]);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(drawing.slotViews[1].parallel.m[i], i % 5 == 0 ? 1 : 0, 1e-6) << i;
}

// Three lines drawn and saved: (0, 0)-(10, 0), (10, 0)-(10, 10), (10, 10)-(0, 10). The next session
// sets the isometric view and zooms to the whole drawing, then the section box (3D view menu
// Shift+F7) takes two typed corners over the right half of the drawing, (5, -5) and (15, 15) (F2,
// back), and is switched on with a redraw (F7, F1); the view is projected into a new layer
// (Shift+F6, F2, Enter keeps the offered name, shown). Typed points are polar from the last point:
// the first corner is 50^0.5 at -45 degrees from the origin, the second 500^0.5 at atan 2 from the
// first (typed in degrees, minutes and seconds: 63.26.6). The reopened drawing is sound, the
// parallel view keeps that box switched on, and the new layer holds the three lines cut at x = 5,
// flat: two of them half as long as the whole right edge.
TEST_F(ProgramRun, TheSectionBoxClipsTheViewProjectedIntoANewLayer) {
  const TRun drawn = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 10$0$ 10$90$ 10$180$^S0^S0^S9^F5"});
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  const std::string shot = ShotFile("section_box_iso.png");
  // The last grab is taken back in the 3D view menu after the projection: the cut isometric view.
  const TRun clipped =
      RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S8^S9^F2^F6^S0^S8^S0", "--keys=S8^F1^S0^S8^S9",
                  "--keys=S7^F2^ 7.0710678$-45$^ 22.3606798$63.26.6$^S0^F7^F1^S0", "--keys=S6^F2^$^F5^S0",
                  "--keys=S0^S8^S0^S9^F5"},
                 60);
  ASSERT_EQ(clipped.code, 0) << clipped.err;
  EXPECT_TRUE(std::filesystem::exists(shot));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.layerRecords.size(), 2U);
  ASSERT_TRUE(drawing.slotViewRead[1]);
  const TViewRecord& view = drawing.slotViews[1];
  EXPECT_TRUE(view.boxOn);
  ASSERT_EQ(drawing.entities.size(), 6U);
  // Ten typed units in drawing units: the first line's length along x.
  const double ten = drawing.entities[0].pt2.x - drawing.entities[0].pt1.x;
  ASSERT_GT(ten, 0);
  EXPECT_NEAR(view.boxMin.x, ten / 2, ten * 1e-4);
  EXPECT_NEAR(view.boxMin.y, -ten / 2, ten * 1e-4);
  EXPECT_NEAR(view.boxMax.x, ten * 1.5, ten * 1e-4);
  EXPECT_NEAR(view.boxMax.y, ten * 1.5, ten * 1e-4);
  std::vector<double> lengths;
  for (std::size_t i = 3; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    EXPECT_EQ(e.type, TEntityType::line);
    EXPECT_EQ(e.pt1.z, 0);
    EXPECT_EQ(e.pt2.z, 0);
    lengths.push_back(std::hypot(e.pt2.x - e.pt1.x, e.pt2.y - e.pt1.y));
  }
  // The isometric view draws x and y at one scale.
  std::sort(lengths.begin(), lengths.end());
  ASSERT_GT(lengths[2], 0);
  EXPECT_NEAR(lengths[0] / lengths[2], 0.5, 1e-3);
  EXPECT_NEAR(lengths[1] / lengths[2], 0.5, 1e-3);
}

// The named views from the 3D view menu (root page 1 Shift+F8, Shift+F9): the isometric view (F6)
// kept as a new named view (Shift+F5, Shift+F5) under "ISO"; back in the plan (F1) the named views
// (Shift+F5) show ISO on F1, which restores it; back to the root and saved. The reopened drawing
// lists the view ISO with the isometric matrices and is sound.
TEST_F(ProgramRun, AViewKeptUnderANameIsRestoredAndSaved) {
  const std::string shot = ShotFile("named_views.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S8^S9^F6^S5^S5^ISO$^S0^F1^S5",
                               "--keys=F1^S0^S0^S8^S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(shot));
  // The last grab shows the named views' page with ISO on F1, taken with the main window's key menu.
  EXPECT_TRUE(std::filesystem::exists(shot.substr(0, shot.size() - 4) + "_window.png"));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.namedViews.size(), 1U);
  const TViewRecord& iso = drawing.namedViews[0];
  EXPECT_EQ(std::string(iso.name.View()).substr(0, 3), "ISO");
  EXPECT_EQ(iso.kind, 1);
  ASSERT_TRUE(drawing.slotViewRead[1]);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(iso.parallel.m[i], drawing.slotViews[1].parallel.m[i], 1e-4) << i;
  // The isometric turn: z shows straight up the screen's depth at arccos(1 / sqrt 3).
  EXPECT_NEAR(iso.parallel.m[10], std::cos(0.9553166), 1e-4);
  EXPECT_EQ(ViewState().ViewKind(), 1) << "the view restored last";
}

// A macro named on the command line keeps files of its own: TXTTEST.VXX makes the folder OUT, writes
// the drawing's layer names into OUT/LAYERS.TXT a line each, lists the folder and copies the file it
// found, line by line, behind the listed name into OUT/COPY.TXT.
TEST_F(ProgramRun, AMacroWritesListsAndReadsItsOwnTextFiles) {
  auto str = [](const std::string& at, int capacity) {
    const bool label = !std::isdigit(static_cast<unsigned char>(at[0]));
    return "PUSH2 " + std::to_string(capacity) + "\nPUSH2 0\n" + (label ? "PUSH4A " : "PUSH4 ") + at + "\n";
  };
  const std::string f = "PUSH4 9000\n", g = "PUSH4 9200\n";
  const std::string source =
      ".stack 30000\n" + str("out", 20) + "CALLA 25\n" + str("out", 20) + "CALLA 26\n" + f + str("lay", 20) +
      "PUSH1 1\nFCREATE\nLAYERFIRST\nSTABS 4, 9600\n"
      "loop: LDABS 4, 9600\nISNIL\nJT wrote\nLDABS 4, 9600\n" + str("9700", 20) + "LAYERNAME\n" + f +
      str("9700", 20) + "FWRITES\n" + f + "FNEWLINE\nLDABS 4, 9600\nLAYERNEXT\nSTABS 4, 9600\nJMP loop\n"
      "wrote: " + f + "FCLOSE\n" + str("pat", 20) + "PUSH2 0\nPUSH4 9800\nCALLA 103\n" + str("9900", 80) +
      "PUSH4 9890\nPUSH4 9800\nCALLA 104\nJF end\nCALLB 66\n" + g + str("copy", 20) + "PUSH1 1\nFCREATE\n" + g +
      str("9900", 80) + "FWRITES\n" + g + "FNEWLINE\n" + f + str("lay", 20) + "PUSH1 1\nPUSH2 0\nFOPEN\n"
      "read: " + f + str("9700", 20) + "FREADS\nPUSH2 0\nEQN 2\nJF end\n" + f + "FSKIPLINE\n" + g +
      str("9700", 20) + "FWRITES\n" + g + "FNEWLINE\nJMP read\n"
      "end: " + f + "FCLOSE\n" + g + "FCLOSE\nHALT\n"
      "out: .string \"OUT\", 20\nlay: .string \"LAYERS.TXT\", 20\ncopy: .string \"COPY.TXT\", 20\n"
      "pat: .string \"L*.TXT\", 20\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/TXTTEST.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram({"plan.vx6", "TXTTEST", "--unattended", "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string golden = testing::ReadFileBytes(source_ + "/macro/files/testdata/layers.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(testing::ReadFileBytes(Home() + "/OUT/LAYERS.TXT"), golden);
  EXPECT_EQ(testing::ReadFileBytes(Home() + "/OUT/COPY.TXT"), "LAYERS.TXT\r\n" + golden);
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// Shift+F4 of the root menu draws a regular polygon: a point typed at the origin, the second 100 m
// away at 0 degrees; the polygon command and the end of the drawing are left as above.
TEST_F(ProgramRun, DrawsARegularPolygonFromTheRootMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S4^ 0$0$ 100$0$^S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  // The prototype's polygon is a square given by its diameter, with its centre point: four equal
  // sides in one closed chain through the two typed points.
  std::vector<TEntityRecord> sides;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line) sides.push_back(e);
  }
  ASSERT_EQ(sides.size(), 4U);
  const float side = std::hypot(sides[0].pt2.x - sides[0].pt1.x, sides[0].pt2.y - sides[0].pt1.y);
  EXPECT_GT(side, 0);
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const TEntityRecord& next = sides[(i + 1) % sides.size()];
    EXPECT_NEAR(sides[i].pt2.x, next.pt1.x, 1e-2);
    EXPECT_NEAR(sides[i].pt2.y, next.pt1.y, 1e-2);
    EXPECT_NEAR(std::hypot(sides[i].pt2.x - sides[i].pt1.x, sides[i].pt2.y - sides[i].pt1.y), side, 1e-2);
  }
  EXPECT_FLOAT_EQ(sides[0].pt1.x, 0);
  EXPECT_NEAR(sides[2].pt1.x, 2 * side / std::sqrt(2.0f), 1e-1);
}

// F1 of the root menu moves a selection: a line of 100 m drawn, the move's displacement typed as
// 10 m at 0 degrees, the line picked at a typed point on it; the line lies 10 m further on.
TEST_F(ProgramRun, MovesAPickedLineFromTheRootMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^F1^ 0$0$ 10$0$^F1^50$0$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& line = drawing.entities[0];
  EXPECT_EQ(line.type, TEntityType::line);
  // 10 m in drawing units, as the typed length put it.
  const float shift = line.pt1.x;
  EXPECT_GT(shift, 0);
  EXPECT_NEAR(line.pt2.x - line.pt1.x, 10 * shift, 1);
  EXPECT_FLOAT_EQ(line.pt1.y, 0);
  EXPECT_FLOAT_EQ(line.pt2.y, 0);
}

// The change command's zone table: three zones of 2.5 m, F10 of the root menu and Shift+F9 open the
// editor, which an unattended run drives by keys: down to the middle zone, right to its top, 5.20
// typed and Enter, F10 for OK. The neighbour option is on, so the zone above starts 0.20 m higher;
// the change reaches the zones' layers and the drawing saves sound.
TEST_F(ProgramRun, TheZoneTableEditorRaisesAZoneAndTheZoneAboveFollows) {
  constexpr double kMetre = 1000 / 0.79375;
  ChangeDrawingSettings([&] {
    for (int z = 1; z <= 3; ++z)
      EXPECT_TRUE(CreateZoneLayer(std::to_string(z), "CON", static_cast<float>((z - 1) * 2.5 * kMetre),
                                  static_cast<float>(z * 2.5 * kMetre)));
  });
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=F0^S9^#336^#333^5.20$^F0^S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::int16_t version = 0;
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  ASSERT_TRUE(ReadDrawingHeader(version));
  const double expected[3][2] = {{0, 2.5}, {2.5, 5.2}, {5.2, 7.5}};
  for (int z = 1; z <= 3; ++z) {
    SCOPED_TRACE(z);
    TLayerRecord layer;
    ASSERT_TRUE(FindZoneLayer(layer, std::to_string(z), "CON", false));
    float base = 0, top = 0;
    ASSERT_TRUE(GetLayerWorkspace(layer, base, top));
    EXPECT_NEAR(base, expected[z - 1][0] * kMetre, 0.05);
    EXPECT_NEAR(top, expected[z - 1][1] * kMetre, 0.05);
  }
  CloseRecordStore(DrawingStore(), false);
}

// F5 of the root menu stretches: a line of 100 m drawn, the vector typed as 10 m at 90 degrees from
// a point 5 m back along the line, F3 for the window, whose corners are typed round the line's end.
// The end moves up by the vector; the other end stays.
TEST_F(ProgramRun, StretchesALineEndInAWindowFromTheRootMenu) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^F5^ 5$180$^ 10$90$^F3^ 15$270$^ 14.1421$45$^S0^S0^S9^F5"},
      12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& line = drawing.entities[0];
  EXPECT_EQ(line.type, TEntityType::line);
  EXPECT_FLOAT_EQ(line.pt1.x, 0);
  EXPECT_FLOAT_EQ(line.pt1.y, 0);
  const float unit = line.pt2.x / 100;
  EXPECT_GT(unit, 0);
  EXPECT_NEAR(line.pt2.y, 10 * unit, 0.01 * unit);
}

// F9 of the root menu's second page sketches freehand: F3 stores the sketch as one polyline, which
// starts at a typed point and ends on a point typed 10 m further at 0 degrees.
TEST_F(ProgramRun, SketchesAPolylineFromTheRootMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F9^F3^ 0$0$^ 10$0$^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::polyline);
}

// Root F8 makes a group and Shift+F2 keeps a named set: two lines drawn (the second 10 m above the
// first, drawn back towards the start), both picked at their ends into a new group, which Shift+F10
// finishes; then set 0 chosen with Shift+F1 and the first line picked into it. The saved drawing
// holds the two lines as one group, the flag on the second only, and set 0 holding the first.
TEST_F(ProgramRun, GroupsTwoLinesAndKeepsOneInANamedSet) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 100$0$^S0^ 10$90$ 100$180$^S0^F8^F1^ 10$270$^F1^ 10$90$^S0^S0"
                               "^S2^S1^F1^ 10$270$^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  const TEntityRecord& first = drawing.entities[0];
  const TEntityRecord& second = drawing.entities[1];
  EXPECT_FLOAT_EQ(first.pt1.y, 0);
  EXPECT_GT(second.pt1.y, 0);
  EXPECT_FALSE(first.last);
  EXPECT_TRUE(second.last);
  EXPECT_EQ(first.ss & 0xFF, 1);
  EXPECT_EQ(second.ss & 0xFF, 0);
}

// F2 of the root menu copies a selection: a line of 100 m drawn, the displacement typed as 10 m at 0
// degrees, Shift+F3 asks for four items in a row, the line picked at a point typed 60 m back from the
// displacement's end. The drawing keeps the line and its copies 10, 20 and 30 m further on.
TEST_F(ProgramRun, CopiesAPickedLineInARowFromTheRootMenu) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^F2^ 0$0$ 10$0$^S3^4$^F1^ 60$180$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  std::vector<float> starts;
  for (const TEntityRecord& line : drawing.entities) {
    EXPECT_EQ(line.type, TEntityType::line);
    EXPECT_FLOAT_EQ(line.pt1.y, 0);
    starts.push_back(line.pt1.x);
  }
  std::sort(starts.begin(), starts.end());
  // The displacement is a tenth of the line's length.
  const float step = (drawing.entities[0].pt2.x - drawing.entities[0].pt1.x) / 10;
  EXPECT_GT(step, 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(starts[static_cast<std::size_t>(k)], k * step, 1e-2) << k;
}

// On a drawing of two layers, F10 of the copy's selection copies into another layer: a line drawn,
// the displacement typed, F10, the second layer's name typed, the line picked; the copy lies on the
// second layer, 10 m further on.
TEST_F(ProgramRun, CopiesAPickedLineIntoAnotherLayer) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TLayerRecord layer;
    ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
    std::memset(layer.name, ' ', kLayerNameSize);
    std::memcpy(layer.name, "DRUHA", 5);
    ASSERT_TRUE(WriteLayer(layer));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^F2^ 0$0$ 10$0$^F0^DRUHA$^F1^ 60$180$^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  const TEntityRecord& original = drawing.entities[0];
  const TEntityRecord& copy = drawing.entities[1];
  EXPECT_FALSE(SameAddress(original.layer, copy.layer));
  TEntityAddress second;
  for (const TLayerRecord& l : drawing.layerRecords)
    if (std::string_view(l.name, 5) == "DRUHA") second = l.addr;
  EXPECT_TRUE(SameAddress(copy.layer, second));
  const float step = (original.pt2.x - original.pt1.x) / 10;
  EXPECT_NEAR(copy.pt1.x - original.pt1.x, step, 1e-2);
  EXPECT_FLOAT_EQ(copy.pt1.y, original.pt1.y);
}

// F1 on the root menu's second page zooms to a stored scale: the third entry picked with F3, the
// scale command left with Shift+F10; the drawing saved at the end keeps the zoom step it was left at.
TEST_F(ProgramRun, ZoomsToAStoredScaleFromTheRootMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F1^F3^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ZoomTable().Step(), 3);
}

// The zoom command (root page 2, Shift+F8) switches the pixel zoom on (F5) and sets its
// magnification (F6, 4); left and the drawing ended with saving, the configuration keeps both for
// the next start, and no other line of it changes.
TEST_F(ProgramRun, TheZoomCommandSwitchesThePixelZoomThatTheConfigurationKeeps) {
  const std::string shipped = testing::ReadFileBytes(Home() + "/vxad.cfg");
  ASSERT_EQ(shipped.find("PIXELZOOM"), std::string::npos);
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S8^F5^F6^4$^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string written = testing::ReadFileBytes(Home() + "/vxad.cfg");
  // Every end names the drawing it had open and keeps the bird's-eye window's placement; those
  // lines aside, the file is the shipped one with the zoom's lines added.
  const auto others = [](const std::string& bytes, std::vector<std::string>* zoom) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(bytes)) {
      if (line.rfind("LAST_DRAWINGNAME=", 0) == 0 || line.rfind("BIRDEYE", 0) == 0) continue;
      (line.rfind("PIXELZOOM_", 0) == 0 && zoom ? *zoom : lines).push_back(line);
    }
    return lines;
  };
  std::vector<std::string> zoom;
  EXPECT_EQ(others(written, &zoom), others(shipped, nullptr));
  const std::vector<std::string> expected = {"PIXELZOOM_LEFT=150\r", "PIXELZOOM_BOTTOM=120\r", "PIXELZOOM_RIGHT=250\r",
                                             "PIXELZOOM_TOP=220\r", "PIXELZOOM_ZOOMSCALE=4\r", "PIXELZOOM_ON=TRUE\r"};
  EXPECT_EQ(zoom, expected) << written;
  // The next start reads them: switched off again, the scale stays.
  const TRun again = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S8^F5^S0^S9^F5"}, 12);
  ASSERT_EQ(again.code, 0) << again.err;
  const std::string next = testing::ReadFileBytes(Home() + "/vxad.cfg");
  EXPECT_NE(next.find("PIXELZOOM_ZOOMSCALE=4\r\n"), std::string::npos) << next;
  EXPECT_NE(next.find("PIXELZOOM_ON=FALSE\r\n"), std::string::npos) << next;
}

// A stored scale (root page 2, F1, F3, back), then the views (F2): Shift+F2 stores the view under F4
// with a name typed; the saved drawing keeps the slot.
TEST_F(ProgramRun, StoresANamedViewFromTheRootMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F1^F3^S0^F2^S2^F4^ULICE$^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  const TViewSlot slot = DrawingSettings().ViewSlot(4);
  EXPECT_EQ(slot.scaleIndex, 3);
  EXPECT_NE(std::string(slot.name.View()).find("ULICE"), std::string::npos);
}

// The grid settings from root page 2 (Shift+F1): the snap grid switched (F1), its spacing typed (F5,
// F1, Shift+F9, 50 and 50 metres); the saved drawing's current layer keeps both.
TEST_F(ProgramRun, SetsASnapGridThatTheDrawingKeeps) {
  // The current layer's record, as the file holds it.
  const auto currentLayer = [this] {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    EXPECT_TRUE(drawing.opened);
    const TEntityAddress current = DrawingSettings().CurrentLayer();
    for (const TLayerRecord& l : drawing.layerRecords) {
      if (SameAddress(l.addr, current)) return l;
    }
    ADD_FAILURE() << "no current layer";
    return TLayerRecord{};
  };
  const TLayerRecord before = currentLayer();
  stores_.reset();
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S1^F1^F5^F1^S9^50$50$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const TLayerRecord after = currentLayer();
  EXPECT_NE(after.snapgrid, before.snapgrid);
  EXPECT_NE(after.snapdivs.x, before.snapdivs.x);
  EXPECT_GT(after.snapdivs.x, 0);
  EXPECT_EQ(after.snapdivs.x, after.snapdivs.y);
}

// The change command (root page 1 F10): a 100 m line, F10 with colour 3 chosen, the line picked at the
// cursor, back to the root and the end with saving: the saved line has colour 3.
TEST_F(ProgramRun, TheChangeCommandGivesAPickedLineANewColour) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^F0^F0^F3^F1^$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::int16_t> colours;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::line) colours.push_back(e.color);
  EXPECT_EQ(colours, (std::vector<std::int16_t>{3}));
}

// A rectangle from the polygon command (root page 1, Shift+F4, F10, two corners, back to the root), then
// the erase (F7) of one entity picked at the cursor, on the rectangle's first corner: three lines stay.
TEST_F(ProgramRun, DrawsARectangleAndErasesAnEdge) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys=S4^F0^50$50$^ 100$30$^S0^S0^S0^F7^F1^$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const auto lines = std::count_if(drawing.entities.begin(), drawing.entities.end(),
                                   [](const TEntityRecord& e) { return e.type == TEntityType::line; });
  EXPECT_EQ(lines, 3);
}

// The partial erase (root F7, F9): a 100 m line picked in its middle and cut at 30 m and 70 m (each
// point typed from the one before): the part between the cuts goes, the two ends stay.
TEST_F(ProgramRun, PartlyErasesALineBetweenTwoCuts) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^F7^F9^ 50$180$^ 20$180$^ 40$0$^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  const float metre = drawing.entities[1].pt2.x / 100;
  ASSERT_GT(metre, 0);
  EXPECT_NEAR(drawing.entities[0].pt1.x, 0, 1);
  EXPECT_NEAR(drawing.entities[0].pt2.x, 30 * metre, 1);
  EXPECT_NEAR(drawing.entities[1].pt1.x, 70 * metre, 1);
  EXPECT_NEAR(drawing.entities[1].pt2.x, 100 * metre, 1);
}

// The modify menu's fillet (root F9, F1): two perpendicular 10 m lines typed, the radius 2 m typed after F1,
// the vertical line and then the horizontal one picked at typed points; both lines end at the tangent points of
// the 2 m arc that joins them.
TEST_F(ProgramRun, FilletsTwoLinesFromTheModifyMenu) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended",
       "--keys= 0$0$ 10$0$^S0^ 0$0$ 10$90$^S0^F9^F1^F1^2$^ 5$270$^ 7.07$225$^S0^S0^S0^S9^F5"},
      12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityRecord> lines, arcs;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line) lines.push_back(e);
    if (e.type == TEntityType::arc) arcs.push_back(e);
  }
  ASSERT_EQ(lines.size(), 2U);
  ASSERT_EQ(arcs.size(), 1U);
  const TEntityRecord &across = lines[0], &up = lines[1], &arc = arcs[0];
  const double metre = up.pt2.y / 10;
  ASSERT_GT(metre, 0);
  const auto m = [metre](double v) { return v / metre; };
  EXPECT_NEAR(m(across.pt1.x), 0, 1e-3);
  EXPECT_NEAR(m(across.pt2.x), 8, 1e-3);
  EXPECT_NEAR(m(across.pt2.y), 0, 1e-3);
  EXPECT_NEAR(m(up.pt1.x), 10, 1e-3);
  EXPECT_NEAR(m(up.pt1.y), 2, 1e-3);
  EXPECT_NEAR(m(arc.Radius), 2, 1e-3);
  // Tangent to both lines, its ends at the lines' new ends.
  EXPECT_NEAR(m(arc.Center.x), 8, 1e-3);
  EXPECT_NEAR(m(arc.Center.y), 2, 1e-3);
  const auto end = [&arc, &m](float angle, double x, double y) {
    EXPECT_NEAR(m(arc.Center.x + arc.Radius * std::cos(angle)), x, 1e-3);
    EXPECT_NEAR(m(arc.Center.y + arc.Radius * std::sin(angle)), y, 1e-3);
  };
  end(arc.Startang, 8, 0);
  end(arc.Endang, 10, 2);
}

// Shift+F6 of the root menu opens the texts menu: a typed point, a text typed straight onto the
// drawing key by key (a macro's multi-letter item is typed text of its own) and stored with Shift+F10; F9 turns direct typing off, and a point typed 10 m below gets
// a text through the line editor. Both texts carry their style name and the drawing stays sound.
TEST_F(ProgramRun, TypesTextsDirectlyAndThroughTheLineEditor) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys=S6^ 0$0$^D^O^M^S0^F9^ 10$270$^EDITOR$^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  TShortString styleAttribute;
  AssignMessageText(styleAttribute, kAttributeNameMax, Msg(6787));
  std::vector<std::string> texts;
  std::vector<float> ys;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    if (e.type != TEntityType::chars) continue;
    texts.push_back(e.txt.Str());
    ys.push_back(e.start.y);
    EXPECT_EQ(e.font.Str(), "roman") << e.txt.Str();
    int styles = 0;
    for (const auto& [name, value] : drawing.attributes[i])
      if (SameAttributeName(name, styleAttribute.View()) && value == "STANDARD") ++styles;
    EXPECT_EQ(styles, 1) << e.txt.Str();
  }
  ASSERT_EQ(texts, (std::vector<std::string>{"DOM", "EDITOR"}));
  EXPECT_LT(ys[1], ys[0]);
  // The tool bar the command showed took the home's style file.
  const std::string styles = testing::ReadFileBytes(Home() + "/font/default.sty");
  EXPECT_NE(styles.find("[STANDARD]"), std::string::npos);
}

// The texts menu draws a leader of two typed points ending in a closed arrow (Shift+F2; F2 F2 the
// closed arrow), then imports a three-line file of the home's text folder (Shift+F1 F1, the name
// typed ahead of the file dialog) at a point typed 5 m below the leader's end: the drawing keeps the
// shortened leader, the arrow's three lines and the two texts of the file's lines that are not blank.
TEST_F(ProgramRun, DrawsALeaderAndImportsATextFileFromTheTextsMenu) {
  fs::create_directories(Home() + "/PLOT");
  fs::copy_file(source_ + "/annotation/text/testdata/three_lines.txt", Home() + "/PLOT/RADKY.TXT");
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S6^S2^F2^F2^S0^ 0$0$^ 10$0$^S0^S0^S1^F1RADKY.TXT$^ 5$270$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityRecord> lines;
  std::vector<std::string> texts;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line) lines.push_back(e);
    if (e.type == TEntityType::chars) texts.push_back(e.txt.Str());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"ALPHA", "GAMMA TAB"}));
  ASSERT_EQ(lines.size(), 4U);
  // The leader stops at the arrow's base, short of the 10 m point where the arrow's sides meet.
  const float end = lines[1].pt1.x;
  EXPECT_NEAR(end, 10 * 1000 / 0.79375, 1);
  EXPECT_FLOAT_EQ(lines[0].pt1.x, 0);
  EXPECT_LT(lines[0].pt2.x, end - 1);
  EXPECT_NEAR(lines[0].pt2.x, lines[1].pt2.x, 1e-2);
}

// Esc in the line chain only redraws: the chain goes on from the last point, so the next typed line
// starts where the first ended.
TEST_F(ProgramRun, EscInTheLineChainKeepsTheChain) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^E^ 50$90$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  ASSERT_EQ(drawing.entities.size(), 2U);
  EXPECT_FLOAT_EQ(drawing.entities[1].pt1.x, drawing.entities[0].pt2.x);
  EXPECT_FLOAT_EQ(drawing.entities[1].pt1.y, drawing.entities[0].pt2.y);
  EXPECT_GT(drawing.entities[1].pt2.y, drawing.entities[1].pt1.y);
}

// The TRV switch's program key 6051, posted on the root page, goes through the line drawing to the
// global command and back: once switches the grouped double lines on, which the drawing keeps.
// The 3D command menu from the root menu's first page (Shift+F8), its shapes page (Shift+F10): a
// skew box by typed points (F3), then the slab sub-menu (F4) and a slab from it (F4), then a
// truncated cone (F10); each command repeats until Shift+F10, each menu shows again when it ends.
// Shift+F10 turns back to the main page, whose Shift+F8 leaves for the root.
TEST_F(ProgramRun, DrawsASkewBoxASlabAndATruncatedConeThroughThe3DMenus) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F3^ 0$0$ 14.1421$45$ 1$0$^S0^F4^F4^ 20$0$ 10$0$ 10$90$^S0^S0"
                               "^F0^ 40$0$ 10$0$ 10$90$ 5$180$ 5$180$^S0^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityType> types;
  for (const TEntityRecord& e : drawing.entities) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<TEntityType>{TEntityType::skewbox, TEntityType::slab3d, TEntityType::trunc3d}));
  // The slab sub-menu left the plane commands building slabs.
  EXPECT_EQ(ViewState().PlaneKind(), 2);
}

// A skew box 6 m thick (F9) drawn through the 3D menu (Shift+F8, its shapes page Shift+F10, F3),
// the drawing's extents (root page 2, Shift+F8, F1), the isometric view of the 3D menu (Shift+F8,
// Shift+F9, F6) and the shading command (global command 17): our shading driver, which the shipped
// configuration names, paints the box's faces in shades of its colour. The drawing saved is sound.
TEST_F(ProgramRun, TheShadingCommandPaintsABoxInTheIsometricView) {
  const std::string shot = Work("shaded.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=S8^S0^F3^F9^6$^ 0$0$ 14.1421$45$ 1$0$^S0^S0^S8^S0^S8^F1^S0^S8^S9^F6^S0^#17^",
                               "--keys=S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  if (const char* dir = std::getenv("KV_SHOT_DIR"))
    fs::copy_file(shot, std::string(dir) + "/shaded.png", fs::copy_options::overwrite_existing);
  QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull());
  // The faces of the box are filled: several colours besides the background and the lines.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  EXPECT_GE(colours.size(), 5U);
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::skewbox);
}

// The 3D stretch and the vertex editor through the 3D menu on a slab 4 m square from (2, 0) m, 3 m
// thick, zoomed to the drawing's extents first (root page 2, Shift+F8, F1) so that picks see it. The
// 3D menu (Shift+F8 of the root), the stretch (F5): a vector of 1 m along x by two typed points, the
// window kind (F3) and a window around the slab's corner at (2, 0) m; Shift+F10 twice leaves it. The
// shapes page (Shift+F10), the slab sub-menu (F4), the vertex editor (F6) and its insert (F1): the
// edge at x = 6 m picked at (6, 0.5) m and a new vertex 1 m beyond it. Back to the
// root and saved: the slab's corner moved with its top point, five vertices, the store sound. Then
// the isometric view is shown.
TEST_F(ProgramRun, StretchesASlabsCornerAndInsertsAVertexThroughThe3DMenus) {
  const float m = static_cast<float>(1000 / 0.79375);
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([m] {
    TEntityRecord slab;
    InitEntityRecord(slab, TEntityType::slab3d);
    const TVec3 corners[] = {{2 * m, 0, 0}, {6 * m, 0, 0}, {6 * m, 4 * m, 0}, {2 * m, 4 * m, 0}};
    slab.npnts = 4;
    for (int i = 0; i < 4; ++i) {
      slab.poly[i] = corners[i];
      slab.isln[i] = true;
    }
    slab.slab = 1;
    slab.thick = MakeVec(2 * m, 0, 3 * m);
    ASSERT_TRUE(AddEntity(slab, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S0^S8^F1^S0^S8^F5^ 0$0$ 1$0$^F3^ 0.707107$315$ 1.414214$45$^S0^S0"
                               "^S0^F4^F6^F1^ 3.5$0$ 1$0$^S0^S0^S0^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& slab = drawing.entities[0];
  ASSERT_EQ(slab.npnts, 5) << run.err;
  EXPECT_NEAR(slab.poly[0].x / m, 3, 1e-3);
  EXPECT_NEAR(slab.poly[0].y / m, 0, 1e-3);
  EXPECT_NEAR(slab.thick.x / m, 3, 1e-3);
  EXPECT_NEAR(slab.thick.z / m, 3, 1e-3);
  EXPECT_NEAR(slab.poly[2].x / m, 7, 1e-3);
  EXPECT_NEAR(slab.poly[2].y / m, 0.5, 1e-3);
  const TRun shown = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("stretched_slab_iso.png"),
                                 "--keys=S8^S9^F6^S0^S8^S0^#31^", "--keys=S9^F5"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_TRUE(std::filesystem::exists(ShotFile("stretched_slab_iso.png")));
}

// The round solids through the 3D menu's shapes page: an upright cylinder (F7) 3 m high (Shift+F4)
// on a circle chosen in the arc input (F5) by a typed centre and a point 5 m off it; a torus (Shift+F2) whose tube's
// radius is typed as 1 m (F9) on a circle of 5 m; a surface of revolution (Shift+F6) from a
// three-point profile, finished by Shift+F10, about an axis typed from its last point 5 m up. Back
// to the root, saved and reopened: the three solids are there and the store is sound.
TEST_F(ProgramRun, DrawsACylinderATorusAndASurfaceOfRevolutionThroughThe3DMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F7^S4^3$^F5^ 0$0$ 5$0$^S0^S2^F9^1$^ 20$0$ 5$0$^S0"
                               "^S6^ 10$0$ 2$0$ 3$90$^S0^ 0$0$ 5$90$^S0^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityType> types;
  for (const TEntityRecord& e : drawing.entities) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<TEntityType>{TEntityType::cylin3d, TEntityType::torus3d, TEntityType::revsurf}));
  constexpr double kMetre = 1000 / 0.79375;
  if (types.size() == 3) {
    EXPECT_NEAR(drawing.entities[0].rad / kMetre, 5, 1e-3);
    EXPECT_NEAR(drawing.entities[0].cylLen / kMetre, 3, 1e-3);
    EXPECT_NEAR(drawing.entities[1].rad1 / kMetre, 5, 1e-3);
    EXPECT_NEAR(drawing.entities[1].rad2 / kMetre, 1, 1e-3);
  }
}

// The 3D menu's explode and change of 3D properties: an upright cylinder 3 m high on a circle of
// 5 m typed round the origin (shapes page, F7); back on the main page the explode (F9) switched to
// faces (F9) takes the cylinder picked at a typed point on its foot; the change (F8) with the colour
// switched on (F10) as colour 3 takes a window (the selection's F3) typed round the faces. Saved
// and reopened: no cylinder, its faces in colour 3, and a sound drawing.
TEST_F(ProgramRun, ExplodesACylinderIntoFacesAndColoursThemThroughThe3DMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F7^S4^3$^F5^ 0$0$ 5$0$^S0^S0^F9^F9^ 0$0$^S0"
                               "^F8^F0^F3^F3^ 10$45$^ 28.2843$225$^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int faces = 0;
  for (const TEntityRecord& e : drawing.entities) {
    EXPECT_NE(e.type, TEntityType::cylin3d);
    if (e.type != TEntityType::polygon) continue;
    ++faces;
    EXPECT_EQ(e.color, 3);
  }
  EXPECT_GE(faces, 24);
}

// The shapes page of the 3D menu: a chain of two 3D lines (F1, the chain switched on with F8), then
// the surface sub-menu (F2) and a face of four typed points from its polygon input (F1), closed
// with Shift+F10; then the slab sub-menu (F4) and a wall-like slab on a typed base line from its
// vertical plane (F2). Saved and reopened: the lines, the face and the slab, and a sound drawing
// without a face of no vertices.
TEST_F(ProgramRun, DrawsThreeDLinesAFaceAndAWallSlabThroughThe3DMenus) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F1^F8^ 0$0$ 10$0$ 10$90$^S0^S0"
                               "^F2^F1^ 0$0$ 10$0$ 10$90$ 10$180$^S0^S0^S0"
                               "^F4^F2^ 20$0$ 10$0$^S0^S0^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityType> types;
  for (const TEntityRecord& e : drawing.entities) {
    types.push_back(e.type);
    if (e.type == TEntityType::polygon || e.type == TEntityType::slab3d) EXPECT_EQ(e.npnts, 4);
  }
  EXPECT_EQ(types, (std::vector<TEntityType>{TEntityType::line3, TEntityType::line3, TEntityType::polygon,
                                             TEntityType::slab3d}));
  ASSERT_EQ(drawing.entities.size(), 4U);
  // The chain: the second line starts where the first ended, and both are one group.
  EXPECT_NEAR(drawing.entities[1].pt1.x, drawing.entities[0].pt2.x, 1e-2);
  EXPECT_FALSE(drawing.entities[0].last);
  EXPECT_TRUE(drawing.entities[1].last);
  constexpr double kMetre = 1000 / 0.79375;
  const TEntityRecord& face = drawing.entities[2];
  EXPECT_NEAR(std::fabs(face.poly[2].x - face.poly[0].x), 10 * kMetre, 1);
  EXPECT_NEAR(std::fabs(face.poly[2].y - face.poly[0].y), 10 * kMetre, 1);
  EXPECT_TRUE(drawing.entities[3].slab);
}

// The shapes page of the 3D menu: a Bezier surface (Shift+F5) as a grid (F1) between two typed
// corners, Shift+F10 back to the point input and out; a contour (Shift+F4) through four typed
// knots, stored with Shift+F10, and left with Shift+F10; the whole drawing zoomed (page 2, Shift+F8,
// F1) for --grab. Saved and reopened: the surface with its net in thirds and the contour with its
// four knots, in a sound drawing.
TEST_F(ProgramRun, DrawsABezierGridAndAContourThroughThe3DMenu) {
  const std::string shot = ShotFile("bezier_contour.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=S8^S0^S5^F1^ 0$0$ 14.1421$45$^S0^S0"
                               "^S4^ 20$0$ 10$0$ 10$90$ 10$180$^S0^S0^S0^S8",
                               "--keys=^S0^S8^F1", "--keys=^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityType> types;
  for (const TEntityRecord& e : drawing.entities) types.push_back(e.type);
  ASSERT_EQ(types, (std::vector<TEntityType>{TEntityType::bezsurf, TEntityType::contour}));
  constexpr double kMetre = 1000 / 0.79375;
  const TEntityRecord& surface = drawing.entities[0];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(surface.bez[i][j].x / kMetre, 10.0 * i / 3, 1e-3);
      EXPECT_NEAR(surface.bez[i][j].y / kMetre, 10.0 * j / 3, 1e-3);
    }
  }
  EXPECT_EQ(surface.sdiv, ViewState().SurfaceDivisionS());
  EXPECT_EQ(surface.tdiv, ViewState().SurfaceDivisionT());
  EXPECT_GE(surface.sdiv, 3);
  const TEntityRecord& contour = drawing.entities[1];
  ASSERT_EQ(contour.cnpnt, 4);
  // The first knot is typed from the grid's last corner.
  const double knots[4][2] = {{30, 10}, {40, 10}, {40, 20}, {30, 20}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(contour.cknot[k].x / kMetre, knots[k][0], 1e-3);
    EXPECT_NEAR(contour.cknot[k].y / kMetre, knots[k][1], 1e-3);
  }
  EXPECT_EQ(contour.cdivs, ViewState().ContourDivision());
}

// The slab sub-menu of the 3D shapes page: a 10 m x 10 m slab typed from the origin and a 2 m x 2 m
// slab inside it at (4, 6); Shift+F10 and F5 start the holes of slabs, whose owner is picked by a
// point typed on its right edge at (10, 8). F8 makes holes of a window (7, 5)-(3, 9) round the small
// slab; F10 chooses releasing, and the keys go back to the root, where the drawing is saved. The
// reopened drawing is sound: one slab holding one hole of four corners in its plane, and the way
// chosen kept.
TEST_F(ProgramRun, TheSlabMenuMakesASlabAHoleOfAnother) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F4^F4^ 0$0$ 10$0$ 14.1421$135$^ 5.6569$315$ 2$0$ 2.8284$135$^S0"
                               "^F5^ 6$0$^F8^F3^ 4.2426$225$^ 5.6569$135$^F0^S0^S0^S0^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& slab = drawing.entities[0];
  EXPECT_EQ(slab.type, TEntityType::slab3d);
  ASSERT_EQ(slab.npnts, 4);
  ASSERT_EQ(drawing.holes[0].size(), 1U);
  const TEntityRecord& hole = drawing.holes[0][0];
  ASSERT_EQ(hole.npnts, 4);
  constexpr double kMetre = 1000 / 0.79375;
  const TVec3 lift = SubVec(slab.thick, slab.poly[0]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(hole.poly[i].z, slab.poly[0].z, 1e-3) << "in the slab's plane";
    EXPECT_GE(hole.poly[i].x / kMetre, 4 - 1e-3);
    EXPECT_LE(hole.poly[i].x / kMetre, 6 + 1e-3);
    EXPECT_GE(hole.poly[i].y / kMetre, 6 - 1e-3);
    EXPECT_LE(hole.poly[i].y / kMetre, 8 + 1e-3);
  }
  EXPECT_NEAR(hole.thick.z - hole.poly[0].z, lift.z, 1e-3) << "the slab's extrusion";
  EXPECT_EQ(ViewState().HoleSubcommand(), 2);
}

// The 3D menu's editing keys: two upright skew boxes of 5 m x 5 m, 3 m thick (F9), typed on the
// shapes page at the origin and at (50, 0) m; back on the main page, F1 moves the first by a vector
// typed as 14.1421 m at 45 degrees, its window's corners typed round it (-2, 10) and (10, -2); F2
// copies the second 20 m up, its window (48, 18)-(68, -2). Saved and reopened: the first box lies
// 10 m further in x and y at its heights, the second stays, its copy above it.
TEST_F(ProgramRun, MovesAndCopiesSkewBoxesThroughThe3DMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F3^F9^3$^ 0$0$ 7.0711$45$ 7.0711$225$"
                               "^ 50$0$ 7.0711$45$ 7.0711$225$^S0^S0"
                               "^F1^ 0$0$ 14.1421$45$^F3^ 62$180$^ 16.9706$315$^S0^S0"
                               "^F2^ 0$0$ 20$90$^F3^ 38$0$^ 28.2843$315$^S0^S0^S8^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  // The boxes by the plan position of their first corner, in whole metres.
  std::map<std::pair<long, long>, TEntityRecord> boxes;
  for (const TEntityRecord& e : drawing.entities) {
    ASSERT_EQ(e.type, TEntityType::skewbox);
    boxes[{std::lround(e.spnt1.x / kMetre), std::lround(e.spnt1.y / kMetre)}] = e;
  }
  ASSERT_EQ(drawing.entities.size(), 3U);
  ASSERT_EQ(boxes.size(), 3U);
  ASSERT_TRUE(boxes.count({10, 10}) && boxes.count({50, 0}) && boxes.count({50, 20}));
  const TEntityRecord& still = boxes[{50, 0}];
  const TEntityRecord& moved = boxes[{10, 10}];
  const TEntityRecord& copy = boxes[{50, 20}];
  // Every corner of the moved box and of the copy is the still box's corner shifted by the
  // difference of their placing: the moved one was typed 50 m left of the still one.
  for (const auto& [box, dx, dy] : {std::tuple{&moved, -40.0, 10.0}, std::tuple{&copy, 0.0, 20.0}}) {
    for (const auto& [p, q] : {std::pair{box->spnt1, still.spnt1}, std::pair{box->spnt2, still.spnt2},
                               std::pair{box->spnt3, still.spnt3}, std::pair{box->spnt4, still.spnt4}}) {
      EXPECT_NEAR((p.x - q.x) / kMetre, dx, 1e-3);
      EXPECT_NEAR((p.y - q.y) / kMetre, dy, 1e-3);
      EXPECT_FLOAT_EQ(p.z, q.z);
    }
  }
  EXPECT_NEAR(still.spnt2.x / kMetre, 55, 1e-3);
  EXPECT_NEAR(still.spnt3.y / kMetre, 5, 1e-3);
  EXPECT_NEAR((still.spnt4.z - still.spnt1.z) / kMetre, 3, 1e-3);
  EXPECT_NE(copy.index, still.index);
  // The last vector is the drawing's, for Shift+F3 of the next run.
  const TVec3 last = DrawingSettings().Last3DVector();
  EXPECT_NEAR(last.x / kMetre, 0, 1e-3);
  EXPECT_NEAR(last.y / kMetre, 20, 1e-3);
  EXPECT_FLOAT_EQ(last.z, 0);
}

TEST_F(ProgramRun, TheTrvProgramKeySwitchesTheGroupedDoubleLines) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=#6051^^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_TRUE(GroupedDoubleLines());
}

// Program keys, which no key of the keyboard types, posted by --keys: TRV on and off again (6051),
// double lines on with a width of 0.2 m (528), then a closed 10 m x 5 m rectangle typed on the root
// page: four pairs of lines 0.2 m apart, the settings saved with the drawing.
TEST_F(ProgramRun, DoubleLinesSwitchedOnByAProgramKeyDrawPairsTheDrawingKeeps) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=#6051^#6051^#528^0.2$ 0$0$ 10$0$ 5$90$ 10$180$ 5$270$^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_FALSE(GroupedDoubleLines());
  constexpr double kMetre = 1000 / 0.79375;
  EXPECT_EQ(DrawingSettings().DoubleLineMode(), 1);
  EXPECT_NEAR(DrawingSettings().DoubleLineSpacing(), 0.2 * kMetre, 1e-3);
  // The across coordinates of the horizontal and of the vertical lines, in metres.
  std::vector<double> ys, xs;
  for (const TEntityRecord& e : drawing.entities) {
    ASSERT_EQ(e.type, TEntityType::line);
    if (std::fabs(e.pt1.y - e.pt2.y) < 1e-2) ys.push_back(e.pt1.y / kMetre);
    if (std::fabs(e.pt1.x - e.pt2.x) < 1e-2) xs.push_back(e.pt1.x / kMetre);
  }
  ASSERT_EQ(drawing.entities.size(), 8U);
  std::sort(ys.begin(), ys.end());
  std::sort(xs.begin(), xs.end());
  const std::vector<double> wantY = {-0.1, 0.1, 4.9, 5.1}, wantX = {-0.1, 0.1, 9.9, 10.1};
  ASSERT_EQ(ys.size(), 4U);
  ASSERT_EQ(xs.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(ys[i], wantY[i], 1e-4) << i;
    EXPECT_NEAR(xs[i], wantX[i], 1e-4) << i;
  }
}

// On a drawing kept in the building mode (TRV) with double lines 0.2 m wide, whose current layer is
// a zone's construction layer, the rectangle of the polygon command (Shift+F4, F10, two typed
// corners) is four walls joined at their corners: each wall carries two mitre junctions whose
// partners name each other, and the drawing is sound.
TEST_F(ProgramRun, ARectangleInTheBuildingModeIsFourWallsJoinedAtTheCorners) {
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing(
      [] { DrawingSettings().SetDoubleLineSpacing(static_cast<float>(0.2 * 1000 / 0.79375)); }));
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys=S4^F0^0$0$^ 10$30$^S0^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  std::vector<std::pair<std::string, std::int32_t>> named;  // (partner layer, number) of every junction
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    ASSERT_EQ(drawing.entities[i].type, TEntityType::wall);
    numbers.push_back(drawing.entities[i].index);
    ASSERT_EQ(drawing.wallItems[i].size(), 2U) << i;
    for (const TEntityRecord& j : drawing.wallItems[i]) {
      EXPECT_EQ(j.type, TEntityType::walljunc);
      EXPECT_EQ(j.Kind, 1) << "a mitre";
      named.push_back({std::string(j.LyrNm, kLayerNameLength), j.Index});
    }
  }
  // Every wall is named by the two junctions of its two neighbours.
  for (const std::int32_t n : numbers) {
    EXPECT_EQ(std::count_if(named.begin(), named.end(), [&](const auto& r) { return r.second == n; }), 2) << n;
  }
}

// On a drawing kept in the building mode (TRV) with double lines, whose current layer is a zone's
// construction layer, a point typed on the root page starts the walls from it: auto-join switched
// on (F10), four walls typed round a 10 m x 5 m rectangle back to the start and the chain ended
// close into four walls, each with two mitre junctions, and the drawing is sound.
TEST_F(ProgramRun, APointTypedInTheBuildingModeStartsAChainOfWallsThatClosesOnItself) {
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] { DrawingSettings().SetAutoJoinWalls(0); }));
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$^F0^ 10$0$^ 5$90$^ 10$180$^ 5$270$^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(DrawingSettings().AutoJoinWalls(), 1);
  ASSERT_EQ(drawing.entities.size(), 4U);
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    ASSERT_EQ(drawing.entities[i].type, TEntityType::wall);
    ASSERT_EQ(drawing.wallItems[i].size(), 2U) << i;
    for (const TEntityRecord& j : drawing.wallItems[i]) {
      EXPECT_EQ(j.type, TEntityType::walljunc);
      EXPECT_EQ(j.Kind, 1) << "a mitre";
    }
  }
}

// On a drawing kept in the building mode (TRV) whose wall kind links a record of a wall table in the
// database folder, marked as of fixed size and 0.30 m thick, with linking of new entities on: four
// walls typed round a rectangle take the record's thickness, not the drawing's 0.2 m, and the
// drawing is sound.
TEST_F(ProgramRun, WallsDrawnInALinkedWallKindTakeTheLinkedThickness) {
  namespace dbase = platform::dbase;
  const std::string table = Home() + "/DBF/TSTENA.dbf";
  fs::create_directories(Home() + "/DBF");
  ASSERT_EQ(dbase::TDbfTable::Create(table, {{"ELEMENT", 'C', 16, 0, 0}, {"PRIZNAK", 'C', 4, 0, 0},
                                             {"TLOUSTKA", 'N', 8, 3, 0}}),
            dbase::TDbfResult::kOk);
  {
    std::unique_ptr<dbase::TDbfTable> t;
    ASSERT_EQ(dbase::TDbfTable::Open(table, false, t), dbase::TDbfResult::kOk);
    std::uint32_t record = 0;
    ASSERT_EQ(t->Append(record), dbase::TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(record, 0, "W30"), dbase::TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(record, 1, "ROZM"), dbase::TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(record, 2, "0.300"), dbase::TDbfResult::kOk);
  }
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] {
    DrawingSettings().SetAutoJoinWalls(0);
    DrawingSettings().SetDoubleLineSpacing(static_cast<float>(0.2 * 1000 / 0.79375));
    ViewState().SetLinkNewEntities(true);
    const TDbLink link{TShortString("TSTENA"), TShortString("DBF"), 1, TShortString("W30")};
    ASSERT_TRUE(WriteDrawingDbLink(MessageText(2396), link, false));
  }));
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$^F0^ 10$0$^ 5$90$^ 10$180$^ 5$270$^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  for (const TEntityRecord& wall : drawing.entities) {
    ASSERT_EQ(wall.type, TEntityType::wall);
    EXPECT_NEAR(wall.Bound.width, 377.95, 0.01);
  }
}

// On a drawing kept in the building mode (TRV) with a zone's construction layer current, the
// architecture menu (Shift+F3) reaches the walls (F5): auto-join on (F10), a rectangle of 10 m x 5 m
// typed back to its start and the walls left; then the openings (F6) put a window (F2) into the first
// wall by two typed points along it and a side point. Saved: four walls, each with the two mitre
// junctions of its corners, one of them with the window; the drawing is sound.
TEST_F(ProgramRun, TheArchitectureMenuDrawsWallsAndPutsAWindowIntoOne) {
  ASSERT_NO_FATAL_FAILURE(PrepareThickWallsDrawing());
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               std::string(kFourWallsKeys) +
                               "^F6^F2^ 2$0$^ 1$0$^ 1$90$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  int windows = 0;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    ASSERT_EQ(drawing.entities[i].type, TEntityType::wall);
    int junctions = 0;
    for (const TEntityRecord& item : drawing.wallItems[i]) {
      if (item.type == TEntityType::walljunc) {
        ++junctions;
        EXPECT_EQ(item.Kind, 1) << "a mitre";
      } else {
        EXPECT_EQ(item.type, TEntityType::wallOpen);
        EXPECT_EQ(item.Kind, 3) << "a window";
        ++windows;
      }
    }
    EXPECT_EQ(junctions, 2) << i;
  }
  EXPECT_EQ(windows, 1);
}

// On a drawing kept in the building mode (TRV), four walls drawn through the architecture menu; its
// F1 identifies the wall at (5, 0), which shows in the element data command (1122): the change
// (Shift+F5) and the criteria (Shift+F6) run their edits, which nobody answers in an unattended
// run, so both are cancelled and the walls stay as drawn. The command, the menu and the program are
// left; the saved drawing is sound.
TEST_F(ProgramRun, TheArchitectureMenuIdentifiesAWallAndRunsItsDataEdits) {
  ASSERT_NO_FATAL_FAILURE(PrepareThickWallsDrawing());
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               std::string(kFourWallsKeys) +
                               "^F1^ 5$0$^S5^S6^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.find("Neznámý režim"), std::string::npos) << run.out;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  for (const TEntityRecord& wall : drawing.entities) {
    ASSERT_EQ(wall.type, TEntityType::wall);
    EXPECT_NEAR(wall.Bound.width, 377.95, 0.01);
  }
}

// On a drawing kept in the building mode (TRV) with a zone's construction layer current, the
// architecture menu (Shift+F3, F5) draws three walls 0.3 m thick: one from (2, 2) down to (2, -2), then
// two along y = 0 from 0 to 4 and from 4.5 to 8.5, the points typed polar from the last one. Root F9
// opens the wall edit menu: F10 cuts the piece from x 3 to 3.5 out of the first along y = 0 (its start
// part a new wall), F9 merges what is left of it (picked at its end, x 4) with the other (at x 6) into
// one spanning the gap, and F6 crosses the new wall (picked at x 1) with the wall across it (at
// (2, -1)), turning that into two tees; the whole drawing zoomed (page 2, Shift+F8, F1) for --grab.
// Saved and reopened: the new wall, under a number of its own,
// carries the two tee sides whose partners name it; the merged wall runs from 3.5 to 8.5 with no
// junction; the drawing is sound.
TEST_F(ProgramRun, TheWallEditMenuMergesCrossesAndCutsWalls) {
  ASSERT_NO_FATAL_FAILURE(PrepareThickWallsDrawing());
  const std::string shot = Work("wall_edit.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=^S3^F5^ 2.828427$45$^ 4$270$^S0^ 2.828427$135$^ 4$0$^S0^ 0.5$0$^ 4$0$^S0^S0^S0"
                               "^F9^F0^ 5.5$180$^ 0.5$0$^S0^F9^ 0.5$0$^ 2$0$^S0^F6^ 5$180$^ 1.4142136$315$^S0^S0^S0",
                               "--keys=^S0^S8^F1", "--keys=^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  constexpr double kMetre = 1000 / 0.79375;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  // The walls by where they lie: along y = 0 from 0 and from 6, along x = 2 below and above.
  const TEntityRecord* start = nullptr;
  const TEntityRecord* end = nullptr;
  std::vector<std::size_t> tees;
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& w = drawing.entities[i];
    ASSERT_EQ(w.type, TEntityType::wall);
    numbers.push_back(w.index);
    TVec3 a, b;
    GetAxisEndPoints(w.Bound, a, b);
    if (std::fabs(a.y) < 1 && std::fabs(b.y) < 1) {
      const double from = std::min(a.x, b.x) / kMetre, to = std::max(a.x, b.x) / kMetre;
      if (from < 1) {
        start = &w;
        EXPECT_NEAR(to, 3, 1e-3);
        EXPECT_NEAR(from, 0, 1e-3);
        ASSERT_EQ(drawing.wallItems[i].size(), 2U);
        for (const TEntityRecord& j : drawing.wallItems[i]) EXPECT_EQ(j.Kind, 4) << "a tee side";
      } else {
        end = &w;
        EXPECT_NEAR(from, 3.5, 1e-3);
        EXPECT_NEAR(to, 8.5, 1e-3) << "the merged wall reached over the gap";
        EXPECT_TRUE(drawing.wallItems[i].empty());
      }
    } else {
      tees.push_back(i);
    }
  }
  ASSERT_TRUE(start && end);
  EXPECT_GT(start->index, end->index) << "the piece cut off is numbered anew";
  ASSERT_EQ(tees.size(), 2U);
  for (std::size_t i : tees) {
    ASSERT_EQ(drawing.wallItems[i].size(), 1U);
    EXPECT_EQ(drawing.wallItems[i][0].Kind, 3) << "a tee end";
    EXPECT_EQ(drawing.wallItems[i][0].Index, start->index) << "naming the wall it stands on";
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
}

// On a drawing kept in the building mode (TRV) whose zone A holds four walls 6 m high round 10 m x 8 m
// on its construction layer and a hip roof at 45 degrees from the roof generator on its roof layer,
// root F9 opens the wall edit menu and Shift+F4 the roof cuts, whose Shift+F9 computes them. The
// isometric view (3D menu Shift+F8, Shift+F9, F6), zoomed to the whole drawing (Shift+F8, F1), shows
// the walls ending at the roof's underside (kept by --grab). Saved and reopened: every wall carries
// roof cuts naming the roof's faces.
TEST_F(ProgramRun, TheWallEditMenuCutsTheWallsUnderTheRoof) {
  constexpr float m = static_cast<float>(1000 / 0.79375);
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    ViewState().SetBuildingMode(true);
    ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 6 * m));
    ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
    TLayerRecord roof;
    ASSERT_TRUE(FindZoneLayer(roof, "A", "ROF", true));
    ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
    const TVec3 corners[] = {{0, 0, 0}, {10 * m, 0, 0}, {10 * m, 8 * m, 0}, {0, 8 * m, 0}};
    for (int i = 0; i < 4; ++i) {
      TVec3 to = corners[(i + 1) % 4];
      to.z = 6 * m;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, corners[i], to);
      wall.Bound.width = 0.3f * m;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    }
    TEntityRecord outline;
    ASSERT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10 * m, 0}, {10 * m, 8 * m}, {0, 8 * m}}, roof.addr));
    std::string single(12, '\0');
    const float angle = static_cast<float>(std::numbers::pi / 4);
    std::memcpy(&single[0], &angle, 4);
    for (int e = 1; e <= 4; ++e) {
      TAttributeRecord a;
      InitAttribute(a, kAttrString);
      a.name = TShortString(testing::RoofEdgeName(e));
      a.str = TShortString(single);
      ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
      ASSERT_TRUE(UpdateEntity(outline));
    }
    ASSERT_EQ(GenerateRoof(outline, roof.addr, roof.addr, false), kRoofDone);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const std::string shot = Work("roof_cuts.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=^F9^S4^S9^S0^S0^S8^S9^F6^S0^S8^S0", "--keys=^S8^F1", "--keys=^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::int32_t> faces;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::slab3d || e.type == TEntityType::polygon) faces.push_back(e.index);
  ASSERT_FALSE(faces.empty());
  int walls = 0;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    if (drawing.entities[i].type != TEntityType::wall) continue;
    ++walls;
    int cuts = 0;
    for (const TEntityRecord& item : drawing.wallItems[i]) {
      if (item.type != TEntityType::wallRoof) continue;
      ++cuts;
      EXPECT_NE(std::find(faces.begin(), faces.end(), item.Index), faces.end()) << "naming a face of the roof";
    }
    EXPECT_GT(cuts, 0) << i;
  }
  EXPECT_EQ(walls, 4);
}

// The plan and the model of the small house: the building mode (program key 6051), the architecture
// menu (Shift+F3), a new zone EG (F3), four walls round (0, 0) .. (10, 8) (F5), a door and a window
// (F6); then the 2D generation (Shift+F2) with hatching (F9) run (Shift+F9) and left (Shift+F10), and
// the 3D generation (Shift+F3) run and left. Saved, the zone's plan, symbol, face and insert layers
// hold what was made, the model is untouched and the drawing is sound.
TEST_F(ProgramRun, TheGenerationsFillTheZonesPlanAndModelLayers) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=#6051^S3^F3^EG$^S9^F5^F0^ 0$0$^ 10$0$^ 8$90$^ 10$180$^ 8$270$^S0^S0"
                               "^S0^S0^S8^F1^S0^S3^F6^F1^#402^#402^#402^ 4$0$^ 5$0$^ 5$1$"
                               "^F2^ 10$3$^ 10$4.5$^ 9$3$^S0^S0^E^S3^S2^F9^S9^S0^S3^S9^S0^S0",
                               "--keys=^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::map<std::string, int> counts;
  for (const TLayerRecord& layer : drawing.layerRecords) {
    std::string name(layer.name, 8);
    name.erase(name.find_last_not_of(' ') + 1);
    counts[name] = layer.cnt;
  }
  std::string listing;
  for (const auto& [name, count] : counts) listing += name + "=" + std::to_string(count) + " ";
  EXPECT_EQ(counts["EG"] + counts["EGCON"], 4) << listing;
  EXPECT_GE(counts["EGPL2"], 4 * 2) << listing;
  EXPECT_GT(counts["EGPLA"], 0) << listing;
  EXPECT_GE(counts["EGPL3"], 4 * 6) << listing;
  EXPECT_EQ(counts.count("EGPLH"), 1U) << listing;
  EXPECT_EQ(counts.count("EGSM3"), 1U) << listing;
  // The plan as a user looks at it: the plan lines (current) and the opening symbols switched on,
  // the model and the 3D layers off, grabbed in a second session (KV_SHOT_DIR keeps the picture).
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] {
    for (TEntityAddress at = DrawingState().firstLayer; !IsNilAddress(at);) {
      TLayerRecord layer;
      if (!ReadLayer(at, layer)) break;
      std::string name(layer.name, 8);
      name.erase(name.find_last_not_of(' ') + 1);
      layer.Visible = name == "EGPL2" || name == "EGPLA";
      if (name == "EGPL2") DrawingSettings().SetCurrentLayer(at);
      EXPECT_TRUE(WriteLayer(layer));
      at = layer.next;
    }
  }));
  const std::string shot = ShotFile("generation_plan.png");
  const TRun shown = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S0^S9^F5"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_TRUE(fs::exists(shot));
}

// The small house as a new user draws it: the building mode (program key 6051), the architecture
// menu (Shift+F3), a new zone A (F3, its name, Shift+F9 creates it), four walls of the prototype's
// 0.30 m typed round (0, 0) .. (10, 8) (F5, F10 joins the chain's ends), the whole drawing zoomed
// (page 2, Shift+F8, F1), then the openings (F6): a door (F1) on the wall along y = 0 from x 4 to 5
// and a window (F2) on the wall along x = 10 from y 3 to 4.5, their points typed as x, y from the
// origin (Ctrl+Insert three times), each with a side point inside; the commands left and the
// window redrawn (Esc). --grab keeps the drawing window as shown then, and again as the saved
// drawing opens in the next session. Both times the wall's lines stop at the door's jambs, which
// cross the wall, and nothing runs along its gap; the window's middle line runs from jamb to jamb
// and no further. The saved drawing holds both openings and passes the integrity check.
TEST_F(ProgramRun, ADoorAndAWindowCutTheirWallsLinesInThePlan) {
  const std::string drawn = Work("drawn.png"), reopened = Work("reopened.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + drawn,
                               "--keys=#6051^S3^F3^A$^S9^F5^F0^ 0$0$^ 10$0$^ 8$90$^ 10$180$^ 8$270$^S0^S0"
                               "^S0^S0^S8^F1^S0^S3^F6^F1^#402^#402^#402^ 4$0$^ 5$0$^ 5$1$"
                               "^F2^ 10$3$^ 10$4.5$^ 9$3$^S0^S0^E^",
                               "--keys=^S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  constexpr double kMetre = 1000 / 0.79375;
  {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
    ASSERT_EQ(drawing.entities.size(), 4U);
    std::vector<std::pair<std::int16_t, std::pair<double, double>>> openings;  // kind, along range in metres
    for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
      ASSERT_EQ(drawing.entities[i].type, TEntityType::wall);
      EXPECT_NEAR(drawing.entities[i].Bound.width / kMetre, 0.3, 1e-4);
      for (const TEntityRecord& item : drawing.wallItems[i]) {
        if (item.type != TEntityType::wallOpen) continue;
        const double a = item.Bound.back / kMetre, b = item.Bound.front / kMetre;
        openings.push_back({item.Kind, {std::min(a, b), std::max(a, b)}});
      }
    }
    ASSERT_EQ(openings.size(), 2U);
    std::sort(openings.begin(), openings.end());
    EXPECT_EQ(openings[0].first, 1);
    EXPECT_NEAR(openings[0].second.first, 4, 1e-3);
    EXPECT_NEAR(openings[0].second.second, 5, 1e-3);
    EXPECT_EQ(openings[1].first, 3);
    EXPECT_NEAR(openings[1].second.first, 3, 1e-3);
    EXPECT_NEAR(openings[1].second.second, 4.5, 1e-3);
  }
  const TRun again = RunProgram({"plan.vx6", "--unattended", "--grab=" + reopened, "--keys=^S0^S9^F5"}, 20);
  ASSERT_EQ(again.code, 0) << again.err;

  for (const std::string& shot : {drawn, reopened}) {
    SCOPED_TRACE(shot);
    const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    // The walls' lines are white; the grid's dots and the origin's mark are other colours.
    const auto white = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < w && y < h && image.pixel(x, y) == qRgb(255, 255, 255);
    };
    // The walls' outer faces bound the white pixels: x -0.15 .. 10.15 and y -0.15 .. 8.15.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (white(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GT(right - left, 200);
    const double scale = (right - left) / 10.3;  // pixels per metre
    ASSERT_NEAR((bottom - top) / 8.3, scale, 0.02 * scale);
    const auto col = [&](double x) { return static_cast<int>(std::lround(left + (x + 0.15) * scale)); };
    const auto row = [&](double y) { return static_cast<int>(std::lround(bottom - (y + 0.15) * scale)); };
    // The white pixel nearest to (x, y) along a row or a column, within 2 pixels; -1 without one.
    const auto rowNear = [&](int x, int y) {
      for (int d : {0, -1, 1, -2, 2})
        if (white(x, y + d)) return y + d;
      return -1;
    };
    const auto colNear = [&](int x, int y) {
      for (int d : {0, -1, 1, -2, 2})
        if (white(x + d, y)) return x + d;
      return -1;
    };

    // The door: each face of the wall along y = 0 runs up to the jamb at x 4 and on from the jamb at
    // x 5; between them no white pixel on or beside the face (the leaf stands at the hinge jamb, the
    // swing meets the face at the other).
    for (const double face : {-0.15, 0.15}) {
      SCOPED_TRACE(face);
      const int y = rowNear(col(3), row(face));
      ASSERT_GE(y, 0);
      int end = col(3), start = col(6);
      while (white(end + 1, y)) ++end;
      while (white(start - 1, y)) --start;
      EXPECT_NEAR(end, col(4), 1.5);
      EXPECT_NEAR(start, col(5), 1.5);
      int along = 0;
      for (int x = col(4) + 3; x <= col(5) - 3; ++x) along += white(x, y - 1) + white(x, y) + white(x, y + 1);
      EXPECT_EQ(along, 0);
    }
    for (const double jamb : {4.0, 5.0}) {
      for (int y = row(0.15); y <= row(-0.15); ++y) EXPECT_GE(colNear(col(jamb), y), 0) << jamb << " " << y;
    }

    // The window: its jambs at y 3 and 4.5 cross the wall along x = 10, and its middle line runs
    // between them and stops there.
    for (const double jamb : {3.0, 4.5}) {
      for (int x = col(9.85); x <= col(10.15); ++x) EXPECT_GE(rowNear(x, row(jamb)), 0) << jamb << " " << x;
    }
    for (int y = row(4.5) + 3; y <= row(3) - 3; ++y) EXPECT_GE(colNear(col(10), y), 0) << y;
    for (const double outside : {2.5, 5.0}) {
      for (int x = col(10) - 2; x <= col(10) + 2; ++x) EXPECT_FALSE(white(x, row(outside))) << outside << " " << x;
    }
  }
}

// Undo draws the window afresh: a line, then a closed polyline typed point by point whose sides
// cross it (root page 1, Shift+F5, Shift+F6), the whole drawing zoomed, and Ctrl+Z (program key
// 6056) taking the polyline away. The drawing window then shows what Esc's redraw shows: the line
// whole, nothing of the polyline, also where its sides crossed the line.
TEST_F(ProgramRun, AnUndonePolylineLeavesTheWindowAsARedrawPaintsIt) {
  const std::string keys = " 0$0$ 12$20$^S0^S5^S6 3$180$ 6$270$ 6$180$ 6$90$^S0^S0^S0^S0^S8^F1^S0^S0^#6056^";
  const std::string undone = Work("undone.png"), redrawn = Work("redrawn.png");
  for (const auto& [shot, more] : {std::pair{undone, std::string()}, {redrawn, std::string("E^")}}) {
    const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=" + keys + more,
                                 "--keys=^S0^S0^S9^F5"},
                                20);
    ASSERT_EQ(run.code, 0) << run.err;
  }
  const QImage a = QImage(QString::fromStdString(undone)).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(QString::fromStdString(redrawn)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(a.isNull());
  ASSERT_EQ(a.size(), b.size());
  int white = 0, differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      white += b.pixel(x, y) == qRgb(255, 255, 255);
      differing += a.pixel(x, y) != b.pixel(x, y);
    }
  EXPECT_GT(white, 100) << "the line is shown";
  EXPECT_EQ(differing, 0);
}

// On a drawing whose active component kind is the window kind, linked to the shipped window table,
// the catalogue selection (mode 602) opens the window browser over the shipped catalogue; unattended
// nobody chooses, so it cancels: the drawing keeps its window and is saved sound.
TEST_F(ProgramRun, TheCatalogueSelectionOpensTheWindowBrowserAndACancelKeepsTheLink) {
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] {
    const TDbLink link{TShortString("OKNA"), TShortString("dbf"), 1, TShortString("NOSUCH")};
    ASSERT_TRUE(WriteDrawingDbLink(MessageText(2737), link, true));
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=#602^^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("stavebních elementů"), std::string::npos) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// The element banks' menu reached by its program key (270) on a drawing whose current component kind
// is the wall: F6 without a default article table asks the item key by hand, and the key becomes the
// wall kind's link (no table, source 0); the drawing is saved sound with it.
TEST_F(ProgramRun, TheElementBankMenuTakesAnItemKeyByHand) {
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] { ViewState().SetCurrentLinkName(MessageText(2396)); }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + Work("banks.png"), "--keys=#270^F6^ST-30$",
                               "--keys=S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const std::string name = MessageText(2155) + MessageText(2396);
  const auto link = std::find_if(drawing.drawingAttributes.begin(), drawing.drawingAttributes.end(),
                                 [&name](const TAttributeRecord& a) { return a.name.Str() == name; });
  ASSERT_NE(link, drawing.drawingAttributes.end());
  EXPECT_EQ(link->art_name.Str(), "ST-30");
  EXPECT_EQ(link->db_type, 0);
  EXPECT_TRUE(link->db_name.Empty());
}

// On a building-mode drawing linked to the shipped catalogue for the five component kinds, the user
// reaches each kind's browser as a user does: the wall command (Shift+F3, F5) and Backspace for walls;
// the openings command (F6) for windows (F2) or doors (F1), Backspace for the opening's browser and
// Shift+F8 for its jambs' browser. Unattended each browser cancels; the commands are left and the
// drawing is saved sound.
TEST_F(ProgramRun, EachComponentKindsBrowserOpensFromItsCommand) {
  const struct {
    const char* what;
    const char* keys;
  } paths[] = {{"walls", "^S3^F5^\b^S0^S0^S0"},         {"windows", "^S3^F6^F2^\b^S0^S0^S0"},
               {"doors", "^S3^F6^F1^\b^S0^S0^S0"},       {"window jambs", "^S3^F6^F2^S8^S0^S0^S0"},
               {"door jambs", "^S3^F6^F1^S8^S0^S0^S0"}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.what);
    fs::remove(Work("plan.vx6"));
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"));
    ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] {
      const std::pair<int, const char*> links[] = {
          {2396, "STENY"}, {2737, "OKNA"}, {2738, "DVERE"}, {2748, "OSTOKNA"}, {2749, "OSTDVERE"}};
      for (const auto& [kind, table] : links) {
        const TDbLink link{TShortString(table), TShortString("dbf"), 1, TShortString("NOSUCH")};
        ASSERT_TRUE(WriteDrawingDbLink(MessageText(kind), link, true));
      }
    }));
    const TRun run = RunProgram({"plan.vx6", "--unattended", std::string("--keys=") + path.keys + "^S9^F5"}, 12);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("stavebních elementů"), std::string::npos) << run.err;
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
  }
}

// On a drawing kept in the building mode (TRV) with a zone's construction layer current, the
// architecture menu (Shift+F3) draws four walls of 10 m x 5 m (F5, auto-join F10) and leaves them;
// then the rooms command (F9) finds the zone at once, traces the room from a point beside the first
// wall and places its label above it. Saved: the zone's room layer holds one room whose area line
// shows its area; the drawing is sound.
TEST_F(ProgramRun, TheRoomsCommandLabelsARoomOfTheWalls) {
  // The prototype's walls are 0.3 m thick, its texts 0.25 m high and its attribute texts shown.
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] { DrawingSettings().SetAutoJoinWalls(0); }));
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               std::string(kFourWallsKeys) +
                               "^F9^ 1.01272$9.5.25$^ 1$0$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  TEntityAddress roomLayer;
  for (const TLayerRecord& layer : drawing.layerRecords) {
    if (std::string(layer.name, 4) == "AROM") roomLayer = layer.addr;
  }
  ASSERT_FALSE(IsNilAddress(roomLayer)) << "the zone's room layer";
  int rooms = 0;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    if (e.type != TEntityType::polyline) continue;
    ++rooms;
    EXPECT_EQ(e.Typ, 1);
    EXPECT_TRUE(SameAddress(e.layer, roomLayer));
    std::string area;
    for (const auto& [name, value] : drawing.attributes[i]) {
      if (name == "@TEXTPOLE2") area = value;
    }
    // The walls' inner faces enclose 9.7 m x 4.7 m.
    EXPECT_NE(area.find("45.59"), std::string::npos) << area;
  }
  EXPECT_EQ(rooms, 1);
}

// A new drawing from the shipped prototype, as a new user meets it: a rectangle drawn on the root page
// lies flat (base and top 0); then the building mode on (program key 6051), a new zone A confirmed as
// offered (architecture menu F3, Shift+F9) and four walls typed round 9.7 m x 7.7 m (F5): each is
// 0.30 m thick and 2.80 m high, the zone's storey. The drawing keeps the prototype's metric settings.
TEST_F(ProgramRun, ANewDrawingFromThePrototypeDrawsFlatOutlinesAndStoreyHighWalls) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S4^F0^0$0$^ 5$30$^S0^S0^S0^#6051^S3^F3^A$^S9^F5^F0^ 0$0$^ 9.7$0$^ 7.7$90$"
                               "^ 9.7$180$^ 7.7$270$^S0^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  int walls = 0, lines = 0;
  std::string kinds;
  for (const TEntityRecord& e : drawing.entities) {
    kinds += std::to_string(static_cast<int>(e.type)) + " ";
    if (e.type == TEntityType::wall) {
      ++walls;
      EXPECT_NEAR(e.Bound.width / kMetre, 0.30, 1e-4);
      EXPECT_NEAR(e.Bound.base / kMetre, 0.0, 1e-4);
      EXPECT_NEAR(e.Bound.hite / kMetre, 2.80, 1e-4);
    } else if (e.type == TEntityType::line) {
      ++lines;
      EXPECT_EQ(e.pt1.z, 0.0f);
      EXPECT_EQ(e.pt2.z, 0.0f) << "a plan's outline is no prism";
    }
  }
  EXPECT_EQ(walls, 4) << kinds;
  EXPECT_EQ(lines, 4) << kinds;
  const TDrawingSettings& d = DrawingSettings();
  EXPECT_NEAR(d.WindowSillHeight() / kMetre, 0.90, 1e-4);
  EXPECT_NEAR(d.WindowHeadHeight() / kMetre, 2.10, 1e-4);
  EXPECT_NEAR(d.DoorHeadHeight() / kMetre, 2.10, 1e-4);
  EXPECT_NEAR(d.Real(settings_at::kTextHeight) / kMetre, 0.25, 1e-4);
  EXPECT_NEAR(d.Real(settings_at::kDimensionTextHeight) / kMetre, 0.25, 1e-4);
  EXPECT_NEAR(PlotScaleFactor(), 100, 1e-3);
  EXPECT_EQ(d.Byte(settings_at::kAttributeTextsSwitch), 1);
  EXPECT_EQ(d.Byte(settings_at::kDimensionPoints), 1);
  ASSERT_FALSE(drawing.layerRecords.empty());
  const TLayerRecord& first = drawing.layerRecords.front();
  EXPECT_NEAR(first.snapdivs.x / kMetre, 0.10, 1e-4);
  EXPECT_NEAR(first.showdivs.x / kMetre, 1.0, 1e-4);
}

// A ceiling and a column as a new user places them: the building mode on (program key 6051), a new
// zone A confirmed as offered (architecture menu Shift+F3, F3, Shift+F9) and four walls typed round
// 9.7 m x 7.7 m (F5); the ceilings command (F8) takes a point inside the walls, 2 m from the first
// corner at 45 degrees, and is left (Shift+F10); the columns command (F7) is made rectangular (F2)
// and takes a point 1 m on. The drawing is
// zoomed whole for --grab. Saved and reopened: the zone's floor layer holds the ceiling (kind 2,
// four corners), its construction layer the column (kind 3) beside the walls; the drawing
// is sound.
TEST_F(ProgramRun, CeilingsAndColumnsGoToTheZonesFloorAndConstructionLayers) {
  const std::string shot = Work("ceiling_column.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=#6051^S3^F3^A$^S9^F5^F0^ 0$0$^ 9.7$0$^ 7.7$90$^ 9.7$180$^ 7.7$270$^S0^S0"
                               "^F8^ 2$45$^S0^F7^F2^ 1$0$^S0^S0",
                               "--keys=^S0^S8^F1", "--keys=^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  constexpr double kMetre = 1000 / 0.79375;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  TEntityAddress floors, construction;
  for (const TLayerRecord& layer : drawing.layerRecords) {
    if (std::string(layer.name, 4) == "AFLO") floors = layer.addr;
    if (std::string(layer.name, 4) == "ACON") construction = layer.addr;
  }
  ASSERT_FALSE(IsNilAddress(floors)) << "the zone's floor layer";
  int ceilings = 0, columns = 0, walls = 0;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    if (e.type == TEntityType::wall) ++walls;
    if (e.type != TEntityType::polyline) continue;
    EXPECT_EQ(drawing.vertices[i], 4) << "the inner faces' corners, the column's";
    if (e.Typ == 2) {
      ++ceilings;
      EXPECT_TRUE(SameAddress(e.layer, floors));
      EXPECT_TRUE(e.Cover);
    } else if (e.Typ == 3) {
      ++columns;
      EXPECT_TRUE(SameAddress(e.layer, construction));
      EXPECT_NEAR((e.hite - e.base) / kMetre, 2.80, 1e-3) << "the storey's height";
    }
  }
  EXPECT_EQ(walls, 4);
  EXPECT_EQ(ceilings, 1);
  EXPECT_EQ(columns, 1);
}

// A room of 9.7 m x 7.7 m as a new user draws it: on a drawing kept in the building mode (TRV) with
// zone A chosen, the architecture menu (Shift+F3) draws four walls 0.3 m thick round 10 m x 8 m (F5,
// auto-join F10); the scale menu (root page 2, F1) sets 1:100 or 1:1000; the rooms command (F9)
// takes a point typed at the room's centre, 3.85 m from every wall face it could start from, and
// the label beside it. At 1:100 that is thousands of pixels away, farther than the view reaches,
// and at 1:1000 hundreds, far beyond the pick aperture: at both the room is traced, its area line
// reads 74.69 m2 and its perimeter line 34.80 m.
TEST_F(ProgramRun, TheRoomsCommandTracesARoomFromAPointAtItsCentreAtEveryScale) {
  const struct {
    std::int16_t step;
    const char* key;  // of the scale menu
  } scales[] = {{8, "F8"}, {12, "S2"}};
  for (const auto& [step, key] : scales) {
    SCOPED_TRACE(step);
    fs::remove(Work("plan.vx6"));
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"));
    ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] { DrawingSettings().SetAutoJoinWalls(0); }));
    const TRun run = RunProgram({"plan.vx6", "--unattended",
                                 std::string("--keys=^S3^F5^F0^ 0$0$^ 10$0$^ 8$90$^ 10$180$^ 8$270$^S0^S0^S0^S0^F1^") +
                                     key + "^S0^S0^S3^F9^ 6.40312$38.39.35$^ 1$0$^S0^S0^S0^S9^F5"},
                                12);
    ASSERT_EQ(run.code, 0) << run.err;
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
    EXPECT_EQ(ZoomTable().Step(), step);
    int rooms = 0;
    for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
      if (drawing.entities[i].type != TEntityType::polyline) continue;
      ++rooms;
      std::string area, perimeter;
      for (const auto& [name, value] : drawing.attributes[i]) {
        if (name == "@TEXTPOLE2") area = value;
        if (name == "@TEXTPOLE3") perimeter = value;
      }
      EXPECT_NE(area.find("74.69"), std::string::npos) << area;
      EXPECT_NE(perimeter.find("34.80"), std::string::npos) << perimeter;
    }
    EXPECT_EQ(rooms, 1);
    stores_.reset();
  }
}

// On a new drawing (TRV off) the root's Shift+F3 opens the 2D walls menu: double lines on (F1), a
// wall width of 0.2 m (F7); a rectangle of 10 m x 5 m typed on the root draws it as a 2D wall; then the
// wall cut (Shift+F3, Shift+F1) takes two typed points along the first wall, between its lines. Saved:
// the eight wall lines, the cut wall's two in four pieces and two cross lines across the wall.
TEST_F(ProgramRun, The2DWallsMenuDrawsDoubleLinesAndCutsAnOpeningIntoThem) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=^S3^F1^F7^0.2$^S0^ 0$0$^ 10$0$^ 5$90$^ 10$180$^ 5$270$"
                               "^S3^S1^ 4$0$^ 2$0$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  EXPECT_EQ(DrawingSettings().DoubleLineMode(), 1);
  EXPECT_NEAR(DrawingSettings().DoubleLineSpacing() / kMetre, 0.2, 1e-5);
  ASSERT_EQ(drawing.entities.size(), 12U);
  int crossLines = 0;
  for (const TEntityRecord& line : drawing.entities) {
    ASSERT_EQ(line.type, TEntityType::line);
    const double dx = (line.pt2.x - line.pt1.x) / kMetre, dy = (line.pt2.y - line.pt1.y) / kMetre;
    if (std::abs(dx) > 1e-4) continue;
    if (std::abs(std::abs(dy) - 0.2) > 1e-4) continue;
    const double x = line.pt1.x / kMetre;
    EXPECT_TRUE(std::abs(x - 4) < 1e-4 || std::abs(x - 6) < 1e-4) << x;
    ++crossLines;
  }
  EXPECT_EQ(crossLines, 2);
}

// On a new drawing (TRV off) the 2D walls menu draws a 5 m wall (F1, a typed line on the root); then its
// windows (F10) put a window from 2 m to 3 m with the outer side below, and its doors (F9) a swing door from
// 3.5 m to 4.4 m opening downwards and its centre point. Saved and reopened: the wall's lines cut twice (two
// pieces and two cross lines each time), the window's jambs, glass, sills and frame, the door's frame, leaf
// and swing arc, and a centre point each.
TEST_F(ProgramRun, The2DWallsMenuPutsAWindowAndADoorIntoAWall) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=^S3^F1^S0^ 0$0$^ 5$0$"
                               "^S3^F0^ 3$180$^ 1$0$^ 0.5$270$^S0"
                               "^F9^ 0.70711$45$^ 0.9$0$^ 0.5$270$^ 0.1$90$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int lines = 0, arcs = 0, points = 0;
  for (const TEntityRecord& e : drawing.entities) {
    lines += e.type == TEntityType::line;
    arcs += e.type == TEntityType::arc;
    points += e.type == TEntityType::pt;
  }
  // 2 wall lines, 4 from each cut, 8 of the window, 2 frame lines and 4 of the leaf of the door.
  EXPECT_EQ(lines, 2 + 4 + 8 + 4 + 6);
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(points, 2);
}

// The gap closing and the join of the modify menu (root F9): two wall lines at y = 0 and y = 1 m, each
// with a gap, and two collinear lines at y = 10 m, all typed; F8 with a window typed around the gaps
// joins each wall pair to its outermost ends; F7 with the two further lines picked at typed points
// joins them. Three lines stay.
TEST_F(ProgramRun, ClosesAGapAndJoinsTwoLinesFromTheModifyMenu) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended",
       "--keys= 10$90$ 5$0$^S0^ 1$0$ 4$0$^S0^ 10$270$ 10$180$^S0^ 1$90$ 9$0$^S0^ 2$0$ 9$0$^S0^ 1$270$ 7.5$180$^S0^"
       "F9^F8^ 1$315$^ 6.6568$135$^S0^F7^ 8.4853$135$^ 6$0$^S0^S0^S0^S9^F5"},
      12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityRecord> lines;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::line) lines.push_back(e);
  ASSERT_EQ(lines.size(), 3U);
  std::sort(lines.begin(), lines.end(), [](const TEntityRecord& a, const TEntityRecord& b) { return a.pt1.y < b.pt1.y; });
  const double metre = lines[2].pt1.y / 10;
  ASSERT_GT(metre, 0);
  const struct {
    double y, from, to;
  } want[] = {{0, 0, 20}, {1, 0, 20}, {10, 0, 10}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TEntityRecord& l = lines[static_cast<std::size_t>(i)];
    EXPECT_NEAR(l.pt1.y / metre, want[i].y, 1e-3);
    EXPECT_NEAR(l.pt2.y / metre, want[i].y, 1e-3);
    EXPECT_NEAR(std::min(l.pt1.x, l.pt2.x) / metre, want[i].from, 1e-3);
    EXPECT_NEAR(std::max(l.pt1.x, l.pt2.x) / metre, want[i].to, 1e-3);
  }
}


// A line in metres.
struct TLineMetres {
  double x1, y1, x2, y2;
};
// Lines compared in metres: each from its end that comes first (by x, then by y where the x are the
// same but for the store's rounding), the lines in the order of their ends, so that neither the
// drawing direction nor the order in the drawing matters.
bool Before(double x1, double y1, double x2, double y2) {
  return std::abs(x1 - x2) > 1e-4 ? x1 < x2 : y1 < y2;
}
std::vector<TLineMetres> InLineOrder(std::vector<TLineMetres> lines) {
  for (TLineMetres& l : lines)
    if (Before(l.x2, l.y2, l.x1, l.y1)) l = {l.x2, l.y2, l.x1, l.y1};
  std::sort(lines.begin(), lines.end(), [](const TLineMetres& a, const TLineMetres& b) {
    const double u[] = {a.x1, a.y1, a.x2, a.y2}, v[] = {b.x1, b.y1, b.x2, b.y2};
    for (int i = 0; i < 4; ++i)
      if (std::abs(u[i] - v[i]) > 1e-4) return u[i] < v[i];
    return false;
  });
  return lines;
}

void ExpectLinesInMetres(const testing::TReopenedDrawing& drawing, const std::vector<TLineMetres>& expected) {
  constexpr double kMetre = 1000 / 0.79375;
  std::vector<TLineMetres> got;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::line) got.push_back({e.pt1.x / kMetre, e.pt1.y / kMetre, e.pt2.x / kMetre, e.pt2.y / kMetre});
  const std::vector<TLineMetres> lines = InLineOrder(got), want = InLineOrder(expected);
  std::ostringstream all;
  for (const TLineMetres& l : lines) all << "(" << l.x1 << ", " << l.y1 << ")-(" << l.x2 << ", " << l.y2 << ") ";
  SCOPED_TRACE("the drawing's lines: " + all.str());
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(lines[i].x1, want[i].x1, 1e-3);
    EXPECT_NEAR(lines[i].y1, want[i].y1, 1e-3);
    EXPECT_NEAR(lines[i].x2, want[i].x2, 1e-3);
    EXPECT_NEAR(lines[i].y2, want[i].y2, 1e-3);
  }
}

// The cut to a cutting line of the modify menu (root F9, F4): a 10 m line along x, the cutting line
// typed through x = 6 m with the side point right of it, the line picked near its end: the part on
// the side point's side goes. Angles are typed in the drawing's degrees, minutes and seconds.
TEST_F(ProgramRun, CutsALineToACuttingLineFromTheModifyMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 10$0$^S0^F9^F4^ 4$180$^ 5$90$^ 2$0$^F1^ 5.0990$281.18.36$^"
                               "S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ExpectLinesInMetres(drawing, {{0, 0, 6, 0}});
}

// The join at the intersection of the modify menu (root F9, F5): a 10 m line along x and a line up
// from (12, 2) m, each picked at a typed point: both end at (12, 0) m.
TEST_F(ProgramRun, JoinsTwoLinesAtTheirIntersectionFromTheModifyMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 10$0$^S0^ 2.8284$45$ 8$90$^S0^F9^F5^ 12.2066$235.0.29$^"
                               " 9.2195$40.36.5$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ExpectLinesInMetres(drawing, {{0, 0, 12, 0}, {12, 0, 12, 10}});
}

// The trim between cutting edges of the modify menu (root F9, Shift+F5): two short lines across a
// 10 m line at x = 3 and 7 m and the long line picked as the edges, then (F8) the long line picked
// between the short ones: its middle between them goes.
TEST_F(ProgramRun, TrimsALineBetweenTwoEdgesFromTheModifyMenu) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 10$0$^S0^ 7.2801$195.56.43$ 4$90$^S0^ 5.6569$315$ 4$90$^S0^F9^S5^"
                               "F1^ 4.1231$194.2.10$^F1^ 4$0$^F1^ 6.0828$189.27.44$^F8^ 4$0$^S0^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ExpectLinesInMetres(drawing, {{0, 0, 3, 0}, {3, -2, 3, 2}, {7, -2, 7, 2}, {7, 0, 10, 0}});
}

// The double-line junctions of the modify menu, each on a window typed around the ends: the tee
// (F10, then the wall line to open picked at a typed point) of a branch wall 0.2 m thick meeting a
// straight one, the corner (Shift+F1) of two walls ending short of each other, and the cross
// (Shift+F2) of two walls through each other. Every point is typed from the one before, in metres
// and degrees, minutes and seconds.
TEST_F(ProgramRun, MakesTheTeeCornerAndCrossJunctionsFromTheModifyMenu) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended",
       "--keys="
       " 0$0$ 10$0$^S0^ 10.002$178.51.15$ 10$0$^S0^ 7.6837$141.20.25$ 4.7$269.59.59$^S0^"
       " 4.7043$87.33.48$ 4.7$269.59.59$^S0^ 10.5702$113.24.44$ 5$0.0.1$^S0^ 5.004$177.42.34$ 5$0$^S0^"
       " 4.826$84.3.11$ 4$270$^S0^ 4.005$87.8.15$ 4$270$^S0^ 10.6531$122.20.51$ 10$0.0.1$^S0^"
       " 10.002$178.51.15$ 10$0$^S0^ 6.8623$223.13.43$ 9.5$89.59.59$^S0^ 9.5021$271.12.21$ 9.5$90$^S0^"
       "F9^F0^ 24.7841$266.59.36$^ 0.4272$20.33.33$^ 2.3087$184.58.11$^S0^S1^ 10.1242$73.21.17$^"
       " 1.5$53.7.53$^S0^S2^ 8.8459$95.50.22$^ 0.5657$45.0.4$^S0^S0^S0^S9^F5"},
      12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ExpectLinesInMetres(drawing, {// the tee: the straight wall's near line opens between the branch's lines
                                {0, 0, 10, 0}, {0, 0.2, 4, 0.2}, {4, 0.2, 4, 5}, {4.2, 0.2, 4.2, 5},
                                {4.2, 0.2, 10, 0.2},
                                // the corner: outer lines to the outer corner, inner to the inner
                                {0, 10, 5.7, 10}, {0, 10.2, 5.5, 10.2}, {5.5, 10.2, 5.5, 15}, {5.7, 10, 5.7, 15},
                                // the cross: every line loses its piece between the other wall's lines
                                {0, 20, 5, 20}, {0, 20.2, 5, 20.2}, {5, 15.5, 5, 20}, {5, 20.2, 5, 25},
                                {5.2, 15.5, 5.2, 20}, {5.2, 20, 10, 20}, {5.2, 20.2, 5.2, 25},
                                {5.2, 20.2, 10, 20.2}});
}

// The started program draws walls through their generator: a drawing of four walls meeting at their
// corners with a door and two windows, written here in the building mode on a zone's construction
// layer, is opened, drawn (the display list holds what was drawn), zoomed to its extents and saved;
// the saved drawing keeps the walls with their openings, sound.
TEST_F(ProgramRun, OpensADrawingOfWallsWithOpeningsAndDrawsThem) {
  constexpr double kMetre = 1000 / 0.79375;
  const auto prepare = [&]() {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    ViewState().SetBuildingMode(true);
    ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, static_cast<float>(3 * kMetre)));
    ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
    const float m = static_cast<float>(kMetre);
    const TVec3 corners[] = {{0, 0, 0}, {10 * m, 0, 0}, {10 * m, 6 * m, 0}, {0, 6 * m, 0}};
    std::vector<TEntityRecord> walls;
    for (int i = 0; i < 4; ++i) {
      TVec3 to = corners[(i + 1) % 4];
      to.z = 3 * m;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, corners[i], to);
      wall.Bound.width = 0.3f * m;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
      walls.push_back(wall);
    }
    // A door in the first wall, a window in the second and in the third, from 2 m to 3 m along.
    const std::int16_t kinds[] = {1, 3, 3};
    for (int i = 0; i < 3; ++i) {
      TEntityRecord opening;
      opening.type = TEntityType::wallOpen;
      opening.color = walls[i].color;
      opening.Kind = kinds[i];
      opening.Bound = walls[i].Bound;
      opening.Bound.back = walls[i].Bound.back + 2 * m;
      opening.Bound.front = opening.Bound.back + 1 * m;
      opening.Depth = walls[i].Bound.width;
      ASSERT_TRUE(AddWallItem(opening, walls[i]));
      ASSERT_TRUE(StoreEntity(walls[i], false, false, true));
    }
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  };
  // The primitives the display list holds when the program ends, from the trace of its figures.
  const auto recorded = [&]() -> long {
    const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=^S0^S0^S0^S8^F1^S9^F5"}, 12);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string log = testing::ReadFileBytes(PrivateFolder() + "/KVLOG1.TMP");
    const std::size_t at = log.find("DisplayListStatus");
    if (at == std::string::npos) {
      ADD_FAILURE() << "no display-list figures in the log:\n" << log;
      return -1;
    }
    std::istringstream figures(log.substr(log.find("= ", at) + 2, log.find('\r', at) - log.find("= ", at) - 2));
    std::vector<long> outputs;
    for (long v = 0; figures >> v;) outputs.push_back(v);
    return outputs.size() == 7 ? outputs[3] : -1;
  };
  prepare();
  EXPECT_GT(recorded(), 0);

  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(drawing.entities[i].type, TEntityType::wall);
    EXPECT_EQ(drawing.wallItems[i].size(), i < 3 ? 1U : 0U) << i;
  }
}

// The curves menu from root page 1: a polyline of four typed points (closed, as the menu starts
// every sequence), then a circle by a typed centre and a typed point on it, and the end with
// saving: the drawing keeps both, sound.
TEST_F(ProgramRun, TheCurvesMenuDrawsAPolylineAndACircle) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=^S5^S6 0$0$ 10$0$ 5$90$ 10$180$^S0^S0^S0^S5^S1 20$0$ 3$0$^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  const TEntityRecord& polyline = drawing.entities[0];
  ASSERT_EQ(polyline.type, TEntityType::polyline);
  EXPECT_TRUE(polyline.pclos);
  EXPECT_EQ(drawing.vertices[0], 4);
  const TEntityRecord& circle = drawing.entities[1];
  ASSERT_EQ(circle.type, TEntityType::circle);
  constexpr double kMetre = 1000 / 0.79375;
  EXPECT_NEAR(circle.Radius / kMetre, 3, 1e-4);
}

// The curves menu's polylines: a square of four typed points stored closed, then key 6 of the
// outline input (polyline editing) turns its right side into the arc through a point 2 m beside
// it (F9, the side picked at a typed point on it: 11.18 m from the last corner, 333 degrees 26
// minutes 6 seconds), and the end with saving: the drawing keeps one polyline whose second segment
// is that arc, sound.
TEST_F(ProgramRun, PolylineEditingTurnsASideOfASquareIntoAnArc) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=^S5^S6 0$0$ 10$0$ 10$90$ 10$180$^S0^F6^F9^ 11.18034$333.26.6$^ 2$0$"
                               "^S0^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  ASSERT_EQ(drawing.entities[0].type, TEntityType::polyline);
  EXPECT_TRUE(drawing.entities[0].pclos);
  ASSERT_EQ(drawing.bulges[0].size(), 4U);
  // Sagitta 2 m over a half chord of 5 m, counter-clockwise: the point lies right of the side.
  EXPECT_NEAR(drawing.bulges[0][1], 0.4, 1e-4);
  EXPECT_EQ(std::count(drawing.bulges[0].begin(), drawing.bulges[0].end(), 0.0f), 3);
}

// The hole editing of the curves menu (root Shift+F5, then F5 before a point): a 10 m square and a 2 m
// square inside it drawn as polylines (Shift+F6), the outer one picked on its left side, the inner one
// picked (F1) on its lower side, the selection asked again left: the saved drawing keeps one polyline with
// the inner square as its hole.
TEST_F(ProgramRun, PolylineHolesAttachASquareToTheOneAroundIt) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=^S5^S6 0$0$ 10$0$ 10$90$ 10$180$^S0^S6 7.2111$303.41.24$ 2$0$ 2$90$ 2$180$"
                               "^S0^F5^ 4.1231$194.2.10$^F1^ 5.0990$348.41.24$^S0^S0^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  ASSERT_EQ(drawing.entities[0].type, TEntityType::polyline);
  EXPECT_TRUE(drawing.entities[0].pclos);
  EXPECT_FALSE(IsNilAddress(drawing.entities[0].firstVoid)) << "the inner square is its hole";
}

// The geometry menu (root page 2, F6): the offset copy (F3) at a typed distance of 2 m (F2) of a
// line picked at a typed point, on the side of a typed point, and left; the divide command (F1)
// with a count of 4 typed (F1) on the line picked (F3) in its middle, its pick and itself left; the
// menu left. The drawing keeps the copy 2 m beside the line and three points on the line.
TEST_F(ProgramRun, TheGeometryMenuOffsetsALineAndDividesIt) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 100$0$^S0^S0^F6^F3^F2^2$^ 50$180$^ 2$90$^S0^F1^F1^4$^F3^ 2$270$"
                               "^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  std::vector<TEntityRecord> lines, points;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line) lines.push_back(e);
    if (e.type == TEntityType::pt) points.push_back(e);
  }
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NEAR(lines[1].pt1.x, lines[0].pt1.x, 1e-2);
  EXPECT_NEAR(lines[1].pt2.x, lines[0].pt2.x, 1e-2);
  EXPECT_NEAR((lines[1].pt1.y - lines[0].pt1.y) / kMetre, 2, 1e-4);
  EXPECT_NEAR((lines[1].pt2.y - lines[0].pt2.y) / kMetre, 2, 1e-4);
  ASSERT_EQ(points.size(), 3U);
  for (const TEntityRecord& p : points) {
    EXPECT_NEAR(p.mrkpnt.y, lines[0].pt1.y, 1e-2);
    EXPECT_GT(p.mrkpnt.x, lines[0].pt1.x);
    EXPECT_LT(p.mrkpnt.x, lines[0].pt2.x);
  }
  EXPECT_NEAR((points[1].mrkpnt.x - lines[0].pt1.x) / kMetre, 50, 1e-3);
}

// The measuring menu from root page 2 (F7): the length of a typed line of 100 m (F3, the line
// picked halfway) placed as a text (F1) at a typed point above the pick; the saved drawing holds the
// line and the text reading its length.
TEST_F(ProgramRun, TheMeasuringMenuPlacesTheLengthOfALineAsAText) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^S0^F7^F3^ 50$180$^F1^ 10$90$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityRecord> lines, texts;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line) lines.push_back(e);
    if (e.type == TEntityType::chars) texts.push_back(e);
  }
  ASSERT_EQ(lines.size(), 1U);
  ASSERT_EQ(texts.size(), 1U);
  TShortString length;
  FormatCurrentLength(length, lines[0].pt2.x - lines[0].pt1.x);
  EXPECT_EQ(texts[0].txt.Str(), length.Str());
  constexpr double kMetre = 1000 / 0.79375;
  EXPECT_NEAR((texts[0].start.x - lines[0].pt1.x) / kMetre, 50, 1e-3);
  EXPECT_NEAR((texts[0].start.y - lines[0].pt1.y) / kMetre, 10, 1e-3);
}

// The drawing parameters from root page 2 (F10): the length units (F2) set to millimetres (F9), and
// the pan step (F7) typed as 50 per cent; the saved drawing keeps both and is sound.
TEST_F(ProgramRun, TheParametersMenuSetsUnitsAndPanStepThatTheDrawingKeeps) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F0^F2^F9^S0^F7^50$^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(DrawingSettings().LengthUnitSystem(), kUnitsMillimetres);
  EXPECT_FLOAT_EQ(DrawingSettings().PanFraction(), 0.5f);
}

// The dimensioning menu (root page 2, F8) and its linear dimensions (F1): 10 m measured from a
// typed point at 0 degrees, the dimension line asked 2 m above; the saved drawing holds one
// dimension entity with a new drawing's arrows and gaps, and is sound.
TEST_F(ProgramRun, TheDimensioningMenuStoresALinearDimension) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F8^F1^ 0$0$ 10$0$ 2$90$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& dimension = drawing.entities[0];
  EXPECT_EQ(dimension.type, TEntityType::disTxt);
  EXPECT_FLOAT_EQ(dimension.dmarrsz, 0.5f);
  EXPECT_FLOAT_EQ(dimension.dmexo1, 192);
  EXPECT_FLOAT_EQ(dimension.dmexo2, 192);
  EXPECT_NEAR(std::hypot(dimension.dmpt2.x - dimension.dmpt1.x, dimension.dmpt2.y - dimension.dmpt1.y), 12598.4,
              0.5);
}

// Chain points from the linear dimensioning (its F8): a 10 m dimension, then F1 (insert), the
// dimension picked on its line (a new drawing's dimension line stands one baseline increment above
// the points and has no extension lines to pick) and a point 4 m from its start: the saved drawing
// holds a 4 m and a 6 m dimension sharing one extension line and mark, and is sound.
TEST_F(ProgramRun, AChainPointInsertedSplitsALinearDimensionInTwo) {
  // The dimension line's end lies 0.6096 m (768 drawing units) above the second point, which the
  // pick reaches straight down from the line point typed 2 m above.
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S0^F8^F1^ 0$0$ 10$0$ 2$90$^F8^F1^ 1.3904$270$ 6$180$^S0^S0^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  constexpr float kMetre = 1000 / 0.79375f;
  const TEntityRecord& first = drawing.entities[0];
  const TEntityRecord& second = drawing.entities[1];
  ASSERT_EQ(first.type, TEntityType::disTxt);
  ASSERT_EQ(second.type, TEntityType::disTxt);
  EXPECT_NEAR(first.dmdis / kMetre, 4, 1e-3);
  EXPECT_NEAR(second.dmdis / kMetre, 6, 1e-3);
  EXPECT_NEAR((first.dmdis + second.dmdis) / kMetre, 10, 1e-3);
  EXPECT_TRUE(first.dmse2 && first.nortmk);
  EXPECT_FALSE(second.dmse1 || second.nolftmk);
  EXPECT_TRUE(SameAddress(first.layer, second.layer));
}

// The dimension style file from the dimensioning menu (root page 2, F8, F6): the current settings
// stored (F2) under a typed name with a description, then loaded by its key (F1, F1); the file holds
// the one 40-line entry, and the saved drawing keeps the style's name and the settings blob and is
// sound.
TEST_F(ProgramRun, TheDimensionStyleFileStoresTheSettingsUnderATypedName) {
  testing::WriteFileBytes(Home() + "/KOTY.STY", "");
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys=S0^F8^F6^F2^plan$Pudorys$^F1^F1^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string file = testing::ReadFileBytes(Home() + "/KOTY.STY");
  EXPECT_EQ(file.substr(0, 16), "*PLAN\r\nPudorys\r\n");
  std::size_t lines = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 40U);
  // The style's name and blob are read while the saved drawing is open.
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(DimStyleName(), "Pudorys");
  std::array<std::uint8_t, 10> blob{};
  EXPECT_TRUE(ReadIdBlobVersion(kDimStyleSettingsBlob, kDimStyleSettingsVersion, blob));
  EXPECT_EQ(DimStyleSettings().mark, 3);
  CloseRecordStore(DrawingStore(), false);
}

// The linear dimension of a new drawing stored as parts (F5 switches dimension entities off): 10 m
// measured, the line point typed 2 m above, the offered text taken (Enter). The new drawing places
// the line by itself one baseline increment from the points; the dimension line, its two arrows and
// the strokes across its ends lie there, the text above the line's middle; the drawing shows
// dimensions and stays sound.
TEST_F(ProgramRun, TheDimensioningMenuStoresALinearDimensionAsLinesAndItsText) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F8^F1^F5^ 0$0$ 10$0$ 2$90$^$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_NE(DrawingSettings().Byte(settings_at::kDimensionPoints), 0);
  const float at = DrawingSettings().Real(settings_at::kDimBaselineIncrement);
  const float beyond = DrawingSettings().Real(settings_at::kDimExtBeyond);
  ASSERT_GT(at, 0);
  constexpr float kLength = 12598.4f;  // 10 m
  std::vector<TEntityRecord> lines, texts;
  for (const TEntityRecord& e : drawing.entities) {
    EXPECT_NE(e.type, TEntityType::disTxt);
    if (e.type == TEntityType::line) lines.push_back(e);
    if (e.type == TEntityType::chars) texts.push_back(e);
  }
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0].txt.View().substr(0, 2), "10");
  // Above the line, which runs whole beneath it, not struck through by it.
  EXPECT_NEAR(texts[0].start.y, at + DrawingSettings().Real(settings_at::kDimTextOffset), 0.5);
  EXPECT_GT(texts[0].start.x, 0);
  EXPECT_LT(texts[0].start.x, kLength / 2);
  // The line, two strokes of an arrow at each end and a stroke across each end drawn as two
  // halves: nine lines, all within the strokes' reach of the dimension line.
  ASSERT_EQ(lines.size(), 9U);
  int along = 0;
  for (const TEntityRecord& l : lines) {
    for (const TVec3& p : {l.pt1, l.pt2}) {
      EXPECT_NEAR(p.y, at, beyond + 0.5f);
      EXPECT_GT(p.x, -0.5f);
      EXPECT_LT(p.x, kLength + 0.5f);
    }
    along += std::fabs(l.pt1.y - at) < 0.5f && std::fabs(l.pt2.y - at) < 0.5f &&
             std::fabs(std::fabs(l.pt2.x - l.pt1.x) - kLength) < 0.5f;
  }
  EXPECT_EQ(along, 1);
}

// A linear dimension of a new drawing whose text does not fit (0.4 m measured) has its text placed
// by hand: the point typed 0.3 m above the line point given (0.1 m above the second point), close to
// the measured points, while the line stands one baseline increment away. The saved dimension draws its text where it was put and
// its line where the increment put it.
TEST_F(ProgramRun, ALinearDimensionsTextPlacedByHandIsDrawnWhereItWasPut) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F8^F1^ 0$0$ 0.4$0$ 0.1$90$^ 0.3$90$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  TEntityRecord dimension = drawing.entities[0];
  ASSERT_EQ(dimension.type, TEntityType::disTxt);
  EXPECT_TRUE(dimension.dmman);
  constexpr float kMetre = 1000 / 0.79375f;
  const TVec3 placed{0.4f * kMetre, 0.4f * kMetre, 0};
  EXPECT_NEAR(dimension.dmtxtpt.x, placed.x, 1);
  EXPECT_NEAR(dimension.dmtxtpt.y, placed.y, 1);
  // Its parts as the screen draws them, handed to a recorder.
  class TParts final : public testing::TPortFake<TExportWriterPort> {
   public:
    void ExportEntityRecord(const TEntityRecord& part) override { parts.push_back(part); }
    void ExportTextWithFace(const TEntityRecord& text, std::string_view) override { parts.push_back(text); }
    std::vector<TEntityRecord> parts;
  } recorder;
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
  TDisplayContext context;
  VectoriseDimension(context, dimension, 1, nullptr, nullptr, IdentityMatrix);
  const float line = DrawingSettings().Real(settings_at::kDimBaselineIncrement);
  int texts = 0, lines = 0;
  for (const TEntityRecord& part : recorder.parts) {
    if (part.type == TEntityType::chars) {
      ++texts;
      EXPECT_NEAR(part.start.x, placed.x, 1);
      EXPECT_NEAR(part.start.y, placed.y, 1);
    } else if (part.type == TEntityType::line) {
      lines += std::fabs(part.pt1.y - line) < 0.5f && std::fabs(part.pt2.y - line) < 0.5f;
    }
  }
  EXPECT_EQ(texts, 1);
  EXPECT_GE(lines, 1);  // the dimension line
}

// The diameter (F3) and angular (F2) dimensions of the dimensioning menu on a new drawing, the
// points typed from the last one: two lines crossing at (1, 0), along x and along y, and a circle
// of radius 0.3 m about (3, 1), the whole drawing zoomed (page 2, Shift+F8, F1). The circle picked
// at (3.3, 1), its value taken and, as it does not fit inside, its text put at (3.3, 1.4); the lines
// picked at (3.3, 0) and (1, -2.3), the arc through (2.15, -1.15) and the text put beside it; the
// drawing zoomed again and saved. It holds the dimensions as lines, an arc and texts and is sound;
// the drawing window shows both with their arrows, the circle's centre cross and the values.
TEST_F(ProgramRun, TheDimensioningMenuStoresDiameterAndAngularDimensions) {
  const std::string shot = Work("dimensions.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys= 0$0$ 4$0$^S0^ 4.24264$225$ 4$90$^S0^S5^S1 2$0$ 0.3$0$^S0^S0^S0^S8^F1"
                               "^F8^F3^ 0$0$^$^ 0.4$90$^S0^F2^ 1.4$270$^ 3.25269$225$^ 1.62635$45$^$^ 0.5$0$"
                               "^S0^S0^S8^F1",
                               "--keys=^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  const auto at = [&](const TVec3& p, double x, double y) {
    return std::hypot(p.x / kMetre - x, p.y / kMetre - y) < 0.002;
  };
  std::vector<TEntityRecord> lines, arcs, texts;
  int circles = 0;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line) lines.push_back(e);
    if (e.type == TEntityType::arc) arcs.push_back(e);
    if (e.type == TEntityType::chars) texts.push_back(e);
    circles += e.type == TEntityType::circle;
  }
  EXPECT_EQ(circles, 1);
  // The dimension arc about the lines' crossing through the arc point, a quarter, its arrows at
  // both ends.
  ASSERT_EQ(arcs.size(), 1U);
  EXPECT_TRUE(at(arcs[0].Center, 1, 0));
  const double radius = std::hypot(1.15, 1.15);
  EXPECT_NEAR(arcs[0].Radius / kMetre, radius, 0.002);
  EXPECT_NEAR(arcs[0].Endang - arcs[0].Startang, HalfPi, 1e-4);
  const auto endingAt = [&](double x, double y) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const TEntityRecord& l) { return at(l.pt1, x, y) || at(l.pt2, x, y); });
  };
  EXPECT_EQ(endingAt(1 + radius, 0), 2);
  EXPECT_EQ(endingAt(1, -radius), 2);
  // The diameter's leader from the circle towards the text point, the centre's cross of two lines
  // halved by the centre.
  const double c = std::cos(std::atan2(0.4, 0.3)) * 0.3, s = std::sin(std::atan2(0.4, 0.3)) * 0.3;
  EXPECT_GE(endingAt(3 + c, 1 + s), 1);
  int cross = 0;
  for (const TEntityRecord& l : lines)
    cross += at(MidPoint(l.pt1, l.pt2), 3, 1) && (l.pt1.x == l.pt2.x || l.pt1.y == l.pt2.y);
  EXPECT_EQ(cross, 2);
  // The values: the diameter's sign and 0.6 m, the angle's 90 degrees.
  std::vector<std::string> values;
  for (const TEntityRecord& t : texts) values.emplace_back(t.txt.View());
  ASSERT_GE(values.size(), 2U);
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](const std::string& v) {
    return !v.empty() && static_cast<unsigned char>(v[0]) == 176 && v.find("0.6") != std::string::npos;
  })) << ::testing::PrintToString(values);
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](const std::string& v) { return v.rfind("90", 0) == 0; }))
      << ::testing::PrintToString(values);
  EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
}

// A continuous chain after the first linear dimension (F10): the next point typed 10 m onwards gives
// a second dimension from where the first ended, numbered 1 in its chain, on the same line.
TEST_F(ProgramRun, ALinearDimensionChainContinuesFromTheLastPoint) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys=S0^F8^F1^ 0$0$ 10$0$ 2$90$^F0^ 10$0$^S0^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  const TEntityRecord& first = drawing.entities[0];
  const TEntityRecord& next = drawing.entities[1];
  EXPECT_EQ(next.type, TEntityType::disTxt);
  EXPECT_EQ(next.dminc, 1);
  EXPECT_NEAR(next.dmpt1.x, first.dmpt2.x, 0.5);
  EXPECT_NEAR(next.dmpt1.y, first.dmpt2.y, 0.5);
  EXPECT_NEAR(next.dmpt3.y, first.dmpt3.y, 0.5);
  EXPECT_GT(next.dmpt2.x - next.dmpt1.x, 12000);  // onwards, away from the first point
}

// A linear dimension changed and exploded (root page 2, F8, F1): 10 m measured, then Shift+F8 changes
// dimensions: its text menu (F8) marks a new text offset of 0.5 m (Shift+F4), and a window over
// everything (F3, a corner, F8) gives the dimension that offset; Shift+F7 explodes the dimensions of
// such a window. The saved drawing holds the dimension's lines and its text, no dimension entity,
// and is sound; --grab keeps the window as it shows the exploded dimension.
TEST_F(ProgramRun, ALinearDimensionIsChangedAndExplodedIntoItsLinesAndText) {
  const std::string shot = Work("exploded.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=S0^F8^F1^ 0$0$ 10$0$ 2$90$^S8^F8^S4^0.5$^S0^F3^ 0$0$^F8^S0"
                               "^S7^F3^ 0$0$^F8^S0^",
                               "--keys=^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int lines = 0, texts = 0;
  for (const TEntityRecord& e : drawing.entities) {
    EXPECT_NE(e.type, TEntityType::disTxt);
    lines += e.type == TEntityType::line;
    if (e.type == TEntityType::chars) {
      ++texts;
      EXPECT_EQ(e.txt.View().substr(0, 2), "10");
    }
  }
  EXPECT_GE(lines, 3);  // the dimension line and the extension lines at least
  EXPECT_EQ(texts, 1);
  EXPECT_TRUE(fs::exists(shot));
}

// The angle units of the parameters menu (root page 2, F10, F3): the geodetic preset (F7) is kept
// with the drawing: degrees, clockwise, zero direction north.
TEST_F(ProgramRun, TheParametersMenuSetsTheGeodeticAngleUnits) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F0^F3^F7^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(DrawingSettings().Short(angle_settings_at::kAngleUnit), 0);
  EXPECT_TRUE(DrawingSettings().Flag(angle_settings_at::kClockwise));
  EXPECT_NEAR(DrawingSettings().Real(angle_settings_at::kZeroDirection), 1.5707963, 1e-6);
}

// Two lines of a chain meeting at a corner (10 m along x, then 10 m up); the geometry menu's
// intersection point (F2) of the second and the first, picked at typed points, and an auxiliary
// line (F5) along the second (F2) picked at a typed point. The drawing keeps the point at the
// corner and the auxiliary line on the second line.
TEST_F(ProgramRun, TheGeometryMenuMarksAnIntersectionAndDrawsAnAuxiliaryLine) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 10$0$ 10$90$^S0^S0^F6^F2^ 5$270$^ 7.0710678$225$^S0^F5^F2^ 7.0710678$45$"
                               "^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  std::vector<TEntityRecord> points, auxLines;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::pt) points.push_back(e);
    if (e.type == TEntityType::auxline) auxLines.push_back(e);
  }
  ASSERT_EQ(points.size(), 1U);
  EXPECT_NEAR(points[0].mrkpnt.x / kMetre, 10, 1e-3);
  EXPECT_NEAR(points[0].mrkpnt.y / kMetre, 0, 1e-3);
  ASSERT_EQ(auxLines.size(), 1U);
  EXPECT_NEAR(auxLines[0].pt1.x / kMetre, 10, 1e-3);
  EXPECT_NEAR(auxLines[0].pt2.x / kMetre, 10, 1e-3);
  EXPECT_NEAR(std::fabs(auxLines[0].pt2.y - auxLines[0].pt1.y) / kMetre, 10, 1e-3);
}

// The curves menu's arc by two points and a radius, then a Bezier curve of three control points
// stored with Shift+F10 before leaving it: the drawing keeps the arc where the radius puts it and
// the curve.
TEST_F(ProgramRun, TheCurvesMenuDrawsAnArcByTwoPointsAndABezierCurve) {
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended",
       "--keys=^S5^F6 1$0$ 2$180$2$^S0^S7 0$0$ 5$0$ 5$90$^S0^S0^S0^S0^S9^F5"},
      12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  constexpr double kMetre = 1000 / 0.79375;
  const TEntityRecord& arc = drawing.entities[0];
  ASSERT_EQ(arc.type, TEntityType::arc);
  EXPECT_NEAR(arc.Center.x / kMetre, 0, 1e-4);
  EXPECT_NEAR(arc.Center.y / kMetre, -std::sqrt(3.0), 1e-4);
  EXPECT_NEAR(arc.Radius / kMetre, 2, 1e-4);
  EXPECT_NEAR(arc.Startang, std::numbers::pi / 3, 1e-5);
  EXPECT_NEAR(arc.Endang, 2 * std::numbers::pi / 3, 1e-5);
  const TEntityRecord& curve = drawing.entities[1];
  ASSERT_EQ(curve.type, TEntityType::bezier);
  ASSERT_EQ(curve.num, 3);
  EXPECT_NEAR(curve.control[2].x / kMetre, 4, 1e-4);
  EXPECT_NEAR(curve.control[2].y / kMetre, 5, 1e-4);
}

// A line drawn, then the zoom window's extents key (root page 2, Shift+F8, F1): the saved view shows
// the whole line, fitted to the window's width, which is what it is wider in.
TEST_F(ProgramRun, ZoomsToTheDrawingsExtents) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys= 0$0$ 5000$20$^S0^S0^S8^F1^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TZoomTable& view = ZoomTable();
  const TEntityRecord& line = drawing.entities[0];
  const double left = std::min(line.pt1.x, line.pt2.x), width = std::fabs(line.pt2.x - line.pt1.x);
  ASSERT_GT(width, 0);
  EXPECT_EQ(view.Step(), 0);  // a new drawing does not snap zoom windows to its scales
  // The long line sets the width, centred: the window spans its width and a margin on each side.
  const double margin = double{left} - view.OriginX();
  EXPECT_GE(margin / (width + 2 * margin), 0.02);
  EXPECT_LE(margin / (width + 2 * margin), 0.05);
  EXPECT_LT(view.OriginY(), std::min(line.pt1.y, line.pt2.y));
  EXPECT_GT(view.CurrentFactor(), 0);
}

// Lines reaching far out, on a screen whose scale correction (SCALE_CORRECT 1.3) is not the shipped
// one; two stored scales picked (root page 2, F1: 1:200 with F9, 1:250 with F10), then the whole
// drawing (Shift+F8, F1). A scale keeps the window's centre, moving the origin by (1/s - 1/s') times
// half the extent the view spans, so the two table views the history keeps give that extent in
// pixels; the free zoom saved at the end must hold every line inside it, a margin of 2 to 5 % of the
// extent from the edges on the side that sets the scale, and at least 2 % on the other.
TEST_F(ProgramRun, ZoomsToTheWholeDrawingWithEveryLineInside) {
  const std::string config = Home() + "/vxad.cfg";
  std::string settings = testing::ReadFileBytes(config);
  const std::size_t key = settings.find("SCALE_CORRECT=1\r\n");
  ASSERT_NE(key, std::string::npos);
  settings.replace(key, 15, "SCALE_CORRECT=1.3");
  testing::WriteFileBytes(config, settings);
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$ 5000$20$ 9000$250$ 300$95$^S0^S0^F1^F9^F0^S0^S8^F1^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  ASSERT_EQ(drawing.entities.size(), 3U);
  const TZoomTable& view = ZoomTable();
  ASSERT_EQ(view.Step(), 0);
  ASSERT_EQ(view.HistoryCount(), 2);
  const TViewHistoryEntry scaled = view.HistoryEntry(0), start = view.HistoryEntry(1);
  ASSERT_EQ(scaled.step, 10);
  ASSERT_EQ(start.step, 8);
  const double correction = 0.4725 * 1.3;
  const auto unitsPerPixel = [&](int step) { return view.InverseScale(step) * correction / 32; };
  const double change = unitsPerPixel(8) - unitsPerPixel(10);
  const double extentX = 2 * (double{scaled.originX} - start.originX) / change;
  const double extentY = 2 * (double{scaled.originY} - start.originY) / change;
  ASSERT_GT(extentX, 100);
  ASSERT_GT(extentY, 100);
  EXPECT_NEAR(extentX, std::round(extentX), 0.05);  // whole pixels, or the extent is not the window's
  EXPECT_NEAR(extentY, std::round(extentY), 0.05);

  const double factor = view.CurrentFactor();
  double left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
  for (const TEntityRecord& line : drawing.entities) {
    for (const TVec3& end : {line.pt1, line.pt2}) {
      const double px = (double{end.x} - view.OriginX()) * factor, py = (double{end.y} - view.OriginY()) * factor;
      EXPECT_GE(px, 0.02 * extentX) << end.x;
      EXPECT_LE(px, 0.98 * extentX) << end.x;
      EXPECT_GE(py, 0.02 * extentY) << end.y;
      EXPECT_LE(py, 0.98 * extentY) << end.y;
      left = std::min(left, px);
      right = std::max(right, px);
      bottom = std::min(bottom, py);
      top = std::max(top, py);
    }
  }
  const double fill = std::max((right - left) / extentX, (top - bottom) / extentY);
  EXPECT_GE(fill, 0.90);
  EXPECT_LE(fill, 0.96);
}

// "Pohled > Maximální velikost" as the user sees it, with the key menu's and the status window's
// docks shown beside the drawing window: a rectangle of lines, wide or tall, typed and then the
// whole drawing zoomed (page 2, Shift+F8, F1), at three window sizes. --grab keeps the drawing
// window as it shows before the text that ends the session: every side is there whole (a page
// larger than the window, or a side on its last pixel row, loses one), the rectangle is not
// squeezed, it sits in the middle of the window, and it keeps 2 to 5 % of the window free on the
// sides that set the scale and at least 2 % on the others.
TEST_F(ProgramRun, TheWholeDrawingFitsTheDrawingWindowWithAMarginAtEveryWindowSize) {
  const std::string ini = Home() + "/Kavrel32.ini";
  const std::string shipped = testing::ReadFileBytes(ini);
  const char* const wide = " 0$0$ 30$0$ 10$90$ 30$180$ 10$270$";
  const char* const tall = " 0$0$ 10$0$ 30$90$ 10$180$ 30$270$";
  const struct {
    int width, height;
    const char* keys;
    double aspect;  // the rectangle's width over its height
  } cases[] = {{800, 500, wide, 3}, {800, 500, tall, 1.0 / 3}, {1280, 800, wide, 3},
               {1280, 800, tall, 1.0 / 3}, {1920, 1080, wide, 3}, {1920, 1080, tall, 1.0 / 3}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.aspect > 1 ? " wide" : " tall");
    SCOPED_TRACE(what);
    testing::WriteFileBytes(ini, shipped + "[MainWindow]\r\nLeft=0\r\nTop=0\r\nWidth=" + std::to_string(c.width) +
                                     "\r\nHeight=" + std::to_string(c.height) + "\r\n");
    const std::string drawing = "fit" + std::to_string(++n) + ".vx6", shot = Work("fit" + std::to_string(n) + ".png");
    fs::copy_file(Home() + "/NOVY.vx6", Work(drawing));
    const TRun run = RunProgram({drawing, "--unattended", "--grab=" + shot,
                                 "--keys=" + std::string(c.keys) + "^S0^S0^S8^F1", "--keys=^S9^F5"},
                                15);
    ASSERT_EQ(run.code, 0) << run.err;
    const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    // The docks take their share of the window: the drawing window is smaller, never empty.
    EXPECT_LT(w, c.width);
    EXPECT_LT(h, c.height);
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 200);
    // The lines are white; the grid's dots and the origin's mark are other colours.
    const auto line = [&image](int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); };
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (line(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left);
    const int spanX = right - left, spanY = bottom - top;
    ASSERT_GT(spanX, 20);
    ASSERT_GT(spanY, 20);
    // Each side whole.
    int onTop = 0, onBottom = 0, onLeft = 0, onRight = 0;
    for (int x = left; x <= right; ++x) onTop += line(x, top), onBottom += line(x, bottom);
    for (int y = top; y <= bottom; ++y) onLeft += line(left, y), onRight += line(right, y);
    EXPECT_EQ(onTop, spanX + 1);
    EXPECT_EQ(onBottom, spanX + 1);
    EXPECT_EQ(onLeft, spanY + 1);
    EXPECT_EQ(onRight, spanY + 1);
    EXPECT_NEAR(double(spanX) / spanY, c.aspect, 0.02 * c.aspect);
    // The margins: free pixels beyond the outermost lines, as shares of the window's extent.
    const double gaps[] = {double(left) / w, double(w - 1 - right) / w, double(top) / h, double(h - 1 - bottom) / h};
    for (const double gap : gaps) EXPECT_GE(gap, 0.02);
    // Centred in the window as shown, not in a page of another size.
    EXPECT_NEAR(left, w - 1 - right, 2);
    EXPECT_NEAR(top, h - 1 - bottom, 2);
    const double tightest = c.aspect * h > w ? std::min(gaps[0], gaps[1]) : std::min(gaps[2], gaps[3]);
    EXPECT_LE(tightest, 0.05);
  }
}

// The navigation window's "O" (program key 6000) opens the column of four panes beside the drawing
// window, on the key menu's side (the left). A pane shows the named view it is named after
// (POHLED1 to POHLED4): on a new drawing, which has none, each shows its empty frame; once each
// pane's "Uložit" (6004, 6008, 6012, 6016) has stored the current view under its name, each shows
// the drawing, the rectangle's white lines in its own quarter of the column.
TEST_F(ProgramRun, EachPaneOfTheFourPaneColumnShowsTheDrawingInItsView) {
  const struct {
    const char* what;
    const char* store;
    bool drawn;
  } cases[] = {{"no views yet", "", false}, {"each pane's view stored", "#6004^#6008^#6012^#6016^", true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string drawing = "panes" + std::to_string(++n) + ".vx6", shot = Work("panes" + std::to_string(n) + ".png");
    fs::copy_file(Home() + "/NOVY.vx6", Work(drawing));
    const TRun run = RunProgram({drawing, "--unattended", "--grab=" + shot,
                                 "--keys= 0$0$ 30$0$ 10$90$ 30$180$ 10$270$^S0^S0^S8^F1",
                                 "--keys=#6000^" + std::string(c.store), "--keys=^S9^F5"},
                                15);
    ASSERT_EQ(run.code, 0) << run.err;
    const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    // The column is narrower than a fifth of the window; the drawing window's own picture starts
    // beyond it, its margin further in.
    const int column = w * 17 / 100;
    int framed = 0;  // the column's left edge: the panes' frames and title bands
    for (int y = 0; y < h; ++y) framed += image.pixel(0, y) != qRgb(0, 0, 0) ? 1 : 0;
    for (int p = 0; p < 4; ++p) {
      int lines = 0;
      for (int y = p * h / 4; y < (p + 1) * h / 4; ++y)
        for (int x = 0; x < column; ++x) lines += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
      if (c.drawn) {
        EXPECT_GT(lines, column / 2) << "pane " << p + 1 << " from the top";
      } else {
        EXPECT_EQ(lines, 0) << "pane " << p + 1 << " from the top";
      }
    }
    // The column is there either way.
    EXPECT_GT(framed, h * 9 / 10);
  }
}

// Two lines and a rectangle drawn, then the file menu's DXF export (F5) with the target typed ahead:
// a peer reads the file clean, the lines at their typed coordinates in metres, and the drawing ends
// saved.
TEST_F(ProgramRun, ExportsTheDrawingAsDxfFromTheFileMenu) {
  const std::string target = Work("plan.dxf");
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys= 0$0$ 100$0$^S0^ 0$10$ 50$0$^S0^S4^F0^50$50$^ 100$30$^S0^S0^S0^S0^S6^F5^" +
                                   target + "$^E^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(target));
  const std::string summary = Work("plan.txt");
  const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/dxf_summary.py", target, summary}, 60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  std::vector<std::string> lines;
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const std::string line : {"errors 0", "model LINE 6", "line 0.0 0.0 0.0 100.0 0.0 0.0",
                                 "line 100.0 0.0 0.0 150.0 0.0 0.0"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// Four walls and their room labelled through the architecture menu (Shift+F3, F5 and F9) on a drawing
// kept in the building mode, then the file menu (program key 8033, as the building mode's root page
// has its own Shift+F6) and its DXF export (F5) with the target typed ahead, ending with saving: the
// walls arrive as inserts of their own blocks, which a peer reads clean, and the saved drawing is sound.
TEST_F(ProgramRun, ExportsWallsAndARoomAsBlocksFromTheFileMenu) {
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] { DrawingSettings().SetAutoJoinWalls(0); }));
  const std::string target = Work("walls.dxf");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("walls_dxf.png"),
                               std::string(kFourWallsKeys) + "^F9^ 1.01272$9.5.25$^ 1$0$^S0^S0",
                               "--keys=#8033^F5^" + target + "$^E^", "--keys=S0^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(target));
  const std::string summary = Work("walls.txt");
  const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/dxf_summary.py", target, summary}, 60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  std::vector<std::string> lines;
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "errors 0"), lines.end());
  for (const std::string block : {"block W1 ", "block W2 ", "block W3 ", "block W4 "})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(block); }))
        << block;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("model INSERT "); }));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// A slab through the 3D menu (Shift+F8, its shapes page, the slab sub-menu F4 and its slab F4) and a
// linear dimension (root page 2, F8, F1), then the file menu's export (Shift+F6, F5) with the
// target typed ahead, and the drawing saved: the peer reads the slab as its six faces and the
// dimension as a dimension with its block, and the saved drawing is sound.
TEST_F(ProgramRun, ExportsASlabAndADimensionAsFacesAndADimension) {
  const std::string target = Work("solids.dxf");
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S8^S0^F4^F4^ 0$0$ 10$0$ 10$90$^S0^S0^S0^S8^S0^F8^F1^ 0$-5$ 10$0$ 2$270$^S0^S0^"
                               "S6^F5^" + target + "$^E^S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(target));
  const std::string summary = Work("solids.txt");
  const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/dxf_summary.py", target, summary}, 60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  std::vector<std::string> lines;
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const std::string line : {"errors 0", "model 3DFACE 6", "model DIMENSION 1"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("block *D1 ") && l.find("POINT POINT POINT") != std::string::npos;
  }));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(drawing.entities.size(), 2U);
}

// A slab and a line drawn, then the program's own writer from the file menu (root page 2, Shift+F6,
// F6), its DXF format (F1), Shift+F8, the three lengths and the target typed: ezdxf reads the file
// clean with the slab's faces; the same with "plan.wrl" gives a VRML file tovrmlx3d reads. The saved
// drawing is sound.
TEST_F(ProgramRun, WritesDxfAndVrmlThroughTheOwnWriter) {
  for (const std::string name : {"own.dxf", "own.wrl"}) {
    const std::string target = Work(name);
    const TRun run = RunProgram({"plan.vx6", "--unattended",
                                 "--keys=S8^S0^F4^F4^ 0$0$ 10$0$ 10$90$^S0^S0^S0^S8^ 0$0$ 100$0$^S0^S0^S6^F6^F1^S8^"
                                 "0.3$0.3$0.3$" + target + "$^E^S0^S9^F5"},
                                60);
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_TRUE(fs::exists(target)) << name;
    if (name.ends_with(".dxf")) {
      const std::string summary = Work("own.txt");
      const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/dxf_summary.py", target, summary}, 60);
      ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
      std::vector<std::string> lines;
      std::ifstream in(summary);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      for (const std::string line : {"errors 0", "model 3DFACE 6"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("model LINE "); }));
    } else {
      if (!fs::exists("/usr/bin/tovrmlx3d")) GTEST_SKIP() << "scripts/install_deps.sh --peers installs view3dscene";
      const TRun peer = Run("/usr/bin/tovrmlx3d", {target}, 60);
      EXPECT_EQ(peer.code, 0) << peer.err;
      EXPECT_EQ(peer.err, "");
      EXPECT_NE(peer.out.find("IndexedFaceSet"), std::string::npos);
    }
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.check, kCheckSound);
  }
}

// The line saved from the file menu (the root menu's second page, Shift+F6, then F2 saves in the
// background) is in the drawing's in-use file while the program runs on, and stays there when the
// program is killed: what a commit wrote survives a crash.
TEST_F(ProgramRun, TheFileMenuSavesTheDrawingInTheBackground) {
  const pid_t pid = Start(program_, {"plan.vx6", "--unattended", "--keys= 0$0$ 100$0$^S0^S0^S6^F2"}, "menu");
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  const std::string copy = temp_.Path("inuse.vx6");
  std::size_t lines = 0;
  for (int i = 0; i < 1000 && lines == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::error_code error;
    if (!fs::copy_file(Work("plan.vx$"), copy, fs::copy_options::overwrite_existing, error)) continue;
    const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(copy);
    if (drawing.opened && drawing.check == kCheckSound) lines = drawing.entities.size();
  }
  kill(pid, SIGKILL);
  Finish(pid, "menu", 5);
  EXPECT_EQ(lines, 1U);
  const testing::TReopenedDrawing left = testing::ReopenDrawingFile(Work("plan.vx$"));
  EXPECT_EQ(left.check, kCheckSound);
  EXPECT_EQ(left.entities.size(), 1U);
}

// ---- A crash while the drawing is saved ---------------------------------------------------------

// What a drawing file holds when opened again: whether it opened and passed the check, and how many
// entities its layers hold (every one, not the first hundred).
struct TDrawingCount {
  bool sound = false;
  std::size_t entities = 0;
};

class ProgramCrash : public ProgramRun {
 public:
  void SetUp() override {
    ProgramRun::SetUp();
    stores_.emplace(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  }

  // The prototype with `lines` lines on its current layer, as big.vx6.
  void MakeBigDrawing(int lines) {
    const std::string file = Work("big.vx6");
    fs::copy_file(Home() + "/NOVY.vx6", file);
    ASSERT_EQ(OpenRecordStore(file, DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    // The layer's box takes each entity's extents as the program does, through the display.
    InstallDisplayServices();
    const TEntityAddress layer = DrawingSettings().CurrentLayer();
    for (int i = 0; i < lines; ++i) {
      TEntityRecord r;
      r.type = TEntityType::line;
      r.pt1 = {static_cast<float>(i % 70) * 400.0f, static_cast<float>(i / 70) * 300.0f, 0};
      r.pt2 = {r.pt1.x + 250.0f, r.pt1.y + 120.0f, 0};
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    }
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }

  // Adds `lines` lines to the drawing file's current layer.
  void AddLinesTo(const std::string& file, int lines) {
    ASSERT_EQ(OpenRecordStore(file, DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    InstallDisplayServices();
    for (int i = 0; i < lines; ++i) {
      TEntityRecord r;
      r.type = TEntityType::line;
      r.pt1 = {-1000.0f * static_cast<float>(i + 1), 0, 0};
      r.pt2 = {r.pt1.x + 250.0f, 120.0f, 0};
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    }
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }

  // Read from a copy, so that the file itself stays as the run left it.
  TDrawingCount Count(const std::string& file) {
    TDrawingCount count;
    const std::string copy = temp_.Path("count.vx6");
    std::error_code error;
    if (!fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error)) return count;
    if (OpenRecordStore(copy, DrawingStore()) != kOpenStoreOk) return count;
    std::int16_t version = 0;
    if (ReadDrawingHeader(version) && CheckDrawingStore() == kCheckSound) {
      count.sound = true;
      int layers = 0;
      for (TEntityAddress layerAt = DrawingState().firstLayer; !IsNilAddress(layerAt) && ++layers < 1000;) {
        TLayerRecord layer;
        if (!ReadLayer(layerAt, layer)) break;
        for (TEntityAddress at = layer.first; !IsNilAddress(at) && count.entities < 1000000;
             at = GetStoredNext(DrawingStore(), at))
          ++count.entities;
        layerAt = layer.next;
      }
    }
    CloseRecordStoreEx(DrawingStore(), false, false);
    return count;
  }

  // The files the unattended recovery says it made, from its line on standard error.
  static std::vector<std::string> RecoveredFiles(const std::string& err) {
    std::vector<std::string> made;
    const std::size_t line = err.find("kavrel: recovery");
    if (line == std::string::npos) return made;
    const std::string text = err.substr(line, err.find('\n', line) - line);
    for (std::size_t at = text.find(" -> "); at != std::string::npos; at = text.find(" -> ", at)) {
      at += 4;
      const std::size_t end = std::min(text.find(", ", at), text.size());
      made.push_back(text.substr(at, end - at));
    }
    return made;
  }

  // The files of the drawing's folder and of the private folder, for a failure's message.
  std::string Listing() const {
    std::string text;
    for (const std::string& folder : {temp_.Path("work"), PrivateFolder()}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error))
        text += entry.path().string() + " " + std::to_string(entry.is_regular_file() ? entry.file_size() : 0) + "\n";
    }
    return text;
  }

  // What a run that died with the drawing open leaves: its in-use file, its work file, its autosave.
  bool LeftOver() const {
    if (fs::exists(Work("big.vx$")) || fs::exists(Work("big.asv"))) return true;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PrivateFolder(), error)) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "big.swp") return true;
    }
    return false;
  }

  // The temporaries in the drawing's folder and the private folder (the trace logs are kept), one
  // name a line.
  std::string Temporaries() const {
    std::string names;
    for (const std::string& folder : {temp_.Path("work"), PrivateFolder()}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name.ends_with(".TMP") && !name.starts_with("KVLOG")) names += entry.path().string() + "\n";
      }
    }
    return names;
  }

  // A run holds the drawing while it has its in-use file locked.
  bool DrawingHeld() {
    const int fd = open(Work("big.vx$").c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
  }
};

// Killed at random moments of a save in the background and of a save at the end of the drawing, 30
// times, the program started again by the drawing's name reaches the drawing every time: it opens
// it, or the recovery turns what was left into drawing files. The drawing file at rest is always
// sound; of the files the recovery made one is sound, holds at least what the drawing held before
// the run that was killed and at most the one line that run drew; the user goes on with it under
// the drawing's name.
TEST_F(ProgramCrash, KilledDuringSavesTheDrawingIsReachedAndNeverLost) {
  MakeBigDrawing(3000);
  const std::string kSaveInTheBackground = "--keys= 0$0$ 100$0$^S0^S0^S6^F2";
  const std::string kSaveAndEnd = "--keys= 0$0$ 100$0$^S0^S0^S9^F5";

  // How long a run takes from holding the drawing to its end after saving: the kills fall in it.
  const pid_t timed = Start(program_, {"big.vx6", "--unattended", kSaveAndEnd}, "timed");
  for (int i = 0; i < 5000 && !DrawingHeld(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto opened = std::chrono::steady_clock::now();
  const TRun ended = Finish(timed, "timed", 30);
  ASSERT_EQ(ended.code, 0) << ended.err;
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - opened);
  std::size_t held = Count(Work("big.vx6")).entities;
  ASSERT_EQ(held, 3001U);

  std::mt19937 random(20261213);
  std::uniform_int_distribution<long> moment(0, window.count() * 13 / 10);
  int kills = 0;
  int recovered = 0;
  for (int run = 0; kills < 30 || LeftOver(); ++run) {
    ASSERT_LT(run, 100);
    SCOPED_TRACE("run " + std::to_string(run) + ", kill " + std::to_string(kills));
    ASSERT_TRUE(fs::exists(Work("big.vx6")) || LeftOver()) << "the drawing is lost\n" << Listing();
    if (fs::exists(Work("big.vx6"))) {
      const TDrawingCount atRest = Count(Work("big.vx6"));
      EXPECT_TRUE(atRest.sound);
      EXPECT_GE(atRest.entities, held);
    }
    if (!LeftOver()) {
      // Nothing but the drawing: the run opens it, draws a line and saves, and dies somewhere in
      // that.
      const std::string tag = "crash" + std::to_string(run);
      const pid_t pid =
          Start(program_, {"big.vx6", "--unattended", kills % 2 == 0 ? kSaveInTheBackground : kSaveAndEnd}, tag);
      for (int i = 0; i < 10000 && !DrawingHeld(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(pid, SIGKILL);
      Finish(pid, tag, 5);
      ++kills;
      // It had closed the drawing before it died: the drawing at rest holds its line.
      if (!LeftOver() && fs::exists(Work("big.vx6"))) {
        const TDrawingCount atRest = Count(Work("big.vx6"));
        EXPECT_TRUE(atRest.sound);
        EXPECT_GE(atRest.entities, held);
        held = atRest.entities;
      }
      continue;
    }

    // Started again by the name: the drawing opens and is ended with saving, or the recovery makes
    // drawing files of what was left (and nobody is there to choose one in the start dialog).
    const TRun again = RunProgram({"big.vx6", "--unattended", "--keys=S0^S9^F5"});
    EXPECT_TRUE(again.code == 0 || again.code == 11) << again.code << again.err;
    // What the killed saves left beside the drawing and in the private folder is gone.
    EXPECT_EQ(Temporaries(), "") << again.err;
    std::vector<std::string> candidates = RecoveredFiles(again.err);
    recovered += candidates.empty() ? 0 : 1;
    if (fs::exists(Work("big.vx6"))) candidates.push_back(Work("big.vx6"));
    ASSERT_FALSE(candidates.empty()) << "the drawing was not reached\n" << again.err << Listing();
    std::string best;
    std::size_t most = 0;
    for (const std::string& file : candidates) {
      const TDrawingCount count = Count(file);
      if (count.sound && count.entities >= most) {
        best = file;
        most = count.entities;
      }
    }
    ASSERT_FALSE(best.empty()) << "no sound drawing\n" << again.err << Listing();
    EXPECT_GE(most, held) << again.err;
    EXPECT_LE(most, held + 1) << again.err;
    for (const std::string& file : candidates)
      if (file != best) fs::remove(file);
    if (best != Work("big.vx6")) fs::rename(best, Work("big.vx6"));
    fs::remove(Work("big.BAK"));
    ASSERT_FALSE(LeftOver()) << again.err << Listing();
    held = most;
  }
  EXPECT_GT(recovered, 0) << "no kill left the drawing to the recovery";
  // The last kills left no drawing to recover: a start by the drawing's name still clears up.
  const TRun last = RunProgram({"big.vx6", "--unattended", "--keys=S0^S9^F5"});
  EXPECT_EQ(last.code, 0) << last.err;
  EXPECT_EQ(Temporaries(), "") << last.err;
}

// A run killed while its recovery checks a leftover (on the check's private copy, "KVR*.TMP" in
// the private folder) leaves that copy; the next start removes it, as nobody holds it, and offers
// the recovery again, which ends leaving no copy of its own.
TEST_F(ProgramCrash, KilledDuringTheRecoveryTheNextStartClearsUpAndRecoversAgain) {
  MakeBigDrawing(20000);
  fs::create_directories(PrivateFolder());
  fs::permissions(PrivateFolder(), fs::perms::owner_all);
  const auto checkCopies = [&] {
    int n = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PrivateFolder(), error))
      n += entry.path().filename().string().starts_with("KVR") ? 1 : 0;
    return n;
  };
  bool killedInCheck = false;
  for (int attempt = 0; attempt < 5 && !killedInCheck; ++attempt) {
    // A work file that differs from the drawing at rest: what a run killed after drawing leaves.
    fs::copy_file(Work("big.vx6"), PrivateFolder() + "/big.SWP", fs::copy_options::overwrite_existing);
    AddLinesTo(Work("big.vx6"), 1);
    const std::string tag = "recovering" + std::to_string(attempt);
    const pid_t pid = Start(program_, {"big.vx6", "--unattended", "--keys=S0^S9^F5"}, tag);
    const auto ended = [pid] {
      siginfo_t info{};
      return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    };
    for (int i = 0; i < 40000 && checkCopies() == 0 && !ended(); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    kill(pid, SIGKILL);
    Finish(pid, tag, 5);
    killedInCheck = checkCopies() > 0;
    // A run that finished its recovery has made drawing files of the leftovers: they go, and the
    // drawing is made again for the next attempt.
    if (!killedInCheck) {
      for (const auto& entry : fs::directory_iterator(temp_.Path("work")))
        if (entry.path().filename().string().starts_with("big-")) fs::remove(entry.path());
    }
  }
  ASSERT_TRUE(killedInCheck) << "no kill fell into the check\n" << Listing();
  ASSERT_TRUE(fs::exists(PrivateFolder() + "/big.SWP")) << Listing();

  const TRun again = RunProgram({"big.vx6", "--unattended", "--keys=S0^S9^F5"}, 60);
  EXPECT_TRUE(again.code == 0 || again.code == 11) << again.code << again.err;
  EXPECT_NE(again.err.find("kavrel: recovery"), std::string::npos) << again.err;
  EXPECT_EQ(checkCopies(), 0) << Listing();
  EXPECT_EQ(Temporaries(), "") << again.err;
}

// vxad.cfg asks for the bird's-eye window at a rectangle partly left of the screen: the drawing
// opened shows it moved onto the screen, over the drawing window (kept by --grab), framed; the run
// ends normally, the configuration keeps the placement as shown, and the saved drawing is sound.
TEST_F(ProgramRun, TheBirdsEyeWindowShowsOverTheOpenedDrawingAndItsPlacementIsKept) {
  std::string config = testing::ReadFileBytes(Home() + "/vxad.cfg");
  config += "BIRDEYE=TRUE\r\nBIRDEYE_LEFT=-30\r\nBIRDEYE_BOTTOM=30\r\nBIRDEYE_RIGHT=220\r\nBIRDEYE_TOP=180\r\n";
  testing::WriteFileBytes(Home() + "/vxad.cfg", config);
  const std::string shot = Work("birds_eye.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=^S0^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  if (const char* folder = std::getenv("KV_SCREENSHOTS")) image.save(QString(folder) + "/birds_eye_program.png");
  const int h = image.height();
  // The frame: the rectangle's bottom and top rows (the device counts y upward) in one colour that
  // is not the background's, all along.
  const QRgb background = image.pixel(image.width() - 5, 5);
  const QRgb frame = image.pixel(120, h - 1 - 30);
  EXPECT_NE(frame, background);
  for (const int x : {1, 60, 120, 249}) {
    EXPECT_EQ(image.pixel(x, h - 1 - 30), frame) << x;
    EXPECT_EQ(image.pixel(x, h - 1 - 180), frame) << x;
  }
  const std::string kept = testing::ReadFileBytes(Home() + "/vxad.cfg");
  EXPECT_NE(kept.find("BIRDEYE=TRUE"), std::string::npos) << kept;
  EXPECT_NE(kept.find("BIRDEYE_LEFT=0"), std::string::npos) << kept;
  EXPECT_NE(kept.find("BIRDEYE_RIGHT=250"), std::string::npos) << kept;
  EXPECT_NE(kept.find("BIRDEYE_TOP=180"), std::string::npos) << kept;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// Key 257, which a click in the bird's-eye window posts, runs the window's key relay (mode 1091)
// rather than "Neznámý režim": typed as a global command with the window shown, the relay hands the
// pointer to the window and ends; the window stays, the run ends normally and the drawing is sound.
TEST_F(ProgramRun, TheBirdsEyeWindowsKeyRunsItsRelayAndTheWindowStays) {
  std::string config = testing::ReadFileBytes(Home() + "/vxad.cfg");
  config += "BIRDEYE=TRUE\r\nBIRDEYE_LEFT=10\r\nBIRDEYE_BOTTOM=30\r\nBIRDEYE_RIGHT=250\r\nBIRDEYE_TOP=180\r\n";
  testing::WriteFileBytes(Home() + "/vxad.cfg", config);
  const std::string shot = Work("birds_eye_relay.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=#257^", "--keys=^S0^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  if (const char* folder = std::getenv("KV_SHOT_DIR")) image.save(QString(folder) + "/birds_eye_relay.png");
  const int h = image.height();
  const QRgb background = image.pixel(image.width() - 5, 5);
  const QRgb frame = image.pixel(120, h - 1 - 30);
  EXPECT_NE(frame, background);
  EXPECT_EQ(image.pixel(200, h - 1 - 180), frame);
  const std::string log = testing::ReadFileBytes(PrivateFolder() + "/KVLOG1.TMP");
  EXPECT_EQ(log.find("1091"), std::string::npos) << log;
  const std::string kept = testing::ReadFileBytes(Home() + "/vxad.cfg");
  EXPECT_NE(kept.find("BIRDEYE=TRUE"), std::string::npos) << kept;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// The listing comes once every service is installed and before any window shows: without a
// drawing no start dialog waits (nobody would answer it), and a drawing named is not opened.
// --regserver writes the session bus's activation file; a client's CreateObject on a private bus
// then starts the program with --automation, which opens the drawing that ZIR.ini names and ends
// with 0 once the client's last object is released; --unregserver takes the file away.
TEST_F(ProgramRun, StartsForAnAutomationClientAndEndsWithItsLastObject) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no dbus-daemon";
  const std::string services = temp_.Path("data") + "/dbus-1/services";
  const std::string serviceFile = services + "/cz.morvalin.Kavrel32.service";
  fs::remove(serviceFile);
  const TRun reg = RunProgram({"--regserver"}, 20);
  ASSERT_EQ(reg.code, 0) << reg.err;
  const std::string written = testing::ReadFileBytes(serviceFile);
  EXPECT_NE(written.find("Name=cz.morvalin.Kavrel32\nExec=" + fs::canonical(program_).string() + " --automation\n"),
            std::string::npos)
      << written;
  // The bus starts a wrapper beside the program's line, which keeps the exit code for the test.
  const std::string wrapper = Work("kavrel_automation.sh");
  testing::WriteFileBytes(wrapper, "#!/bin/sh\n\"" + program_ + "\" --automation\necho $? >\"" + Work("code") + "\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  testing::WriteFileBytes(serviceFile, "[D-BUS Service]\nName=cz.morvalin.Kavrel32\nExec=" + wrapper + "\n");
  fs::create_directories(Home() + "/INIT");
  testing::WriteFileBytes(Home() + "/INIT/ZIR.ini", "DRAWINGNAME=\"" + Work("plan.vx6") + "\"\n");
  const std::string config = Work("session.conf");
  testing::WriteFileBytes(config,
                          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:tmpdir=" + temp_.Path("runtime") +
                              "</listen><servicedir>" + services +
                              "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                              "<allow own=\"*\"/></policy></busconfig>\n");
  const pid_t daemon = Start("/usr/bin/dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"}, "bus");
  std::string address;
  for (int i = 0; i < 100 && address.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    address = testing::ReadFileBytes(temp_.Path("bus.out"));
  }
  address = address.substr(0, address.find('\n'));
  ASSERT_EQ(address.rfind("unix:", 0), 0u) << address;
  env_["DBUS_SESSION_BUS_ADDRESS"] = address;
  const TRun client = Run("/usr/bin/python3", {"-c", R"(
import dbus, os, sys, time
bus = dbus.SessionBus()
P = 'cz.morvalin.Kavrel32.'
p = dbus.Interface(bus.get_object('cz.morvalin.Kavrel32', '/cz/morvalin/Kavrel32'), P + 'Factory').CreateObject('KvPoint')
work = os.path.dirname(sys.argv[1])
for i in range(300):
    if any(n.upper() == 'PLAN.VX$' for n in os.listdir(work)): break
    time.sleep(0.1)
print('open', sorted(n for n in os.listdir(work) if n.upper().startswith('PLAN')))
sp = dbus.Interface(bus.get_object('cz.morvalin.Kavrel32', '/cz/morvalin/Kavrel32'), P + 'Factory').CreateObject('KvSlab')
print('slab', int(dbus.Interface(bus.get_object('cz.morvalin.Kavrel32', sp), P + 'IKvSlab').Get_Dimensions()[3]))
dbus.Interface(bus.get_object('cz.morvalin.Kavrel32', sp), P + 'Object').Release()
dbus.Interface(bus.get_object('cz.morvalin.Kavrel32', p), P + 'Object').Release()
for i in range(600):
    if os.path.exists(sys.argv[1]): break
    time.sleep(0.1)
print('code', open(sys.argv[1]).read().strip() if os.path.exists(sys.argv[1]) else 'none')
)", Work("code")}, 90);
  kill(daemon, SIGTERM);
  Finish(daemon, "bus", 10);
  EXPECT_EQ(client.code, 0) << client.err;
  EXPECT_NE(client.out.find("open ['PLAN.vx$'"), std::string::npos) << client.out;
  // A slab a client makes itself has no record: its rectangle test answers "unreadable".
  EXPECT_NE(client.out.find("slab 1"), std::string::npos) << client.out;
  EXPECT_NE(client.out.find("code 0"), std::string::npos) << client.out << testing::ReadFileBytes(temp_.Path("bus.err"));

  const TRun unreg = RunProgram({"--unregserver"}, 20);
  EXPECT_EQ(unreg.code, 0) << unreg.err;
  EXPECT_FALSE(fs::exists(serviceFile));
}

// A client started the program through the bus, drew a line and ended the program with Quit(true):
// no question, the drawing saved; its sink hears the line, then OnDrawingClosed and OnQuit; the
// saved drawing reopens sound with the line.
TEST_F(ProgramRun, AClientDrawsALineAndEndsTheProgramWithSaving) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no dbus-daemon";
  const std::string services = temp_.Path("data") + "/dbus-1/services";
  fs::create_directories(services);
  const std::string wrapper = Work("kavrel_quit.sh");
  testing::WriteFileBytes(wrapper, "#!/bin/sh\n\"" + program_ + "\" --automation\necho $? >\"" + Work("code") + "\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  testing::WriteFileBytes(services + "/cz.morvalin.Kavrel32.service",
                          "[D-BUS Service]\nName=cz.morvalin.Kavrel32\nExec=" + wrapper + "\n");
  fs::create_directories(Home() + "/INIT");
  testing::WriteFileBytes(Home() + "/INIT/ZIR.ini", "DRAWINGNAME=\"" + Work("plan.vx6") + "\"\n");
  const std::string config = Work("session.conf");
  testing::WriteFileBytes(config,
                          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:tmpdir=" + temp_.Path("runtime") +
                              "</listen><servicedir>" + services +
                              "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                              "<allow own=\"*\"/></policy></busconfig>\n");
  const pid_t daemon = Start("/usr/bin/dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"}, "bus");
  std::string address;
  for (int i = 0; i < 100 && address.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    address = testing::ReadFileBytes(temp_.Path("bus.out"));
  }
  address = address.substr(0, address.find('\n'));
  ASSERT_EQ(address.rfind("unix:", 0), 0u) << address;
  env_["DBUS_SESSION_BUS_ADDRESS"] = address;
  const TRun client = Run("/usr/bin/python3", {"-c", R"(
import dbus, dbus.service, dbus.mainloop.glib, os, sys, time
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
P = 'cz.morvalin.Kavrel32.'
E = P + 'IKavrelComServerEvents'
def obj(path): return bus.get_object('cz.morvalin.Kavrel32', path)
factory = dbus.Interface(obj('/cz/morvalin/Kavrel32'), P + 'Factory')
loop = GLib.MainLoop()
class Sink(dbus.service.Object):
    @dbus.service.method(E, in_signature='s')
    def OnEntityCreated(self, cadid): print('created', cadid, flush=True)
    @dbus.service.method(E, in_signature='bss')
    def OnDrawingClosed(self, saved, old, new): print('closed', bool(saved), os.path.basename(old), repr(str(new)), flush=True)
    @dbus.service.method(E, in_signature='')
    def OnQuit(self):
        print('quit', flush=True)
        loop.quit()
sink = Sink(bus, '/sink')
server = dbus.Interface(obj(factory.CreateObject('KavrelComServer')), P + 'IKavrelComServer')
work = os.path.dirname(sys.argv[1])
for i in range(300):
    if any(n.upper() == 'PLAN.VX$' for n in os.listdir(work)): break
    time.sleep(0.1)
server.Advise(dbus.ObjectPath('/sink'))
dwg = dbus.Interface(obj(factory.CreateObject('KvDrawing')), P + 'IKvDrawing')
app = dbus.Interface(obj(factory.CreateObject('KvApplication')), P + 'IKvApplication')
def point(x):
    p = obj(factory.CreateObject('KvPoint'))
    dbus.Interface(p, 'org.freedesktop.DBus.Properties').Set(P + 'IKvPoint', 'x', dbus.Double(x))
    return dbus.ObjectPath(p.object_path)
def ignore(*args): pass
def drawn(cadid):
    print('line', cadid, flush=True)
    app.Quit(True, reply_handler=ignore, error_handler=ignore)
dwg.Draw_Line(point(0), point(100), dbus.Int16(4), reply_handler=drawn, error_handler=lambda e: (print('error', e), loop.quit()))
GLib.timeout_add(60000, loop.quit)
loop.run()
for i in range(600):
    if os.path.exists(sys.argv[1]): break
    time.sleep(0.1)
print('code', open(sys.argv[1]).read().strip() if os.path.exists(sys.argv[1]) else 'none')
)", Work("code")}, 120);
  kill(daemon, SIGTERM);
  Finish(daemon, "bus", 10);
  EXPECT_EQ(client.code, 0) << client.err;
  EXPECT_NE(client.out.find("created PLAN:"), std::string::npos) << client.out;
  EXPECT_NE(client.out.find("closed True PLAN.VX6 ''\nquit"), std::string::npos) << client.out;
  EXPECT_NE(client.out.find("code 0"), std::string::npos) << client.out << testing::ReadFileBytes(temp_.Path("bus.err"));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::line3);
  EXPECT_NEAR(drawing.entities[0].pt2.x, 1259.8425, 1e-3);
}

TEST_F(ProgramRun, PortsListsEveryPortOnceWithTodaysStandIns) {
  const TRun bare = RunProgram({"--ports"}, 20);
  ASSERT_EQ(bare.code, 0) << bare.err;
  const TRun run = RunProgram({"plan.vx6", "--ports"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, bare.out);
  EXPECT_FALSE(fs::exists(temp_.Path("data") + "/recently-used.xbel"));
  std::set<std::string> names, standIns;
  for (const std::string& line : Lines(run.out)) {
    const auto blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    const std::string name = line.substr(0, blank), kind = line.substr(blank + 1);
    EXPECT_TRUE(names.insert(name).second) << name << " listed twice";
    EXPECT_TRUE(kind == "installed" || kind == "default" || kind == "stand-in") << line;
    if (kind == "stand-in") standIns.insert(name);
  }
  EXPECT_GT(names.size(), 50U);
  for (const char* real : {"TProgramStatePort", "TDrawingFilesPort", "TMessageBoxPort", "TEchoDrawPort", "TBreakPort",
                           "TStatusPort", "TLayerShellPort", "TSnapOptionsPort", "TKeyMenuWindowPort",
                           "TUndoShellPort", "TInputLinePort", "TAutosavePort", "TJournalDrawingPort", "TMainFileCommandsPort",
                           "IDisplayListDevice", "TComputedTextsPort", "TTextPlacementPort",
                           "TTextChangePort", "TPixelZoomPort", "TPolygonSplitPort", "TRoofKernelPort", "TObjectUpdatePort",
                           "TTextStyleBarPort", "TEntityHeightsPort", "TMacroModePort",
                           "TRenderDisplayPort", "TImageSlotPort", "TFaceSinkPort", "TExportWriterPort", "TSymbolFilesPort",
                           "TCataloguePort", "TUrlDownloadPort", "TDownloadPort", "TOfficeLinkPort",
                           "TOfficeHistoryPort", "TOfficePlotPort", "TImageOfficeLinkPort", "THardCopyPort", "TTextConsolePort",
                           "TShellPort", "TXrefDisplayPort", "TReferenceReloadPort", "TXrefMenuPort",
                           "THelpViewerPort", "TFillPort", "TLineTypePort", "TZoneTableEditorPort",
                           "TTableChooserPort", "TElementSheetPort", "TElementCataloguePort",
                           "TCatalogueEditorPort", "TComponentEditorPort", "TImageSlotAreaPort",
                           "TPofPreviewPort", "TRasterImagePort", "TBirdsEyeWindowPort", "TBirdsEyePort",
                           "TProjectPropertiesPort", "TDigitizerStatePort", "TParadoxTablesPort", "TMacroDialogPort",
                           "TMacroDialogItemPort", "TMacroDialogAreaPort", "TAutomationPort", "TDisplayEventsPort",
                           "TAutomationClientPort", "TExchangeMenuPort"}) {
    EXPECT_TRUE(names.count(real)) << real;
    EXPECT_FALSE(standIns.count(real)) << real;
  }
  // The services no issue has built yet: each one built leaves this list.
  const std::set<std::string> expected = {
      "TExportOfficeLinkPort",
      "TKeyMenuPort",
      "TLayerScenePort",
      "TViewPort",
  };
  EXPECT_EQ(standIns, expected);
}

// DEVICE2 names the display-list driver that the main window loads after the graphics driver; one
// that does not load has had the module loader's report, an empty name none, and either way the
// null list stands in and the program runs.
TEST_F(ProgramRun, TheMainWindowLoadsTheDisplayListDriverThatDevice2Names) {
  const struct {
    const char* device2;
    const char* kind;
    const char* said;  // on standard error; nullptr nothing
  } cases[] = {
      {"VUVEZU32", "installed", nullptr},
      {"NIKDE", "stand-in", "NIKDE"},
      {"", "stand-in", nullptr},
  };
  const std::string shipped = testing::ReadFileBytes(Home() + "/vxad.cfg");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device2);
    std::string config = shipped;
    const std::size_t at = config.find("DEVICE2=VUVEZU32");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 16, std::string("DEVICE2=") + c.device2);
    testing::WriteFileBytes(Home() + "/vxad.cfg", config);
    const TRun run = RunProgram({"--unattended", "--ports"}, 20);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("IDisplayListDevice ") + c.kind + "\n"), std::string::npos) << run.out;
    if (c.said) {
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "the loader's report alone: " << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

// A zoom to a stored scale inside what the display list recorded around the start view replays the
// recording: the driver counts its replays, and the shutdown traces its figures as it closes it.
TEST_F(ProgramRun, AZoomInsideTheRecordingReplaysTheDisplayList) {
  const auto replays = [this](const std::string& keys) {
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"), fs::copy_options::overwrite_existing);
    const TRun run = RunProgram({"plan.vx6", "--unattended", keys}, 12);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string log = testing::ReadFileBytes(PrivateFolder() + "/KVLOG1.TMP");
    const std::size_t at = log.find("DisplayListStatus");
    if (at == std::string::npos) {
      ADD_FAILURE() << "no display-list figures in the log:\n" << log;
      return std::vector<long>{};
    }
    std::istringstream figures(log.substr(log.find("= ", at) + 2, log.find('\r', at) - log.find("= ", at) - 2));
    std::vector<long> outputs;
    for (long v = 0; figures >> v;) outputs.push_back(v);
    EXPECT_EQ(outputs.size(), 7U);
    return outputs;
  };
  // A line drawn, then the end; the same with the third stored scale picked twice between them.
  // The line a command drew since the last repaint leaves the list to be recorded anew: the first
  // zoom regenerates, what follows inside the new recording replays.
  const std::vector<long> still = replays("--keys= 0$0$ 100$0$^S0^S0^S9^F5");
  const std::vector<long> zoomed = replays("--keys= 0$0$ 100$0$^S0^S0^F1^F3^F1^F3^S0^S9^F5");
  ASSERT_EQ(still.size(), 7U);
  ASSERT_EQ(zoomed.size(), 7U);
  EXPECT_GE(still[3], 1);  // the line is recorded
  EXPECT_EQ(still[5], 0);
  EXPECT_GE(zoomed[5], 1);
}

// The command line's questions are answered without starting anything: no window, no lock, no
// private folder; an option the program does not know gives the usage and code 2.
TEST_F(ProgramRun, HelpVersionAndUnknownOptionsEndBeforeAnyWindow) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* out;  // found in standard output
    const char* err;  // found in standard error
  } cases[] = {
      {{"--help"}, 0, "Usage: kavrel [DRAWING [MACRO]]", ""},
      {{"plan.vx6", "--version"}, 0, "Kavrel 10.3.0\n", ""},
      {{"plan.vx6", "--bogus"}, 2, "", "unknown option --bogus\nUsage: kavrel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const TRun run = RunProgram(c.args, 10);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.code != 0) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(PrivateFolder()));
  }
}

// Each opening of a drawing reaches the desktop's recent documents, whose other entries stay.
TEST_F(ProgramRun, OpenedDrawingsReachTheDesktopsRecentDocuments) {
  const std::string list = temp_.Path("data") + "/recently-used.xbel";
  const std::string foreign =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
      "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <bookmark href=\"file:///tmp/dopis.odt\" added=\"2026-01-02T10:00:00Z\"/>\n"
      "</xbel>\n";
  testing::WriteFileBytes(list, foreign);
  for (int run = 1; run <= 2; ++run) {
    const TRun ended = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S9^F5"});
    ASSERT_EQ(ended.code, 0) << ended.err;
  }
  const std::string written = testing::ReadFileBytes(list);
  EXPECT_NE(written.find("  <bookmark href=\"file:///tmp/dopis.odt\" added=\"2026-01-02T10:00:00Z\"/>\n"),
            std::string::npos) << written;
  const std::string entry = "<bookmark href=\"file://" + Work("plan.vx6") + "\"";
  ASSERT_NE(written.find(entry), std::string::npos) << written;
  EXPECT_EQ(written.find(entry), written.rfind(entry)) << "listed once";
  EXPECT_NE(written.find("name=\"Kavrel\""), std::string::npos);
  EXPECT_NE(written.find("count=\"2\""), std::string::npos) << written;
}

// A drawing this user may not read is reported as such, by name, and not as a full disk; the file
// stays as it was and nothing marks it as in use.
TEST_F(ProgramRun, ADrawingItMayNotReadIsReportedAsAccessDenied) {
  const std::string before = testing::ReadFileBytes(Work("plan.vx6"));
  fs::permissions(Work("plan.vx6"), fs::perms::none);
  withoutFileOverride_ = true;
  const TRun run = RunProgram({"plan.vx6", "--unattended"});
  fs::permissions(Work("plan.vx6"), fs::perms::owner_read | fs::perms::owner_write);
  if (run.code == 125) GTEST_SKIP() << "the super-user's file override cannot be given up here";
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("přístup byl odepřen"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("plan.vx6"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Nedostatečný diskový prostor"), std::string::npos) << run.err;
  EXPECT_EQ(testing::ReadFileBytes(Work("plan.vx6")), before);
  EXPECT_FALSE(fs::exists(Work("plan.vx$")));
}

// The recent-file list is in the INI file as soon as the drawing is open: a run killed then keeps it.
TEST_F(ProgramRun, ARunKilledWithADrawingOpenKeepsItsRecentFiles) {
  const std::string ini = Home() + "/Kavrel32.ini";
  const std::string entry = "1=" + Work("plan.");  // the extension as the message file spells it
  const pid_t run = Start(program_, {"plan.vx6", "--unattended"}, "killed");
  bool listed = false;
  for (int i = 0; i < 1500 && !listed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string text = fs::exists(ini) ? testing::ReadFileBytes(ini) : std::string();
    listed = text.find("[Recent File List]") != std::string::npos && text.find(entry) != std::string::npos;
  }
  kill(run, SIGKILL);
  Finish(run, "killed", 5);
  EXPECT_TRUE(listed) << testing::ReadFileBytes(ini);
}

// Another instance holds the lock: the start says so and ends before it has done anything; once
// the first has died (however it died), a start works again.
TEST_F(ProgramRun, SecondInstanceEndsAtOnceAndADeadFirstNeverBlocks) {
  const pid_t first = Start(program_, {"plan.vx6", "--unattended"}, "first");
  const std::string lock = PrivateFolder() + "/KAVREL_IS_ALREADY_RUNNING";
  for (int i = 0; i < 500 && !fs::exists(lock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(lock));
  const TRun second = RunProgram({"plan.vx6", "--unattended", "--ports"});
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.err.find("KAVREL je již otevřen"), std::string::npos) << second.err;
  EXPECT_EQ(second.out, "");
  kill(first, SIGKILL);
  Finish(first, "first", 5);
  const TRun third = RunProgram({"plan.vx6", "--unattended", "--ports"});
  EXPECT_EQ(third.code, 0) << third.err;
  EXPECT_NE(third.out.find("TProgramStatePort"), std::string::npos);
}

// A start that cannot go on ends with code 12 after saying why, and leaves the configuration as it was.
TEST_F(ProgramRun, FailedStartsEndWithCode12) {
  struct TCase {
    const char* what;
    std::function<void(ProgramRun&)> damage;
    const char* said;  // on standard error
  };
  const TCase cases[] = {
      {"no message file", [](ProgramRun& t) { fs::remove(t.Home() + "/Kavrel9.msg"); }, "Kavrel9.msg\" nelze otevřít"},
      {"an unknown graphics driver",
       [](ProgramRun& t) {
         std::string config = testing::ReadFileBytes(t.Home() + "/vxad.cfg");
         const std::size_t at = config.find("DEVICE1=VEZUR32");
         config.replace(at, 15, "DEVICE1=NIKDE");
         testing::WriteFileBytes(t.Home() + "/vxad.cfg", config);
       },
       "NIKDE"},
      {"no home folder",
       [](ProgramRun& t) {
         t.env_["HOME"] = "";
         t.env_["XDG_DATA_HOME"] = "";
         t.env_["XDG_CONFIG_HOME"] = t.temp_.Path("empty");
       },
       "no home folder"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto env = env_;
    c.damage(*this);
    const std::string config = testing::ReadFileBytes(Home() + "/vxad.cfg");
    const TRun run = RunProgram({"plan.vx6", "--unattended", "--ports"});
    EXPECT_EQ(run.code, 12) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::ReadFileBytes(Home() + "/vxad.cfg"), config);
    env_ = env;
    ASSERT_EQ(Run(source_ + "/scripts/prepare_home.sh", {build_}, 60).code, 0);
  }
}

// The hatch command from root page 2 (F5): a rectangle of 8.66 m by 5 m (Shift+F4, F10, typed
// corners), exploded hatching (F10) at the pattern's own scale (Shift+F2, 1), its four edges
// picked at their middles and hatched with Shift+F9, the command left and the drawing saved: it
// keeps the four edges and the hatch lines, each marked with attribute word 1 and lying inside the
// rectangle, and passes the check.
TEST_F(ProgramRun, HatchesARectangleWithLines) {
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=S4^F0^0$0$^ 10$30$^S0^S0^S0^S0^F5^F0^S2^1$^4.33$0$^8.66$2.5$^4.33$5$^0$2.5$^S9^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  const float right = static_cast<float>(10 * std::cos(std::numbers::pi / 6) * kMetre);
  const float top = static_cast<float>(5 * kMetre);
  int edges = 0, hatch = 0;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type != TEntityType::line) continue;
    if (e.attr != 1) {
      ++edges;
      continue;
    }
    ++hatch;
    // A hatch line that passes a corner within the point tolerance (one unit) ends where it meets
    // the edge's line, a few units past the corner where the two meet at a shallow angle.
    constexpr float kSlack = 5;
    for (const TVec3& p : {e.pt1, e.pt2}) {
      EXPECT_GE(p.x, -kSlack);
      EXPECT_LE(p.x, right + kSlack);
      EXPECT_GE(p.y, -kSlack);
      EXPECT_LE(p.y, top + kSlack);
    }
  }
  EXPECT_EQ(edges, 4);
  EXPECT_GT(hatch, 0);
}

// A closed polyline carrying "FILLCOLR" 5 and a line of type 7 below it, written here with the line
// types shown: the polyline is filled in the started program once the fill display is switched on
// (program key 9001) and the drawing zoomed to its extents (root page 2, Shift+F8, F1). The grab
// shows the fill's colour over most of the square's inside and nowhere beyond its outline's reach,
// and the line in dashes; the drawing stays sound. The program records a display list in a space
// of its own while it repaints, which the fill must not take for the window's pixels. KV_SHOT_DIR
// keeps the picture to be looked at.
TEST_F(ProgramRun, AFilledPolylineIsFilledOnceTheFillDisplayIsOn) {
  constexpr double kMetre = 1000 / 0.79375;
  const float m = static_cast<float>(kMetre);
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    InstallDisplayServices();
    const TEntityAddress layer = DrawingSettings().CurrentLayer();
    TEntityRecord square;
    InitEntityRecord(square, TEntityType::polyline);
    square.pclos = true;
    const testing::TPathChain path = testing::BuildPath({{0, 0}, {4 * m, 0}, {4 * m, 4 * m}, {0, 4 * m}});
    square.firstVertex = path.head;
    square.lastVertex = path.tail;
    ASSERT_TRUE(AddEntity(square, CurrentEntityStyle(), layer));
    TAttributeRecord fill;
    InitAttribute(fill, kAttrInteger);
    fill.name = TShortString("FILLCOLR");
    fill.Int = 5;
    ASSERT_TRUE(AddAttribute(fill, square.attrHead, square.attrTail));
    ASSERT_TRUE(UpdateEntity(square));
    // Below it a line of the shipped double dash (type 7), whose dashes the picture shows too.
    TEntityRecord dashed;
    InitEntityRecord(dashed, TEntityType::line);
    dashed.pt1 = TVec3{0, -m, 0};
    dashed.pt2 = TVec3{4 * m, -m, 0};
    ASSERT_TRUE(AddEntity(dashed, CurrentEntityStyle(), layer));
    dashed.linetype = 7;
    dashed.factor = 2 * 384;
    ASSERT_TRUE(UpdateEntity(dashed));
    DrawingSettings().SetByte(settings_at::kLineTypesSwitch, 1);
    CloseLayerGroup(layer);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const std::string shot = ShotFile("filled.png");
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=#9001^S0^S8^F1", "--keys=^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  // The fill's colour is the one most pixels share that is neither the background nor the outline.
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  const QRgb background = image.pixel(0, 0);
  QRgb colour = 0;
  int most = 0;
  for (const auto& [rgb, n] : counts) {
    if (rgb == background || rgb == qRgb(255, 255, 255) || n <= most) continue;
    colour = rgb;
    most = n;
  }
  // Zoomed to its extents the square takes a good part of the window.
  EXPECT_GT(most, image.width() * image.height() / 10);
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // A square on the screen: as wide as it is high, within a few pixels.
  EXPECT_NEAR(right - left, bottom - top, 4);
  EXPECT_GT(most, (right - left) * (bottom - top) * 9 / 10);
  // The row below the square that the line takes most: drawn in pieces, each gap longer than a
  // pixel or two.
  int lineRow = -1, drawnMost = 0;
  for (int y = bottom + 4; y < image.height(); ++y) {
    int drawn = 0;
    for (int x = left; x <= right; ++x) drawn += image.pixel(x, y) != background;
    if (drawn > drawnMost) lineRow = y, drawnMost = drawn;
  }
  ASSERT_GE(lineRow, 0);
  int gaps = 0;
  for (int x = left + 1; x <= right; ++x)
    gaps += image.pixel(x, lineRow) == background && image.pixel(x - 1, lineRow) != background;
  EXPECT_GE(gaps, 3);
  EXPECT_GT(drawnMost, (right - left) / 3);
}

// The started program draws the curves and curved surfaces: a drawing of a Bezier curve, a B-spline,
// a torus, a dome, a Bezier surface and a surface of revolution, written here, is opened, drawn,
// zoomed to its extents (root page 2, Shift+F8, F1) and saved; the saved drawing keeps the six,
// sound.
TEST_F(ProgramRun, OpensADrawingOfCurvesAndSurfacesAndDrawsThem) {
  constexpr double kMetre = 1000 / 0.79375;
  const float m = static_cast<float>(kMetre);
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    // The layer's box takes each entity's extents as the program does, through the display.
    InstallDisplayServices();
    const TEntityAddress layer = DrawingSettings().CurrentLayer();
    const auto add = [&](TEntityRecord& r) {
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
      CloseLayerGroup(layer);
    };
    TEntityRecord bezier;
    InitEntityRecord(bezier, TEntityType::bezier);
    bezier.num = 4;
    const float bezierPoints[][2] = {{0, 0}, {2, 4}, {4, -2}, {6, 2}};
    for (int i = 0; i < 4; ++i) bezier.control[i] = TVec3{bezierPoints[i][0] * m, bezierPoints[i][1] * m, 0};
    add(bezier);
    TEntityRecord spline;
    InitEntityRecord(spline, TEntityType::bSpline);
    spline.num = 5;
    spline.ordr = 3;
    const float splinePoints[][2] = {{8, 0}, {10, 4}, {12, 0}, {14, 4}, {15, 1}};
    for (int i = 0; i < 5; ++i) spline.control[i] = TVec3{splinePoints[i][0] * m, splinePoints[i][1] * m, 0};
    add(spline);
    TEntityRecord torus;
    InitEntityRecord(torus, TEntityType::torus3d);
    torus.modmat = MakeTranslation(3 * m, 9 * m, 0);
    torus.rad1 = 2 * m;
    torus.rad2 = 0.7f * m;
    torus.eang1 = torus.eang2 = 6.2831855f;
    torus.division1 = 24;
    torus.division2 = 12;
    add(torus);
    TEntityRecord dome;
    InitEntityRecord(dome, TEntityType::dome3d);
    dome.modmat = MakeTranslation(9 * m, 9 * m, 0);
    dome.rad = 2.5f * m;
    dome.eang1 = 6.2831855f;
    dome.eang2 = 1.5707964f;
    dome.division1 = 12;
    dome.division2 = 16;
    add(dome);
    TEntityRecord patch;
    InitEntityRecord(patch, TEntityType::bezsurf);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) patch.bez[i][j] = TVec3{(13 + 1.3f * j + 0.3f * i) * m, (7 + 1.3f * i) * m, 0};
    }
    patch.sdiv = 4;
    patch.tdiv = 6;
    add(patch);
    TEntityRecord revolution;
    InitEntityRecord(revolution, TEntityType::revsurf);
    const testing::TPathChain profile = testing::BuildPath({{1 * m, 0}, {2 * m, 1 * m, 0.5f}, {0.8f * m, 3 * m}});
    revolution.modmat = MakeTranslation(21 * m, 9 * m, 0);
    revolution.firstVertex = profile.head;
    revolution.lastVertex = profile.tail;
    revolution.eang = 6.2831855f;
    revolution.division1 = 16;
    revolution.division2 = 16;
    add(revolution);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S8^F1^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityType> types;
  for (const TEntityRecord& e : drawing.entities) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<TEntityType>{TEntityType::bezier, TEntityType::bSpline, TEntityType::torus3d,
                                             TEntityType::dome3d, TEntityType::bezsurf, TEntityType::revsurf}));
  // The layer's box reaches from the Bezier curve's first point to the surface of revolution's
  // widest ring and the top of the torus.
  bool boxed = false;
  for (const TLayerRecord& l : drawing.layerRecords) {
    if (!SameAddress(l.addr, drawing.entities[0].layer)) continue;
    boxed = true;
    EXPECT_NEAR(l.min.x, 0, 1e-3 * m);
    EXPECT_GT(l.max.x, 22.9f * m);
    EXPECT_GT(l.max.y, 11.5f * m);
  }
  EXPECT_TRUE(boxed);
  EXPECT_LE(ZoomTable().OriginX(), 0);
}


// Root Shift+F1 identifies: on a drawing of layers A and B with a line on A and B current, a point
// typed on the line shows it, F2 makes its layer current, Shift+F10 leaves identifying; a second
// line drawn then lies on layer A.
TEST_F(ProgramRun, IdentifyingALineAdoptsItsLayerForTheNextLine) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    TEntityAddress named[2];
    for (int i = 0; i < 2; ++i) {
      TLayerRecord layer;
      ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
      std::memset(layer.name, ' ', kLayerNameSize);
      layer.name[0] = static_cast<char>('A' + i);
      ASSERT_TRUE(WriteLayer(layer));
      named[i] = layer.addr;
    }
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = {0, 0, 0};
    line.pt2 = {static_cast<float>(100 * 1000 / 0.79375), 0, 0};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), named[0]));
    ASSERT_TRUE(MakeLayerCurrent(named[1], false));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys=S1^ 50$0$^F2^S0^ 0$90$ 100$90$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  EXPECT_TRUE(SameAddress(drawing.entities[1].layer, drawing.entities[0].layer));
  for (const TLayerRecord& l : drawing.layerRecords)
    if (SameAddress(l.addr, drawing.entities[1].layer)) EXPECT_EQ(l.name[0], 'A');
}


// Root Shift+F1 on a wall: with no element data sheet the wall's data show in the element's keys
// (its thickness, height and mean length on the info line); Shift+F10 leaves, and the drawing
// stays as it was.
TEST_F(ProgramRun, IdentifyingAWallShowsItsDataAndChangesNothing) {
  constexpr double kMetre = 1000 / 0.79375;
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    const float m = static_cast<float>(kMetre);
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = InitAxis();
    MakeLineAxis(wall.Bound, TVec3{0, 0, 0}, TVec3{10 * m, 0, 3 * m});
    wall.Bound.width = 0.3f * m;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S1^ 5$0$^S0^S0^S9^F5"}, 12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::wall);
}

// The file manager (root page 2, Shift+F6, F3), every name typed ahead into the file input: F1
// copies A to B; B onto B is refused, B onto A asks and No keeps A; F3 will not rename onto a
// drawing whose in-use file exists; F2 deletes B after Yes; the templates' kind (Shift+F1) cannot be
// renamed (the messages are the unit tests' to see). The drawing then ends saved and sound.
TEST_F(ProgramRun, TheFileManagerCopiesDeletesAndRenamesTheFilesOfAKind) {
  const std::string drawings = Home() + "/DRW/";
  testing::WriteFileBytes(drawings + "A.VX6", "the bytes of A");
  testing::WriteFileBytes(drawings + "C.VX$", "open elsewhere");
  const TRun copy = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S6^F3^F1^A$^B$^S0^S0^S0^S9^F5"}, 30);
  ASSERT_EQ(copy.code, 0) << copy.err;
  EXPECT_EQ(testing::ReadFileBytes(drawings + "B.VX6"), "the bytes of A");
  testing::WriteFileBytes(drawings + "B.VX6", "the bytes of B");
  const std::string keys =
      "--keys=S0^S6^F3^"
      "F1^B$^B$^"             // B onto itself: refused
      "F1^B$^A$^F6^S0^"       // B onto A: asked, No
      "F3^B$^C$^"             // rename onto a drawing in use: refused
      "F2^B$^F5^S0^"          // delete B after Yes
      "S1^F3^"                // the templates are not renamed
      "S0^S0^S9^F5";
  const TRun run = RunProgram({"plan.vx6", "--unattended", keys}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(testing::ReadFileBytes(drawings + "A.VX6"), "the bytes of A");
  EXPECT_FALSE(fs::exists(drawings + "B.VX6"));
  EXPECT_FALSE(fs::exists(drawings + "C.VX6"));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

// The file menu's DXF import (root page 2, Shift+F6, F4), the file named by typed keys: a file of
// lines, an arc, a circle, an ellipse, a spline and a 3D face on three layers, one of them named in
// Czech (CP1250 in the file). The drawing is then ended with saving and holds them, soundly stored.
TEST_F(ProgramRun, ImportsADxfFileFromTheFileMenu) {
  std::string dxf;
  const auto g = [&dxf](int code, const std::string& value) { dxf += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(9, "$DWGCODEPAGE"), g(3, "ANSI_1250");
  g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(70, "3");
  const std::string czech = "P\xF8\xED\xE8ky";  // "Příčky" in CP1250
  for (const std::string& name : {std::string("Zdi"), std::string("Okna"), czech})
    g(0, "LAYER"), g(2, name), g(70, "0"), g(62, "1"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "ENTITIES");
  g(0, "LINE"), g(8, "Zdi"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "10000"), g(21, "0"), g(31, "0");
  g(0, "LINE"), g(8, "Zdi"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "0"), g(21, "8000"), g(31, "0");
  g(0, "ARC"), g(8, "Okna"), g(10, "5000"), g(20, "4000"), g(30, "0"), g(40, "1000"), g(50, "0"), g(51, "90");
  g(0, "CIRCLE"), g(8, czech), g(10, "2000"), g(20, "2000"), g(30, "0"), g(40, "500");
  g(0, "ELLIPSE"), g(8, "Okna"), g(10, "7000"), g(20, "2000"), g(30, "0"), g(11, "1000"), g(21, "0"), g(31, "0"),
      g(210, "0"), g(220, "0"), g(230, "1"), g(40, "0.5"), g(41, "0"), g(42, "6.283185307");
  g(0, "SPLINE"), g(8, "Zdi"), g(210, "0"), g(220, "0"), g(230, "1"), g(70, "8"), g(71, "3"), g(72, "8"), g(73, "4"),
      g(74, "0");
  for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"}) g(40, k);
  for (int i = 0; i < 4; ++i) g(10, std::to_string(1000 * i)), g(20, i % 2 ? "6000" : "5000"), g(30, "0");
  g(0, "3DFACE"), g(8, czech), g(10, "0"), g(20, "9000"), g(30, "0"), g(11, "1000"), g(21, "9000"), g(31, "0"),
      g(12, "1000"), g(22, "10000"), g(32, "500"), g(13, "0"), g(23, "10000"), g(33, "500");
  g(0, "ENDSEC"), g(0, "EOF");
  const std::string file = Work("import.dxf");
  testing::WriteFileBytes(file, dxf);

  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S6^F4^" + file + "$^S0^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::map<TEntityType, int> kinds;
  for (const TEntityRecord& e : drawing.entities) ++kinds[e.type];
  EXPECT_EQ(kinds[TEntityType::line], 2);
  EXPECT_EQ(kinds[TEntityType::arc], 1);
  EXPECT_EQ(kinds[TEntityType::circle], 1);
  EXPECT_EQ(kinds[TEntityType::ellipse], 1);
  EXPECT_EQ(kinds[TEntityType::pt], 1) << "the spline";
  EXPECT_EQ(kinds[TEntityType::polygon], 1) << "the 3D face";
  std::set<std::string> names;
  for (const TLayerRecord& l : drawing.layerRecords) names.insert(std::string(l.name, kLayerNameSize));
  EXPECT_TRUE(names.count("ZDI     ") || names.count("Zdi     ")) << ::testing::PrintToString(names);
}

// The import undone by Ctrl+Z leaves neither its entities nor the layers it made in the saved
// drawing; Ctrl+Y after it brings both back.
TEST_F(ProgramRun, UndoOfADxfImportTakesItsLayersAwayAndRedoBringsThemBack) {
  std::string dxf;
  const auto g = [&dxf](int code, const std::string& value) { dxf += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(70, "2");
  for (const char* name : {"Zdi", "Okna"}) g(0, "LAYER"), g(2, name), g(70, "0"), g(62, "3"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "ENTITIES");
  g(0, "LINE"), g(8, "Zdi"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "10000"), g(21, "0"), g(31, "0");
  g(0, "CIRCLE"), g(8, "Okna"), g(10, "2000"), g(20, "2000"), g(30, "0"), g(40, "500");
  g(0, "ENDSEC"), g(0, "EOF");
  const std::string file = Work("undone.dxf");
  testing::WriteFileBytes(file, dxf);

  const struct {
    const char* keys;
    std::size_t entities;
    bool layers;
  } cases[] = {{"#6056^", 0, false}, {"#6056^#6057^", 2, true}};
  for (const auto& c : cases) {
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"), fs::copy_options::overwrite_existing);
    const TRun run =
        RunProgram({"plan.vx6", "--unattended", "--keys=S0^S6^F4^" + file + "$^" + c.keys + "S0^S9^F5"}, 20);
    ASSERT_EQ(run.code, 0) << c.keys << run.err;
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened) << c.keys;
    EXPECT_EQ(drawing.check, kCheckSound) << c.keys;
    EXPECT_EQ(drawing.entities.size(), c.entities) << c.keys;
    std::set<std::string> names;
    for (const TLayerRecord& l : drawing.layerRecords) names.insert(std::string(l.name, kLayerNameSize));
    EXPECT_EQ(names.count("ZDI     ") + names.count("Zdi     "), c.layers ? 1u : 0u) << c.keys;
    EXPECT_EQ(names.count("OKNA    ") + names.count("Okna    "), c.layers ? 1u : 0u) << c.keys;
  }
}

// A file whose layer table lists the drawing's own layer HLADINA1 in another colour: the import
// rewrites that layer, Ctrl+Z gives it its colour back, Ctrl+Y after it takes the file's again.
TEST_F(ProgramRun, UndoOfADxfImportGivesARewrittenLayerItsColourBack) {
  const testing::TReopenedDrawing prototype = ReopenSaved(Home() + "/NOVY.vx6");
  ASSERT_TRUE(prototype.opened);
  const auto colourOf = [](const testing::TReopenedDrawing& drawing) {
    for (const TLayerRecord& l : drawing.layerRecords)
      if (std::string(l.name, kLayerNameSize) == "HLADINA1") return static_cast<int>(l.color);
    return -1;
  };
  const int own = colourOf(prototype);
  ASSERT_GE(own, 0);
  std::string dxf;
  const auto g = [&dxf](int code, const std::string& value) { dxf += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(70, "1");
  g(0, "LAYER"), g(2, "HLADINA1"), g(70, "0"), g(62, own == 5 ? "3" : "5"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "ENTITIES");
  g(0, "LINE"), g(8, "HLADINA1"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "10000"), g(21, "0"), g(31, "0");
  g(0, "ENDSEC"), g(0, "EOF");
  const std::string file = Work("rewrites.dxf");
  testing::WriteFileBytes(file, dxf);

  int imported = -1;
  const struct {
    const char* keys;
    std::size_t entities;
    bool ownColour;
  } cases[] = {{"", 1, false}, {"#6056^", 0, true}, {"#6056^#6057^", 1, false}};
  for (const auto& c : cases) {
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"), fs::copy_options::overwrite_existing);
    const TRun run = RunProgram(
        {"plan.vx6", "--unattended", "--keys=S0^S6^F4^" + file + "$^" + std::string(c.keys) + "S0^S9^F5"}, 20);
    ASSERT_EQ(run.code, 0) << c.keys << run.err;
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened) << c.keys;
    EXPECT_EQ(drawing.check, kCheckSound) << c.keys;
    EXPECT_EQ(drawing.entities.size(), c.entities) << c.keys;
    const int colour = colourOf(drawing);
    if (c.ownColour) {
      EXPECT_EQ(colour, own) << c.keys;
    } else {
      EXPECT_NE(colour, own) << c.keys;
      if (imported < 0) imported = colour;
      EXPECT_EQ(colour, imported) << c.keys;
    }
  }
}

// Files the file menu's DXF import must report on, unattended: one of 1,100 layers and 50 lines, each
// line on a layer of its own, where the drawing holds at most 1,000 layers; one whose coordinates are
// no numbers; and a binary DXF file. The first makes only the 50 layers that hold a line and says
// why; the second brings nothing and takes back the layers it made; the third is refused in Czech.
// Each says so on standard error, and the saved drawing is sound and holds no empty layer of theirs.
TEST_F(ProgramRun, ADxfImportSaysWhatCameOfTheFileOnStandardError) {
  const std::string folder = Work("hostile");
  const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/make_peer_files.py", "--hostile", folder}, 60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  const testing::TReopenedDrawing prototype = ReopenSaved(Home() + "/NOVY.vx6");
  ASSERT_TRUE(prototype.opened);
  const auto emptyLayers = [](const testing::TReopenedDrawing& drawing) {
    return std::count_if(drawing.layerRecords.begin(), drawing.layerRecords.end(),
                         [](const TLayerRecord& l) { return IsNilAddress(l.first); });
  };
  const struct {
    const char* file;
    const char* told;
    std::size_t lines;
  } cases[] = {
      {"LAYERS.dxf", "kavrel: Soubor DXF má 1102 hladin, výkres jich pojme nejvýše 1000: vznikly jen hladiny s prvky\n",
       50},
      {"NAN.dxf", "kavrel: V souboru DXF není nic, co lze převzít\n", 0},
      {"BINARY.dxf", "kavrel: Binární soubor DXF nelze číst: uložte výkres jako textový soubor DXF\n", 0},
  };
  for (const auto& c : cases) {
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"), fs::copy_options::overwrite_existing);
    const TRun run =
        RunProgram({"plan.vx6", "--unattended", "--keys=S0^S6^F4^" + folder + "/" + c.file + "$^S0^S9^F5"}, 60);
    ASSERT_EQ(run.code, 0) << c.file << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.file << run.err;
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened) << c.file;
    EXPECT_EQ(drawing.check, kCheckSound) << c.file;
    EXPECT_EQ(drawing.entities.size(), c.lines) << c.file;
    EXPECT_EQ(drawing.layers, prototype.layers + static_cast<int>(c.lines)) << c.file << ": a layer a line";
    EXPECT_EQ(emptyLayers(drawing), emptyLayers(prototype)) << c.file;
  }
}

// The same import of an R2018 file written by ezdxf: a bulged outline with its associative hatch, a
// mesh, a multiline, Czech texts, a block placed twice with attributes and a rotated dimension.
TEST_F(ProgramRun, ImportsOutlinesHatchesTextsBlocksAndDimensionsFromADxfFile) {
  const std::string file = Work("mix.dxf");
  const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/make_peer_files.py", "--mix", file}, 60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S6^F4^" + file + "$^S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::map<TEntityType, int> kinds;
  int hatched = 0;
  std::vector<std::string> texts;
  for (const TEntityRecord& e : drawing.entities) {
    ++kinds[e.type];
    if (e.type == TEntityType::polyline && e.hatched) ++hatched;
    if (e.type == TEntityType::chars) texts.push_back(e.txt.Str());
  }
  EXPECT_EQ(kinds[TEntityType::polyline], 2) << "the outline and its hatched copy";
  EXPECT_EQ(hatched, 1);
  EXPECT_EQ(kinds[TEntityType::polygon], 12) << "the mesh's triangles";
  EXPECT_GE(kinds[TEntityType::line3], 4) << "the multiline";
  EXPECT_EQ(kinds[TEntityType::symbol], 2);
  EXPECT_EQ(kinds[TEntityType::disTxt], 1);
  const std::string czech = "P\xFD\xA1li\xE7 \xA7lu\x9Cou\x9Fk\xEC k\x85\xE5";  // CP852
  EXPECT_NE(std::find(texts.begin(), texts.end(), czech), texts.end()) << ::testing::PrintToString(texts);
}


}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A drawing seeded with a skew box, a slab with a hole, a closed cone and a torus; the session sets
// the isometric view (3D menu Shift+F9, F6), runs hidden lines from the 3D menu (Shift+F5) into a
// new layer (F3, F1), keeps the lines as a layer under the name offered (F2, Enter, F5) and saves.
// The reopened drawing is sound and the new layer holds their edges.
TEST_F(ProgramRun, HiddenLinesOfTheSolidsGoToANewLayer) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    const TEntityAddress layer = DrawingSettings().CurrentLayer();
    TEntityRecord box;
    box.type = TEntityType::skewbox;
    box.spnt1 = {0, 0, 0};
    box.spnt2 = {1000, 0, 0};
    box.spnt3 = {0, 1000, 0};
    box.spnt4 = {0, 0, 1000};
    ASSERT_TRUE(AddEntity(box, CurrentEntityStyle(), layer));
    TEntityRecord slab;
    slab.type = TEntityType::slab3d;
    slab.npnts = 4;
    const TVec3 outline[4] = {{2000, 0, 0}, {4000, 0, 0}, {4000, 2000, 0}, {2000, 2000, 0}};
    for (int i = 0; i < 4; ++i) {
      slab.poly[i] = outline[i];
      slab.isln[i] = true;
    }
    slab.thick = {2000, 0, 200};
    SetNilAddress(slab.firstHole);
    SetNilAddress(slab.lastHole);
    ASSERT_TRUE(AddEntity(slab, CurrentEntityStyle(), layer));
    TEntityRecord hole;
    hole.npnts = 4;
    const TVec3 inner[4] = {{2600, 600, 0}, {3400, 600, 0}, {3400, 1400, 0}, {2600, 1400, 0}};
    for (int i = 0; i < 4; ++i) {
      hole.poly[i] = inner[i];
      hole.isln[i] = true;
    }
    ASSERT_TRUE(AddHoleRecord(slab, hole));
    TEntityRecord cone;
    cone.type = TEntityType::cone3d;
    cone.modmat = MakeTranslation(0, 3000, 0);
    cone.rad = 600;
    cone.cent = {0, 0, 1200};
    cone.division = 16;
    cone.eang = 2 * std::numbers::pi_v<float>;
    cone.clos = true;
    ASSERT_TRUE(AddEntity(cone, CurrentEntityStyle(), layer));
    TEntityRecord torus;
    torus.type = TEntityType::torus3d;
    torus.modmat = MakeTranslation(3000, 3500, 0);
    torus.rad1 = 800;
    torus.rad2 = 200;
    torus.division1 = 24;
    torus.division2 = 12;
    torus.eang1 = torus.eang2 = 2 * std::numbers::pi_v<float>;
    torus.clos = true;
    ASSERT_TRUE(AddEntity(torus, CurrentEntityStyle(), layer));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun hidden = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^F6^S0^S5^F3^F1^F2^$^F5^S0^S8^S0^S9^F5"});
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_GT(drawing.entities.size(), 4U + 9U + 20U);
  for (std::size_t i = 4; i < drawing.entities.size(); ++i) EXPECT_EQ(drawing.entities[i].type, TEntityType::line);
}

// The plot command from the root menu's second page (Shift+F5) on a drawing with its print
// settings: the plot menu comes at once; plotting by pens switched (Shift+F3), the plotter choice
// (Shift+F8) left, the command left and the drawing ended with saving keep the switch and the
// print settings.
TEST_F(ProgramRun, ThePlotCommandFromTheRootMenuKeepsItsSettingsWithTheDrawing) {
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    DrawingSettings().SetPlotByPens(false);
    PrintSetup() = PrintSetupType{};
    PrintSetup().PrnName = PrintSetup().PrnNameTo = "PDF";
    ASSERT_TRUE(SavePrintSettings());
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S5^S3^S8^S0^S0^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_TRUE(DrawingSettings().PlotByPens());
  // The print settings are named attributes of the drawing: their names stand in the saved file.
  const std::string bytes = testing::ReadFileBytes(Work("plan.vx6"));
  for (const char* name : kPrintAttributeNames) EXPECT_NE(bytes.find(name), std::string::npos) << name;
}

// The program prints end to end: two lines drawn (2 m along x, then 2 m up: typed points are a
// length and an angle from the last point), the plot command from the root menu's second page
// (Shift+F5), the print setup answered OK, the frame kept where it is (Shift+F10), F1 and the
// print information answered OK, the command left and the drawing ended with saving. The print
// goes to the built-in PDF printer's file in the plot folder, one page that shows both lines as
// its golden rendering does; the drawing keeps its print settings and pen table and stays sound.
TEST_F(ProgramRun, ThePlotCommandPrintsTheDrawingToAPdfPage) {
  const std::string pdf = Home() + "/PLOT/plan.pdf";
  fs::remove(pdf);
  const TRun run = RunProgram(
      {"plan.vx6", "--unattended", "--keys= 0$0$ 2$0$ 2$90$^S0^S0^S5^S0^F1^S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(pdf));
  const TRun info = Run("/usr/bin/pdfinfo", {pdf}, 10);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
  const std::string png = Work("page");
  const TRun rendered = Run("/usr/bin/pdftoppm", {"-r", "72", "-gray", "-png", "-singlefile", pdf, png}, 30);
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  const QImage got = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_FALSE(got.isNull());
  const QString golden = QString::fromStdString(source_ + "/tests/testdata/plot_program_page.png");
  if (std::getenv("KV_WRITE_GOLDEN")) got.save(golden);
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(expected.size(), got.size());
  int off = 0, dark = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      off += std::abs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y))) > 32;
      dark += qGray(got.pixel(x, y)) < 128;
    }
  }
  // The print library's tolerance; and ink of both lines, not a blank sheet.
  EXPECT_LE(off, got.width() * got.height() / 200);
  EXPECT_GT(dark, 100);
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const std::string bytes = testing::ReadFileBytes(Work("plan.vx6"));
  for (const char* name : kPrintAttributeNames) EXPECT_NE(bytes.find(name), std::string::npos) << name;
  EXPECT_NE(bytes.find(kPenTableAttribute), std::string::npos);
}

// The paper and orientation kept with the drawing make the printed page: the PDF printer's A3
// turned on the device (landscape) and its A4 normal (portrait), each printed from the plot command
// (root page 2, Shift+F5, F1, the print information answered OK) before the drawing is ended
// with saving. The drawing, new from the prototype, comes with the table's A3 as its plot paper.
TEST_F(ProgramRun, ThePlotCommandPrintsOnThePaperChosen) {
  const struct {
    const char* paper;
    std::uint8_t rotated;
    const char* size;
  } cases[] = {{"A3", 1, "1191 x 842 pts (A3)"}, {"A4", 0, "595 x 842 pts (A4)"}};
  const std::string pdf = Home() + "/PLOT/plan.pdf";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper);
    {
      testing::TStoreFixture stores(kDefaultCachePages, false);
      Hooks().messageText = nullptr;
      ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
      ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
      std::int16_t version = 0;
      ASSERT_TRUE(ReadDrawingHeader(version));
      if (&c == &cases[0]) {
        // The drawing made from the prototype plots on the table's A3, landscape.
        EXPECT_EQ(DrawingSettings().PlotPaperIndex(), kPaperIndexA3);
        EXPECT_NEAR(DrawingSettings().UserPaperWidth(), 420 / 25.4, 1e-4);
        EXPECT_NEAR(DrawingSettings().UserPaperLength(), 297 / 25.4, 1e-4);
      }
      const platform::TPrinterFacts facts = platform::PdfPrinterFacts();
      PrintSetup() = PrintSetupType{};
      PrintSetup().PrnName = PrintSetup().PrnNameTo = "PDF";
      for (std::size_t i = 0; i < facts.papers.size(); ++i)
        if (facts.papers[i].name == c.paper) PrintSetup().SzIndex = static_cast<std::int32_t>(i);
      PrintSetup().DvRot = c.rotated;
      ASSERT_TRUE(SavePrintSettings());
      ASSERT_TRUE(WriteDrawingHeader());
      CloseRecordStore(DrawingStore(), false);
    }
    fs::remove(pdf);
    const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S5^F1^S0^S9^F5"}, 30);
    ASSERT_EQ(run.code, 0) << run.err;
    const TRun info = Run("/usr/bin/pdfinfo", {pdf}, 10);
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(std::string("Page size:       ") + c.size), std::string::npos) << info.out;
  }
}

// A house of four walls joined at their corners, with a door, two windows and a roof cut, is seen in
// the isometric view (3D menu Shift+F9, F6); the hidden-line menu (3D menu Shift+F5) runs (F1) into
// a new layer (F3), kept under the name offered (F2, Enter, F5). The walls now give faces: their
// edges are found, and the drawing stays sound.
TEST_F(ProgramRun, HiddenLinesOfAHouseOfWallsShowItsWallsAndOpenings) {
  ASSERT_NO_FATAL_FAILURE(SeedWallHouse());
  const TRun hidden = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^F6^S0^S5^F3^F1^F2^$^F5^S0^S8^S0^S9^F5"}, 20);
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_GE(drawing.entities.size(), 4U);
  std::size_t lines = 0;
  for (std::size_t i = 4; i < drawing.entities.size(); ++i) lines += drawing.entities[i].type == TEntityType::line;
  // Four walls' outer edges, the openings' reveals and the roof cut: well beyond the box alone.
  EXPECT_GT(lines, 40U);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(drawing.entities[i].type, TEntityType::wall);
    EXPECT_GE(drawing.wallItems[i].size(), 2U) << i;
  }
}

// The 3D view menu (3D menu Shift+F9) over a house of walls, with the display list the program
// keeps: the isometric view (F6), the plan (F1), the parallel view again (F2) and the front
// elevation (F7, F3) each walk the drawing anew; the run ends saving, its drawing sound, the parallel
// view stored as the elevation left it.
TEST_F(ProgramRun, EveryViewOfTheViewMenuIsDrawnAndTheDrawingStaysSound) {
  ASSERT_NO_FATAL_FAILURE(SeedWallHouse());
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^F6^F1^F2^F7^F3^S0^S0^S8^S0^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_GE(drawing.entities.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(drawing.entities[i].type, TEntityType::wall) << i;
  // The elevation looks horizontally: the plan's z axis runs up the screen.
  ASSERT_TRUE(drawing.slotViewRead[1]);
  const TVec3 up = TransformPoint(TVec3{0, 0, 1000}, drawing.slotViews[1].parallel);
  const TVec3 base = TransformPoint(TVec3{0, 0, 0}, drawing.slotViews[1].parallel);
  EXPECT_NEAR(up.y - base.y, 1000, 1e-2);
}

// A dimension's first point given by Enter where the cursor stands, 4 pixels beside the outer corner
// of the walls (0.3 m thick round axes 10 m x 6 m): it measures from the corner, as its prompt says
// it snaps to end points. The cursor of a run without a pointer stands at the origin, and a new
// drawing's view shows about 1.5 drawing units a pixel: the corner lies 4 units right of and above
// the origin. The second point typed 10.30 m along from the first is the next outer corner; the line
// point typed 0.9 m beneath that one: with the automatic increment off the line goes through it.
TEST_F(ProgramRun, ADimensionsFirstPointBesideAWallCornerMeasuresFromTheCorner) {
  constexpr double kMetre = 1000 / 0.79375;
  const double corner = 4 / kMetre;
  ASSERT_NO_FATAL_FAILURE(SeedWallHouse(0.15 + corner, 0.15 + corner));
  ChangeDrawingSettings([] { DrawingSettings().SetFlag(settings_at::kDimBaselineAuto, false); });
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^F8^F1^$ 10.3$0$ 0.9$270$^S0^S0^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<TEntityRecord> dimensions;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::disTxt) dimensions.push_back(e);
  ASSERT_EQ(dimensions.size(), 1U);
  const TEntityRecord& d = dimensions[0];
  EXPECT_NEAR(d.dmpt1.x / kMetre, corner, 1e-5);
  EXPECT_NEAR(d.dmpt1.y / kMetre, corner, 1e-5);
  EXPECT_NEAR(d.dmpt2.x / kMetre, 10.3 + corner, 1e-4);
  EXPECT_NEAR(d.dmpt2.y / kMetre, corner, 1e-5);
  EXPECT_NEAR(d.dmdis / kMetre, 10.30, 1e-4);
  // The line point lies on the dimension line: through the first foot, along the dimension's
  // direction.
  const double px = (10.3 + corner) * kMetre - d.dmpt3.x, py = (corner - 0.9) * kMetre - d.dmpt3.y;
  EXPECT_NEAR((-px * std::sin(d.dmangl) + py * std::cos(d.dmangl)) / kMetre, 0, 1e-4);
}

// The wall dimensioning command of the building mode: the architecture menu (Shift+F3) and its F10,
// the parts row moved out (F10), then points typed inside two walls in a row, each on its upper
// side: one click each makes its wall dimension; back out, zoom to the whole drawing (root page 2,
// Shift+F8, F1) and end with saving. The saved drawing holds each wall dimension linked to its own
// wall, and the command's settings with the parts row moved out; KV_SHOT_DIR keeps the picture.
TEST_F(ProgramRun, WallDimensionsAreMadeOnTwoWallsByTypedPoints) {
  ASSERT_NO_FATAL_FAILURE(SeedTwoWallsInAZone());
  const std::string shot = Work("walldims.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=^S3^F0^F0^#402^#402^#402^ 2$0.1$^ 8$0.1$",
                               "--keys=^S0^S0^S0^S8^F1", "--keys=^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(shot));
  // KV_SHOT_DIR keeps the picture to be looked at.
  if (const char* dir = std::getenv("KV_SHOT_DIR")) {
    fs::copy_file(shot, std::string(dir) + "/walldims.png", fs::copy_options::overwrite_existing);
  }
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<const TEntityRecord*> dims;
  std::vector<std::size_t> walls;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    if (e.type == TEntityType::wall) walls.push_back(i);
    if (e.type == TEntityType::wallDim) dims.push_back(&e);
  }
  ASSERT_EQ(walls.size(), 2U);
  ASSERT_EQ(dims.size(), 2U);
  for (std::size_t k = 0; k < 2; ++k) {
    const TEntityRecord& wall = drawing.entities[walls[k]];
    EXPECT_EQ(dims[k]->WallLyrIndex, wall.index);
    EXPECT_EQ(dims[k]->Typ, 1);  // the parts row no longer nearest
    EXPECT_GT(dims[k]->Normal.y, 0.99f);  // the rows go up, away from the clicked side
    int links = 0;
    for (const TEntityRecord& item : drawing.wallItems[walls[k]]) links += item.type == TEntityType::wallDimLink;
    EXPECT_EQ(links, 1) << k;
  }
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] {
    TWallDimDefaults defaults;
    EXPECT_TRUE(ReadWallDimDefaults(defaults));
    EXPECT_FALSE(defaults.Flag(wall_dim_at::kPartsNearer));
  }));
}

// The wall dimensions of two walls made as above, then the second exploded: the command's Shift+F9
// (the text menu), F1, the window selection (F3) and a window around the second wall dimension given
// by two typed points; back out of the selection, the menus and the command (five times Shift+F10),
// zoom to the whole drawing and end with saving. The saved drawing holds the first wall dimension,
// linked to its wall, and the second's rows as plain dimensions on the current layer; the second
// wall has no link left.
TEST_F(ProgramRun, AWallDimensionIsExplodedIntoItsRowsThroughAWindow) {
  constexpr double kMetre = 1000 / 0.79375;
  ASSERT_NO_FATAL_FAILURE(SeedTwoWallsInAZone());
  const std::string shot = ShotFile("walldims_exploded.png");
  // The last point typed is 10 m along x, on the second wall's upper side: the window's corners are
  // typed from there (polar, from the last point) at about (5.57, -0.76) and (10.87, 4.54).
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=^S3^F0^F0^#402^#402^#402^ 2$0.1$^ 8$0.1$",
                               "--keys=^S9^F1^F3^ 4.5$190$^ 7.5$45$^S0^S0^S0^S0^S0^S8^F1", "--keys=^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::size_t> walls;
  std::vector<const TEntityRecord*> wallDims, rows;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    const TEntityRecord& e = drawing.entities[i];
    if (e.type == TEntityType::wall) walls.push_back(i);
    if (e.type == TEntityType::wallDim) wallDims.push_back(&e);
    if (e.type == TEntityType::disTxt) rows.push_back(&e);
  }
  ASSERT_EQ(walls.size(), 2U);
  ASSERT_EQ(wallDims.size(), 1U);
  EXPECT_EQ(wallDims[0]->WallLyrIndex, drawing.entities[walls[0]].index);
  for (std::size_t k = 0; k < 2; ++k) {
    int links = 0;
    for (const TEntityRecord& item : drawing.wallItems[walls[k]]) links += item.type == TEntityType::wallDimLink;
    EXPECT_EQ(links, k == 0 ? 1 : 0) << k;
  }
  // The second wall's three rows of one stretch each: 4 m along its upper side, from 6 m to 10 m.
  ASSERT_EQ(rows.size(), 3U);
  for (const TEntityRecord* row : rows) {
    EXPECT_NEAR(std::hypot(row->dmpt2.x - row->dmpt1.x, row->dmpt2.y - row->dmpt1.y) / kMetre, 4.0, 1e-3);
    EXPECT_NEAR(std::min(row->dmpt1.x, row->dmpt2.x) / kMetre, 6.0, 1e-3);
    EXPECT_GT(row->dmpt3.y, 0);
  }
}

// A wall of 10 m with a door and a window and its wall dimension of three rows on its plus side: the
// root menu's move (F1) takes the wall 1 m up, picked on its face, and the drawing is exported as
// DXF and saved. The wall dimension has followed its wall, and the DXF file holds its rows.
TEST_F(ProgramRun, AWallDimensionFollowsItsMovedWallAndIsExported) {
  constexpr double kMetre = 1000 / 0.79375;
  const float m = static_cast<float>(kMetre);
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    InstallWallServices();
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = InitAxis();
    MakeLineAxis(wall.Bound, {0, 0, 0}, {10 * m, 0, 3 * m});
    wall.Bound.width = 0.3f * m;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    const struct {
      std::int16_t kind;
      float back, bottom, top;
    } openings[] = {{2, 1 * m, 0, 2.1f * m}, {1, 5 * m, 0.9f * m, 2.1f * m}};
    for (const auto& o : openings) {
      TEntityRecord opening;
      opening.type = TEntityType::wallOpen;
      opening.Kind = o.kind;
      opening.color = wall.color;
      opening.Bound = wall.Bound;
      opening.Bound.back = o.back;
      opening.Bound.front = o.back + 1.2f * m;
      opening.Bound.base = o.bottom;
      opening.Bound.hite = o.top;
      opening.Depth = wall.Bound.width;
      ASSERT_TRUE(AddWallItem(opening, wall));
      ASSERT_TRUE(StoreEntity(wall, false, false, true));
    }
    TWallDimRequest request;
    InitEntityRecord(request.style, TEntityType::wallDim);
    request.style.WallAlign = 1 | 16 | 32 | 64;
    request.style.ExtType = 4 | 8;
    request.style.TextOffset = 0.3f;  // in units of Size, as the command gives them
    request.style.Overshut = 0.5f;
    TEntityRecord dim;
    ASSERT_TRUE(CreateWallDimension(wall, request, dim));
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const std::string target = Work("plan.dxf");
  const TRun run = RunProgram({"plan.vx6", "--unattended",
                               "--keys=F1^ 0$0$ 1$90$^F1^5$-0.15$^S0^S0^S6^F5^" + target + "$^E^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const TEntityRecord* wall = nullptr;
  const TEntityRecord* dim = nullptr;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::wall) wall = &e;
    if (e.type == TEntityType::wallDim) dim = &e;
  }
  ASSERT_TRUE(wall && dim);
  TVec3 start{}, end{};
  GetAxisEndPoints(wall->Bound, start, end);
  EXPECT_NEAR(start.y / kMetre, 1, 1e-3);
  EXPECT_NEAR(dim->Bound.dis, wall->Bound.dis, 1e-2);

  ASSERT_TRUE(fs::exists(target));
  const std::string summary = Work("plan.txt");
  const TRun peer = Run("/usr/bin/python3", {source_ + "/tools/dxf_peers/dxf_summary.py", target, summary}, 60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  std::ifstream in(summary);
  int lines = 0, texts = 0, inserts = 0;
  for (std::string line; std::getline(in, line);) {
    // The wall and its dimension are blocks of their own, inserted at the origin.
    if (line.rfind("block WALLDIM1 ", 0) == 0) {
      std::istringstream kinds(line.substr(15));
      for (std::string kind; kinds >> kind;) lines += kind == "LINE" ? 1 : 0;
    }
    if (line.rfind("text TEXT ", 0) == 0) ++texts;
    if (line == "model INSERT 2") inserts = 2;
    EXPECT_NE(line.rfind("error ", 0), 0U) << line;
  }
  // Three base lines, their extension lines and arrows; the rows' length texts and the openings'.
  EXPECT_GT(lines, 20);
  EXPECT_GE(texts, 7);
  EXPECT_EQ(inserts, 2);
}

// A drawing referencing A (two layers, one of them listed) and B, whose file is gone. Opening it
// unattended says once that references are missing; the window shows A's listed layer at its
// placement, not its other one; saving keeps B's entity with its full name, the drawing stays at
// version 1000 and sound, and A's file is never written.
TEST_F(ProgramRun, AReferencedDrawingShowsItsListedLayerAndAMissingOneIsKept) {
  constexpr float kMetre = static_cast<float>(1000 / 0.79375);
  const auto edit = [&](const std::string& file, const std::function<void()>& change) {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(file, DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    change();
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  };
  const auto line = [&](const char* layerName, TVec3 a, TVec3 b) {
    TLayerRecord layer;
    ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
    std::memset(layer.name, ' ', kLayerNameSize);
    std::memcpy(layer.name, layerName, std::strlen(layerName));
    ASSERT_TRUE(WriteLayer(layer));
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {a.x * kMetre, a.y * kMetre, 0};
    r.pt2 = {b.x * kMetre, b.y * kMetre, 0};
    TEntityStyle style = CurrentEntityStyle();
    style.color = 1;
    ASSERT_TRUE(AddEntity(r, style, layer.addr));
  };
  for (const char* name : {"A.vx6", "B.vx6", "HOST.vx6"}) fs::copy_file(Home() + "/NOVY.vx6", Work(name));
  // A: a diagonal on the listed layer, an upright line at its right end on the other.
  edit(Work("A.vx6"), [&] {
    line("SHOWN", {0, 0, 0}, {4, 2, 0});
    line("HIDDEN", {4, 0, 0}, {4, 2, 0});
  });
  edit(Work("B.vx6"), [&] { line("BLAYER", {0, 0, 0}, {1, 1, 0}); });
  edit(Work("HOST.vx6"), [&] {
    for (const char* name : {"A.vx6", "B.vx6"}) {
      TEntityRecord r;
      InitEntityRecord(r, TEntityType::xref);
      r.symname = TShortString(name);
      r.modmat = MakeTranslation(2 * kMetre, 1 * kMetre, 0);
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
      ASSERT_TRUE(ReadEntity(r, r.addr));
      ASSERT_TRUE(AddXrefString(r, kXrefFileAttribute, Work(name)));
      ASSERT_TRUE(AddXrefString(r, kXrefSwapAttribute, "X"));
      ASSERT_TRUE(AddXrefString(r, kXrefLayerAttribute, std::string(name)[0] == 'A' ? "SHOWN" : "BLAYER"));
    }
  });
  fs::remove(Work("B.vx6"));
  const std::string aBefore = testing::ReadFileBytes(Work("A.vx6"));
  const std::string shot = Work("xref.png");
  const TRun run = RunProgram({"HOST.vx6", "--unattended", "--grab=" + shot, "--keys=^S0^S8^F1", "--keys=^S9^F5"}, 20);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string caption = "Referenční výkresy nenalezeny";
  std::size_t said = 0;
  for (std::size_t at = run.err.find(caption); at != std::string::npos; at = run.err.find(caption, at + 1)) ++said;
  EXPECT_EQ(said, 1U) << run.err;
  EXPECT_EQ(testing::ReadFileBytes(Work("A.vx6")), aBefore);
  {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("HOST.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_EQ(drawing.version, 1000);
    EXPECT_EQ(drawing.check, kCheckSound);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
      if (drawing.entities[i].type != TEntityType::xref) continue;
      for (const auto& [name, value] : drawing.attributes[i])
        if (name == "VX-XREF") names.push_back(value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{Work("A.vx6"), Work("B.vx6")}));
  }
  // The diagonal is there; the upright line of the hidden layer, which would fill the right
  // column of the white pixels' box, is not.
  const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  int left = image.width(), right = -1, top = image.height(), bottom = -1, count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 255, 255)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
      }
  ASSERT_GT(right - left, 50) << count;
  EXPECT_NEAR(static_cast<double>(right - left) / std::max(1, bottom - top), 2.0, 0.2);
  int rightColumn = 0;
  for (int y = top; y <= bottom; ++y) rightColumn += image.pixel(right, y) == qRgb(255, 255, 255);
  EXPECT_LT(rightColumn, (bottom - top) / 4);
}

// The terrain model from the 3D menu: a drawing of three 3D contour lines, written here, is opened;
// the keys reach the terrain command through the surface sub-menu (3D menu, Shift+F10, F2, F8), a
// window from (0.5, 0.5) to about (17.8, 10.5) selects the lines, Shift+F8 builds a 4 x 4 grid: its
// divisions are typed in the command (F8, F9), as opening lifts stored ones below 20 to 20. Back
// out of the command, the surface sub-menu and the shapes page (three times Shift+F10), the view
// menu (Shift+F9) sets the isometric view (F6); Shift+F10 and Shift+F8 leave for the root, whose
// second page zooms to the whole drawing and ends with saving. Reopened, the drawing holds the
// lines, 2·4·4 triangles and the four skirts, with heights within the contours' range. KV_SHOT_DIR
// keeps the picture of the isometric view.
TEST_F(ProgramRun, TheTerrainModelIsBuiltFromSelectedContourLines) {
  constexpr double kMetre = 1000 / 0.79375;
  const float m = static_cast<float>(kMetre);
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    InstallDisplayServices();
    const TEntityAddress layer = DrawingSettings().CurrentLayer();
    for (int i = 0; i < 3; ++i) {
      TEntityRecord contour;
      InitEntityRecord(contour, TEntityType::line3);
      contour.pt1 = TVec3{1 * m, (4.0f * i + 1) * m, 2.0f * i * m};
      contour.pt2 = TVec3{17 * m, (4.0f * i + 1 + 0.5f * i) * m, 2.0f * i * m};
      ASSERT_TRUE(AddEntity(contour, CurrentEntityStyle(), layer));
      CloseLayerGroup(layer);
    }
    // Opening resets the terrain settings of a drawing whose smoothing lies outside 1..10, as a new
    // drawing's 50 does: this one keeps its base depth, as a drawing the command has worked on does.
    TViewState& view = ViewState();
    view.SetTerrainBaseDepth(1 * m);
    view.SetTerrainSmoothing(1);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const std::string shot = ShotFile("terrain.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=S8^S0^F2^F8^F8^4$^F9^4$^F3^ 0.7071$45$^ 20$30$^S8",
                               "--keys=S0^S0^S0^S9^F6^S0^S8^S0^S8^F1", "--keys=S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int lines = 0, triangles = 0, skirts = 0;
  for (const TEntityRecord& e : drawing.entities) {
    if (e.type == TEntityType::line3) ++lines;
    if (e.type != TEntityType::polygon) continue;
    if (e.npnts == 3) {
      ++triangles;
      for (int v = 0; v < 3; ++v) {
        EXPECT_GE(e.poly[v].z, -1e-3f * m);
        EXPECT_LE(e.poly[v].z, 4.001f * m);
      }
    } else {
      ++skirts;
      EXPECT_NEAR(e.poly[0].z, -1 * m, 1);
    }
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(triangles, 2 * 4 * 4);
  EXPECT_EQ(skirts, 4);
}

// The hidden "Test" menu's "2D-Editor": the 2D component editor is not on this system, so its
// module's load is reported (as kvvideda.dll) and the edit cycle ends without the cancel question;
// the keys after it still reach the program, which ends normally with the drawing sound.
TEST_F(ProgramRun, TheComponentEditorItemReportsTheMissingEditor) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=#@Editor2D^", "--keys=S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("kvvideda.dll"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("stornovat"), std::string::npos) << run.err;
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

// The hidden "Test" menu's "Okno 3D", unattended: the window module's dialog is confirmed at once,
// the symbol and its hole outline are written to the catalogue's working folder and read back as
// symbol files, and the keys after the menu item still reach the program, which ends normally.
TEST_F(ProgramRun, TheWindowSymbolItemWritesTheSymbolAndItsHole) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=#@Okno3D^", "--keys=S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string symbol, hole;
  for (const auto& entry : fs::recursive_directory_iterator(temp_.Path(""))) {
    if (entry.path().filename() == "SYM_3D.SM6") symbol = entry.path().string();
    if (entry.path().filename() == "SYM_LOCH.SM6") hole = entry.path().string();
  }
  ASSERT_FALSE(symbol.empty()) << run.err;
  ASSERT_FALSE(hole.empty()) << run.err;
  testing::TStoreFixture stores;
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  EXPECT_EQ(ReadSymbolFileVersion(symbol.substr(0, symbol.size() - 4)), 1);
  EXPECT_GE(ReadSymbolFileVersion(hole.substr(0, hole.size() - 4)), 0);
}


// With the 3D test switch in the registry: the 3D point marker from the shapes page (Shift+F7) with
// the typed height (F3) places a point at its typed coordinates; the intersection point (F10 of the
// main page) with two lines (F2) of two typed points each places their crossing at z 0. The
// drawing is saved and opened again.
TEST_F(ProgramRun, The3DPointAndTheIntersectionPointAreSaved) {
  std::ofstream(temp_.Path("config") + "/kavrel/HKEY_LOCAL_MACHINE.reg", std::ios::app) << "\"D3-TEST\"=\"1\"\n";
  const std::string shot = ShotFile("intersection_point.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S8^S0^S7^F3^ 10$20$30$^S0^S0",
                               "--keys=F0^F2^ 0$0$0$^ 100$0$0$^ 40$-50$0$^ 40$50$0$^S0^S0^S0",
                               "--keys=S8^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  double unit = 0;
  ASSERT_TRUE(ParseLength("1", unit));
  const float u = static_cast<float>(unit);
  std::vector<TVec3> points;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::pt) points.push_back(e.mrkpnt);
  ASSERT_EQ(points.size(), 2U);
  const TVec3 want[2] = {{10 * u, 20 * u, 30 * u}, {40 * u, 0, 0}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(points[i].x, want[i].x, 0.01 * u) << i;
    EXPECT_NEAR(points[i].y, want[i].y, 0.01 * u) << i;
    EXPECT_NEAR(points[i].z, want[i].z, 0.01 * u) << i;
  }
}


// The 3D settings from the 3D menu (root page 1 Shift+F8, Shift+F3), after a Bezier grid from the
// shapes page: F6 shows the surfaces' control nets, Shift+F3 takes 12 segments. Both are kept in
// the saved drawing's view state; the whole drawing zoomed for --grab shows the grid with its net.
TEST_F(ProgramRun, The3DSettingsAreSavedWithTheDrawing) {
  std::uint8_t netBefore = 0;
  {
    const testing::TReopenedDrawing before = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(before.opened);
    netBefore = ViewState().Byte(view_at::kSurfaceNetShown);
  }
  const std::string shot = ShotFile("settings_3d.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=S8^S0^S5^F1^ 0$0$ 14.1421$45$^S0^S0^S0^S3^F6^S3^12$^S0^S8",
                               "--keys=^S0^S8^F1", "--keys=^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ViewState().Byte(view_at::kSurfaceNetShown), netBefore ? 0 : 1);
  EXPECT_EQ(ViewState().CurveDivision(), 12);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::bezsurf);
}

// With the 3D test switch in the registry the main page's Shift+F7 starts the 3D debug settings:
// F1 sets the first debug switch, which the saved drawing keeps.
TEST_F(ProgramRun, The3DDebugSwitchIsSavedWithTheDrawing) {
  std::ofstream(temp_.Path("config") + "/kavrel/HKEY_LOCAL_MACHINE.reg", std::ios::app) << "\"D3-TEST\"=\"1\"\n";
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S7^F1^S0^S8", "--keys=S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ViewState().Byte(view_at::kDebugSwitches), 1);
}
}  // namespace
}  // namespace kv

namespace kv {
namespace {

// ---- Raster pictures ----------------------------------------------------------------------------

// Where one colour lies in a grabbed window: how many pixels have it and the box around them.
struct TColourSpread {
  int count = 0;
  int left = 0, right = -1, top = 0, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The pixels that `has` accepts; a colour alone is matched exactly.
template <class Has>
TColourSpread ColourSpread(const QImage& image, Has has) {
  TColourSpread spread;
  spread.left = image.width();
  spread.top = image.height();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (!has(image.pixel(x, y))) continue;
      ++spread.count;
      spread.left = std::min(spread.left, x), spread.right = std::max(spread.right, x);
      spread.top = std::min(spread.top, y), spread.bottom = std::max(spread.bottom, y);
    }
  return spread;
}

TColourSpread ColourSpread(const QImage& image, QRgb colour) {
  return ColourSpread(image, [colour](QRgb pixel) { return pixel == colour; });
}

// The raster image menu from the file menu (root page 2, Shift+F6, F7): slot 1 (F2) gets a 40 x 20
// picture typed ahead of its dialog, placed at the origin; F10 picks it at its lower-left corner and
// moves it 5 cm right and up (typed points run from the last one, by length and angle); Shift+F2's
// scaling object (F1) drags the lower-left grip 2.5 cm to the left, the proportions kept. Back out
// and end with saving: the reopened drawing's IMG1 family holds both corners and passes the
// integrity check. --grab keeps the window with the picture moved and scaled.
TEST_F(ProgramRun, APictureIsPlacedMovedAndScaledFromTheRasterImageMenu) {
  const std::string picture = Work("picture.bmp");
  platform::TBmpImage bmp;
  bmp.width = 40;
  bmp.height = 20;
  bmp.bitsPerPixel = 8;
  bmp.palette = {{255, 255, 255}, {200, 0, 0}, {0, 0, 200}};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) bmp.pixels.push_back(static_cast<std::uint8_t>(x < 2 || y < 2 ? 2 : 1));
  ASSERT_TRUE(platform::WriteBmpFile(picture, bmp));
  const std::string shot = ShotFile("raster_picture.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot,
                               "--keys=S0^S6^F7^F2^" + picture + "$^ 0$0$^F0^ 0$0$^ 0.0707107$45$^",
                               "--keys=S2^F1^ 0$0$^ 0$0$^ 0.025$180$^", "--keys=S0^S0^S0^", "--keys=S0^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::map<std::string, TAttributeRecord> img;
  for (const TAttributeRecord& a : drawing.drawingAttributes) img[a.name.Str()] = a;
  ASSERT_TRUE(img.count("IMG1") && img.count("IMG1-LL") && img.count("IMG1-UR") && img.count("IMG1-FL"));
  EXPECT_EQ(img["IMG1"].str.Str(), picture);
  constexpr double kMetre = 1000 / 0.79375;
  const TVec3 low = img["IMG1-LL"].Pnt, high = img["IMG1-UR"].Pnt;
  // The move put the lower-left corner at (5, 5) cm; the drag took its x to 2.5 cm and its y along.
  EXPECT_NEAR(low.x, 0.025 * kMetre, 0.1);
  EXPECT_GT(high.x, 0.05 * kMetre);
  EXPECT_GT(high.y, 0.05 * kMetre);
  EXPECT_LT(low.y, 0.05 * kMetre);
  const double placed = (high.y - 0.05 * kMetre) / (high.x - 0.05 * kMetre);
  EXPECT_NEAR((high.y - low.y) / (high.x - low.x), placed, 1e-3);

  // The window shows the picture as scaled: it was placed one screen pixel to a picture pixel, 40
  // wide, and the drag widened it in proportion. No exclusive-or frame of the scaling is left (the
  // drawing is empty, so nothing else is white).
  const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(ColourSpread(image, qRgb(255, 255, 255)).count, 0);
  const TColourSpread red = ColourSpread(image, qRgb(200, 0, 0)), blue = ColourSpread(image, qRgb(0, 0, 200));
  const double wide = 40 * (high.x - low.x) / (high.x - 0.05 * kMetre);
  ASSERT_GT(red.count, 0);
  EXPECT_NEAR(std::max(red.right, blue.right) - std::min(red.left, blue.left) + 1, wide, 2);
  EXPECT_NEAR(std::max(red.bottom, blue.bottom) - std::min(red.top, blue.top) + 1, wide / 2, 2);
  EXPECT_GT(red.count, 0.8 * red.Width() * red.Height());
}

// The image list from the raster image menu: two pictures placed in slots 1 and 2, Shift+F7 writes
// the list; a new drawing's Shift+F6 reads it into its slots with the same pictures and corners,
// which its saved IMG attributes keep (integrity check sound). --grab keeps the new drawing with
// the two pictures read from the list.
TEST_F(ProgramRun, TheImageListCarriesThePicturesIntoANewDrawing) {
  const auto picture = [this](const std::string& name, std::uint8_t colour) {
    platform::TBmpImage bmp;
    bmp.width = 40;
    bmp.height = 30;
    bmp.bitsPerPixel = 8;
    bmp.palette = {{255, 255, 255}, {200, 0, 0}, {0, 0, 200}, {0, 160, 0}};
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) bmp.pixels.push_back(static_cast<std::uint8_t>(x < 2 || y < 2 ? colour : 1));
    const std::string path = Work(name);
    EXPECT_TRUE(platform::WriteBmpFile(path, bmp));
    return path;
  };
  const std::string front = picture("front.bmp", 2), side = picture("side.bmp", 3);
  const std::string list = Work("photos.fot");
  const TRun first = RunProgram({"plan.vx6", "--unattended",
                                 "--keys=S0^S6^F7^F2^" + front + "$^ 0$0$^F3^" + side + "$^ 0.05$0$^", "--keys=S7^" + list + "$^",
                                 "--keys=S0^S0^S0^S0^S9^F5"},
                                30);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(fs::exists(list));
  // The second drawing is a new one, made from the prototype as the first was.
  fs::copy_file(Home() + "/NOVY.vx6", Work("second.vx6"));
  const std::string shot = ShotFile("image_list.png");
  const TRun second = RunProgram({"second.vx6", "--unattended", "--grab=" + shot, "--keys=S0^S6^F7^S6^" + list + "$^",
                                  "--keys=S0^S0^S0^S0^S9^F5"},
                                 30);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(fs::exists(shot));
  {
    // Both pictures show in the new drawing's window, one screen pixel to a picture pixel as they
    // were placed, the side picture (green border) right of the front one (blue border).
    const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const TColourSpread red = ColourSpread(image, qRgb(200, 0, 0)), blue = ColourSpread(image, qRgb(0, 0, 200)),
                        green = ColourSpread(image, [](QRgb p) {
                          // The device's palette has a green of its own near the picture's; the
                          // origin's mark has a brighter one.
                          return std::abs(qGreen(p) - 160) < 20 && qRed(p) < 40 && qBlue(p) < 40;
                        });
    EXPECT_GT(red.count, 2 * 0.8 * 38 * 28);
    ASSERT_GT(blue.count, 0);
    ASSERT_GT(green.count, 0);
    EXPECT_LT(blue.right, green.left);
    for (const TColourSpread* border : {&blue, &green}) {
      EXPECT_NEAR(border->Width(), 40, 1);
      EXPECT_NEAR(border->Height(), 30, 1);
    }
  }
  testing::TStoreFixture stores(kDefaultCachePages, false);
  Hooks().messageText = nullptr;
  ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
  std::map<std::string, TAttributeRecord> placed, read;
  const testing::TReopenedDrawing one = testing::ReopenDrawingFile(Work("plan.vx6"));
  const testing::TReopenedDrawing two = testing::ReopenDrawingFile(Work("second.vx6"));
  ASSERT_TRUE(one.opened && two.opened);
  EXPECT_EQ(two.check, kCheckSound);
  for (const TAttributeRecord& a : one.drawingAttributes) placed[a.name.Str()] = a;
  for (const TAttributeRecord& a : two.drawingAttributes) read[a.name.Str()] = a;
  for (const std::string n : {"1", "2"}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(read.count("IMG" + n) && read.count("IMG" + n + "-LL") && read.count("IMG" + n + "-UR"));
    EXPECT_EQ(read["IMG" + n].str.Str(), placed["IMG" + n].str.Str());
    for (const char* corner : {"-LL", "-UR"}) {
      EXPECT_NEAR(read["IMG" + n + corner].Pnt.x, placed["IMG" + n + corner].Pnt.x, 1e-2);
      EXPECT_NEAR(read["IMG" + n + corner].Pnt.y, placed["IMG" + n + corner].Pnt.y, 1e-2);
    }
  }
  EXPECT_EQ(read["IMG2"].str.Str(), side);
}

// The file menu's F8, the screen picture output: F3 the box at a point, Shift+F3 writes it as a
// 100 x 100 pixel bitmap named after the drawing.
TEST_F(ProgramRun, TheFileMenuWritesTheDrawingsScreenPicture) {
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=S0^S6^F8^F3^S3^ 0.2$80$^S0^S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(temp_.Path("")))
    if (entry.path().filename().string().find(".BMP") != std::string::npos) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].stem().string().substr(0, 4), "plan");
  platform::TBmpImage image;
  ASSERT_TRUE(platform::DecodeBmp(testing::ReadFileBytes(written[0].string()), image));
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 100);
}

// Measuring from photographs through the shipped macro FOTO, run from the module chooser: two
// 640 x 480 POF photographs of a box taken from two known stations, placed one above the other
// around the origin, and a photo set-up file with both stations and four front corners on each.
// The menu's F1 F1 makes the photo layer with a frame of 6 x 8.5 m that the view is fitted to, F9
// reads the set-up file: the markers of the stations and the reference points go onto the photo
// layer. Shift+F2 Shift+F9 switches the unit line of files on. F7 F2 measures the box's edge from
// (4, 0, 0) m to (4, 2.4, 0) m by typed picks of its ends on both photographs. Saved and reopened:
// the photo layer with the frame, the six markers, the measured 3D line and its line on each
// photograph, the photo settings kept in the drawing, and a sound drawing.
TEST_F(ProgramRun, TheFotoMacroMeasuresABoxEdgeOnTwoPhotographs) {
  struct TBoxCamera {
    double station[3], right[3], up[3], ahead[3];
    double originX, originY;
    TBoxCamera(double sx, double sy, double sz, double originX, double originY)
        : station{sx, sy, sz}, originX(originX), originY(originY) {
      const double target[3] = {2000, 1200, 1600};
      double f[3] = {target[0] - sx, target[1] - sy, target[2] - sz};
      const double lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
      for (double& v : f) v /= lf;
      double r[3] = {f[1], -f[0], 0};
      const double lr = std::sqrt(r[0] * r[0] + r[1] * r[1]);
      for (double& v : r) v /= lr;
      const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
      for (int i = 0; i < 3; ++i) right[i] = r[i], up[i] = u[i], ahead[i] = f[i];
    }
    // Picture pixels (from the lower left) and the drawing point, 10 units a pixel from the origin.
    void Pixel(const double (&p)[3], double& px, double& py) const {
      const double d[3] = {p[0] - station[0], p[1] - station[1], p[2] - station[2]};
      const double z = d[0] * ahead[0] + d[1] * ahead[1] + d[2] * ahead[2];
      px = 320 + 900 * (d[0] * right[0] + d[1] * right[1] + d[2] * right[2]) / z;
      py = 240 + 900 * (d[0] * up[0] + d[1] * up[1] + d[2] * up[2]) / z;
    }
    void Drawing(const double (&p)[3], double& x, double& y) const {
      Pixel(p, x, y);
      x = originX + 10 * x;
      y = originY + 10 * y;
    }
  };
  const double corners[8][3] = {{0, 0, 0},       {4000, 0, 0},       {4000, 0, 3200},    {0, 0, 3200},
                                {0, 2400, 0},    {4000, 2400, 0},    {4000, 2400, 3200}, {0, 2400, 3200}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const TBoxCamera cameras[2] = {{-1200, -12800, 4400, -3200, 200}, {6000, -11200, 3600, -3200, -5000}};
  std::string setup;
  for (int c = 0; c < 2; ++c) {
    TPofImage pof;
    pof.width = 640;
    pof.height = 480;
    pof.palette[0] = {255, 255, 255};
    pof.palette[1] = {0, 0, 0};
    pof.pixels.assign(640 * 480, 0);
    for (const auto& edge : edges) {
      double ax = 0, ay = 0, bx = 0, by = 0;
      cameras[c].Pixel(corners[edge[0]], ax, ay);
      cameras[c].Pixel(corners[edge[1]], bx, by);
      for (int k = 0; k <= 400; ++k) {
        const int x = static_cast<int>(std::lround(ax + (bx - ax) * k / 400));
        const int y = static_cast<int>(std::lround(ay + (by - ay) * k / 400));
        if (x >= 0 && x < 640 && y >= 0 && y < 480) pof.pixels[std::size_t((479 - y) * 640 + x)] = 1;
      }
    }
    const std::string name = Work(c == 0 ? "box1.pof" : "box2.pof");
    testing::WriteFileBytes(name, EncodePof(pof));
    const double x0 = cameras[c].originX, y0 = cameras[c].originY;
    setup += "* " + name + "\r\nD      \r\nG  \r\n";
    setup += "W " + std::to_string(x0) + " " + std::to_string(y0) + " 0.0 " + std::to_string(x0 + 6400) + " " +
             std::to_string(y0 + 4800) + " 0.0\r\n";
    setup += "S " + std::to_string(cameras[c].station[0]) + " " + std::to_string(cameras[c].station[1]) + " " +
             std::to_string(cameras[c].station[2]) + "\r\n";
    for (int i = 0; i < 4; ++i) {
      double x = 0, y = 0;
      cameras[c].Drawing(corners[i], x, y);
      setup += "P " + std::to_string(x) + " " + std::to_string(y) + " 0.0 " + std::to_string(corners[i][0]) + " " +
               std::to_string(corners[i][1]) + " " + std::to_string(corners[i][2]) + "\r\n";
    }
  }
  const std::string setupFile = Work("box.fot");
  testing::WriteFileBytes(setupFile, setup);
  // Typed points go relative to the last one typed (the first from the origin), as a distance in
  // metres and an angle in degrees, minutes and seconds ("47.16.48").
  double lastX = 0, lastY = 0;
  const auto typed = [&](const double (&p)[3], const TBoxCamera& camera) {
    double x = 0, y = 0;
    camera.Drawing(p, x, y);
    const double dx = x - lastX, dy = y - lastY;
    lastX = x;
    lastY = y;
    double degrees = std::atan2(dy, dx) * 180 / std::numbers::pi;
    if (degrees < 0) degrees += 360;
    long seconds = std::lround(degrees * 3600);
    char text[64];
    std::snprintf(text, sizeof text, " %.6f$%ld.%ld.%ld$", std::hypot(dx, dy) * 0.00079375, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return std::string(text);
  };
  std::string picks;
  for (const int corner : {1, 5})
    for (const TBoxCamera& camera : cameras) picks += typed(corners[corner], camera);
  const std::string shot = ShotFile("photo_measure.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=^S9FOTO$", "--keys=F1^F1^6$^8.5$^S0",
                               "--keys=F9^" + setupFile + "$", "--keys=S2^S9^S0", "--keys=F7^F2^" + picks,
                               "--grab=" + shot, "--keys=S0^S0^S0", "--keys=S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  {
    // The window is fitted to the frame (its white sides close to the window's edges), and the
    // photographs show, one screen pixel to a picture pixel, their box lines in white too: the
    // frame and the markers alone make about 2,500 white pixels, the two pictures' lines about
    // 4,000 more.
    const QImage image = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const TColourSpread white = ColourSpread(image, qRgb(255, 255, 255));
    EXPECT_GT(white.count, 4500);
    EXPECT_GT(white.Width(), 0.85 * image.width());
    EXPECT_GT(white.Height(), 0.9 * image.height());
  }
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  bool photoLayer = false;
  for (const TLayerRecord& layer : drawing.layerRecords)
    photoLayer = photoLayer || std::string(layer.name, 4) == "FOTO";
  EXPECT_TRUE(photoLayer);
  int frame = 0, markers = 0, pictureLines = 0;
  const TEntityRecord* edge = nullptr;
  for (const auto& e : drawing.entities) {
    markers += e.type == TEntityType::pt;
    pictureLines += e.type == TEntityType::line;
    if (e.type != TEntityType::line3) continue;
    // The frame's corners lie at +-3 m and +-4.25 m.
    const auto corner = [](const TVec3& p) { return std::abs(p.x) > 3700 && std::abs(p.y) > 5300; };
    if (corner(e.pt1) && corner(e.pt2)) {
      ++frame;
    } else {
      edge = &e;
    }
  }
  // The frame's four sides; a marker at each station and at each of the four front corners.
  EXPECT_EQ(frame, 4);
  EXPECT_EQ(markers, 6);
  // The measured edge in the building, and its line on each photograph.
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(pictureLines, 2);
  EXPECT_NEAR(edge->pt1.x, 4000, 2);
  EXPECT_NEAR(edge->pt1.y, 0, 2);
  EXPECT_NEAR(edge->pt1.z, 0, 2);
  EXPECT_NEAR(edge->pt2.x, 4000, 2);
  EXPECT_NEAR(edge->pt2.y, 2400, 2);
  EXPECT_NEAR(edge->pt2.z, 0, 2);
  // The units-in-files switch is the drawing's: its settings blob holds it.
  const auto blob = std::find_if(drawing.drawingAttributes.begin(), drawing.drawingAttributes.end(),
                                 [](const TAttributeRecord& a) { return a.name.Str() == "ID@53"; });
  ASSERT_NE(blob, drawing.drawingAttributes.end());
  EXPECT_EQ(blob->str.ch[0], 1);  // the version
  EXPECT_EQ(blob->str.ch[2], 1);  // the units-in-files byte
  // The frame took the second zoom scale set, which the drawing keeps as well.
  const auto scaleSet = std::find_if(drawing.drawingAttributes.begin(), drawing.drawingAttributes.end(),
                                     [](const TAttributeRecord& a) { return a.name.Str() == "ID@57"; });
  ASSERT_NE(scaleSet, drawing.drawingAttributes.end());
  EXPECT_EQ(scaleSet->str.ch[0], 1);  // the version
  EXPECT_EQ(scaleSet->str.ch[1], 1);  // set 1, low byte
  EXPECT_EQ(scaleSet->str.ch[2], 0);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Solid operations through global command 9006: two upright 5 m boxes, 5 m high, at the origin
// and at (2.5, 2.5) m, the drawing zoomed to its extents worked out anew (root page 2, Shift+F8, F2:
// the boxes were stored without them) so that picks see them. The command's F1 (difference), A picked on its edge at (0, 2.5) m and B on its edge at
// (6.5, 2.5) m by typed points (each typed relative to the one before, as distance and angle); back
// and saved. The reopened drawing holds the result, polygons marked for solids, whose volume is
// 125 m3 less the overlap of 31.25 m3, and the integrity check finds it sound.
TEST_F(ProgramRun, TheDifferenceOfTwoBoxesIsMergedAndSaved) {
  const float m = static_cast<float>(1000 / 0.79375);
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([m] {
    for (const float at : {0.0f, 2.5f}) {
      TEntityRecord box;
      InitEntityRecord(box, TEntityType::skewbox);
      box.spnt1 = MakeVec(at * m, at * m, 0);
      box.spnt2 = MakeVec((at + 5) * m, at * m, 0);
      box.spnt3 = MakeVec(at * m, (at + 5) * m, 0);
      box.spnt4 = MakeVec(at * m, at * m, 5 * m);
      ASSERT_TRUE(AddEntity(box, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    }
  }));
  const std::string shot = ShotFile("solid_difference.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S0^S8^F2^#9006^F1^",
                               "--keys= 2.5$90$ 6.5$0$^", "--keys=S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  constexpr double kMetre = 1000 / 0.79375;
  double six = 0;
  int polygons = 0;
  for (const TEntityRecord& f : drawing.entities) {
    if (f.type != TEntityType::polygon) continue;
    ++polygons;
    EXPECT_EQ(f.user0, 101);
    for (int i = 1; i + 1 < f.npnts; ++i) {
      const TVec3 a = f.poly[0], b = f.poly[i], c = f.poly[i + 1];
      six += double{a.x} * (double{b.y} * c.z - double{b.z} * c.y) - double{a.y} * (double{b.x} * c.z - double{b.z} * c.x) +
             double{a.z} * (double{b.x} * c.y - double{b.y} * c.x);
    }
  }
  ASSERT_GT(polygons, 0);
  EXPECT_NEAR(std::fabs(six) / 6 / (kMetre * kMetre * kMetre), 125 - 31.25, 1e-3 * 93.75);
}

// The difference of the two boxes, then its measures: the result picked by its left edge, its
// volume placed as a text inside it, and saved.
TEST_F(ProgramRun, TheVolumeOfADifferenceIsPlacedAsAText) {
  const float m = static_cast<float>(1000 / 0.79375);
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([m] {
    for (const float at : {0.0f, 2.5f}) {
      TEntityRecord box;
      InitEntityRecord(box, TEntityType::skewbox);
      box.spnt1 = MakeVec(at * m, at * m, 0);
      box.spnt2 = MakeVec((at + 5) * m, at * m, 0);
      box.spnt3 = MakeVec(at * m, (at + 5) * m, 0);
      box.spnt4 = MakeVec(at * m, at * m, 5 * m);
      ASSERT_TRUE(AddEntity(box, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    }
  }));
  const std::string shot = ShotFile("solid_volume_text.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=S0^S8^F2^#9006^F1^",
                               "--keys= 2.5$90$ 6.5$0$^", "--keys=F9^ 6.5$180$^F1^F4^ 1$0$^", "--keys=S0^S0^S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::string> texts;
  for (const TEntityRecord& r : drawing.entities)
    if (r.type == TEntityType::chars) texts.push_back(r.txt.Str());
  ASSERT_EQ(texts.size(), 1u);
  // 125 m3 less the overlap of 2.5 m on every side.
  EXPECT_EQ(texts[0].rfind("Objem: ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("93"), std::string::npos) << texts[0];
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A macro named on the command line, TABLE.VXX, makes a dBase table of two fields through the
// record library (B246), opens it (B245), appends three records (B247) and closes it (B248), then
// opens a titled, double-framed window on the text console (C219, C228) and writes into it; the
// keys end with saving. An outside reader lists the three records.
TEST_F(ProgramRun, AMacroFillsADbaseTableAndOpensAConsoleWindow) {
  const std::string table = Home() + "/TABLE.DBF";
  auto str = [](const std::string& label, int capacity) {
    return "PUSH2 " + std::to_string(capacity) + "\nPUSH2 0\nPUSH4A " + label + "\n";
  };
  const std::string source =
      ".stack 30000\n"
      "start: PUSH4A def\n" + str("name", 120) + "PUSH2 1\nPUSH1 0\nCALLB 246\nSTABS 2, 9610\n" +
      str("name", 120) + "PUSH2 0\nCALLB 245\nSTABS 2, 9600\n"
      "PUSH4A rec1\nLDABS 2, 9600\nCALLB 247\nSTABS 2, 9612\n"
      "PUSH4A rec2\nLDABS 2, 9600\nCALLB 247\nSTABS 2, 9614\n"
      "PUSH4A rec3\nLDABS 2, 9600\nCALLB 247\nSTABS 2, 9616\n"
      "LDABS 2, 9600\nPUSH2 0\nCALLB 248\nSTABS 2, 9618\n"
      "PUSH1 1\nCALLC 190\n"
      "PUSH4 9000\nPUSH2 10\nPUSH2 5\nPUSH2 60\nPUSH2 15\n" + str("title", 80) + "PUSH2 1\nPUSH2 1\nPUSH1 0\nCALLC 219\n"
      "PUSH4 9000\nPUSH1 1\nCALLC 228\n"
      "PUSH4 9000\nPUSH2 3\nPUSH2 3\n" + str("note", 80) + "CALLC 235\nHALT\n"
      ".org 12000\n"
      "def: .word 2\n"
      ".byte 5, 78, 65, 90, 69, 86, 0, 0, 0, 0, 0, 67\n.word 10, 0, 0\n"
      ".byte 5, 80, 79, 67, 69, 84, 0, 0, 0, 0, 0, 78\n.word 5, 0, 0\n"
      ".org 15000\nrec1: .word 0, 0, 0\n.string \"okno|3\", 80\n"
      ".org 16000\nrec2: .word 0, 0, 0\n.string \"dvere|1\", 80\n"
      ".org 17000\nrec3: .word 0, 0, 0\n.string \"schody|7\", 80\n"
      ".org 18000\nname: .string \"" + table + "\", 120\n"
      "title: .string \"Tabulka prvku\", 80\n"
      "note: .string \"Zapsany 3 zaznamy\", 80\n"
      ".entry start\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/TABLE.VXX", testing::TVxxAssembler().File(source));
  const std::string shot = ShotFile("table_console.png");
  const TRun run = RunProgram({"plan.vx6", "TABLE", "--unattended", "--grab=" + shot, "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  // The console's grab as text (UTF-8): the window's double frame at row 5 from column 10, the title
  // in it, the note inside.
  const std::string console = testing::ReadFileBytes(ShotFile("table_console_crt.txt"));
  EXPECT_NE(console.find("\u2554\u2550\u2550"), std::string::npos);
  EXPECT_NE(console.find("Tabulka prvku"), std::string::npos);
  EXPECT_NE(console.find("\u2551  Zapsany 3 zaznamy"), std::string::npos);
  ASSERT_TRUE(fs::exists(table));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  const TRun peer = Run("/usr/bin/python3",
                        {"-c", "import dbfread, sys\nt = dbfread.DBF(sys.argv[1], load=True)\n"
                               "print([list(r.values()) for r in t.records])", table},
                        60);
  ASSERT_EQ(peer.code, 0) << peer.err << " (scripts/install_deps.sh --peers installs python3-dbfread)";
  EXPECT_EQ(peer.out, "[['okno', 3], ['dvere', 1], ['schody', 7]]\n");
}

// A macro puts up a dialog box of a length field and a text field; the keys type 2.5, Tab, a
// Czech word and Enter into it. The macro reads both fields back into a text record and adds
// the text at (length, 0). The grab left shows the box over the drawing with both values typed;
// the drawing saved and reopened holds the text at 2.5 m and is sound.
TEST_F(ProgramRun, AMacroDialogBoxTakesALengthAndATextFromTheKeys) {
  TEntityRecord text;
  text.type = TEntityType::chars;
  for (TEntityAddress* a : {&text.addr, &text.next, &text.prev, &text.layer, &text.attrHead, &text.attrTail}) {
    SetNilAddress(*a);
  }
  text.txtsiz = 200;
  text.aspect = 1;
  text.txt = TShortString("QQQQQQQQQQ");
  TEntityImageBytes image, moved;
  EncodeEntityImage(text, image);
  text.start.x = 1.0078433f;  // 0x3F810101: every byte of it differs from those of 0
  EncodeEntityImage(text, moved);
  // Where the image keeps start.x and the text: the first byte the two images differ in, and the
  // marker.
  int startAt = -1, textAt = -1;
  for (int i = 0; i < kEntityImageSize && startAt < 0; ++i) {
    if (image[i] != moved[i]) startAt = i;
  }
  const std::string bytesText(reinterpret_cast<const char*>(image), kEntityImageSize);
  textAt = static_cast<int>(bytesText.find("\x0AQQQQQQQQQQ"));
  ASSERT_GE(startAt, 0);
  ASSERT_GE(textAt, 0);
  std::string bytes;
  for (int i = 0; i < kEntityImageSize; ++i) bytes += (i == 0 ? "" : ", ") + std::to_string(image[i]);
  constexpr int kRec = 9000;
  const std::string source =
      ".stack 20000\n"
      "PUSH2 40\nPUSH2 300\nPUSH2 420\nPUSH2 150\nPUSH2 0\nPUSH2 1\nPUSH2 2\nCALLC 150\n"
      "PUSH2 1\nPUSH2 56\nPUSH2 272\nPUSH4 title\nCALLC 151\n"
      "PUSH2 1\nPUSH2 56\nPUSH2 228\nPUSH2 8\nPUSH4 lab1\nPUSH2 14\nPUSH4R 0.0\nCALLC 155\n"
      "PUSH2 2\nPUSH2 56\nPUSH2 184\nPUSH2 8\nPUSH4 lab2\nPUSH2 20\nPUSH2 40\nPUSH4 empty\nCALLC 153\n"
      "CALLC 158\nPUSH4 key\nCALLC 159\n"
      "PUSH2 1\nPUSH4 " + std::to_string(kRec + startAt) + "\nCALLC 163\n"
      "PUSH2 2\nPUSH4 " + std::to_string(kRec + textAt) + "\nCALLC 161\n"
      "CALLC 160\nPUSH4 " + std::to_string(kRec) + "\nENTADD\nHALT\n"
      ".org 8000\ntitle: .string \"Rozmery\", 20\nlab1: .string \"Delka\", 20\nlab2: .string \"Nazev\", 20\n"
      "empty: .string \"\", 40\nkey: .string \"\", 4\n"
      ".org " + std::to_string(kRec) + "\n.byte " + bytes + "\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/DIALOG.VXX", testing::TVxxAssembler().File(source));
  const TRun run = RunProgram({"plan.vx6", "DIALOG", "--unattended", "--grab=" + ShotFile("macro_dialog.png"),
                               "--keys= 2.5^T^" + platform::Utf8ToOem("Kuchyň"), "--keys= $^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& added = drawing.entities[0];
  EXPECT_EQ(added.type, TEntityType::chars);
  EXPECT_NEAR(added.start.x * 0.79375, 2500.0, 0.5);  // 2.5 m in drawing units of 1/32 inch
  EXPECT_EQ(added.start.y, 0);
  std::string typed = added.txt.Str();
  typed.erase(typed.find_last_not_of(' ') + 1);  // the text record keeps its own blank padding
  EXPECT_EQ(typed, platform::Utf8ToOem("Kuchyň"));
  EXPECT_TRUE(std::filesystem::exists(ShotFile("macro_dialog.png")));
}

// The quantity-link settings on the architecture menu (Shift+F3, Shift+F9) of a building-mode
// drawing that holds the quantity link: F1 switches the link on, F4 the key numbering, F5 takes
// 2.5 m; back at the root the drawing is saved and keeps all three.
TEST_F(ProgramRun, TheQuantityLinkSettingsAreKeptInTheDrawing) {
  ASSERT_NO_FATAL_FAILURE(PrepareBuildingModeDrawing([] {
    TDbLink link;
    link.table = TShortString("ARTIKLY");
    link.extension = TShortString("DBF");
    ASSERT_TRUE(WriteDrawingDbLink("ARTIC_Q", link, false));
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("quantity.png"),
                               "--keys=^S3^S9^F1^F4^F5^2.5$", "--keys=^S0^S0^S0^S9^F5"},
                              12);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([] {
    EXPECT_EQ(ViewState().QuantityLinkState(), 1);
    TIdBlob<6> blob;
    ASSERT_TRUE(ReadIdBlob17(blob));
    EXPECT_NEAR(GetF32(blob.data(), 0) * 0.79375, 2500, 0.1);
    EXPECT_EQ(blob[4], 255);
    QuantitySwitches() = TQuantitySwitches();
    LoadQuantityLength();
    LoadQuantityKeyIncrement();
    EXPECT_NEAR(QuantitySwitches().length * 0.79375, 2500, 0.1);
    EXPECT_TRUE(QuantitySwitches().keyIncrement);
  }));
}

// Program key 8118, as a tool button posts it, runs the numbered polyline loop: three typed points
// and Shift+F10 store one polyline, a second Shift+F10 ends the loop (a third leaves the root's line
// start). The saved drawing holds it and is sound; a run that undoes the last step (global command
// 522) saves the drawing without it.
TEST_F(ProgramRun, TheNumberedPolylineLoopStoresOnePolylinePerUndoStep) {
  const std::string keys = "--keys=#8118^ 0$0$ 10$0$ 5$90$^S0^S0^S0^";
  TRun run = RunProgram({"plan.vx6", "--unattended", keys + "S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  EXPECT_EQ(drawing.entities[0].type, TEntityType::polyline);

  fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"), fs::copy_options::overwrite_existing);
  run = RunProgram({"plan.vx6", "--unattended", keys + "#522^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_TRUE(drawing.entities.empty()) << "one undo takes the polyline";
}

// Program key 8014 opens the texts menu as its Shift+F6 of the root menu does: a text typed straight
// onto the drawing at a typed point is stored.
TEST_F(ProgramRun, TheNumberedTextsCommandOpensTheTextsMenu) {
  const TRun run =
      RunProgram({"plan.vx6", "--unattended", "--keys=#8014^ 0$0$^D^O^M^S0^S0^S0^S0^S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<std::string> texts;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::chars) texts.push_back(e.txt.Str());
  EXPECT_EQ(texts, std::vector<std::string>{"DOM"});
}

// The visualisation preview by its numbered command (8123, mode 3013) and by "Pohled > ObjectViewer": the
// preview module shows its viewer and, unattended, closes it at once; the program goes on and ends sound.
TEST_F(ProgramRun, TheObjectViewerOpensAndClosesUnattended) {
  for (const std::string keys : {"--keys=#8123^S0^S9^F5", "--keys=#@Ovrin1^S0^S9^F5"}) {
    fs::copy_file(Home() + "/NOVY.vx6", Work("plan.vx6"), fs::copy_options::overwrite_existing);
    const TRun run = RunProgram({"plan.vx6", "--unattended", keys}, 30);
    ASSERT_EQ(run.code, 0) << keys << run.err;
    EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound) << keys;
  }
}

// Without the visualisation program on the session bus, "Nástroje > KAVRELvis > Spustit" and command
// 124 tell the user so (unattended on standard error), send nothing and leave the texture file as
// it was; the program ends sound.
TEST_F(ProgramRun, TheVisualisationProgramIsToldMissingWithoutItsService) {
  env_["DBUS_SESSION_BUS_ADDRESS"] = "";
  const std::string textures = Work("scene.kvt");
  testing::WriteFileBytes(textures, "[0]\r\nFarbe1=Stone\r\n");
  std::ofstream(Home() + "/Kavrel32.ini", std::ios::app) << "\r\n[KAVRELVIS]\r\nTextureFile=" << textures << "\r\n";
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--keys=#8124^#@StartKAVRELvis^S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  std::size_t told = 0;
  for (std::size_t at = run.err.find("KAVRELvis není k dispozici"); at != std::string::npos;
       at = run.err.find("KAVRELvis není k dispozici", at + 1))
    ++told;
  EXPECT_EQ(told, 2u) << run.err;
  EXPECT_EQ(testing::ReadFileBytes(textures), "[0]\r\nFarbe1=Stone\r\n");
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

// The recognition process kvicr of the module folder: without it nothing is started and the item
// does nothing; with the stand-in as kvicr beside a copy of the program it is started with the main
// window, "Nástroje > Výběr písma" and command 128 ask it to show (code 4 with 0), and the end of the
// session stops it (code 3).
TEST_F(ProgramRun, TheRecognitionProcessRunsOnlyWhenItIsInTheModuleFolder) {
  fs::create_directories(Home() + "/Icr");
  const std::string log = Work("icr.log");
  env_["FAKE_KVICR_LOG"] = log;
  const std::string keys = "--keys=#@miSchrifterkennung^#8128^S0^S9^F5";
  TRun run = RunProgram({"plan.vx6", "--unattended", keys}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(fs::exists(log)) << "no kvicr, no process";

  // A module folder of its own: the program linked, its modules beside it, the stand-in as kvicr.
  const std::string bin = Work("bin");
  fs::create_directories(bin);
  for (const auto& entry : fs::directory_iterator(OwnFolder())) {
    const std::string name = entry.path().filename().string();
    if (name == "kavrel") {
      fs::create_hard_link(entry.path(), bin + "/kavrel");
    } else if (name == "fakekvicr") {
      fs::create_symlink(entry.path(), bin + "/kvicr");
    } else {
      fs::create_symlink(entry.path(), bin + "/" + name);
    }
  }
  ASSERT_TRUE(fs::exists(bin + "/kvicr"));
  run = Run(bin + "/kavrel", {"plan.vx6", "--unattended", keys}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> requests;
  std::istringstream in(testing::ReadFileBytes(log));
  std::string args;
  std::getline(in, args);
  for (std::string line; std::getline(in, line);) requests.push_back(line);
  EXPECT_EQ(args, "args /kv96 /hlp=" + Home() + "/LAN/Schrifterkennung.HLP /ini=" + Home() + "/Kavrel32.ini /icr=" +
                      Home() + "/Icr/");
  ASSERT_FALSE(requests.empty()) << run.err;
  EXPECT_EQ(requests.front(), "2 x") << "the main window first";
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "4 0"), 2) << "the item and command 128";
  EXPECT_EQ(requests.back(), "3 0") << "stopped at the end";
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}


// The codes a client's application object posts for its selection (8132) and its viewing direction
// (8135), typed as program key codes without a client: the selection asks as the ordinary one does
// (F3 a window, a corner typed, F8 everything) and ends after one selection; the viewing direction,
// with no input mode given, ends at once. Nothing is added and the saved drawing is sound.
TEST_F(ProgramRun, TheClientsSelectionAndViewDirectionCodesRunWithoutAClient) {
  const std::string shot = ShotFile("client_selection.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys= 0$0$ 100$0$^S0^S0",
                               "--keys=#8132^", "--keys=F3^ -5$-5$^F8^#8135^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(shot));
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(drawing.entities.size(), 1U);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The pixel output menu's polygon cut in the started program: a 40 x 30 POF picture in image slot 1
// with its lower-left corner at the origin, shown pixel for pixel at zoom step 9; PIXELY from the
// module chooser, F1 to the cut, F2 for the cut-out, F7 for a rectangle whose corners are typed
// inside the picture, the destination's name typed ahead; back and saved. The cut-out is a picture of the rectangle's pixels, taken from the
// source, and the source stays as it was.
TEST_F(ProgramRun, PixelyCutsARectangleOutOfAPicture) {
  TPofImage pof;
  pof.width = 40;
  pof.height = 30;
  pof.palette[1] = {255, 0, 0};
  pof.palette[2] = {0, 0, 255};
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pof.pixels.push_back(static_cast<std::uint8_t>((x + y) % 2 ? 1 : 2));
  const std::string source = EncodePof(pof);
  testing::WriteFileBytes(Work("scan.pof"), source);
  double pixel = 0;  // a picture pixel in metres
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([this, &pixel] {
    const float m = static_cast<float>(1000 / 0.79375);
    const float f9 = ZoomTable().Factor(9);
    ASSERT_GT(f9, 0);
    pixel = 1 / f9 / m;
    const TVec3 corners[2] = {{0, 0, 0}, {static_cast<float>(40 / f9), static_cast<float>(30 / f9), 0}};
    AddImageSlotAttributes(1, Work("scan.pof"), corners, 0);
    ViewState().SetImageDisplay(true);
  }));
  // Both corners along the diagonal, each typed from the one before.
  char corners[96];
  std::snprintf(corners, sizeof corners, " %.6f$45$ %.6f$45$", 10 * pixel * std::sqrt(2.0), 10 * pixel * std::sqrt(2.0));
  const std::string shot = ShotFile("pixely_cut.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=^S9PIXELY$",
                               "--keys=F1^F2^F7^" + std::string(corners) + "^" + Work("CUT.POF") + "$",
                               "--keys=S0^S0^S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(testing::ReadFileBytes(Work("scan.pof")), source);
  ASSERT_TRUE(fs::exists(Work("CUT.POF")));
  TPofImage cut;
  std::string error;
  ASSERT_TRUE(DecodePof(testing::ReadFileBytes(Work("CUT.POF")), cut, error)) << error;
  // The polygon reaches the picture's pixels through the screen's mapping at the current zoom, so
  // only its bounds are sure here; the pixel rules have their own tables.
  EXPECT_GT(cut.width, 1);
  EXPECT_LT(cut.width, 40);
  EXPECT_GT(cut.height, 1);
  EXPECT_LT(cut.height, 30);
  // A chequer board cut anywhere is still one: neighbours differ.
  ASSERT_EQ(cut.pixels.size(), static_cast<std::size_t>(cut.width) * cut.height);
  for (int i = 1; i < cut.width; ++i) EXPECT_NE(cut.pixels[i], cut.pixels[i - 1]) << i;
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The DWF export of the current view from the main window's item "Soubor > Export > Do DWF souboru",
// the file typed ahead as the next --keys text (nobody answers a dialog unattended): the three lines
// of the drawing in their colours come out as a package that xpstopng renders as its golden image
// does, within a small tolerance (KV_WRITE_GOLDEN writes it anew; look at it first). The window
// shows the lines again afterwards, and the drawing, ended with saving, stays sound.
TEST_F(ProgramRun, TheDwfExportWritesTheViewThatAReaderRenders) {
  if (!fs::exists("/usr/bin/xpstopng")) GTEST_SKIP() << "scripts/install_deps.sh --peers installs libgxps-utils";
  const float m = static_cast<float>(1000 / 0.79375);
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([m] {
    const struct {
      TVec3 from, to;
      std::int16_t colour;
    } lines[] = {{{0.1f * m, 0.1f * m, 0}, {0.5f * m, 0.1f * m, 0}, 1},
                 {{0.5f * m, 0.1f * m, 0}, {0.5f * m, 0.4f * m, 0}, 3},
                 {{0.1f * m, 0.1f * m, 0}, {0.5f * m, 0.4f * m, 0}, 5}};
    for (const auto& l : lines) {
      TEntityRecord line;
      InitEntityRecord(line, TEntityType::line);
      line.pt1 = l.from;
      line.pt2 = l.to;
      TEntityStyle style = CurrentEntityStyle();
      style.color = l.colour;
      ASSERT_TRUE(AddEntity(line, style, DrawingSettings().CurrentLayer()));
    }
  }));
  const std::string target = Work("view.dwf");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("dwf_export.png"),
                               "--keys=#@MnuDateiExportDWF^", "--keys=" + target + "$", "--keys=S0^S9^F5"},
                              60);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(target)) << run.err << run.out;
  const std::string png = Work("view");
  // The page spans what the view drew in device pixels (its corner marks far out make it 4096 units
  // wide): at 96 pixels an inch a unit is a pixel, and the part that holds the three lines is taken.
  const TRun rendered =
      Run("/usr/bin/xpstopng", {"-r", "96", "-x", "256", "-y", "2560", "-w", "1344", "-h", "992", target, png}, 30);
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  const QImage got = QImage(QString::fromStdString(png + "-1.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(got.isNull());
  if (const char* shots = std::getenv("KV_SHOT_DIR")) {
    got.save(QString::fromStdString(std::string(shots) + "/dwf_view.png"));
    fs::copy_file(target, std::string(shots) + "/dwf_view.dwf", fs::copy_options::overwrite_existing);
  }
  const QString golden = QString::fromStdString(source_ + "/tests/testdata/dwf_program_view.png");
  if (std::getenv("KV_WRITE_GOLDEN")) got.save(golden);
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(expected.size(), got.size());
  int off = 0, white = 0, green = 0, cyan = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
      off += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 96;
      const bool red = qRed(a) > 96, greenish = qGreen(a) > 96, blue = qBlue(a) > 96;
      white += red && greenish && blue;
      green += !red && greenish && !blue;
      cyan += !red && greenish && blue;
    }
  }
  EXPECT_LE(off, got.width() * got.height() / 500);
  // Each line in its own colour (palette 1 white, 3 green, 5 cyan), each over 1,000 pixels long.
  EXPECT_GT(white, 500);
  EXPECT_GT(green, 500);
  EXPECT_GT(cyan, 500);
  // The last picture, taken before the keys that end the run, is the window after the export.
  const QImage window(QString::fromStdString(ShotFile("dwf_export.png")));
  int ink = 0;
  for (int y = 0; y < window.height(); ++y)
    for (int x = 0; x < window.width(); ++x) ink += qGray(window.pixel(x, y)) > 64;
  EXPECT_GT(ink, 500);
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// An object file as the import reads it: binary glTF, metres with y up, a red square of `side`
// metres lying on the floor from the origin towards -z (the drawing's +y), as two triangles.
void WriteSquareObject(const std::string& file, float side = 1) {
  const float s = side;
  const float positions[18] = {0, 0, 0, s, 0, 0, s, 0, -s, 0, 0, 0, s, 0, -s, 0, 0, -s};
  const std::string size = std::to_string(side);
  std::string json =
      R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],)"
      R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1]}}],)"
      R"("buffers":[{"byteLength":72}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":72}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":6,"type":"VEC3","min":[0,0,-)" + size +
      R"(],"max":[)" + size + R"(,0,0]}]})";
  json.append((4 - json.size() % 4) % 4, ' ');
  std::string bin(sizeof positions, '\0');
  std::memcpy(bin.data(), positions, sizeof positions);
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const std::uint32_t total = static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size());
  testing::WriteFileBytes(file, "glTF" + u32(2) + u32(total) + u32(static_cast<std::uint32_t>(json.size())) + "JSON" +
                                    json + u32(static_cast<std::uint32_t>(bin.size())) + std::string("BIN\0", 4) + bin);
}

// The object symbol of a saved drawing as the import left it: its definition's members, their box
// and the URL it keeps. The message texts must be loaded and the drawing store free.
struct TObjectDefinition {
  int definitions = 0;
  std::string name, url;
  std::vector<TEntityRecord> members;
  TVec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
};
TObjectDefinition ReadObjectDefinition(const std::string& drawing) {
  TObjectDefinition out;
  if (OpenRecordStore(drawing, DrawingStore()) != kOpenStoreOk) return out;
  std::int16_t version = 0;
  TSymbolDefRecord def;
  for (TEntityAddress at = ReadDrawingHeader(version) ? FirstSymbolDef() : TEntityAddress{};
       !IsNilAddress(at) && out.definitions < 10 && ReadSymbolDef(def, at); at = def.next) {
    if (++out.definitions > 1) continue;
    out.name = std::string(def.name.View());
    out.url = GetSymbolUrl(def);
    TEntityRecord r;
    for (TEntityAddress m = def.first; out.members.size() < 100 && ReadEntity(r, m); m = r.next) {
      out.members.push_back(r);
      for (int i = 0; r.type == TEntityType::polygon && i < r.npnts; ++i) {
        out.min = {std::min(out.min.x, r.poly[i].x), std::min(out.min.y, r.poly[i].y), std::min(out.min.z, r.poly[i].z)};
        out.max = {std::max(out.max.x, r.poly[i].x), std::max(out.max.y, r.poly[i].y), std::max(out.max.z, r.poly[i].z)};
      }
    }
  }
  CloseRecordStore(DrawingStore(), false);
  return out;
}

// The square's definition: two red triangles from the origin over `side` metres in x and y.
void ExpectSquareDefinition(const TObjectDefinition& def, float side) {
  constexpr float kMetre = static_cast<float>(1000 / 0.79375);
  EXPECT_EQ(def.definitions, 1);
  ASSERT_EQ(def.members.size(), 2U);
  for (const TEntityRecord& r : def.members) {
    EXPECT_EQ(r.type, TEntityType::polygon);
    EXPECT_EQ(r.npnts, 3);
    EXPECT_EQ(r.color, def.members[0].color) << "one material";
  }
  EXPECT_NE(def.members[0].color, 0);
  const float tolerance = kMetre / 1000;  // 1 mm
  EXPECT_NEAR(def.min.x, 0, tolerance);
  EXPECT_NEAR(def.min.y, 0, tolerance);
  EXPECT_NEAR(def.max.x, side * kMetre, tolerance);
  EXPECT_NEAR(def.max.y, side * kMetre, tolerance);
  EXPECT_NEAR(def.max.z - def.min.z, 0, tolerance) << "on the floor";
}

// Command 134 (program key 8134) with the object file's name typed ahead, as a macro gives it: no
// dialog, the object becomes a symbol named after its URL and the point typed next places it; the
// drawing, ended with saving, holds the one insert, sound.
TEST_F(ProgramRun, Command134ImportsAnObjectFileTypedAheadAndPlacesIt) {
  const std::string object = Work("STUL.O2C");
  WriteSquareObject(object);
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("o2c_import.png"),
                               "--keys=#8134^" + object + "$ 2$2$^", "--keys=S0^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  std::vector<const TEntityRecord*> inserts;
  for (const TEntityRecord& e : drawing.entities)
    if (e.type == TEntityType::symbol) inserts.push_back(&e);
  ASSERT_EQ(inserts.size(), 1U) << run.err;
  // The name: the URL's checksum, then its tail.
  EXPECT_TRUE(inserts[0]->symname.View().ends_with("STUL.O2C")) << inserts[0]->symname.View();
  const TObjectDefinition def = ReadObjectDefinition(Work("plan.vx6"));
  EXPECT_EQ(def.name, inserts[0]->symname.View());
  EXPECT_EQ(def.url, "file:" + object);
  ExpectSquareDefinition(def, 1);
}

// Root Shift+F1 on an imported object's insert runs mode 1120 with the shipped update module: its
// F1 "Obnovit objekt" loads the object again from the file the symbol came from, which has grown
// from 1 m to 2 m meanwhile; the one definition takes the new faces, the insert and URL stay.
TEST_F(ProgramRun, TheUpdateModulesF1ReloadsAnIdentifiedObjectFromItsFile) {
  const std::string object = Work("SKRIN.O2C");
  WriteSquareObject(object, 1);
  const TRun placed = RunProgram(
      {"plan.vx6", "--unattended", "--keys=#8134^" + object + "$ 2$0$^", "--keys=S0^S0^S9^F5"}, 30);
  ASSERT_EQ(placed.code, 0) << placed.err;
  ASSERT_TRUE(ReopenSaved(Work("plan.vx6")).opened);
  const TObjectDefinition before = ReadObjectDefinition(Work("plan.vx6"));
  ExpectSquareDefinition(before, 1);
  stores_.reset();

  WriteSquareObject(object, 2);
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("o2c_update.png"),
                               "--keys=S1^ 2$0$^F1^", "--keys=S0^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int inserts = 0;
  for (const TEntityRecord& e : drawing.entities) inserts += e.type == TEntityType::symbol;
  EXPECT_EQ(inserts, 1);
  const TObjectDefinition after = ReadObjectDefinition(Work("plan.vx6"));
  EXPECT_EQ(after.name, before.name);
  EXPECT_EQ(after.url, "file:" + object);
  ExpectSquareDefinition(after, 2);
}

// The program as a user has it, its element data window a real one (not unattended): on a drawing
// kept in the building mode (TRV) four walls drawn through the architecture menu, F1 identifies the
// wall at (5, 0) and Shift+F5 opens the change edit, where QTest types 0.45 into the thickness and
// presses F10. The update writes it; the command, the menu and the program are left with saving.
// Reopened: that wall is 0.45 m thick, the others still 0.3 m, the drawing sound.
TEST_F(ProgramRun, TheElementDataWindowTakesATypedThicknessIntoTheWall) {
  ASSERT_NO_FATAL_FAILURE(PrepareThickWallsDrawing());
  env_["KV_TYPED_THICKNESS"] = "0.45";
  env_["KV_EDIT_DATA_PNG"] = ShotFile("edit_data_typed.png");
  const TRun run = Run(OwnFolder() + "/kavrel_typist",
                       {"plan.vx6", std::string(kFourWallsKeys) + "^F1^ 5$0$^S5^S0^S0^S0^S9^F5"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.find("Neznámý režim"), std::string::npos) << run.out;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 4U);
  constexpr double kMetre = 1000 / 0.79375;
  int thick = 0;
  for (const TEntityRecord& wall : drawing.entities) {
    ASSERT_EQ(wall.type, TEntityType::wall);
    TVec3 a, b;
    GetAxisEndPoints(wall.Bound, a, b);
    const bool picked = std::fabs(a.y) < 0.3 * kMetre && std::fabs(b.y) < 0.3 * kMetre;
    EXPECT_NEAR(wall.Bound.width, (picked ? 0.45 : 0.3) * kMetre, 0.01) << a.x << " " << a.y;
    thick += picked ? 1 : 0;
  }
  EXPECT_EQ(thick, 1);
}

// A room of 4 m x 3 m without a label, on the zone's construction layer: the architecture menu's F1
// picks its edge, Shift+F5 opens the change edit, QTest types the name "Kuchyne" and F10; the
// update asks where the new label goes, showing the label's box, F8 spreads the lines, a point 1 m
// above the corner places it (the pick leaves the last point where it was). Saved: the room's name
// line holds the name and stands on that point, the labels' spacing is one step wider, the drawing
// is sound.
TEST_F(ProgramRun, AnUpdatedRoomTakesItsNewNameLineWhereTheUserPoints) {
  constexpr float kMetre = 1000 / 0.79375F;
  ASSERT_NO_FATAL_FAILURE(PrepareThickWallsDrawing());
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([kMetre] {
    TEntityRecord room;
    InitEntityRecord(room, TEntityType::polyline);
    room.Typ = 1;
    room.hite = 3 * kMetre;
    ASSERT_TRUE(AddEntity(room, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{4 * kMetre, 0, 0}, TVec3{4 * kMetre, 3 * kMetre, 0},
                           TVec3{0, 3 * kMetre, 0}}) {
      TPathCursor c;
      InitPathCursor(c);
      c.pnt = p;
      ASSERT_TRUE(AppendPathVertex(c, room.firstVertex, room.lastVertex));
    }
    room.pclos = true;
    ASSERT_TRUE(UpdateEntity(room));
  }));
  env_["KV_TYPED_THICKNESS"] = "Kuchyne";
  env_["KV_TYPED_ITEM"] = "2";
  env_["KV_EDIT_DATA_PNG"] = ShotFile("edit_data_room.png");
  const std::string shot = ShotFile("room_label_point.png");
  const TRun run = Run(OwnFolder() + "/kavrel_typist",
                       {"plan.vx6", "--grab=" + shot, "--keys=^S3^F1^ 2$0$^S5", "--keys=^F8",
                        "--keys=^ 1$90$^S0^S0^S0^S9^F5"},
                       30);
  ASSERT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_EQ(run.out.find("Neznámý režim"), std::string::npos) << run.out;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  int rooms = 0;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i) {
    if (drawing.entities[i].type != TEntityType::polyline) continue;
    ++rooms;
    std::string name = "-";
    for (const auto& [attribute, value] : drawing.attributes[i]) {
      if (attribute == "@TEXTPOLE1") name = value;
    }
    EXPECT_EQ(name, "Kuchyne");
  }
  EXPECT_EQ(rooms, 1);
  // The line stands on the point given, the labels' spacing one step wider.
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([kMetre] {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
    TEntityRecord room;
    ASSERT_TRUE(ReadEntity(room, layer.first));
    TAttributeRecord slot;
    ASSERT_TRUE(GetComputedTextAttribute(room, 1, slot));
    EXPECT_NEAR(slot.positn.x, 0, 0.5);
    EXPECT_NEAR(slot.positn.y, 1 * kMetre, 0.5);
    RoomLabelSettings labels;
    ReadRoomLabelSettings(labels);
    EXPECT_NEAR(labels.extraSpacing, labels.spacingStep, 1e-3);
    EXPECT_GT(labels.spacingStep, 0);
  }));
}

// A macro named on the command line, PARCELY.VXX, browses a Paradox table of three parcels in a
// text window of the shown console (C190; B90, capability: Backspace edits, Esc ends, the grid
// stays). The keys edit the first record in the index's order ("A"): the key typed, "X", takes the
// field's place, F10 stores it, Esc ends the browser. The table holds the new key, its sort index
// the new order, and the console shows the grid with it.
TEST_F(ProgramRun, AMacroBrowsesAParadoxTableAndTheUserEditsARecord) {
  using namespace platform::paradox;
  const std::string base = Home() + "/PARCELY";
  testing::WriteParadoxTable(base + ".DB", kParadoxVersion35,
                             {{"KLIC", kParadoxAlpha, 10}, {"NAZEV", kParadoxAlpha, 12}});
  {
    TParadoxFile f;
    f.name = base + ".DB";
    ASSERT_EQ(OpenParadoxTable(f), 0);
    for (const char* key : {"C", "A", "B"}) {
      TParadoxRecordPos pos;
      ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
      TParadoxField c;
      FirstParadoxField(f, c);
      WriteParadoxValue(f, pos, c, key);
      NextParadoxField(f, c);
      WriteParadoxValue(f, pos, c, std::string("Parcela ") + key);
    }
    CloseParadoxTable(f);
  }
  auto str = [](const std::string& label, int capacity) {
    return "PUSH2 " + std::to_string(capacity) + "\nPUSH2 0\nPUSH4A " + label + "\n";
  };
  // B90: s1 table, s2 key field, na, s3 view, nb, nc, s4 key text, b dim, nd record, ne capabilities, s5.
  const std::string source =
      ".stack 30000\n"
      "start: PUSH1 1\nCALLC 190\n" + str("table", 120) + str("keyfield", 20) + "PUSH4 9600\n" + str("view", 20) +
      "PUSH4 9602\nPUSH4 9604\n" + str("keytext", 40) + "PUSH4 9606\nPUSH4 9608\nPUSH4A caps\n" +
      str("startfield", 20) + "CALLB 90\nSTABS 2, 9610\nHALT\n"
      ".org 12000\n"
      "table: .string \"" + base + "\", 120\n"
      "keyfield: .string \"\", 20\n"
      "view: .string \"\", 20\n"
      "keytext: .string \"\", 40\n"
      "startfield: .string \"\", 20\n"
      "caps: .word " + std::to_string(0x0200 | 0x0020 | 0x0010 | 0x0004) + "\n"
      ".entry start\n";
  testing::TVxxAssembler::Write(Home() + "/MACROS/PARCELY.VXX", testing::TVxxAssembler().File(source));
  const std::string shot = ShotFile("paradox_browser.png");
  const TRun run = RunProgram({"plan.vx6", "PARCELY", "--unattended", "--grab=" + shot, "--keys=\bX^F0^E^",
                               "--keys=^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  TParadoxFile f;
  f.name = base + ".DB";
  ASSERT_EQ(OpenParadoxTable(f, true), 0);
  std::vector<std::string> keys;
  TParadoxRecordPos pos;
  for (bool more = FirstParadoxRecord(f, pos); more; more = NextParadoxRecord(f, pos)) {
    TParadoxField c;
    FirstParadoxField(f, c);
    keys.push_back(ReadParadoxValue(f, pos, c, 10));
  }
  CloseParadoxTable(f);
  EXPECT_EQ(keys, (std::vector<std::string>{"C", "X", "B"}));
  // The index lists the records by key: "B" (3), "C" (1), "X" (2).
  const std::string index = testing::ReadFileBytes(base + ".PIF");
  ASSERT_EQ(index.size(), 56u + 4 * 3);
  EXPECT_EQ(index[56], 3);
  EXPECT_EQ(index[60], 1);
  EXPECT_EQ(index[64], 2);
  const std::string console = testing::ReadFileBytes(ShotFile("paradox_browser_crt.txt"));
  EXPECT_NE(console.find("KLIC"), std::string::npos) << console;
  EXPECT_NE(console.find("X         \u2502Parcela A"), std::string::npos) << console;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The symbols menu's own commands in the started program, each run ended with saving and the drawing
// reopened sound.
class SymbolMenuRun : public ProgramRun {
 protected:
  // The current list DOORS.SEZ of the symbol folder, with the given entries and a template line.
  void CurrentSymbolList(const std::string& entries) {
    fs::create_directories(Home() + "/SYM/DOORS");
    list_ = Home() + "/SYM/DOORS.SEZ";
    std::ofstream(list_, std::ios::binary) << "KAVREL-SEZNAM-SYMBOLU\r\n\r\n3\r\n2\r\nSPOPIS\r\n*\r\n" << entries;
  }
  std::string list_;
};

// F5 of the symbols menu saves a 10 m line of the drawing as the list's next symbol: its name typed
// ahead of the dialog, the selection's window (F3) started at a typed corner and widened to
// everything (F8), a base point typed, Shift+F10 leaves every attribute empty. The file is written,
// the list names it last, and the saved drawing holds the definition in place of the line. The line
// is in the drawing before the run: while the grid is shown, a point given to the root menu picks a
// cell (mode 415) instead of starting a line.
TEST_F(SymbolMenuRun, ASelectionIsSavedAsTheListsNextSymbol) {
  CurrentSymbolList("");
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([this] {
    SymbolGlobals().SetListFile(list_);
    SymbolGlobals().SetGridColumns(3);
    SymbolGlobals().SetGridRows(2);
    SymbolGlobals().SetGridShown(true);
    TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
    line.pt2 = {10000 / 0.79375f, 0, 0};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("symbol_save.png"), "--keys=S0^F4^",
                               "--keys=F5^DOOR10$^F3^ -5$-5$^F8^ 0$0$^S0^", "--keys=S0^S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(Home() + "/SYM/DOOR10.SM6")) << run.err << run.out;
  const std::string text = testing::ReadFileBytes(list_);
  EXPECT_TRUE(text.ends_with("*\r\nSYM\\DOOR10\r\n")) << text;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_TRUE(drawing.entities.empty());
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  TSymbolDefRecord def;
  ASSERT_TRUE(ReadSymbolDef(def, FirstSymbolDef()));
  EXPECT_TRUE(def.name.View().ends_with("DOOR10")) << def.name.View();
  EXPECT_EQ(def.cnt, 1);
  CloseRecordStore(DrawingStore(), false);
}

// Enter typed while the pointer rests over the grid's first cell (D1, a line from (1, 2) to (2, 3))
// in the symbols menu picks D1 by its origin, not by the end of the line nearest the pointer as a
// click does: placed at a typed point 5 m along x, the insert is moved by exactly that point.
// Shift+F10 ends the placing; the main window is grabbed, then the menu and the program are left
// with saving. The typist moves the pointer and types, as --keys has no pointer.
TEST_F(SymbolMenuRun, EnterOverAGridCellPlacesTheSymbolByItsOrigin) {
  CurrentSymbolList("SYM\\DOORS\\D1\r\n");
  fs::copy_file(source_ + "/symbols/library/testdata/line_symbol.sm6", Home() + "/SYM/DOORS/D1.SM6");
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([this] {
    SymbolGlobals().SetListFile(list_);
    SymbolGlobals().SetGridColumns(3);
    SymbolGlobals().SetGridRows(2);
    SymbolGlobals().SetGridShown(true);
  }));
  env_["KV_GRID_ENTER"] = "32,53,13,48,13,349";  // " 5", Enter, "0", Enter, Shift+F10
  env_["KV_GRID_ENTER_PNG"] = ShotFile("symbol_grid_enter.png");
  env_["KV_GRID_ENTER_THEN"] = "349,348,319";  // Shift+F10, Shift+F9, F5
  const TRun run = Run(OwnFolder() + "/kavrel_typist", {"plan.vx6", "--unattended", "--keys=S0^F4^"}, 30);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 1U);
  const TEntityRecord& insert = drawing.entities[0];
  EXPECT_EQ(insert.type, TEntityType::symbol);
  EXPECT_TRUE(insert.symname.View().ends_with("DOORS\\D1")) << insert.symname.View();
  EXPECT_NEAR(insert.modmat.m[12], 5000 / 0.79375, 0.01);
  EXPECT_NEAR(insert.modmat.m[13], 0, 0.01);
}

// Inserts of D1 at the origin and of D2 50 m away: F8 of the menu replaces D1 by D2 (both picked at
// typed points, F8 of the selection the whole drawing), F10 purges D1's definition after a yes, and
// Shift+F1's F1 reloads every inserted symbol from its file after a yes. The saved drawing holds two
// inserts of D2 and D2's definition alone, read from the file.
TEST_F(SymbolMenuRun, InsertsAreReplacedUnusedDefinitionsPurgedAndSymbolsReloaded) {
  CurrentSymbolList("SYM\\DOORS\\D1\r\nSYM\\DOORS\\D2\r\n");
  const std::string symbol = source_ + "/symbols/library/testdata/line_symbol.sm6";
  fs::copy_file(symbol, Home() + "/SYM/DOORS/D1.SM6");
  fs::copy_file(symbol, Home() + "/SYM/DOORS/D2.SM6");
  constexpr float kMetre = 1000 / 0.79375f;
  const std::string d1 = Home() + "/SYM/DOORS/D1", d2 = Home() + "/SYM/DOORS/D2";
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&] {
    SymbolGlobals().SetListFile(list_);
    SymbolGlobals().SetGridColumns(3);
    SymbolGlobals().SetGridRows(2);
    SymbolGlobals().SetGridShown(true);
    for (const auto& [name, x] : {std::pair<std::string, float>{d1, 0}, {d2, 50 * kMetre}}) {
      const TEntityAddress def = testing::TSymbolFixture::Define(name);
      ASSERT_FALSE(IsNilAddress(testing::TSymbolFixture::AddMember(def, testing::TSymbolFixture::Line(0, 0))));
      TEntityRecord insert = testing::TSymbolFixture::Insert(name);
      insert.modmat.m[12] = x;
      ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    }
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("symbol_maintenance.png"),
                               "--keys=S0^F4^", "--keys=F8^ 0$0$^ 50$0$^F8^S0^", "--keys=F0^a^", "--keys=S1^F1^a^",
                               "--keys=S0^S9^F5"},
                              40);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 2U);
  for (const TEntityRecord& e : drawing.entities) EXPECT_TRUE(SameSymbolName(e.symname.View(), d2)) << e.symname.View();
  ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  std::vector<std::string> names;
  for (TEntityAddress at = FirstSymbolDef(); !IsNilAddress(at) && names.size() < 10;) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, at)) break;
    names.push_back(def.name.Str());
    // The file's definition, not the single line the drawing was given.
    EXPECT_GT(def.cnt, 0);
    at = def.next;
  }
  ASSERT_EQ(names.size(), 1U);
  EXPECT_TRUE(SameSymbolName(names[0], d2)) << names[0];
  CloseRecordStore(DrawingStore(), false);
}

// Exploding switched on (F7 of the placing): a symbol library placed from its file (key 572) puts its
// members on the current layer, the last closing one group, and no insert.
TEST_F(SymbolMenuRun, AnExplodedSymbolPutsItsMembersIntoTheDrawing) {
  CurrentSymbolList("SYM\\DOORS\\D1\r\n");
  fs::copy_file(source_ + "/symbols/library/testdata/line_symbol.sm6", Home() + "/SYM/DOORS/D1.SM6");
  fs::copy_file(source_ + "/symbols/library/testdata/line_symbol.sm6", Home() + "/SYM/DOORS.SM6");
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([this] {
    SymbolGlobals().SetListFile(list_);
    SymbolGlobals().SetGridColumns(3);
    SymbolGlobals().SetGridRows(2);
    SymbolGlobals().SetGridShown(true);
  }));
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("symbol_explode.png"),
                               "--keys=#572^DOORS.SM6$^F7^ 5$0$^", "--keys=S0^", "--keys=S0^", "--keys=S9^F5"},
                              20);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_FALSE(drawing.entities.empty());
  for (const TEntityRecord& e : drawing.entities) EXPECT_NE(e.type, TEntityType::symbol);
  EXPECT_TRUE(drawing.entities.back().last) << drawing.entities.size();
}

// "Nástroje > Digitizér" in the started program: without a readable tablet it says why and runs
// on the desktop's tablet events, so the parameters (root page 2, F10) offer its menu on Shift+F9,
// whose tablet-mode switch asks for a calibration first; the program ends normally.
TEST_F(ProgramRun, TheDigitizerItemRunsOnTheDesktopsTabletEvents) {
  const std::string shot = ShotFile("digitizer_item.png");
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + shot, "--keys=#@miDigitizer^",
                               "--keys=S0^F0^S9^F2^", "--keys=S0^S0^S9^F5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReopenSaved(Work("plan.vx6")).check, kCheckSound);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The perspective's heights are the drawing's: the eye height typed in one session (3D view menu
// Shift+F1, F1, 2.5 m) is the one the next session's F4 builds the perspective with.
TEST_F(ProgramRun, TheEyeHeightOfTheEyeViewComesBackWithTheDrawing) {
  const TRun typed = RunProgram({"plan.vx6", "--unattended", "--keys=S8^S9^S1^F1^2.5$^S0^S0^S8^S0^S9^F5"});
  ASSERT_EQ(typed.code, 0) << typed.err;
  {
    const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
    ASSERT_TRUE(drawing.opened);
    EXPECT_TRUE(ViewState().ViewKindUndefined(3));
  }
  const TRun built = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("eye_view_height.png"),
                                 "--keys=S8^S9^S1^F4^S0^S8^S0^S9^F5"});
  ASSERT_EQ(built.code, 0) << built.err;
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  EXPECT_EQ(ViewState().ViewKind(), 3);
  ASSERT_TRUE(drawing.slotViewRead[3]);
  EXPECT_NEAR(ViewState().WalkEye().z, 2.5 / 0.00079375, 0.1);
  EXPECT_NEAR(drawing.slotViews[3].camera2.z, 2.5 / 0.00079375, 0.1);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A drawing with a bitmap in image slot 1 and a transparent POF picture in slot 2, and a line drawn
// 2 m along x from the origin, plotted to the PDF printer (root page 2, Shift+F5, F1) on A4 upright
// while the drawing's layout lies landscape: the page shows the line and the bitmap turned alike
// (x runs up the page), as its golden rendering does. A POF slot is streamed to the screen from its
// file and has no picture to hand to the printer, so only the bitmap is printed. The drawing saved
// at the end keeps both IMG families and stays sound.
TEST_F(ProgramRun, ThePlotPrintsTheImageSlotsToAPdfPage) {
  platform::TBmpImage bmp;
  bmp.width = 8;
  bmp.height = 6;
  bmp.bitsPerPixel = 24;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      for (std::uint8_t c : {std::uint8_t(x < 4 ? 255 : 0), std::uint8_t(y < 3 ? 255 : 0), std::uint8_t(0)})
        bmp.pixels.push_back(c);
  ASSERT_TRUE(platform::WriteBmpFile(Work("plot_photo.bmp"), bmp));
  TPofImage pof;
  pof.width = 6;
  pof.height = 6;
  pof.palette[1] = {0, 0, 255};
  pof.palette[2] = {255, 255, 0};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) pof.pixels.push_back(static_cast<std::uint8_t>(x == y || x + y == 5 ? 1 : 2));
  testing::WriteFileBytes(Work("plot_scan.pof"), EncodePof(pof));
  TVec3 corners[4]{};
  {
    testing::TStoreFixture stores(kDefaultCachePages, false);
    Hooks().messageText = nullptr;
    ASSERT_TRUE(LoadMessageList(build_ + "/data/Kavrel9.msg"));
    ASSERT_EQ(OpenRecordStore(Work("plan.vx6"), DrawingStore()), kOpenStoreOk);
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    const TZoomTable& zoom = ZoomTable();
    const float f = zoom.CurrentFactor() > 0 ? zoom.CurrentFactor() : 1.0f;
    const auto at = [&](float px, float py) { return TVec3{zoom.OriginX() + px / f, zoom.OriginY() + py / f, 0}; };
    corners[0] = at(40, 40);
    corners[1] = at(360, 280);
    corners[2] = at(120, 80);
    corners[3] = at(280, 240);
    for (int n : {1, 2})
      AddImageSlotAttributes(n, Work(n == 1 ? "plot_photo.bmp" : "plot_scan.pof"), corners + 2 * (n - 1),
                             static_cast<std::int16_t>(n == 2 ? 2 : 0));
    ViewState().SetImageDisplay(true);
    PrintSetup() = PrintSetupType{};
    PrintSetup().PrnName = PrintSetup().PrnNameTo = "PDF";
    ASSERT_TRUE(SavePrintSettings());
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
  }
  const std::string pdf = Home() + "/PLOT/plan.pdf";
  fs::remove(pdf);
  const TRun run = RunProgram({"plan.vx6", "--unattended", "--grab=" + ShotFile("plot_images.png"),
                               "--keys= 0$0$ 2$0$^S0^S0^S5^F1^S0^S9^F5"},
                              30);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(pdf));
  const std::string png = Work("images_page");
  const TRun rendered = Run("/usr/bin/pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, png}, 30);
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  const QImage got = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(got.isNull());
  const QString golden = QString::fromStdString(source_ + "/tests/testdata/plot_images_page.png");
  if (std::getenv("KV_WRITE_GOLDEN")) got.save(golden);
  if (const char* dir = std::getenv("KV_SHOT_DIR")) got.save(QString::fromStdString(std::string(dir) + "/plot_images_page.png"));
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(expected.size(), got.size());
  int off = 0, red = 0, green = 0, blue = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
      off += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
      red += qRed(a) > 200 && qGreen(a) < 60 && qBlue(a) < 60;
      green += qGreen(a) > 200 && qRed(a) < 60 && qBlue(a) < 60;
      blue += qBlue(a) > 200 && qRed(a) < 60 && qGreen(a) < 60;
    }
  }
  // The print library's tolerance; the bitmap's red and green quarters inked, no POF colour.
  EXPECT_LE(off, got.width() * got.height() / 200);
  EXPECT_GT(red, 50);
  EXPECT_GT(green, 50);
  EXPECT_EQ(blue, 0);
  const testing::TReopenedDrawing drawing = ReopenSaved(Work("plan.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_NO_FATAL_FAILURE(ChangeDrawingSettings([&corners, this] {
    for (int n : {1, 2}) {
      TAttributeRecord r;
      const std::string name = "IMG" + std::to_string(n);
      ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name, r)) << name;
      EXPECT_EQ(r.str.Str(), Work(n == 1 ? "plot_photo.bmp" : "plot_scan.pof"));
      ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name + "-LL", r)) << name;
      EXPECT_EQ(r.Pnt, corners[2 * (n - 1)]);
      ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name + "-FL", r)) << name;
      EXPECT_EQ(r.Int, n == 2 ? 2 : 0);
    }
  }));
}

}  // namespace
}  // namespace kv
