#include "database/symbols/symbol_walks.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TSymbolFixture;

// A drawing for the walks: definitions built from a table, the status outputs and the trace
// recorded.
struct TWalkDrawing {
  TWalkDrawing() {
    Hooks().trace = [this](std::string_view line) { traced.emplace_back(line); };
  }

  // Definitions by name, each holding a line and then inserts of the names given, in that order.
  void Build(const std::map<std::string, std::vector<std::string>>& contents) {
    for (const auto& [name, inner] : contents) defs[name] = s.Define(name);
    for (const auto& [name, inner] : contents) {
      s.AddMember(defs[name], TSymbolFixture::Line(0, 0));
      for (const std::string& insert : inner) s.AddMember(defs[name], TSymbolFixture::Insert(insert));
    }
  }

  static TEntityFilter LayerFilter() {
    TEntityFilter f;
    InitEntityFilter(f);
    return f;
  }

  std::vector<std::string> Marked() {
    std::vector<std::string> names;
    for (const auto& [name, at] : defs) {
      if (TSymbolFixture::Def(at).refFlag) names.push_back(name);
    }
    return names;
  }

  // The nesting reports shown on the info line.
  std::vector<std::string> Reports() const {
    std::vector<std::string> lines;
    for (const std::string& call : status.calls) {
      if (call.rfind("info {6872}", 0) == 0) lines.push_back(call);
    }
    return lines;
  }

  TSymbolFixture s;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  std::map<std::string, TEntityAddress> defs;
  std::vector<std::string> traced;
};

// Each definition counts the inserts of the filter that use it; nested inserts do not count, and
// an insert whose definition was deleted touches nothing, not even a record in its old slot.
TEST(SymbolWalksTest, CountingReferences) {
  TWalkDrawing t;
  t.Build({{"a", {}}, {"b", {"a", "a"}}, {"c", {}}, {"gone", {}}});
  for (const char* name : {"a", "a", "b", "a", "gone"}) t.s.Place(name);
  TSymbolDefRecord gone = TSymbolFixture::Def(t.defs["gone"]);
  t.defs.erase("gone");
  DeleteSymbolDef(gone);
  const TEntityAddress reused = t.s.AddLine(t.s.layers[0], 5);
  const TEntityRecord before = TSymbolFixture::Entity(reused);
  TSymbolDefRecord c = TSymbolFixture::Def(t.defs["c"]);
  c.num = 9;
  WriteSymbolDef(c);

  TEntityFilter f = t.LayerFilter();
  CountSymbolReferences(f);
  EXPECT_EQ(TSymbolFixture::Def(t.defs["a"]).num, 3);
  EXPECT_EQ(TSymbolFixture::Def(t.defs["b"]).num, 1);
  EXPECT_EQ(TSymbolFixture::Def(t.defs["c"]).num, 0);
  const TEntityRecord after = TSymbolFixture::Entity(reused);
  EXPECT_EQ(after.pt1.x, before.pt1.x);
  EXPECT_EQ(after.color, before.color);
  EXPECT_EQ(t.s.Errors(), std::vector<int>{});
}

// Marks follow nested inserts down; clearing takes them all away again.
TEST(SymbolWalksTest, MarkingUsedDefinitions) {
  TWalkDrawing t;
  t.Build({{"a", {"b"}}, {"b", {"c", "c"}}, {"c", {}}, {"d", {}}, {"e", {"c"}}});
  t.s.Place("a");
  t.s.Place("missing");
  TEntityFilter f = t.LayerFilter();
  MarkUsedSymbolDefs(f);
  EXPECT_EQ(t.Marked(), (std::vector<std::string>{"a", "b", "c"}));
  ClearSymbolDefMarks();
  EXPECT_EQ(t.Marked(), std::vector<std::string>{});
}

