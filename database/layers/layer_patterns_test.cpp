/*
 * Exercises patterns, stepping and the selection list on a small drawing with the layers L0, 1WAL,
 * 2WAL, 2ROM and 3WAL. Small helpers turn patterns and names into plain strings so that
 * expectations read as text. Within a test the blocks build on one another: the stored pattern,
 * the user name, the layer claims and the selection list carry over from one block to the next, so
 * their order matters.
 */
#include "database/layers/layer_patterns.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

std::string Text(const TLayerPattern& p) { return std::string(PatternView(p)); }

TLayerPattern Key(const std::string& text) { return MakeLayerPattern(text); }

// The buffer is static: a second call overwrites the name returned by the first. Its ninth byte
// stays zero.
char* Name8(std::string name) {
  static char buffer[9];
  name.resize(kLayerNameSize, ' ');
  std::memcpy(buffer, name.data(), kLayerNameSize);
  return buffer;
}

class LayerPatternsTest : public ::testing::Test {
 protected:
  // L0, then 1WAL, 2WAL, 2ROM, 3WAL.
  LayerPatternsTest() {
    // After the clear, index 0 of d.layers is 1WAL, 1 is 2WAL, 2 is 2ROM and 3 is 3WAL; L0 stays
    // in the drawing but not in this vector.
    d.layers.clear();
    for (const char* name : {"1WAL", "2WAL", "2ROM", "3WAL"}) d.layers.push_back(d.NewLayer(name));
  }

  std::string Matching(const std::string& pattern, bool editableOnly = false) {
    std::string names;
    TEntityAddress at = DrawingState().firstLayer;
    TLayerRecord layer;
    while (NextMatchingLayer(at, layer, Key(pattern), editableOnly)) {
      std::string name(layer.name, kLayerNameSize);
      // Strips the padding blanks. For a name of blanks only, npos + 1 wraps to 0 and the whole
      // string is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      names += (names.empty() ? "" : " ") + name;
    }
    return names;
  }

  TDrawingFixture d{1};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
};

TEST_F(LayerPatternsTest, ThePatternLanguage) {
  const struct {
    const char* typed;
    const char* pattern;
    const char* matches;
  } cases[] = {
      {"1*", "1???????", "1WAL"},
      {"?wal", "?WAL    ", "1WAL 2WAL 3WAL"},
      {"?A", "?A      ", ""},                  // padded: names of exactly two characters
      {"?w*", "?W??????", "1WAL 2WAL 3WAL"},
      {"*", "????????", "L0 1WAL 2WAL 2ROM 3WAL"},
      {"2???", "2???    ", "2WAL 2ROM"},
      {"??????????*", "????????", "L0 1WAL 2WAL 2ROM 3WAL"},  // cut to 8
  };
  // Each row is checked three ways: the typed text counts as a pattern, it takes the expected
  // 8-character form, and it finds the expected layers in list order.
  for (const auto& c : cases) {
    EXPECT_TRUE(IsLayerPatternText(c.typed)) << c.typed;
    EXPECT_EQ(Text(MakeLayerPattern(c.typed)), c.pattern) << c.typed;
    EXPECT_EQ(Matching(c.typed), c.matches) << c.typed;
  }
  for (const char* text : {"2WAL", "", "ABCDEFGH*", "ABCDEFGH?"}) EXPECT_FALSE(IsLayerPatternText(text)) << text;
  EXPECT_TRUE(MatchLayerPattern(Name8("2rom"), Key("2R??")));
  EXPECT_EQ(CountMatchingLayers(Key("?WAL"), false), 3);
}

TEST_F(LayerPatternsTest, TheActivePattern) {
  EXPECT_EQ(Text(GetLayerPattern()), "????????");
  EXPECT_FALSE(SetLayerPattern("2WAL")) << "no wildcard: no pattern";
  EXPECT_FALSE(DrawingSettings().LayerPatternOn());

  ASSERT_TRUE(SetLayerPattern("2*"));
  EXPECT_EQ(Text(GetLayerPattern()), "2???????");
  // The "?" is the eighth character and survives the cut, so the text still counts as a pattern.
  ASSERT_TRUE(SetLayerPattern("1234567?ABCDEF"));  // a longer text is cut to 8
  EXPECT_EQ(Text(GetLayerPattern()), "1234567?");
  char stored[kLayerPatternLength];
  DrawingSettings().LayerPattern(stored);
  EXPECT_EQ(std::string(stored, kLayerPatternLength), "1234567?");

  ASSERT_TRUE(SetLayerPattern("*"));
  EXPECT_FALSE(DrawingSettings().LayerPatternOn());
  DrawingSettings().LayerPattern(stored);
  EXPECT_EQ(std::string(stored, kLayerPatternLength), "1234567?") << "the stored pattern stays";
  EXPECT_EQ(Text(GetLayerPattern()), "????????");

  // Shown once while the pattern is off and once while it is on; the recorded calls also prove
  // that SetLayerPattern itself writes no info line.
  ShowLayerPattern();
  ASSERT_TRUE(SetLayerPattern("?wal"));
  ShowLayerPattern();
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info {2584}1234567?{2586}", "info {2584}?WAL    {2585}"}));
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  // With the active pattern "?WAL    " the walk passes over L0; without it, the same start address
  // returns L0.
  ASSERT_TRUE(NextPatternLayer(at, layer, true, false));
  EXPECT_EQ(std::string(layer.name, 4), "1WAL");
  at = DrawingState().firstLayer;
  ASSERT_TRUE(NextPatternLayer(at, layer, false, false));
  EXPECT_EQ(std::string(layer.name, 2), "L0");
}

