#pragma once
// Reference drawings for the tests: a drawing file written as a record store of its own (the
// header block reserved, its layer list named at byte 224 of block 0, as a saved drawing has it)
// with layers, lines and reference-drawing entities of its own; and a reference-drawing entity in
// the open drawing, loaded as an undo or a copy loads one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_loading.h"

namespace kv::testing {

class TReferenceFile {
 public:
  explicit TReferenceFile(std::string file) : file_(std::move(file)) {
    EXPECT_TRUE(AllocRecordStore(store_));
    EXPECT_TRUE(CreateRecordStore(file_, *store_));
    TStorePage* page;
    EXPECT_TRUE(LoadBlock(*store_, 0, page, true));
    for (int slot = 1; slot < kSlotsPerBlock; ++slot) SetSlotUsed(*store_, 0, slot, true);
    SetNilAddress(head_);
    SetNilAddress(tail_);
  }
  ~TReferenceFile() { Close(); }
  TReferenceFile(const TReferenceFile&) = delete;
  TReferenceFile& operator=(const TReferenceFile&) = delete;

  // A layer at the end of the list; its index for the adders below.
  int Layer(const std::string& name, bool visible = true) {
    TLayerRecord layer;
    EXPECT_EQ(CreateLayerIn(layer, *store_, head_, tail_), kCreateLayerOk);
    std::memset(layer.name, ' ', kLayerNameSize);
    std::memcpy(layer.name, name.data(), std::min<std::size_t>(name.size(), kLayerNameSize));
    layer.Visible = visible;
    layer.num = static_cast<std::int16_t>(layers_.size());
    EXPECT_TRUE(WriteLayerIn(*store_, layer));
    PutAddress(RecordPointer(*store_, TEntityAddress{0, 224}, true), 0, head_);
    layers_.push_back(layer.addr);
    return static_cast<int>(layers_.size()) - 1;
  }
  void Line(int layer, TVec3 a, TVec3 b, std::int16_t colour = 2) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = a;
    r.pt2 = b;
    r.color = colour;
    Add(layer, r);
  }
  // A reference to another file, showing the named layers, placed by the matrix.
  void Xref(int layer, const std::string& file, const std::vector<std::string>& shown, const TMat4& m = Identity()) {
    TEntityRecord r;
    r.type = TEntityType::xref;
    r.modmat = m;
    r.symname = TShortString(file.substr(file.find_last_of('/') + 1));
    Add(layer, r);
    ASSERT_TRUE(AddXrefString(r, kXrefFileAttribute, file));
    ASSERT_TRUE(AddXrefString(r, kXrefSwapAttribute, "X"));
    for (const std::string& name : shown) ASSERT_TRUE(AddXrefString(r, kXrefLayerAttribute, name));
  }
  // Writes the file and lets the store go.
  void Close() {
    if (!store_) return;
    CloseRecordStore(*store_, false);
    FreeRecordStore(store_);
    store_ = nullptr;
  }
  TRecordStore& Store() { return *store_; }
  static TMat4 Identity() {
    TMat4 m{};
    for (int i = 0; i < 4; ++i) m.m[i * 5] = 1;
    return m;
  }

 private:
  void Add(int layerIndex, TEntityRecord& r) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayerIn(*store_, layers_.at(layerIndex), layer));
    TEntityStyle style;
    style.color = r.color ? r.color : 1;
    style.linetype = 1;
    style.width = 1;
    style.factor = 384;
    TEntityAddress nil;
    SetNilAddress(nil);
    ASSERT_TRUE(AddEntityRecordIn(*store_, r, style, layer.addr, nil, layer.cnt, layer.min, layer.max, true, layer.last,
                                  layer.first, true));
    ASSERT_TRUE(WriteLayerIn(*store_, layer));
    r.store = store_;
  }

  std::string file_;
  TRecordStore* store_ = nullptr;
  TEntityAddress head_, tail_;
  std::vector<TEntityAddress> layers_;
};

// A reference-drawing entity on the drawing's current layer naming the file, not loaded, as a
// drawing read from its file holds it.
inline TEntityRecord AddReferenceEntity(const std::string& file, const TMat4& m = TReferenceFile::Identity()) {
  TEntityRecord r;
  r.type = TEntityType::xref;
  r.modmat = m;
  r.symname = TShortString(file.substr(file.find_last_of('/') + 1));
  EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  ReadEntity(r, r.addr);
  EXPECT_TRUE(AddXrefString(r, kXrefFileAttribute, file));
  EXPECT_TRUE(AddXrefString(r, kXrefSwapAttribute, "X"));
  return r;
}

// The same loaded with its nested references as a copy is; the shown layers listed (all visible
// ones when none is named).
inline TEntityRecord AttachReference(const std::string& file, const std::vector<std::string>& shown = {},
                                     const TMat4& m = TReferenceFile::Identity()) {
  TEntityRecord r = AddReferenceEntity(file, m);
  RelinkXref(r, "", true);
  if (shown.empty()) {
    ListVisibleXrefLayers(r);
  } else {
    for (const std::string& name : shown) AddXrefString(r, kXrefLayerAttribute, name);
  }
  ComputeXrefExtents(r);
  ReadEntity(r, r.addr);
  return r;
}

}  // namespace kv::testing
