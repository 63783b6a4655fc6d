#include "platform/files/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a registry folder of its own through XDG_CONFIG_HOME.
class RegistryTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  RegistryTest() : TTempFolder("kv_reg") {}
  static std::string ReadHive(TRootKey root) { return testing::ReadFileBytes(RegistryFileName(root)); }
  const testing::TScopedEnv config{"XDG_CONFIG_HOME", Path("config")};
};

TEST_F(RegistryTest, ValuesLiveInOneFilePerRootKey) {
  EXPECT_EQ(RegistryFolder(), Path("config/kavrel/"));
  TRegistry machine(TRootKey::kLocalMachine);
  ASSERT_TRUE(machine.OpenKey("SOFTWARE\\Morvalin\\KAVREL\\10.30\\ger_Zeltabor", true));
  ASSERT_TRUE(machine.WriteString("Path", "/home/eva/k \"1\"\\\nx"));
  ASSERT_TRUE(machine.WriteString("KV-CTRL", "CLT"));

  EXPECT_EQ(ReadHive(TRootKey::kLocalMachine),
            "; Kavrel registry: HKEY_LOCAL_MACHINE\n"
            "\n"
            "[SOFTWARE\\Morvalin\\KAVREL\\10.30\\ger_Zeltabor]\n"
            "\"Path\"=\"/home/eva/k \\\"1\\\"\\\\\\nx\"\n"
            "\"KV-CTRL\"=\"CLT\"\n");
  EXPECT_FALSE(fs::exists(RegistryFileName(TRootKey::kCurrentUser)));

  // Another object reads what was written; key and value names are found without case.
  TRegistry reader(TRootKey::kLocalMachine);
  ASSERT_TRUE(reader.OpenKeyReadOnly("\\software\\MORVALIN\\kavrel\\10.30\\GER_ZELTABOR"));
  std::string value;
  ASSERT_TRUE(reader.ReadString("path", value));
  EXPECT_EQ(value, "/home/eva/k \"1\"\\\nx");
  EXPECT_FALSE(reader.ReadString("STATION", value));
  EXPECT_TRUE(value.empty());
  // Opened for reading only, it writes nothing.
  EXPECT_FALSE(reader.WriteString("STATION", "A"));
  EXPECT_FALSE(reader.DeleteValue("Path"));

  ASSERT_TRUE(machine.DeleteValue("kv-ctrl"));
  EXPECT_FALSE(reader.ValueExists("KV-CTRL"));
  EXPECT_TRUE(reader.ValueExists("Path"));

  TRegistry user(TRootKey::kCurrentUser);
  EXPECT_FALSE(user.OpenKey("SOFTWARE\\Morvalin", false));
}

TEST_F(RegistryTest, OpenKeyRules) {
  TRegistry reg(TRootKey::kCurrentUser);
  // Without canCreate a missing key fails, and an empty key never creates.
  EXPECT_FALSE(reg.OpenKey("A\\B", false));
  EXPECT_FALSE(reg.HasCurrentKey());
  ASSERT_TRUE(reg.OpenKey("A\\B", true));
  EXPECT_EQ(reg.CurrentPath(), "A\\B");
  EXPECT_TRUE(reg.KeyExists("\\A"));  // parents exist with their keys
  // Relative to the open key; the path grows.
  ASSERT_TRUE(reg.OpenKey("C", true));
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  ASSERT_TRUE(reg.WriteString("", "default"));
  EXPECT_TRUE(reg.KeyExists("\\a\\b\\c"));
  EXPECT_FALSE(reg.KeyExists("C"));  // relative: A\B\C\C
  // A leading "\" starts from the root key again.
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  EXPECT_EQ(reg.CurrentPath(), "A");
  ASSERT_TRUE(reg.OpenKey("", false));
  reg.CloseKey();
  EXPECT_FALSE(reg.WriteString("x", "y"));
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", false));
  std::string value;
  ASSERT_TRUE(reg.ReadString("", value));
  EXPECT_EQ(value, "default");
  EXPECT_NE(ReadHive(TRootKey::kCurrentUser).find("@=\"default\""), std::string::npos);
}

TEST_F(RegistryTest, ReadsFilesWrittenByHand) {
  // As a script would append a key: a key listed twice is one key, the later value wins.
  fs::create_directories(RegistryFolder());
  testing::WriteFileBytes(RegistryFileName(TRootKey::kLocalMachine),
                          "[Soft\\Key]\r\n\"Path\"=\"/old\"\r\n\"STATION\"=\"PC1\"\r\nnot a value\r\n"
                          "\n  [Soft\\\\Key\\]  \n\"path\"=\"/new/\"\n");
  TRegistry reg(TRootKey::kLocalMachine);
  ASSERT_TRUE(reg.OpenKey("Soft\\Key", false));
  std::string value;
  ASSERT_TRUE(reg.ReadString("Path", value));
  EXPECT_EQ(value, "/new/");
  ASSERT_TRUE(reg.ReadString("Station", value));
  EXPECT_EQ(value, "PC1");
  // A write puts the file in order.
  ASSERT_TRUE(reg.WriteString("STATION", "PC2"));
  EXPECT_EQ(ReadHive(TRootKey::kLocalMachine),
            "; Kavrel registry: HKEY_LOCAL_MACHINE\n\n[Soft\\Key]\n\"Path\"=\"/new/\"\n\"STATION\"=\"PC2\"\n");
}

TEST_F(RegistryTest, NoFolderNoRegistry) {
  const testing::TScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
  {
    const testing::TScopedEnv home("HOME", Path("home"));
    EXPECT_EQ(RegistryFolder(), Path("home/.config/kavrel/"));
  }
  const testing::TScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(RegistryFolder(), "");
  TRegistry reg(TRootKey::kCurrentUser);
  EXPECT_FALSE(reg.OpenKey("A", true));
}

}  // namespace
}  // namespace kv::platform
