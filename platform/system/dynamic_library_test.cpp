/*
 * Checks loading by name, entry lookup and the failure record against real files. The modules
 * kvtest and kvtest_unresolved must lie in the program's module folder, while broken files are
 * written to a temporary folder that removes itself. The checks on the record rely on each load
 * resetting it first.
 */
#include "platform/system/dynamic_library.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "platform/files/program_folder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// A folder of its own for modules the build does not make.
class ModuleFolderSandbox {
 public:
  ModuleFolderSandbox() {
    // folder stays empty when mkdtemp fails; otherwise it ends in "/", because LoadModuleFrom
    // joins folder and file name without a separator.
    std::string pattern = (fs::temp_directory_path() / "kv-modules-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern + "/";
  }
  ~ModuleFolderSandbox() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder + name, std::ios::binary) << bytes;
  }
  std::string folder;
};

TEST(DynamicLibrary, NamesInTheWindowsFormFindTheModule) {
  for (const char* name : {"kvtest", "kvtest.dll", "KVTEST.DLL", "KvTest"}) {
    // Starts at -1 so that the check for 0 shows the load itself wrote it.
    std::int32_t error = -1;
    TModuleHandle module = LoadModule(name, error);
    ASSERT_NE(module, nullptr) << name;
    EXPECT_EQ(error, 0);
    auto add = reinterpret_cast<int (*)(int, int)>(ModuleEntry(module, "KvtAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // Entry names are exact.
    EXPECT_EQ(ModuleEntry(module, "kvtadd"), nullptr);
    EXPECT_EQ(ModuleEntry(module, "KvtMissing"), nullptr);
    FreeModule(module);
  }
  EXPECT_EQ(ModuleEntry(nullptr, "KvtAdd"), nullptr);
  FreeModule(nullptr);
}

TEST(DynamicLibrary, FailuresGiveWindowsCodes) {
  ModuleFolderSandbox box;
  ASSERT_FALSE(box.folder.empty());
  box.Write("libnotelf.so", "not a library\n");
  // Three bytes, one short of the magic. The literal is split because E is a hex digit and would
  // be taken into the \x7f escape.
  box.Write("libshort.so", "\x7f" "EL");
  // The magic is whole, so this passes HasElfMagic and it is dlopen that refuses the 12 bytes.
  box.Write("libtruncated.so", std::string("\x7f" "ELF", 4) + std::string(8, '\0'));
  const std::string moduleFolder = ModuleFolder();
  // For "/a/mods/" parent_path gives "/a/mods" and filename then gives "mods".
  const std::string folderName = fs::path(moduleFolder).parent_path().filename().string();
  const struct {
    std::string folder;
    std::string name;
    std::int32_t error;
  } cases[] = {
      {moduleFolder, "kvnosuch", kErrorModNotFound},
      {moduleFolder, "kvtest_unresolved", kErrorProcNotFound},
      // Names that would reach outside the folder are refused, even when they lead back into it.
      {moduleFolder, "../" + folderName + "/kvtest", kErrorInvalidName},
      {moduleFolder, "..\\" + folderName + "\\kvtest", kErrorInvalidName},
      {moduleFolder, "/usr/lib/libc.so.6", kErrorInvalidName},
      {moduleFolder, "..", kErrorInvalidName},
      {moduleFolder, "", kErrorInvalidName},
      {moduleFolder, std::string("kvtest\0x", 8), kErrorInvalidName},
      {box.folder, "notelf", kErrorBadExeFormat},
      {box.folder, "short.dll", kErrorBadExeFormat},
      {box.folder, "truncated", kErrorBadExeFormat},
      {box.folder, "kvtest", kErrorModNotFound},
      {"relative/", "kvtest", kErrorModNotFound},
  };
  for (const auto& c : cases) {
    std::int32_t error = 0;
    EXPECT_EQ(LoadModuleFrom(c.folder, c.name, error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(LastModuleLoadFailure().error, c.error) << c.name;
  }
  // The failure names the file looked for, and the loader's text when the loader refused it.
  std::int32_t error = 0;
  // The record names the first spelling tried, in the case given; dlopen was not reached, so there
  // is no loader text.
  ASSERT_EQ(LoadModule("RudUdoX.dll", error), nullptr);
  EXPECT_EQ(LastModuleLoadFailure().file, moduleFolder + "libRudUdoX.so");
  EXPECT_TRUE(LastModuleLoadFailure().loaderText.empty());
  ASSERT_EQ(LoadModule("kvtest_unresolved", error), nullptr);
  EXPECT_EQ(LastModuleLoadFailure().file, moduleFolder + "libkvtest_unresolved.so");
  EXPECT_NE(LastModuleLoadFailure().loaderText.find("undefined symbol"), std::string::npos);
  void* module = LoadModule("kvtest", error);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(LastModuleLoadFailure().file.empty()) << "a success leaves no failure behind";
  FreeModule(module);
}

}  // namespace
}  // namespace kv::platform
