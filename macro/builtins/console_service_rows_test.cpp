// B92 from a macro: the browser runs on the file the first string names and the second string
// receives the picked line; the result is 0, or -1 for a missing file.
#include "macro/builtins/console_service_rows.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>

#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_text.h"

namespace kv::console_service_rows_test {
namespace {

constexpr std::int32_t kFileVar = 32000;
constexpr std::int32_t kPickedVar = 32300;

class ScriptedKeys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    if (script.empty()) return 0;
    const std::int16_t key = script.front();
    script.pop_front();
    return key;
  }
  std::deque<std::int16_t> script;
};

std::string StringVar(std::int32_t at, int upper) {
  return "PUSH2 " + std::to_string(upper) + "\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n";
}

class ConsoleServiceRows : public testing::VmFixture {
 protected:
  ConsoleServiceRows() {
    RegisterConsoleServiceRows();
    Hooks().messageText = [](int n) {
      return n == kCrtSchemeMessage ? std::string("711311611070470731030170") : "{" + std::to_string(n) + "}";
    };
    InitCrt(false, 0);
  }
  // Runs B92 on the two variables, the second declared with room for `upper` characters.
  std::int16_t Browse(const std::string& file, const std::string& picked, int upper) {
    Load(StringVar(kFileVar, 255) + StringVar(kPickedVar, upper) + "CALLB 92\nHALT\n.stack 40000\n");
    VmWriteString(kFileVar, TShortString(file));
    VmWriteString(kPickedVar, TShortString(picked));
    TVmRun run;
    VmRun(run);
    return StackAt<std::int16_t>(0);
  }
  std::string Picked() const {
    TShortString text;
    VmReadString(kPickedVar, 255, text);
    return std::string(text.View());
  }

  testing::TTempFolder folder{"kv_b92"};
  testing::TScopedEnv state{"XDG_STATE_HOME", folder.Dir()};
  ScriptedKeys keys;
};

TEST_F(ConsoleServiceRows, TextFileEditPicksALineIntoTheSecondString) {
  folder.Write("LIST.TXT", "first\r\nsecond line\r\n");
  keys.script = {336, 13};
  EXPECT_EQ(Browse(folder.Path("LIST.TXT"), "", 255), 0);
  EXPECT_EQ(Picked(), "second line    ");
  // The variable's room cuts what it receives.
  keys.script = {13};
  EXPECT_EQ(Browse(folder.Path("LIST.TXT"), "", 8), 0);
  EXPECT_EQ(Picked(), "first   ");
  keys.script = {13};
  EXPECT_EQ(Browse(folder.Path("NONE.TXT"), "kept", 255), -1);
  EXPECT_EQ(Picked(), "kept");
  EXPECT_EQ(keys.script.size(), 1U);
}

}  // namespace
}  // namespace kv::console_service_rows_test
