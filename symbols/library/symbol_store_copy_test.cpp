#include "symbols/library/symbol_store_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "database/testing/symbol_fixture.h"

namespace kv {
namespace {

using testing::TSymbolFixture;

// The names of a list's definitions with their member types, "B:1,11" for B with a line and an
// insert; an insert's type is followed by the name of the definition its address names.
std::string Describe(TRecordStore& store, TEntityAddress head) {
  std::string text;
  TEntityAddress at = head;
  for (int i = 0; i < 100 && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    if (!ReadSymbolDefIn(store, def, at)) break;
    text += def.name.Str() + ":";
    TEntityAddress m = def.first;
    for (int k = 0; k < 100 && !IsNilAddress(m); ++k) {
      TEntityRecord member;
      if (!ReadEntityIn(member, m, store)) break;
      text += std::to_string(static_cast<int>(member.type));
      if (member.type == TEntityType::symbol) {
        TSymbolDefRecord named;
        text += ReadSymbolDefIn(store, named, member.defAddr) ? "=" + named.name.Str() : "=?";
      }
      text += ",";
      if (SameAddress(m, def.last)) break;
      m = member.next;
    }
    text += " ";
    at = def.next;
  }
  return text;
}

// B holds a line and an insert of C, C a line. Copied into another store one by one and bound by
// name there, the copies name the other store's definitions; imported back into a drawing that has
// its own C, B is copied, C is kept (and reported), and B's insert binds to the drawing's C.
TEST(SymbolStoreCopy, DefinitionsTravelBetweenStoresAndKeepTheTargetsOwnNames) {
  TSymbolFixture s;
  const TEntityAddress c = s.Define("C");
  s.AddMember(c, s.Line(0, 0));
  const TEntityAddress b = s.Define("B");
  s.AddMember(b, s.Line(1, 0));
  s.AddMember(b, s.Insert("C"));

  ASSERT_TRUE(CreateRecordStore(s.Folder().Path("file.sm6"), AuxiliaryStore()));
  TEntityAddress head, tail;
  SetNilAddress(head);
  SetNilAddress(tail);
  std::int16_t count = 0;
  const TSymbolDefList fileList{head, tail, count};
  for (const TEntityAddress a : {b, c}) {
    TSymbolDefRecord copy;
    ASSERT_TRUE(CopySymbolDef(TSymbolFixture::Def(a), copy, AuxiliaryStore(), fileList));
  }
  EXPECT_EQ(count, 2);
  RelinkInsertsInStore(AuxiliaryStore(), head);
  EXPECT_EQ(Describe(AuxiliaryStore(), head), "B:1,11=C, C:1, ");

  // The drawing's B goes and its C changes: imported back, the file's C is kept out and B comes in,
  // using the drawing's C.
  TSymbolDefRecord oldB = TSymbolFixture::Def(b);
  DeleteSymbolDef(oldB);
  s.AddMember(c, s.Line(6, 0));
  TEntityAddress dHead = SymbolGlobals().Head(), dTail = SymbolGlobals().Tail();
  std::int16_t dCount = SymbolGlobals().Count();
  bool ok = true;
  ASSERT_TRUE(ImportSymbolDefs(head, AuxiliaryStore(), DrawingStore(), {dHead, dTail, dCount}, ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(dCount, 2);
  EXPECT_EQ(Describe(DrawingStore(), dHead), "C:1,1, B:1,11=C, ");
  CloseRecordStore(AuxiliaryStore(), true);
}

// A target that cannot take the whole definition takes none of it.
TEST(SymbolStoreCopy, AHalfCopiedDefinitionIsTakenOutAgain) {
  TSymbolFixture s;
  const TEntityAddress big = s.Define("BIG");
  for (int i = 0; i < 40; ++i) s.AddMember(big, s.Line(static_cast<float>(i), 0));
  bool copied = false;
  for (int room = 0; room < 400 && !copied; room += 7) {
    ASSERT_TRUE(CreateRecordStore(s.Folder().Path("small.sm6"), AuxiliaryStore()));
    TRecordStore& store = AuxiliaryStore();
    TEntityAddress head, tail, address;
    SetNilAddress(head);
    SetNilAddress(tail);
    std::int16_t count = 0;
    std::uint8_t* pointer = nullptr;
    while (store.UsedTotal < store.BlockCount * kSlotsPerBlock - room) ASSERT_TRUE(AllocRecordSlot(store, address, pointer));
    const auto used = store.UsedTotal;
    {
      testing::TDiskFull full;
      TSymbolDefRecord copy;
      copied = CopySymbolDef(TSymbolFixture::Def(big), copy, store, {head, tail, count});
    }
    if (!copied) {
      EXPECT_EQ(count, 0) << room;
      EXPECT_TRUE(IsNilAddress(head)) << room;
      EXPECT_EQ(store.UsedTotal, used) << room;
    }
    CloseRecordStore(store, true);
  }
  EXPECT_TRUE(copied);
}

}  // namespace
}  // namespace kv
