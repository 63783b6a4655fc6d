#include "platform/files/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// A file as the system writes them: CR LF, comments, blanks around "=", a value with quotes and
// a "!" comment, a duplicate section, a last line without a line end.
const std::string kSample =
    "; settings\r\n"
    "[Root]\r\n"
    "  UserName = Eva ! who works here  \r\n"
    "Path=\"C:\\A B\\\" ! quoted\r\n"
    "Empty=\r\n"
    "\r\n"
    "[PLOT]\r\n"
    "Oldstyle\t=\t2\r\n"
    ";Hidden=1\r\n"
    "[root]\r\n"
    "UserName=second\r\n"
    "Last=end";

TEST(IniFile, ReadsKeysAndSectionsWithoutCaseAndKeepsTheRawValue) {
  const TIniFile ini = TIniFile::FromBytes(kSample);
  struct Case {
    const char* section;
    const char* key;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"ROOT", "USERNAME", true, "Eva ! who works here"},  // the first section and key of a name
      {"root", "path", true, "\"C:\\A B\\\" ! quoted"},      // quotes and "!" stay
      {"Root", "Empty", true, ""},
      {"plot", "OLDSTYLE", true, "2"},                     // tabs are blanks
      {"PLOT", ";Hidden", false, ""},                      // a comment holds no key
      {"PLOT", "Hidden", false, ""},
      {"Root", "Last", false, ""},                         // only the first [root] is read
      {"Missing", "UserName", false, ""},
  };
  for (const Case& c : cases) {
    std::string value = "x";
    EXPECT_EQ(ini.ReadValue(c.section, c.key, value), c.found) << c.section << "/" << c.key;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.key;
    }
  }
  EXPECT_EQ(ini.ReadString("Root", "Nothing", "default"), "default");
  EXPECT_TRUE(ini.SectionExists("plot"));
  EXPECT_FALSE(ini.SectionExists("Hidden"));
  // Each name once, in the file's order and first spelling.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Root", "PLOT"}));
}

TEST(IniFile, AWriteChangesOnlyTheBytesOfItsValue) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
      // The key's case and the blanks around its value stay; the old "!" comment was value.
      {"root", "username", "Jan", "  UserName = Jan  \r\n"},
      {"ROOT", "Empty", "1", "Empty=1\r\n"},
      {"Plot", "oldstyle", "1", "Oldstyle\t=\t1\r\n"},
  };
  for (const Case& c : cases) {
    TIniFile ini = TIniFile::FromBytes(kSample);
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_TRUE(ini.Modified());
    // Everything but the one line is as it was.
    const std::size_t at = ini.Bytes().find(c.expected);
    ASSERT_NE(at, std::string::npos) << ini.Bytes();
    const std::size_t old = kSample.find('\n', at);
    EXPECT_EQ(ini.Bytes().substr(0, at), kSample.substr(0, at));
    EXPECT_EQ(ini.Bytes().substr(at + c.expected.size()), kSample.substr(old + 1));
    std::string value;
    ASSERT_TRUE(ini.ReadValue(c.section, c.key, value));
    EXPECT_EQ(value, c.value);
  }
  // Writing the value a key already holds changes nothing.
  TIniFile same = TIniFile::FromBytes(kSample);
  ASSERT_TRUE(same.WriteString("PLOT", "Oldstyle", "2"));
  EXPECT_FALSE(same.Modified());
}

TEST(IniFile, NewKeysGoToTheEndOfTheirSectionNewSectionsToTheEndOfTheFile) {
  TIniFile ini = TIniFile::FromBytes(kSample);
  ASSERT_TRUE(ini.WriteString("root", "New", "v"));     // after the last key, before the blank line
  ASSERT_TRUE(ini.WriteString("PLOT", "Pens", "8"));   // after Oldstyle, before the comment
  ASSERT_TRUE(ini.WriteString("Extra", "A", "1"));     // the file's last line gains its line end
  EXPECT_EQ(ini.Bytes(),
            "; settings\r\n"
            "[Root]\r\n"
            "  UserName = Eva ! who works here  \r\n"
            "Path=\"C:\\A B\\\" ! quoted\r\n"
            "Empty=\r\n"
            "New=v\r\n"
            "\r\n"
            "[PLOT]\r\n"
            "Oldstyle\t=\t2\r\n"
            "Pens=8\r\n"
            ";Hidden=1\r\n"
            "[root]\r\n"
            "UserName=second\r\n"
            "Last=end\r\n"
            "[Extra]\r\n"
            "A=1\r\n");

  // A file's own line end is kept; a file without any gets CR LF; a section without keys takes a
  // new key right after its line; a last key without a line end gains one.
  TIniFile lf = TIniFile::FromBytes("[A]\n[B]\nx=1");
  ASSERT_TRUE(lf.WriteString("A", "k", "v"));
  ASSERT_TRUE(lf.WriteString("B", "y", "2"));
  EXPECT_EQ(lf.Bytes(), "[A]\nk=v\n[B]\nx=1\ny=2\n");
  TIniFile empty;
  ASSERT_TRUE(empty.WriteString("PLOT", "Oldstyle", "1"));
  EXPECT_EQ(empty.Bytes(), "[PLOT]\r\nOldstyle=1\r\n");
}

