#include "foundation/text/text_builders.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

using testing::FakeInfoLine;
using testing::FakeStatus;
using testing::FreshContext;
using Calls = std::vector<std::string>;

// Messages answer from a table; any other number answers "M<number>", and every number asked for
// is recorded.
class TextBuildersTest : public ::testing::Test {
 protected:
  TextBuildersTest() {
    Hooks().messageText = [this](int n) {
      asked.push_back(n);
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : "M" + std::to_string(n);
    };
  }
  FreshContext fresh;
  std::map<int, std::string> texts;
  std::vector<int> asked;
};

// "abc" in a string whose characters beyond it are all '#', to see what a builder touches.
TShortString Marked(std::string_view text) {
  TShortString s;
  std::memset(s.ch, '#', sizeof s.ch);
  std::memcpy(s.ch, text.data(), text.size());
  s.len = static_cast<std::uint8_t>(text.size());
  return s;
}

TEST_F(TextBuildersTest, EveryBuilderStopsAtTheCapacity) {
  texts = {{1062, "Usecka"}, {3248, "Kreslit"}};
  const char field[] = {'d', 'e', 'f', 'g', 'h'};
  const struct {
    const char* name;
    std::function<void(TShortString&, int)> build;
    const char* result;
  } cases[] = {
      {"ClearText", [](TShortString& s, int max) { ClearText(s, max); }, ""},
      {"AppendText", [](TShortString& s, int max) { AppendText(s, max, "defgh"); }, "abcde"},
      {"AppendFixedText", [&field](TShortString& s, int max) { AppendFixedText(s, max, field, 5); }, "abcde"},
      {"AppendMessageText", [](TShortString& s, int max) { AppendMessageText(s, max, Msg(1062)); }, "abcUs"},
      {"AppendKeyLabel", [](TShortString& s, int max) { AppendKeyLabel(s, max, 1); }, "abcKr"},
      {"AppendSmallInt", [](TShortString& s, int max) { AppendSmallInt(s, max, -32768); }, "abc-3"},
      {"AppendInteger", [](TShortString& s, int max) { AppendInteger(s, max, 123456); }, "abc12"},
      {"AppendReal", [](TShortString& s, int max) { AppendReal(s, max, 12.0f); }, "abc12"},
      {"AppendPointTexts", [](TShortString& s, int max) { AppendPointTexts(s, max, "1", "2", "3", true, 0); },
       "abc(1"},
      {"AppendEntityTypeName", [](TShortString& s, int max) { AppendEntityTypeName(s, max, 1, 1); }, "abcUS"},
      {"AssignMessageText", [](TShortString& s, int max) { AssignMessageText(s, max, Msg(1062)); }, "Useck"},
      {"AssignEntityTypeName", [](TShortString& s, int max) { AssignEntityTypeName(s, max, 1, 2); }, "useck"},
      {"AppendChar", [](TShortString& s, int max) { AppendChar(s, max, 'd'); }, "abcd"},
  };
  for (const auto& c : cases) {
    TShortString s = Marked("abc");
    c.build(s, 5);
    EXPECT_EQ(s, c.result) << c.name;
    for (int i = 5; i < kShortStringMax; ++i) ASSERT_EQ(s.ch[i], '#') << c.name << " wrote at " << i;
  }

  // A capacity beyond a short string's is a short string's.
  TShortString s;
  AppendText(s, 1000, std::string(300, 'x'));
  EXPECT_EQ(s.Length(), kShortStringMax);
  AssignMessageText(s, 1000, Msg(1062));
  EXPECT_EQ(s, "Usecka");
}

TEST_F(TextBuildersTest, NegativeMessageNumbersNameTheMessagesFrom5000) {
  texts = {{5001, "Pet tisic jedna"}, {0, "line zero"}};
  const struct {
    std::int16_t n;
    int asked;
  } cases[] = {{7, 7}, {-7, 5007}, {-1, 5001}, {-32768, 37768}, {32767, 32767}};
  for (const auto& c : cases) {
    EXPECT_EQ(MessageFileIndex(c.n), c.asked) << c.n;
    asked.clear();
    TShortString s;
    AssignMessageText(s, kShortStringMax, c.n);
    AppendMessageText(s, kShortStringMax, c.n);
    EXPECT_EQ(asked, (std::vector<int>{c.asked, c.asked})) << c.n;
  }

  // 0 is the empty text, whatever the message file holds in its first line.
  asked.clear();
  TShortString s = "old";
  AssignMessageText(s, 8, 0);
  EXPECT_TRUE(s.Empty());
  AppendMessageText(s, 8, 0);
  EXPECT_TRUE(s.Empty());
  EXPECT_TRUE(asked.empty());

  AssignMessageText(s, 8, -1);
  EXPECT_EQ(s, "Pet tisi");
}

