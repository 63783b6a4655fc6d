#include "foundation/text/message_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/message_numbers.h"
#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::FakeInfoLine;
using testing::FakeMessageBoxes;
using testing::FreshContext;
using testing::TTempFolder;

// A line of 81 characters whose column 81 holds the marker (the text ends earlier).
std::string MarkedLine(const std::string& start, char marker) {
  std::string line = start;
  line.resize(80, ' ');
  return line + marker;
}

std::string Columns(int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>('A' + c % 26);
  return s;
}

class MessageFileTest : public ::testing::Test {
 protected:
  // Writes the lines, ended by CR LF or LF in turn, and loads them.
  bool Load(const std::vector<std::string>& lines) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + (i % 2 ? "\n" : "\r\n");
    folder.Write("Kavrel9.msg", bytes);
    return LoadMessageList(folder.Path("Kavrel9.msg"));
  }

  FreshContext context;
  TTempFolder folder{"kv_msg"};
};

TEST_F(MessageFileTest, TextsByTheFormatRules) {
  const std::string hundred = "0003" + Columns(5, 100);
  ASSERT_TRUE(Load({
      "~ line 0 may carry more",
      "0001ABCDEF~further text",
      "0002~rest",
      hundred,
      "12~4text~",                                  // a delimiter among the number columns
      "abc",                                        // shorter than 5 characters
      "",                                           // an unused number
      MarkedLine("   7Chyba!~", '!'),
      "   8" + std::string(300, 'x') + "~",         // a delimiter far beyond column 84
      "   9Bez oddělovače",
  }));
  EXPECT_EQ(Sys().msgDelimiter, '~');
  const struct {
    int n;
    std::string text;
  } cases[] = {
      {0, ""},  // line 0 holds only the delimiter's line
      {1, "ABCDEF"},
      {2, ""},
      {3, hundred.substr(4, 80)},  // columns 5..84
      {4, ""},
      {5, ""},
      {6, ""},
      {7, "Chyba!"},
      {8, std::string(300, 'x')},
      {9, "Bez oddělovače"},
      {10, ""},  // past the end
      {-7, ""},  // the lookup treats negatives as unknown; the text builders map them
      {32767, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FetchMessage(c.n, false), c.text) << c.n;

  // The hook of the context answers the same lookup.
  EXPECT_EQ(MessageText(1), "ABCDEF");
  EXPECT_EQ(MessageText(-1), "");

  TShortString s;
  GetMessageString(8, s);
  EXPECT_EQ(s.View(), std::string(255, 'x'));
  GetMessageText(1, s, 3);
  EXPECT_EQ(s, "ABC");
  GetMessageText(1, s, 1000);
  EXPECT_EQ(s, "ABCDEF");
  GetMessageText(1, s, -1);
  EXPECT_EQ(s, "");
}

TEST_F(MessageFileTest, TheMarkerInColumn81SetsTheInfoIcon) {
  ASSERT_TRUE(Load({
      "|",
      MarkedLine("   1Varování|", '*'),
      MarkedLine("   2Chyba|", '!'),
      MarkedLine("   3Jiný znak|", '?'),
      "   4Krátký řádek|",
      "   5" + Columns(5, 80) + "*",  // 81 characters without a delimiter: column 81 is "*"
  }));
  EXPECT_EQ(Sys().msgDelimiter, '|');
  FakeInfoLine infoLine;
  const struct {
    int n;
    std::vector<int> icons;
  } cases[] = {{1, {0, 1}}, {2, {0, 2}}, {3, {0}}, {4, {0}}, {5, {0, 1}}, {99, {}}};
  for (const auto& c : cases) {
    infoLine.icons.clear();
    FetchMessage(c.n, true);
    EXPECT_EQ(infoLine.icons, c.icons) << c.n;
  }
  EXPECT_EQ(FetchMessage(5, false), Columns(5, 80) + "*");

  // Without setIcon, or while the info line does not exist, the icon stays as it is.
  infoLine.icons.clear();
  EXPECT_EQ(FetchMessage(2, false), "Chyba");
  infoLine.exists = false;
  TShortString s;
  GetMessageString(2, s);
  EXPECT_EQ(s, "Chyba");
  EXPECT_TRUE(infoLine.icons.empty());
  infoLine.exists = true;
  GetMessageText(1, s, 4);
  EXPECT_EQ(infoLine.icons, (std::vector<int>{0, 1}));
}

TEST_F(MessageFileTest, LoadingFailsWithoutAFirstLine) {
  // A file that cannot be read: no list.
  EXPECT_FALSE(LoadMessageList(folder.Path("missing.msg")));
  EXPECT_FALSE(HasMessageList());

  // An empty file: an empty list, but a failure all the same.
  folder.Write("empty.msg", "");
  EXPECT_FALSE(LoadMessageList(folder.Path("empty.msg")));
  EXPECT_TRUE(HasMessageList());
  EXPECT_EQ(FetchMessage(0, false), "");

  // An empty first line: no delimiter, no list.
  folder.Write("nodelim.msg", "\r\n   1Text~\r\n");
  EXPECT_FALSE(LoadMessageList(folder.Path("nodelim.msg")));
  EXPECT_FALSE(HasMessageList());
  EXPECT_EQ(FetchMessage(1, false), "");

  // A good file, then freeing it.
  ASSERT_TRUE(Load({"~", "   1Text~"}));
  EXPECT_EQ(FetchMessage(1, false), "Text");
  EXPECT_TRUE(FreeMessageList());
  EXPECT_FALSE(HasMessageList());
  EXPECT_EQ(FetchMessage(1, false), "");
  EXPECT_EQ(MessageText(1), "");
  EXPECT_TRUE(FreeMessageList());
}

// Records of the macro machine's message files: 2 bytes, the text field of (size - 9) bytes, the
// marker and one more byte, 5 bytes of rest.
class MessageRecordTest : public MessageFileTest {
 protected:
  static std::string Record(int size, const std::string& text, char marker) {
    std::string record = "NN" + text;
    record.resize(static_cast<std::size_t>(size - 7), ' ');
    record += marker;
    record += ' ';
    record.resize(static_cast<std::size_t>(size), '.');
    return record;
  }
  void Open(int size, const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    folder.Write("records.dat", bytes);
    ASSERT_EQ(OpenFileChannel(channel, folder.Path("records.dat"), false, 0), 0);
    SetRecordSize(channel, static_cast<std::uint16_t>(size));
  }
  void TearDown() override { CloseFileChannel(channel); }

  TFileChannel channel;
  FakeInfoLine infoLine;
};

TEST_F(MessageRecordTest, TextUpToTheDelimiterAndTheOppositeIconPairing) {
  Sys().msgDelimiter = '~';
  Open(40, {Record(40, "Nula~", ' '), Record(40, "Varování~ a dál", '!'), Record(40, "Chyba~", '*'),
            Record(40, "Bez oddělovače", '!')});
  const struct {
    int n;
    int max;
    std::string text;
    std::vector<int> icons;
  } cases[] = {
      {0, 255, "Nula", {0}},
      {1, 255, "Varování", {1}},  // "!" is kind 1 here, kind 2 in the message file
      {2, 255, "Chyba", {2}},
      {2, 3, "Chy", {2}},
      {3, 255, "", {1}},          // no delimiter: no text, but the marker counts
      {4, 255, "", {}},           // past the end: the read fails, the icon stays
      {-1, 255, "", {}},
  };
  for (const auto& c : cases) {
    infoLine.icons.clear();
    channel.status = kChannelEof;  // a status left by an earlier read is cleared first
    TShortString dst("old");
    ReadMessageRecord(channel, c.n, dst, c.max);
    EXPECT_EQ(dst, c.text) << c.n;
    EXPECT_EQ(infoLine.icons, c.icons) << c.n;
  }
}

TEST_F(MessageRecordTest, RecordSizesBeyondTheTargetOrBelowAText) {
  Sys().msgDelimiter = '~';
  // 291 bytes of text field: more than any short string holds.
  const std::string longText = std::string(270, 'a') + "~";
  Open(300, {Record(300, longText, '*'), Record(300, std::string(291, 'b'), ' ')});
  TShortString dst;
  ReadMessageRecord(channel, 0, dst, 255);
  EXPECT_EQ(dst.View(), std::string(255, 'a'));
  ReadMessageRecord(channel, 0, dst, 20);
  EXPECT_EQ(dst.View(), std::string(20, 'a'));
  EXPECT_EQ(infoLine.icons, (std::vector<int>{2, 2}));  // the marker behind the long field is found
  ReadMessageRecord(channel, 1, dst, 255);
  EXPECT_EQ(dst, "");

  // Records too small for a text field: empty, quietly, whatever is in the file.
  for (int size : {1, 5, 9, 10}) {
    infoLine.icons.clear();
    SetRecordSize(channel, static_cast<std::uint16_t>(size));
    dst = "old";
    ReadMessageRecord(channel, 0, dst, 255);
    EXPECT_EQ(dst, "") << size;
    EXPECT_TRUE(infoLine.icons.empty()) << size;
  }
  // Eleven is the smallest: a text field of two characters.
  CloseFileChannel(channel);
  Open(11, {Record(11, "x~", '!')});
  ReadMessageRecord(channel, 0, dst, 255);
  EXPECT_EQ(dst, "x");
}

// The start-up step, with a home directory and a device configuration of its own.
class MessagesStepTest : public MessageFileTest {
 protected:
  void SetUp() override {
    home = HomeDirectory();
    ASSERT_EQ(home, folder.Dir() + "/data/kavrel/");
  }
  void WriteConfig(const std::string& language) const {
    testing::WriteFileBytes(home + "vxad.cfg", "[ROOT]\r\nUSERNAME=KAVREL\r\nPATHLANGUAGE=" + language + "\r\n");
  }

  testing::TScopedEnv config{"XDG_CONFIG_HOME", folder.Dir() + "/config"};
  testing::TScopedEnv data{"XDG_DATA_HOME", folder.Dir() + "/data"};
  testing::TScopedEnv state{"XDG_STATE_HOME", folder.Dir() + "/state"};
  std::string home;
  FakeMessageBoxes boxes;
};

TEST_F(MessagesStepTest, LoadsFromTheLanguageFolder) {
  for (const std::string language : {"\\", "LANG\\", "LANG"}) {
    const std::string dir = language == "\\" ? home : home + "LANG/";
    std::filesystem::create_directories(dir);
    testing::WriteFileBytes(dir + "Kavrel9.msg", "~\r\n   1Soubor " + language + "~\r\n");
    WriteConfig(language);
    EXPECT_TRUE(LoadMessagesStep()) << language;
    EXPECT_EQ(FetchMessage(1, false), "Soubor " + language);
    std::filesystem::remove(dir + "Kavrel9.msg");
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MessagesStepTest, AMissingFileIsShownAndFailsTheStep) {
  WriteConfig("LANG\\");
  EXPECT_FALSE(LoadMessagesStep());
  EXPECT_FALSE(HasMessageList());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].caption), "Chyba");
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Soubor \"" + home + "LANG\\Kavrel9.msg\" nelze otevřít.");
  EXPECT_EQ(boxes.boxes[0].style, kMbOk | kMbIconError);
}