// Writing many keys at once leaves the bytes that writing them one by one leaves: values replaced
// in place, new keys after their section's last key in the order given, new sections at the end,
// a key given twice keeping its last value, and what a line cannot hold refused.
TEST(IniFile, WritingManyKeysAtOnceGivesTheBytesOfOneByOne) {
  const std::vector<TIniFile::TWrite> writes = {
      {"A", "one", "1"}, {"b", "two", "2"}, {"A", "THREE", "3"}, {"new", "x", "9"}, {"A", "one", "11"},
      {"a", "four", "4"}, {"New", "y", "8"}, {"B", "bad=key", "0"}, {"other", "z", "7"}, {"new", "x", "10"}};
  const char* files[] = {
      "",
      "[A]\r\none = 0\r\n; note\r\nthree=3\r\n\r\n[B]\r\nkeep=k\r\n",
      "[a]\nfour=5\n[b]\ntwo=2",
      "x=1\n[A]\n[A]\none=first\n",
  };
  for (const char* bytes : files) {
    SCOPED_TRACE(bytes);
    TIniFile batch = TIniFile::FromBytes(bytes), single = TIniFile::FromBytes(bytes);
    int refused = 0;
    for (const TIniFile::TWrite& w : writes) refused += single.WriteString(w.section, w.key, w.value) ? 0 : 1;
    EXPECT_EQ(batch.WriteStrings(writes), refused);
    EXPECT_EQ(batch.Bytes(), single.Bytes());
    EXPECT_EQ(batch.Modified(), single.Modified());
    EXPECT_EQ(batch.SectionValues("a"), single.SectionValues("A"));
  }
  TIniFile same = TIniFile::FromBytes("[A]\none=1\n");
  same.WriteStrings({{"A", "one", "1"}});
  EXPECT_FALSE(same.Modified());
}

TEST(IniFile, RefusesWhatALineCannotHold) {
  TIniFile ini = TIniFile::FromBytes(kSample);
  EXPECT_FALSE(ini.WriteString("Root", "Key", "two\r\nInjected=1"));
  EXPECT_FALSE(ini.WriteString("Root", "A=B", "1"));
  EXPECT_FALSE(ini.WriteString("Root", "", "1"));
  EXPECT_FALSE(ini.WriteString("Root", ";Key", "1"));
  EXPECT_FALSE(ini.WriteString("Root]x", "Key", "1"));
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ini.Bytes(), kSample);
}

TEST(IniFile, EraseSectionAndDeleteKey) {
  TIniFile ini = TIniFile::FromBytes(kSample);
  EXPECT_TRUE(ini.DeleteKey("PLOT", "oldstyle"));
  EXPECT_FALSE(ini.DeleteKey("PLOT", "oldstyle"));
  EXPECT_TRUE(ini.EraseSection("ROOT"));  // both sections of the name, with their lines
  EXPECT_EQ(ini.Bytes(), "; settings\r\n[PLOT]\r\n;Hidden=1\r\n");
  EXPECT_FALSE(ini.EraseSection("ROOT"));
}

class IniFileOnDisk : public ::testing::Test, public testing::TTempFolder {
 protected:
  IniFileOnDisk() : TTempFolder("kv_ini") {}
};

TEST_F(IniFileOnDisk, SavesAsAWholeKeepingModeAndLinks) {
  Write("Kavrel32.ini", kSample);
  ASSERT_EQ(chmod(Path("Kavrel32.ini").c_str(), 0640), 0);
  fs::create_symlink("Kavrel32.ini", Path("link.ini"));

  TIniFile ini;
  // Found without regard to case, in the Windows form.
  ASSERT_TRUE(ini.Load(Path("LINK.INI")));
  ASSERT_TRUE(ini.WriteString("PLOT", "Oldstyle", "1"));
  ASSERT_TRUE(ini.Save());
  EXPECT_FALSE(ini.Modified());

  EXPECT_TRUE(fs::is_symlink(Path("link.ini")));
  std::string expected = kSample;
  expected.replace(expected.find("\t2\r\n") + 1, 1, "1");
  EXPECT_EQ(Read("Kavrel32.ini"), expected);
  struct stat st {};
  ASSERT_EQ(stat(Path("Kavrel32.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir())) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(IniFileOnDisk, MissingFilesAndFailures) {
  TIniFile ini;
  ASSERT_TRUE(ini.Load(Path("none.ini")));  // a missing file reads as an empty one
  EXPECT_TRUE(ini.Bytes().empty());
  EXPECT_TRUE(ini.Save());                   // unchanged: nothing is written
  EXPECT_FALSE(fs::exists(Path("none.ini")));
  ASSERT_TRUE(ini.WriteString("A", "b", "c"));
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(Read("none.ini"), "[A]\r\nb=c\r\n");

  // A folder of that name cannot be read, nor replaced; a missing folder takes no file.
  fs::create_directory(Path("folder.ini"));
  EXPECT_FALSE(ini.Load(Path("folder.ini")));
  EXPECT_FALSE(WriteWholeFile(Path("folder.ini"), "x"));
  EXPECT_FALSE(WriteWholeFile(Path("no/such.ini"), "x"));
  EXPECT_EQ(LastFileError(), kErrorPathNotFound);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir())) ++files;
  EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace kv::platform