TEST_F(TextBuildersTest, AppendCharOnlyBelowTheCapacity) {
  const struct {
    std::string before;
    int max;
    std::string after;
  } cases[] = {
      {"abc", 4, "abcx"}, {"abc", 3, "abc"}, {"abc", 0, "abc"}, {"", 1000, "x"},
      {std::string(255, 'a'), 255, std::string(255, 'a')},
  };
  for (const auto& c : cases) {
    TShortString s(c.before);
    EXPECT_EQ(AppendChar(s, c.max, 'x'), static_cast<int>(c.after.size())) << c.before.size() << "/" << c.max;
    EXPECT_EQ(s, c.after);
  }
}

TEST_F(TextBuildersTest, NumbersAndLabels) {
  texts = {{3248, "Ven"}, {4328, "Zpet    hint"}};
  const char fixed[] = {'A', ' ', 'b', ' ', ' ', ' '};
  const struct {
    const char* name;
    std::function<void(TShortString&)> build;
    const char* result;
  } cases[] = {
      {"small int", [](TShortString& s) { AppendSmallInt(s, 255, -32768); }, "=-32768"},
      {"integer", [](TShortString& s) { AppendInteger(s, 255, INT32_MIN); }, "=-2147483648"},
      {"real", [](TShortString& s) { AppendReal(s, 255, 12.0f); }, "=12.0"},
      {"key label", [](TShortString& s) { AppendKeyLabel(s, 255, 1); }, "=Ven"},
      {"key label 0", [](TShortString& s) { AppendKeyLabel(s, 255, 0); }, "=Zpet"},
      {"fixed field", [&fixed](TShortString& s) { AppendFixedText(s, 255, fixed, 6); }, "=A b"},
  };
  for (const auto& c : cases) {
    TShortString s = "=";
    c.build(s);
    EXPECT_EQ(s, c.result) << c.name;
  }

  const struct {
    const char* before;
    const char* after;
  } trims[] = {{"ab  ", "ab"}, {"   ", ""}, {" a b", " a b"}, {"", ""}};
  for (const auto& t : trims) {
    TShortString s = t.before;
    EXPECT_EQ(TrimTrailingBlanks(s), static_cast<int>(std::strlen(t.after))) << t.before;
    EXPECT_EQ(s, t.after);
  }
}

TEST_F(TextBuildersTest, EntityTypeNames) {
  // The type codes and the messages that name them.
  const int names[][2] = {
      {1, 1062},  {2, 1063},  {3, 1434},  {4, 1064},  {5, 1431},  {6, 1065},  {7, 1435},  {8, 1071},
      {9, 1433},  {10, 1432}, {11, 1066}, {12, 6811}, {13, 1067}, {14, 1069}, {15, 1436}, {16, 1073},
      {17, 1074}, {18, 1430}, {19, 1077}, {20, 1075}, {21, 1072}, {22, 1070}, {23, 1068}, {24, 1076},
      {25, 1078}, {26, 1611}, {28, 1079}, {29, 1080}, {30, 2449}, {31, 2782}, {32, 2124}, {33, 2692},
      {34, 2733}, {35, 4653}, {27, 642},  {36, 642},  {37, 642},  {0, 642},   {-1, 642},  {1000, 642},
  };
  for (const auto& [type, message] : names) {
    EXPECT_EQ(EntityTypeNameMessage(type), message) << type;
    TShortString s;
    AssignEntityTypeName(s, kShortStringMax, type, 0);
    EXPECT_EQ(s, "M" + std::to_string(message)) << type;
  }

  texts = {{1062, "Usecka Xy"}};
  const struct {
    int letterCase;
    const char* name;
  } cases[] = {{0, "Usecka Xy"}, {1, "USECKA XY"}, {2, "usecka xy"}, {-1, "usecka xy"}};
  for (const auto& c : cases) {
    TShortString s = "old";
    AssignEntityTypeName(s, kShortStringMax, 1, c.letterCase);
    EXPECT_EQ(s, c.name) << c.letterCase;
  }
  // Only the name changes case, not what stood before it.
  TShortString s = "abc ";
  AppendEntityTypeName(s, kShortStringMax, 1, 1);
  EXPECT_EQ(s, "abc USECKA XY");
}