TEST_F(MessagesStepTest, WithoutALanguageFolderTheCurrentFolder) {
  WriteConfig("");
  const std::string work = folder.Dir() + "/work";
  std::filesystem::create_directories(work);
  testing::WriteFileBytes(work + "/Kavrel9.msg", "~\r\n   1Zde~\r\n");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(work);
  EXPECT_TRUE(LoadMessagesStep());
  std::filesystem::current_path(previous);
  EXPECT_EQ(FetchMessage(1, false), "Zde");
}

#ifdef KV_MESSAGE_FILE
// The message file that the build writes from data/messages.txt reads back as authored.
TEST(BuiltMessageFile, ReadsBackAsAuthored) {
  FreshContext context;
  ASSERT_TRUE(LoadMessageList(KV_MESSAGE_FILE));
  EXPECT_EQ(Sys().msgDelimiter, '~');
  FakeInfoLine infoLine;
  std::ifstream in(KV_MESSAGE_SOURCE);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const int n = std::stoi(line.substr(0, tab));
    const std::size_t tab2 = line.find('\t', tab + 1);
    const std::string text = line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1);
    const char marker = tab2 == std::string::npos ? 0 : line[tab2 + 1];
    infoLine.icons.clear();
    EXPECT_EQ(platform::OemToUtf8(FetchMessage(n, true)), text) << n;
    EXPECT_EQ(infoLine.icons.back(), marker == '*' ? 1 : marker == '!' ? 2 : 0) << n;
    ++count;
  }
  EXPECT_GT(count, 0);
}

// The header text of drawing files: stored in every drawing, so its form is fixed. The version
// digits go over characters 31, 32, 34 and 35 of it followed by character 26.
TEST(BuiltMessageFile, DrawingHeaderText) {
  FreshContext context;
  ASSERT_TRUE(LoadMessageList(KV_MESSAGE_FILE));
  const std::string header = FetchMessage(1222, false);
  ASSERT_EQ(header.size(), 34u);
  EXPECT_EQ(header.substr(30), "06.0");
}
#endif

}  // namespace
}  // namespace kv
