// Runs one input as a compiled macro: the bytes are the VM image from address 0 (the header's entry
// address and first free address included), written as a ".VXX" and loaded as the machine loads
// one, then run for a bounded number of instructions and closed, which writes it back. It runs on
// a fresh drawing of two layers holding a few entities, so that the rows on the system variables,
// the layers, the entity records, the filters, the selection sets, the attributes, the symbol
// definitions and the named views reach one; the view rows run without a display. What must hold for any input: no crash, no undefined behaviour, no access
// outside the image, no hang, and a drawing store the integrity check finds sound.
//
// The file rows run too, with the home folder in the drawing's scratch folder, which also holds the
// state folder. A macro may name any file, so every call of the file layer that writes, creates,
// renames, links or deletes is refused outside the scratch folder, and the rows that make and
// remove folders (which do not go through that table) are turned into a row without an entry.
//
// To fuzz for longer, build with clang and -DKV_FUZZ=ON (see record_store_fuzz.cpp), then
// build/fuzz/bin/macro_vm_fuzz -max_total_time=3600 <copy> fuzz/corpus/macro_vm.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "fuzz/store_input.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/config_rows.h"
#include "macro/builtins/console_rows.h"
#include "macro/builtins/database_rows.h"
#include "macro/builtins/core_row_access.h"
#include "macro/builtins/entity_rows.h"
#include "macro/builtins/language_rows.h"
#include "macro/builtins/path_rows.h"
#include "macro/builtins/roof_rows.h"
#include "macro/builtins/vector_rows.h"
#include "macro/builtins/wall_rows.h"
#include "macro/builtins/view_rows.h"
#include "macro/builtins/service_rows.h"
#include "macro/dialogs/macro_dialog_box.h"
#include "macro/dialogs/visual_vxal.h"
#include "macro/files/macro_file_rows.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "platform/files/file_calls.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_screen.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "walls/measure/wall_evaluation.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

constexpr std::int64_t kInstructionBudget = 200'000;
// Inputs stay a few pages long: what the fuzzer varies is code, not bulk.
constexpr std::size_t kMaxImage = 4 * 4064;

// Lines on both layers, a polygon, a circle and a wall with an opening, the first line in
// selection set 1.
void FillDrawing(testing::TDrawingFixture& drawing) {
  for (int i = 0; i < 3; ++i) {
    drawing.AddLine(drawing.layers[0], static_cast<float>(10 * i));
    drawing.AddLine(drawing.layers[1], static_cast<float>(10 * i), 50);
  }
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(5, 3);
  AddEntity(polygon, CurrentEntityStyle(), drawing.layers[0]);
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {1, 1, 0};
  circle.Radius = 4;
  AddEntity(circle, CurrentEntityStyle(), drawing.layers[1]);
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 200);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  if (AddEntity(wall, CurrentEntityStyle(), drawing.layers[1])) {
    TEntityRecord opening;
    opening.type = TEntityType::wallOpen;
    opening.Bound = testing::TDrawingFixture::StraightAxis(50, 40);
    SetNilAddress(opening.ownerWall);
    AddWallItem(opening, wall);
  }
  TEntityRecord first;
  if (ReadEntity(first, drawing.Layer(drawing.layers[0]).first)) AddToSelectionSet(1, first);
}

// The folders a macro may change.
std::vector<std::string>& WritableRoots() {
  static std::vector<std::string> roots;
  return roots;
}

std::string Absolute(int dirFd, const char* path) {
  std::string p(path);
  if (!p.empty() && p[0] == '/') return std::filesystem::path(p).lexically_normal().string();
  std::string base;
  if (dirFd == AT_FDCWD) {
    base = std::filesystem::current_path().string();
  } else {
    char link[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), link, sizeof link - 1);
    if (n <= 0) return {};
    base.assign(link, static_cast<std::size_t>(n));
  }
  return std::filesystem::path(base + "/" + p).lexically_normal().string();
}