TEST_F(TextBuildersTest, PointsBracketedOrOverATemplate) {
  texts = {{1101, "abcdefghijklmnopqrstuvwxyzABCD"},                     // 30 characters
           {1292, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"}};  // 48 characters
  const struct {
    const char* x;
    const char* y;
    const char* z;
    bool with3D;
    int style;
    const char* result;
  } cases[] = {
      {"1", "2", "3", false, 0, "(1, 2)"},
      {"1", "2", "3", true, 0, "(1, 2, 3)"},
      {"12.5", "-3.25", "", false, 1, "abc12.5hijklmnopqrst-3.25zABCD"},
      // What runs past the template's end is dropped.
      {"12.5", "1234567890123", "", false, 2, "abc12.5hijklmnopqrst1234567890"},
      // y is written after x.
      {"0123456789012345678", "Y", "", false, 1, "abc01234567890123456Y8wxyzABCD"},
      {"1", "22", "3333333333", true, 1, "abc1efghijklmnopqrstuv22yzABCDEFGHIJKLMN33333333"},
  };
  for (const auto& c : cases) {
    TShortString s = "P=";
    AppendPointTexts(s, kShortStringMax, c.x, c.y, c.z, c.with3D, c.style);
    EXPECT_EQ(s, std::string("P=") + c.result) << c.x << " " << c.y << " " << c.z << " style " << c.style;
  }

  // A template shorter than the first position takes nothing.
  texts[1101] = "ab";
  TShortString s;
  AppendPointTexts(s, kShortStringMax, "12", "34", "", false, 1);
  EXPECT_EQ(s, "ab");
}

class StatusTest : public TextBuildersTest {
 protected:
  void Clear() {
    status.calls.clear();
    infoLine.icons.clear();
  }
  FakeStatus status;
  FakeInfoLine infoLine;
};

TEST_F(StatusTest, KindsRouteAndFieldsChangeOnlyWithTheirText) {
  const struct {
    std::int16_t kind;
    const char* text;
    Calls calls;
    std::vector<int> icons;
  } steps[] = {
      {0, "Hladina A", {"SBLayer Hladina A"}, {}},
      {0, "Hladina A", {}, {}},
      {1, "Hladina A", {"SBMeasure Hladina A"}, {}},
      {3, "Cara 1", {"SBLine Cara 1"}, {}},
      {0, "Hladina B", {"SBLayer Hladina B"}, {}},
      {0, "Hladina A", {"SBLayer Hladina A"}, {}},
      {3, "Cara 1", {}, {}},
      {1, "Hladina A", {}, {}},
      // The info line is written every time.
      {2, "Info", {"info Info"}, {}},
      {2, "Info", {"info Info"}, {}},
      {4, "Chyba", {"info Chyba"}, {kInfoIconError}},
      {5, "x", {}, {}},
      {-1, "x", {}, {}},
  };
  int i = 0;
  for (const auto& step : steps) {
    Clear();
    ShowStatusText(step.kind, step.text);
    EXPECT_EQ(status.calls, step.calls) << "step " << i;
    EXPECT_EQ(infoLine.icons, step.icons) << "step " << i;
    ++i;
  }
}

TEST_F(StatusTest, NothingGoesToAWindowThatDoesNotExist) {
  status.statusBar = false;
  infoLine.exists = false;
  for (std::int16_t kind = 0; kind <= 4; ++kind) ShowStatusText(kind, "text");
  ShowDefaultInfoMessage();
  ShowInfoText("text");
  EXPECT_TRUE(status.calls.empty());
  EXPECT_TRUE(infoLine.icons.empty());

  // A field write that could not land is not taken as the field's text.
  status.statusBar = true;
  ShowStatusText(0, "text");
  EXPECT_EQ(status.calls, Calls{"SBLayer text"});
}

TEST_F(StatusTest, OtherOutputs) {
  texts = {{1008, "Pripraven"}};
  const struct {
    const char* name;
    std::function<void()> show;
    Calls calls;
    std::vector<int> icons;
  } cases[] = {
      {"default info", [] { ShowDefaultInfoMessage(); }, {"info Pripraven"}, {kInfoIconInfo}},
      {"info", [] { ShowInfoText("Hotovo"); }, {"info Hotovo"}, {}},
      {"input", [] { ShowInputLine("Zadej bod"); }, {"input Zadej bod"}, {}},
      {"menu", [] { ShowMenuName("Kreslit123"); }, {"menu Kreslit1"}, {}},
      {"gauge on", [] { SetGaugeHighlight(true); }, {"gauge background 128 255 255"}, {}},
      {"gauge off", [] { SetGaugeHighlight(false); }, {"gauge background 255 255 255"}, {}},
  };
  for (const auto& c : cases) {
    Clear();
    c.show();
    EXPECT_EQ(status.calls, c.calls) << c.name;
    EXPECT_EQ(infoLine.icons, c.icons) << c.name;
  }
}

TEST_F(StatusTest, WaitCursorNests) {
  EndWaitCursor();
  BeginWaitCursor();
  BeginWaitCursor();
  EndWaitCursor();
  EndWaitCursor();
  BeginWaitCursor();
  EndWaitCursor();
  EXPECT_EQ(status.calls, (Calls{"hourglass", "restore cursor", "hourglass", "restore cursor"}));
}

TEST_F(StatusTest, ProgressBarFillsItsBand) {
  const struct {
    bool solid;
    bool inverted;
    std::int16_t percent;
    std::int16_t left;
    std::int16_t right;
    Calls fills;
  } cases[] = {
      {false, false, 0, 10, 110, {"fill 2 10 7 110 13"}},
      {false, false, 100, 10, 110, {"fill 2 10 7 110 12"}},
      {false, false, 50, 10, 110, {"fill 2 60 7 110 13", "fill 2 10 7 60 12"}},
      {false, true, 50, 10, 110, {"fill 2 60 7 110 12", "fill 2 10 7 60 11"}},
      {false, true, 100, 10, 110, {"fill 2 10 7 110 11"}},
      {false, false, 50, 0, 7, {"fill 2 3 7 7 13", "fill 2 0 7 3 12"}},
      {false, false, 1, 0, 50, {"fill 2 0 7 50 13"}},
      {true, true, 50, 10, 110, {"fill 2 10 7 110 11"}},
  };
  for (const auto& c : cases) {
    TProgressBar bar;
    bar.shown = true;
    bar.solid = c.solid;
    bar.inverted = c.inverted;
    bar.window = 2;
    bar.y = 7;
    bar.leftX = c.left;
    bar.rightX = c.right;
    bar.firstColour = 11;
    bar.secondColour = 12;
    bar.thirdColour = 13;
    bar.percent = c.percent;
    Clear();
    ProgressRedraw(bar);
    Calls expected = c.fills;
    expected.push_back("gauge " + std::to_string(c.percent));
    EXPECT_EQ(status.calls, expected) << c.percent << "% solid " << c.solid << " inverted " << c.inverted;
  }

  // Hidden, it only moves the gauge; without a status bar, not even that.
  TProgressBar bar;
  bar.percent = 40;
  Clear();
  ProgressRedraw(bar);
  EXPECT_EQ(status.calls, Calls{"gauge 40"});
  status.statusBar = false;
  Clear();
  ProgressRedraw(bar);
  EXPECT_TRUE(status.calls.empty());
}

TEST_F(StatusTest, ProgressBarRedrawsOnlyOnChange) {
  TProgressBar& bar = GetProgressBar();
  EXPECT_EQ(&bar, &GetProgressBar());
  bar.solid = true;
  bar.leftX = 0;
  bar.rightX = 100;
  bar.firstColour = 1;
  bar.secondColour = 2;
  bar.thirdColour = 3;
  const struct {
    const char* name;
    std::function<void()> change;
    Calls calls;
  } steps[] = {
      {"show", [&bar] { ProgressShow(bar); }, {"fill 0 0 0 100 3", "gauge 0"}},
      {"150%", [&bar] { ProgressSetPercent(bar, 150); }, {"fill 0 0 0 100 2", "gauge 100"}},
      {"100% again", [&bar] { ProgressSetPercent(bar, 100); }, {}},
      {"-5%", [&bar] { ProgressSetPercent(bar, -5); }, {"fill 0 0 0 100 3", "gauge 0"}},
      {"not inverted", [&bar] { ProgressSetInverted(bar, false); }, {}},
      {"inverted", [&bar] { ProgressSetInverted(bar, true); }, {"fill 0 0 0 100 2", "gauge 0"}},
      {"inverted again", [&bar] { ProgressSetInverted(bar, true); }, {}},
  };
  for (const auto& step : steps) {
    Clear();
    step.change();
    EXPECT_EQ(status.calls, step.calls) << step.name;
  }
  EXPECT_TRUE(bar.shown);
  EXPECT_FALSE(bar.solid);
}

}  // namespace
}  // namespace kv
