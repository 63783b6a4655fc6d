// The program-service rows from a macro: the pending names, the fill set and the shading steps,
// file attributes, the version test and the dialog box's field rows.
#include "macro/builtins/service_rows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "display/pipeline/palette.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/system_variables.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/dialogs/macro_dialog_box.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"

namespace kv::service_rows_test {
namespace {

constexpr std::int32_t kNameVar = 32000;
constexpr std::int32_t kOutVar = 32400;

std::string StringVar(std::int32_t at, int upper) {
  return "PUSH2 " + std::to_string(upper) + "\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n";
}

class ServiceRows : public testing::VmFixture {
 protected:
  ServiceRows() {
    RegisterServiceRows();
    ClearNameStack();
  }
  void RunWith(const std::string& code, const std::string& name = "") {
    Load(code + "HALT\n.stack 40000\n");
    VmWriteString(kNameVar, TShortString(name));
    TVmRun run;
    VmRun(run);
    ASSERT_EQ(Sys().vm.state, kVmHalted);
  }
  std::string Name() const {
    TShortString text;
    VmReadString(kNameVar, 255, text);
    return std::string(text.View());
  }
};

TEST_F(ServiceRows, ThePendingNamesKeepTenAndAnEmptyStackGivesNothing) {
  for (int i = 1; i <= 11; ++i) RunWith(StringVar(kNameVar, 20) + "CALLB 71\n", "MAKRO" + std::to_string(i) + "XYZ");
  EXPECT_EQ(Sys().nameCount, 10);
  RunWith(StringVar(kNameVar, 20) + "CALLB 72\n", "old");
  EXPECT_EQ(Name(), "MAKRO10X");  // the eleventh was refused; names are cut to 8 characters
  RunWith("CALLB 70\n" + StringVar(kNameVar, 20) + "CALLB 72\n", "old");
  EXPECT_EQ(Name(), "");
  EXPECT_EQ(Sys().nameCount, 0);
}

TEST_F(ServiceRows, FillSetAndShadeStepsTakeOnlyTheirRange) {
  struct Case {
    int set, storedSet, steps, storedSteps;
  } const cases[] = {{16, -1, 0, 14}, {15, 15, 1, 1}, {-1, -1, 14, 14}, {-2, -1, 15, 14}, {3, 3, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    RunWith("PUSH2 " + std::to_string(c.set) + "\nCALLB 154\nPUSH2 " + std::to_string(c.steps) +
            "\nCALLB 156\nCALLB 155\nCALLB 157\n");
    EXPECT_EQ(Sys().fillSelectionSet, c.storedSet);
    EXPECT_EQ(ColourPalette().rampLength, c.storedSteps);
    EXPECT_EQ(StackAt<std::int16_t>(0), c.storedSet);
    EXPECT_EQ(StackAt<std::int16_t>(2), c.storedSteps);
  }
}

TEST_F(ServiceRows, FileAttributesInTheirLinuxForm) {
  testing::TTempFolder dir{"kv_attr"};
  const std::string file = dir.Path("plan.txt");
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0444);
  const std::string query = StringVar(kNameVar, 79) + "PUSH4 " + std::to_string(kOutVar) + "\nCALLB 133\n";
  RunWith(query, file);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0x21);
  std::int16_t out = 0;
  VmReadInt16(kOutVar, out);
  EXPECT_EQ(out, 0x21);
  // Setting without the read-only bit gives the owner the write bit back.
  RunWith(StringVar(kNameVar, 79) + "PUSH2 32\nCALLB 134\n", file);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  RunWith(query, dir.Dir());
  EXPECT_EQ(StackAt<std::int16_t>(0) & 0x10, 0x10);
  RunWith(query, dir.Path(".hidden_missing"));
  EXPECT_EQ(StackAt<std::int16_t>(0), -1);
}

// B55 starts the program with the parameters as the launcher splits them, never through a shell:
// "a;b" reaches it as one argument. It is not waited for: the exit-code variable has the launcher's
// error code, 0 for a start.
TEST_F(ServiceRows, ExecuteProgramPassesParametersWithoutAShell) {
  testing::TTempFolder dir{"kv_exec"};
  const std::string script = dir.Path("record.sh");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << dir.Path("args.txt") << ".tmp\"\nmv \""
                        << dir.Path("args.txt") << ".tmp\" \"" << dir.Path("args.txt") << "\"\n";
  ::chmod(script.c_str(), 0755);
  constexpr std::int32_t kParams = 33000, kFolder = 33300;
  Load(StringVar(kNameVar, 255) + StringVar(kParams, 255) + StringVar(kFolder, 255) + "PUSH4 " +
       std::to_string(kOutVar) + "\nCALLB 55\nHALT\n.stack 40000\n");
  VmWriteString(kNameVar, TShortString(script));
  VmWriteString(kParams, TShortString("a;b"));
  VmWriteString(kFolder, TShortString(dir.Dir()));
  VmWriteInt16(kOutVar, -7);
  TVmRun run;
  VmRun(run);
  ASSERT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(StackAt<std::int16_t>(0), 1);
  std::int16_t error = -1;
  VmReadInt16(kOutVar, error);
  EXPECT_EQ(error, 0);
  std::string recorded;
  for (int i = 0; i < 100 && recorded.empty(); ++i) {
    std::ifstream in(dir.Path("args.txt"));
    std::getline(in, recorded);
    if (recorded.empty()) ::usleep(50000);
  }
  EXPECT_EQ(recorded, "1|a;b|");
}

TEST_F(ServiceRows, VersionTenPointThreeIsMetBySingles) {
  for (const auto& [asked, met] : {std::pair{"9.5", 1}, std::pair{"10.3", 1}, std::pair{"99.0", 0}}) {
    SCOPED_TRACE(asked);
    RunWith(std::string("PUSH4R ") + asked + "\nCALLC 186\n");
    EXPECT_EQ(StackAt<std::uint8_t>(0), met);
  }
}

// The field rows define fields of the current box and read them back; numbers beyond the box's
// capacity define nothing.
TEST_F(ServiceRows, DialogRowsDefineAndReadFields) {
  MacroRunFields().currentDialog = 0;
  const std::string label = "PUSH4 " + std::to_string(kNameVar) + "\n";
  RunWith("PUSH2 10\nPUSH2 10\nPUSH2 300\nPUSH2 200\nPUSH2 1\nPUSH2 1\nPUSH2 31\nCALLC 150\n");
  EXPECT_EQ(CurrentMacroDialog(), nullptr);  // 31 fields are more than a box holds
  RunWith("PUSH2 10\nPUSH2 10\nPUSH2 300\nPUSH2 200\nPUSH2 1\nPUSH2 1\nPUSH2 3\nCALLC 150\n");
  ASSERT_NE(CurrentMacroDialog(), nullptr);
  // Field 1 a length of 2.5, field 2 an integer 7, field 31 refused.
  RunWith("PUSH2 1\nPUSH2 20\nPUSH2 20\nPUSH2 8\n" + label + "PUSH2 10\nPUSH4R 2.5\nCALLC 155\n" +
              "PUSH2 2\nPUSH2 20\nPUSH2 50\nPUSH2 8\n" + label + "PUSH2 6\nPUSH2 4\nPUSH2 7\nCALLC 157\n" +
              "PUSH2 31\nPUSH2 20\nPUSH2 80\nPUSH2 8\n" + label + "PUSH2 6\nPUSH2 4\nPUSH2 7\nCALLC 157\n" +
              "PUSH2 1\nPUSH4 " + std::to_string(kOutVar) + "\nCALLC 163\n" + "PUSH2 2\nPUSH2 -3\nCALLC 174\n" +
              "PUSH2 31\nPUSH4 " + std::to_string(kOutVar + 4) + "\nCALLC 165\nCALLC 176\n",
          "Délka");
  float length = 0;
  VmReadReal(kOutVar, length);
  EXPECT_FLOAT_EQ(length, 2.5f);
  EXPECT_EQ(GetDialogFieldKind(1), kDialogFieldLength);
  EXPECT_EQ(GetDialogInteger(2), -3);
  std::int16_t kind = -1;
  VmReadInt16(kOutVar + 4, kind);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(StackAt<std::int16_t>(0), 1);
  EXPECT_EQ(CurrentMacroDialog()->fields[1].label.View(), "Délka");
  RunWith("CALLC 160\n");
  EXPECT_EQ(CurrentMacroDialog(), nullptr);
}

}  // namespace
}  // namespace kv::service_rows_test

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "database/drawing/drawing_header.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"

namespace kv::service_rows_test {
namespace {

class ServiceDrawingRows : public testing::VmDrawingFixture {
 protected:
  ServiceDrawingRows() { RegisterServiceRows(); }
};

// B127 puts what the drawing holds in memory into its file and the file onto the disk without
// closing it: a process killed right after leaves a file that opens sound with the line it added.
TEST_F(ServiceDrawingRows, DrawingFlushLeavesAFileThatOpensSoundAfterAKill) {
  store.AddLine(store.layers[0], 10);
  store.AddLine(store.layers[1], 20, 5);
  Load("CALLB 127\nHALT\n.stack 40000\n");
  const std::string before = store.FileBytes();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TVmRun run;
    VmRun(run);
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(store.FileBytes(), before);  // the lines reached the file before the kill
  // The file as the killed process left it, opened as the next session would.
  const std::string copy = store.Folder().Path("after_kill.vx6");
  std::filesystem::copy_file(store.FileName(), copy);
  CloseRecordStore(DrawingStore(), false);
  ASSERT_EQ(OpenRecordStore(copy, DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

}  // namespace
}  // namespace kv::service_rows_test