// A procedure that sets the stop flag keeps the walk out of that insert's definition; the flag
// is as before afterwards.
TEST(SymbolWalksTest, TheStopFlagKeepsTheWalkOutOfADefinition) {
  TWalkDrawing t;
  t.Build({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {"d"}}, {"d", {}}});
  t.s.Place("a");
  t.s.Place("c");
  for (const bool stopAtB : {false, true}) {
    std::vector<std::string> seen;
    SetSymbolWalkStop(true);
    TEntityFilter f = t.LayerFilter();
    ForEachSymbolInsert(f, [&](TEntityRecord& insert) {
      seen.push_back(insert.symname.Str());
      if (stopAtB && insert.symname == "b") SetSymbolWalkStop(true);
    });
    EXPECT_TRUE(SymbolWalkStop());
    const std::vector<std::string> expected =
        stopAtB ? std::vector<std::string>{"a", "b", "c", "d", "c", "d"}
                : std::vector<std::string>{"a", "b", "c", "d", "c", "d", "c", "d"};
    EXPECT_EQ(seen, expected) << stopAtB;
  }
  EXPECT_TRUE(t.traced.empty());
}

// A definition that contains itself, directly or through others, ends every walk; it is reported
// once per walk (trace and info line) and kept as it is. So is nesting beyond the depth limit.
TEST(SymbolWalksTest, SelfContainingDefinitionsEndEveryWalk) {
  std::map<std::string, std::vector<std::string>> deep;
  for (int i = 0; i < kMaxSymbolNesting + 8; ++i) deep["d" + std::to_string(100 + i)] = {"d" + std::to_string(101 + i)};
  deep["d" + std::to_string(100 + kMaxSymbolNesting + 8)] = {};
  struct Case {
    const char* what;
    std::map<std::string, std::vector<std::string>> contents;
    std::string placed;
  };
  for (const Case& c : std::vector<Case>{{"itself", {{"a", {"a"}}}, "a"},
                                         {"itself, twice over", {{"a", {"a", "a", "b"}}, {"b", {"a", "a"}}}, "a"},
                                         {"through another", {{"a", {"b"}}, {"b", {"a"}}}, "a"},
                                         {"through two", {{"a", {"b"}}, {"b", {"c", "c"}}, {"c", {"a", "b"}}}, "b"},
                                         {"too deep", deep, "d100"}}) {
    TWalkDrawing t;
    t.Build(c.contents);
    t.s.Place(c.placed);
    t.s.Place(c.placed);
    std::map<std::string, std::size_t> members;
    for (const auto& [name, at] : t.defs) members[name] = TSymbolFixture::Members(at).size();
    const std::int32_t used = DrawingStore().UsedTotal;

    int visits = 0;
    TEntityFilter f = t.LayerFilter();
    ForEachSymbolInsert(f, [&](TEntityRecord&) { ++visits; });
    EXPECT_GT(visits, 0) << c.what;
    EXPECT_EQ(t.Reports().size(), 1u) << c.what;
    EXPECT_EQ(t.traced.size(), 1u) << c.what;

    f = t.LayerFilter();
    MarkUsedSymbolDefs(f);
    RelinkAllSymbolInserts();
    EXPECT_EQ(t.Reports().size(), 3u) << c.what;
    EXPECT_EQ(t.traced.size(), 3u) << c.what;
    // The report stays on the info line: the standard message does not come back over it.
    EXPECT_EQ(t.status.calls.back().rfind("info {6872}", 0), 0u) << c.what;

    EXPECT_EQ(DrawingStore().UsedTotal, used) << c.what;
    EXPECT_EQ(SymbolGlobals().Count(), static_cast<int>(t.defs.size())) << c.what;
    for (const auto& [name, at] : t.defs) {
      std::string fault;
      EXPECT_EQ(TSymbolFixture::Members(at, &fault).size(), members[name]) << c.what << " " << name;
      EXPECT_EQ(fault, "") << c.what << " " << name;
    }
    ASSERT_FALSE(t.traced.empty());
    EXPECT_EQ(t.traced[0].rfind("{6872} ", 0), 0u) << t.traced[0];
  }
}