// Everything is allowed while no roots are set: between inputs, when a fixture makes its files.
bool Writable(int dirFd, const char* path) {
  if (WritableRoots().empty()) return true;
  const std::string p = Absolute(dirFd, path);
  for (const std::string& root : WritableRoots())
    if (p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/') return true;
  return false;
}

// The file layer's calls, each that would change a file outside the roots refused.
void ConfineFileCalls() {
  static bool done = false;
  if (done) return;
  done = true;
  using platform::SystemFileCalls;
  platform::TFileCalls& calls = platform::FileCalls();
  calls.open = [](int dirFd, const char* path, int flags, mode_t mode) {
    const bool changes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (changes && !Writable(dirFd, path)) return errno = EACCES, -1;
    return SystemFileCalls().open(dirFd, path, flags, mode);
  };
  calls.rename = [](const char* from, const char* to) {
    if (!Writable(AT_FDCWD, from) || !Writable(AT_FDCWD, to)) return errno = EACCES, -1;
    return SystemFileCalls().rename(from, to);
  };
  calls.renameat2 = [](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (!Writable(fromDir, from) || !Writable(toDir, to)) return errno = EACCES, -1;
    return SystemFileCalls().renameat2(fromDir, from, toDir, to, flags);
  };
  calls.link = [](const char* from, const char* to) {
    if (!Writable(AT_FDCWD, to)) return errno = EACCES, -1;
    return SystemFileCalls().link(from, to);
  };
  calls.unlink = [](int dirFd, const char* path, int flags) {
    if (!Writable(dirFd, path)) return errno = EACCES, -1;
    return SystemFileCalls().unlink(dirFd, path, flags);
  };
}

// The macro modes of the interactive built-ins run their frame when the machine yields one: entered,
// and when they request a program mode, told that it has finished (nothing of it runs here, so its
// block stays as the request left it), after which the machine goes on. Every other yield simply
// enters the machine again.
void RunInteractiveMode(std::int16_t mode) {
  static const std::int16_t kModes[] = {2027, 2028, 2030, 2031, 2032, 2033, 2042, 2047, 2048, 2051};
  if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes)) return;
  TMacroModeDispatcher& table = MacroModeTable();
  bool unknown = false;
  std::size_t size = 0;
  table.MacroModeDispatcher(mode, kModeSizeQuery, nullptr, nullptr, unknown, size);
  if (unknown) return;
  std::vector<std::max_align_t> state(size / sizeof(std::max_align_t) + 1);
  if (table.MacroModeDispatcher(mode, kModeEnter, state.data(), nullptr, unknown, size) != kModeLeave) {
    table.MacroModeDispatcher(mode, kModeEvent, state.data(), nullptr, unknown, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TDrawingFixture drawing(2, 16);
  FillDrawing(drawing);
  const kv::testing::TScopedEnv dataHome{"XDG_DATA_HOME", drawing.Folder().Path("data")};
  const kv::testing::TScopedEnv configHome{"XDG_CONFIG_HOME", drawing.Folder().Path("config")};
  // The fixture's state folder lies in its folder too.
  struct TConfined {
    explicit TConfined(const std::string& root) { WritableRoots() = {std::filesystem::path(root).lexically_normal().string()}; }
    ~TConfined() { WritableRoots().clear(); }
  } confined(drawing.Folder().Dir());
  ConfineFileCalls();
  InitConfigFileNames();
  RegisterBuiltinYields();
  RegisterMacroFileRows();
  ResetMacroFileSet();
  RegisterEntityRows();
  RegisterPathRows();
  RegisterVectorRows();
  RegisterWallRows();
  RegisterRoofRows();
  RegisterViewRows();
  RegisterConfigRows();
  RegisterConsoleRows();
  RegisterLanguageRows();
  RegisterDatabaseRows();
  RegisterCoreRows();
  RegisterServiceRows();
  RegisterMacroDialogModes();
  RegisterVisualVXalRows();
  std::vector<std::uint8_t> image(data, data + std::min(size, kMaxImage));
  image.resize(std::max<std::size_t>(image.size(), 12), 0);
  // A macro's DELAY waits as long as it asks until a break key, which no one presses here; GDOPEN
  // would start the screen's driver, which is not what is fuzzed.
  for (std::size_t i = 0; i < image.size(); ++i) {
    std::uint8_t& b = image[i];
    if (b == 148) b = 149;
    if (b == 133) b = 135;
    // CALLA 25 and CALLA 27 (make and remove a folder) become CALLA 3, which has no entry.
    if (b == 222 && i + 1 < image.size() && (image[i + 1] == 25 || image[i + 1] == 27)) image[i + 1] = 3;
    // CALLC 250 edits a console line until a key closes it, and no key comes: it becomes CALLC 251,
    // which has no entry.
    if (b == 224 && i + 1 < image.size() && image[i + 1] == 250) image[i + 1] = 251;
    // CALLB 55, 56 and 134 (start a program, open a shell, change a file's attributes) become
    // CALLB 14, which has no entry.
    if (b == 223 && i + 1 < image.size() && (image[i + 1] == 55 || image[i + 1] == 56 || image[i + 1] == 134)) {
      image[i + 1] = 14;
    }
  }
  const std::string path = drawing.Folder().Path("FUZZ.VXX");
  kv::testing::TVxxAssembler::Write(path, kv::testing::TVxxAssembler::FileOf(image));
  Check(VmLoadMemory(path) == kVmLoadOk);
  std::int32_t entry = 0, stack = 0;
  Check(VmReadInt32(kVmEntryAddressAt, entry) && VmReadInt32(kVmFirstFreeAt, stack));
  TVmRegisters& vm = Sys().vm;
  vm.ip = entry;
  vm.stackBase = vm.stackTop = stack;
  vm.stackLimit = kVmStackLimit;
  vm.fp = 0;
  vm.sourceLine = vm.sourceUnit = 0;
  try {
    // Yields hand a mode number to the engine; here the machine is entered again, after the frame
    // of an interactive built-in's mode.
    for (int entries = 0; entries < 64; ++entries) {
      TVmRun run;
      VmRun(run, kInstructionBudget / 64);
      if (vm.state == kVmRunning && run.result != 0) RunInteractiveMode(run.result);
      if (vm.state != kVmRunning) break;
    }
  } catch (const EVmArithmetic&) {
  } catch (const EFileError&) {
  } catch (const TCrtStackEmpty&) {
    // A pop of an empty console stack abandons the macro, as it abandons a mode.
  }
  CloseMacroFiles();
  FreeAllWallEvaluations();
  CloseMacroLanguageFile();
  EndMacroEntityRows();
  VmCloseMemory();
  Check(CheckDrawingStore() == kCheckSound);
  return 0;
}
