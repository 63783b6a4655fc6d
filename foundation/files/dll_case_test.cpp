/*
 * Exercises loading, binding, unloading and error reporting of TDllCase through a small descendant
 * bound to a real test module. The tests go through Load, which calls back into BindEntryPoints,
 * and then read the bound fields through guarded calls that answer -1 or false while a field is
 * nil. Message boxes land in a FakeMessageBoxes object, so a test can check both the wording of a
 * failure and that success shows nothing.
 */
#include "foundation/files/dll_case.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"
#include "platform/files/program_folder.h"

namespace kv {
namespace {

using testing::FakeMessageBoxes;

// A binding of the test module (drivers/test_module), with one entry it may lack and, when
// asked, one it must have but lacks.
class TKvTestCase final : public TDllCase {
 public:
  explicit TKvTestCase(std::string name, bool demandMissing = false) : demandMissing_(demandMissing) {
    // Load passes DllName to the loader and the boxes build the reported name from it, so it must
    // be set before the first Load.
    DllName = std::move(name);
  }
  // No sum used in these tests is -1, so that value can only mean that add_ was nil.
  int Add(int a, int b) const { return CallEntry(add_, -1, a, b); }
  bool Count() const { return CallEntry(count_); }
  int Counter() const { return CallEntry(counter_, -1); }
  bool AllNil() const { return !add_ && !count_ && !counter_ && !optional_ && !missing_; }

 protected:
  // Runs inside Load, once the module handle is set. Bind keeps a reference to each field for
  // Unload to reset, so the fields must stay where they are while bound.
  void BindEntryPoints() override {
    Bind(add_, "KvtAdd", true);
    Bind(count_, "KvtCount", true);
    Bind(counter_, "KvtCounter", true);
    Bind(optional_, "KvtOptional", false);
    // Bound last, so the entries before it already hold addresses when the load fails and AllNil
    // can prove that they were cleared again.
    if (demandMissing_) Bind(missing_, "KvtMissing", true);
  }