// Member chains that run round a cycle (a damaged file) end the walks, the relinking and the
// deleting of the definition.
TEST(SymbolWalksTest, ACyclicMemberChainEndsEveryWalk) {
  TWalkDrawing t;
  t.Build({{"a", {"b", "gone", "b"}}, {"b", {}}});
  t.s.Place("a");
  const std::vector<TEntityAddress> chain = TSymbolFixture::Members(t.defs["a"]);
  SetStoredNext(DrawingStore(), chain.back(), chain.front());
  int visits = 0;
  TEntityFilter f = t.LayerFilter();
  ForEachSymbolInsert(f, [&](TEntityRecord&) { ++visits; });
  EXPECT_GT(visits, 3);
  f = t.LayerFilter();
  MarkUsedSymbolDefs(f);
  RelinkAllSymbolInserts();
  TSymbolDefRecord a = TSymbolFixture::Def(t.defs["a"]);
  DeleteSymbolDef(a);
  EXPECT_EQ(TSymbolFixture::DefNames(), std::vector<std::string>{"b"});
}

// Relinking removes the inserts of a marked definition whose definition is gone, wherever they
// lie in its chain, and keeps the chain's ends right; the others are linked to their definitions
// again, down through the definitions they use.
TEST(SymbolWalksTest, RelinkingRemovesDanglingInsertsAndKeepsTheEnds) {
  // x an insert of a missing definition, l a line, i an insert of "inner".
  for (const std::string layout : {"xll", "lxl", "llx", "x", "xlixlx", "xx", "ixi"}) {
    TWalkDrawing t;
    const TEntityAddress inner = t.s.Define("inner");
    t.s.AddMember(inner, TSymbolFixture::Insert("gone"));
    t.s.AddMember(inner, TSymbolFixture::Line(7, 7));
    const TEntityAddress marked = t.s.Define("marked");
    const TEntityAddress unmarked = t.s.Define("unmarked");
    t.s.AddMember(unmarked, TSymbolFixture::Insert("gone"));
    std::vector<TEntityAddress> kept;
    TEntityAddress firstInner = TSymbolFixture::Nil();
    for (const char kind : layout) {
      const TEntityAddress at = t.s.AddMember(marked, kind == 'x'   ? TSymbolFixture::Insert("gone")
                                                      : kind == 'i' ? TSymbolFixture::Insert("inner")
                                                                    : TSymbolFixture::Line(1, 1));
      if (kind != 'x') kept.push_back(at);
      if (kind == 'i' && IsNilAddress(firstInner)) firstInner = at;
    }
    // An insert that lost its definition's address finds it again by its name.
    if (!IsNilAddress(firstInner)) {
      TEntityRecord stale = TSymbolFixture::Entity(firstInner);
      SetNilAddress(stale.defAddr);
      ASSERT_TRUE(WriteEntityRecord(stale, nullptr, unmarked));  // searched from past "inner"
      ASSERT_TRUE(IsNilAddress(TSymbolFixture::Entity(stale.addr).defAddr));
    }
    ASSERT_TRUE(SetSymbolDefMark(DrawingStore(), marked, true));

    RelinkAllSymbolInserts();
    std::string fault;
    const std::vector<TEntityAddress> members = TSymbolFixture::Members(marked, &fault);
    EXPECT_EQ(fault, "") << layout;
    ASSERT_EQ(members.size(), kept.size()) << layout;
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(SameAddress(members[i], kept[i])) << layout << i;
    for (const TEntityAddress at : members) {
      const TEntityRecord r = TSymbolFixture::Entity(at);
      if (r.type == TEntityType::symbol) {
        EXPECT_TRUE(SameAddress(r.defAddr, inner)) << layout;
      }
    }
    // Below an insert of "inner" the dangling insert goes too; the unmarked definition keeps its.
    const bool below = layout.find('i') != std::string::npos;
    EXPECT_EQ(TSymbolFixture::Members(inner, &fault).size(), below ? 1u : 2u) << layout;
    EXPECT_EQ(TSymbolFixture::Members(unmarked, &fault).size(), 1u) << layout;
    EXPECT_EQ(fault, "") << layout;
    EXPECT_FALSE(IsRawAccess());
    EXPECT_EQ(t.status.calls.back(), "info {1008}");
    EXPECT_EQ(t.s.Errors(), std::vector<int>{});
  }
}

}  // namespace
}  // namespace kv