TEST_F(LayerPatternsTest, SteppingTheFixedPart) {
  TLayerPattern key = Key("1*");
  std::vector<std::string> up;
  while (StepPatternKey(key, false, true)) up.push_back(Text(key));
  EXPECT_EQ(up, (std::vector<std::string>{"2???????", "3???????", "L???????"}));
  key = Key("1*");
  std::vector<std::string> down;
  // Writes a value straight into the fixed position, so the way down starts from "3" and first
  // reports "2".
  key[0] = '3';
  while (StepPatternKey(key, false, false)) down.push_back(Text(key));
  EXPECT_EQ(down, (std::vector<std::string>{"2???????", "1???????"}));
  EXPECT_EQ(Text(key), "1???????") << "unchanged at the end";

  // The projection of a name onto two fixed positions; locked layers left out when asked.
  key = Key("?W??????");
  // The second characters in use are "0", "W" and "O"; only "W" sorts above "R".
  key[1] = 'R';
  ASSERT_TRUE(StepPatternKey(key, false, true));
  EXPECT_EQ(Text(key), "?W??????");
  Sys().userName = "ANNA";
  // These indexes are 1WAL, 2WAL and 3WAL. Claimed under one user name, they are not editable
  // under the other.
  for (int i : {0, 1, 3}) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(d.layers[static_cast<std::size_t>(i)], layer));
    ASSERT_TRUE(ClaimLayer(layer));
  }
  Sys().userName = "BOB";
  key = Key("?R??????");
  EXPECT_FALSE(StepPatternKey(key, true, true)) << "only locked WAL layers lie above";
  EXPECT_EQ(Matching("?WAL", true), "");
}

TEST_F(LayerPatternsTest, TheSelectionList) {
  TSelectionListEntry entry;
  // A marker value: the failed fetch has to replace it with the -1 of an empty entry.
  entry.state = 5;
  EXPECT_FALSE(GetLayerSelectionEntry(entry, 1)) << "no list";
  EXPECT_EQ(entry.state, -1);
  EXPECT_FALSE(AddLayerSelectionEntry(entry));

  ASSERT_TRUE(CreateLayerSelectionList());
  EXPECT_FALSE(CreateLayerSelectionList()) << "one list at a time";
  TLayerRecord l1;
  ASSERT_TRUE(ReadLayer(d.layers[1], l1));
  std::memcpy(l1.name, "2W~1    ", kLayerNameSize);
  l1.Visible = false;
  ASSERT_TRUE(WriteLayer(l1));
  SetLayerLongName(l1.addr, "SecondFloorWalls");
  // Reads the layer again so that the claim starts from the record as it is stored after the long
  // name was set.
  ASSERT_TRUE(ReadLayer(d.layers[1], l1));
  Sys().userName = "ANNA";
  ASSERT_TRUE(ClaimLayer(l1));
  SetLayerAccessLevel(l1, 3);
  FillLayerSelectionList(Key("*"), false);
  ASSERT_EQ(LayerSelectionCount(), 5);
  ASSERT_TRUE(GetLayerSelectionEntry(entry, 1));
  EXPECT_EQ(entry.name, "L0      ");
  EXPECT_EQ(entry.state, kEntryCurrentLayer);
  EXPECT_TRUE(entry.owner.Empty());
  EXPECT_TRUE(entry.editable);
  ASSERT_TRUE(GetLayerSelectionEntry(entry, 3));
  EXPECT_EQ(entry.name, "2W~1    ");
  EXPECT_EQ(entry.longName, "SecondFloorWalls");
  EXPECT_EQ(entry.state, kEntryHidden);
  EXPECT_EQ(entry.owner, "ANNA    ");
  EXPECT_EQ(entry.accessLevel, 3);
  EXPECT_FALSE(entry.editable);
  ASSERT_TRUE(GetLayerSelectionEntry(entry, 2));
  EXPECT_EQ(entry.state, kEntryVisible);
  EXPECT_TRUE(entry.longName.Empty()) << "only names with ~ show the long name";
  // Just below the first entry, just past the fifth, and past the largest size a list can have.
  for (int index : {0, 6, 1001}) {
    entry.state = 5;
    EXPECT_FALSE(GetLayerSelectionEntry(entry, index)) << index;
    EXPECT_EQ(entry.state, -1);
    EXPECT_EQ(entry.accessLevel, -1);
    EXPECT_TRUE(entry.name.Empty());
  }

  int index = 1;
  std::string names;
  while (NextMatchingListEntry(index, entry, Key("2*"), false)) names += entry.name.Str().substr(0, 4) + ";";
  EXPECT_EQ(names, "2W~1;2ROM;");
  TLayerPattern key = Key("??L*");
  key[2] = 'A';
  ASSERT_TRUE(StepListPatternKey(key, false, true));
  EXPECT_EQ(Text(key), "??O?????") << "2ROM's, below 2W~1's";
  EXPECT_FALSE(StepListPatternKey(key, true, true)) << "2W~1 is locked";
  ASSERT_TRUE(StepListPatternKey(key, false, true));
  EXPECT_EQ(Text(key), "??~?????");

  ASSERT_FALSE(ClearLayerSelectionList());
  EXPECT_FALSE(LayerSelectionListExists());
  ASSERT_TRUE(CreateLayerSelectionList());
  // The same entry is added again and again, which works because the list does not look for
  // duplicates.
  for (int i = 0; i < kLayerSelectionListMax; ++i) ASSERT_TRUE(AddLayerSelectionEntry(entry));
  EXPECT_FALSE(AddLayerSelectionEntry(entry)) << "at most 1000";
  // The list lives in the context rather than in the fixture, so the test removes it itself.
  ClearLayerSelectionList();
}

}  // namespace
}  // namespace kv