 private:
  bool demandMissing_;
  int (*add_)(int, int) = nullptr;
  void (*count_)() = nullptr;
  int (*counter_)() = nullptr;
  int (*optional_)() = nullptr;
  int (*missing_)() = nullptr;
};

// Converts the texts from the ANSI code page, since the expected Czech strings are UTF-8. It also
// checks caption and style of each box; comparing with kMbIconError alone works because kMbOk adds
// no bits.
std::vector<std::string> BoxTexts(const FakeMessageBoxes& boxes) {
  std::vector<std::string> texts;
  for (const auto& box : boxes.boxes) {
    EXPECT_EQ(box.caption, "KAVREL");
    EXPECT_EQ(box.style, kMbIconError);
    texts.push_back(platform::AnsiToUtf8(box.text));
  }
  return texts;
}

TEST(DllCase, BindsAndCallsTheModule) {
  FakeMessageBoxes boxes;
  // Letter case and a missing ".dll" must make no difference to which module is found.
  for (const char* name : {"KVTEST.DLL", "kvtest", "KvTest.dll"}) {
    TKvTestCase module(name);
    EXPECT_EQ(module.Add(2, 3), -1) << "not loaded: the guard answers";
    ASSERT_TRUE(module.Load()) << name;
    EXPECT_TRUE(module.Loaded());
    EXPECT_EQ(module.Add(2, 3), 5);
    EXPECT_TRUE(module.Count());
    // A lower bound is enough: it shows that the Count call above reached the module, without
    // relying on the counter starting at zero for each name.
    EXPECT_GE(module.Counter(), 1);
    // An optional entry point the module lacks is nil, without a box.
    EXPECT_EQ(module.GetEntryPoint("KvtOptional", false), nullptr);
    EXPECT_TRUE(module.Load()) << "loaded already";
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(DllCase, UnloadClearsTheEntriesAndALoadBindsThemAgain) {
  FakeMessageBoxes boxes;
  TKvTestCase module("kvtest");
  ASSERT_TRUE(module.Load());
  module.Unload();
  EXPECT_FALSE(module.Loaded());
  EXPECT_TRUE(module.AllNil());
  EXPECT_EQ(module.Add(1, 1), -1);
  EXPECT_FALSE(module.Count());
  // A second Unload finds no fields left to clear and a null handle, and must leave the object
  // loadable.
  module.Unload();
  ASSERT_TRUE(module.Load());
  EXPECT_EQ(module.Add(1, 1), 2);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(DllCase, AModuleThatCannotBeLoadedIsReportedWithTheFileLookedForAndTheReason) {
  FakeMessageBoxes boxes;
  const std::string modules = platform::ModuleFolder();
  // ModuleFolder ends with a separator, so parent_path only strips that: "/x/mods/" gives
  // "/x/mods", whose filename is "mods".
  const std::string folder = std::filesystem::path(modules).parent_path().filename().string();
  constexpr const char* kNotFound = "Zadaný modul nebyl nalezen.";
  constexpr const char* kRefused = "Název souboru, adresáře nebo svazku je nesprávný.";
  // A ".dll" ending is dropped from the file looked for, while another one stays: "KVNOSUCH.DRV"
  // becomes "libKVNOSUCH.DRV.so". A refused name is shown just as given.
  const struct {
    std::string name;
    std::string reported;  // as users know the module
    std::string file;      // looked for
    std::string reason;    // the start of the reason
  } cases[] = {
      {"KVNOSUCH.DRV", "KVNOSUCH.dll", modules + "libKVNOSUCH.DRV.so", kNotFound},
      {"RudUdoX.dll", "RudUdoX.dll", modules + "libRudUdoX.so", kNotFound},
      // The loader names the import it missed.
      {"kvtest_unresolved.dll", "kvtest_unresolved.dll", modules + "libkvtest_unresolved.so",
       modules + "libkvtest_unresolved.so: undefined symbol"},
      // Names reaching outside the module folder are refused, even one that leads back into it.
      {"../" + folder + "/kvtest", "../" + folder + "/kvtest.dll", "../" + folder + "/kvtest", kRefused},
      {"a/b", "a/b.dll", "a/b", kRefused},
      {"a\\b.DLL", "a\\b.dll", "a\\b.DLL", kRefused},
  };
  for (const auto& c : cases) {
    // The fake is shared by all cases, so it is emptied to make the count of one box hold per
    // case.
    boxes.boxes.clear();
    TKvTestCase module(c.name);
    EXPECT_FALSE(module.Load()) << c.name;
    EXPECT_FALSE(module.Loaded());
    EXPECT_TRUE(module.AllNil());
    const std::vector<std::string> texts = BoxTexts(boxes);
    ASSERT_EQ(texts.size(), 1u) << c.name;
    const std::string head = "Modul \"" + c.reported + "\" (" + c.file + ") nelze zavést: " + c.reason;
    // Only the start is compared, because the loader's own text goes on after "undefined symbol".
    EXPECT_EQ(texts[0].substr(0, head.size()), head) << texts[0];
  }
}

TEST(DllCase, AMissingMandatoryEntryPointFailsTheLoad) {
  FakeMessageBoxes boxes;
  TKvTestCase module("KVTEST.DLL", /*demandMissing=*/true);
  EXPECT_FALSE(module.Load());
  // Exactly one box: the absent KvtOptional is not mandatory and adds none.
  EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{"Funkce \"KvtMissing\" v \"KVTEST.dll\" nebyla nalezena."});
  EXPECT_FALSE(module.Loaded());
  EXPECT_TRUE(module.AllNil());
  EXPECT_EQ(module.Add(2, 3), -1);
}

// Covers destruction with a null handle and with a loaded module whose entry fields are already
// gone when the base destructor runs.
TEST(DllCase, DestroyingNeedsNoLoad) {
  FakeMessageBoxes boxes;
  { TKvTestCase never("kvnosuch"); }
  {
    TKvTestCase loaded("kvtest");
    ASSERT_TRUE(loaded.Load());
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(DllCase, GMsetOperationsAreNotProvided) {
  for (void (*operation)() : {GMsetOperationA, GMsetOperationB, GMsetOperationC}) {
    try {
      operation();
      // Reached only if the operation returns, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "GMset");
    }
  }
}

}  // namespace
}  // namespace kv
