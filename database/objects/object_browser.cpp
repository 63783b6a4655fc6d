/*
 * Turns the linked records of the drawing store into a tree of display nodes and, for one node at
 * a time, a two-column property grid. BuildTree follows the layer chain and the symbol definition
 * chain, and those records lead on to entities, wall items and attributes. Kind flags take effect
 * in that build, so a changed flag shows after the next BuildTree. Value flags and the sort switch
 * take effect in GridFor, which goes back to the store through the address kept in the node. A new
 * build replaces the nodes, so pointers into the old tree must be dropped first.
 */
#include "database/objects/object_browser.h"

#include <algorithm>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/object_builder.h"
#include "database/records/attributes.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"

namespace kv {

namespace {

// Every walk of a chain stops after as many steps as the store has slots, so a link cycle in a
// damaged drawing cannot keep the browser building its tree.
std::int32_t WalkLimit() { return std::max<std::int32_t>(DrawingStore().BlockCount, 1) * kSlotsPerBlock; }

// A node that stands for a stored record: address and kind are what GridFor later needs to find
// the record again.
TObjectTreeNode DataNode(std::string_view text, int image, TEntityAddress address, std::int32_t kind) {
  TObjectTreeNode node;
  node.text = std::string(text);
  node.image = image;
  node.hasData = true;
  node.address = address;
  node.kind = kind;
  return node;
}

// A node without a record: hasData stays false, which makes GridFor answer with a hidden grid.
TObjectTreeNode GroupNode(std::string_view text, int image) {
  TObjectTreeNode node;
  node.text = std::string(text);
  node.image = image;
  return node;
}

// Orders by upper-cased characters, then by length, then by the raw bytes. The last step keeps
// lines that differ only in case in a fixed order. "base" comes before "CCW" because B is less
// than C, although a plain byte comparison would put the capital first.
bool LessWithoutCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = UpCaseChar(a[i]);
    const char cb = UpCaseChar(b[i]);
    // Compared as unsigned, so that OEM characters above 127 sort after the ASCII ones even where
    // char is signed.
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

TButtonLayout LayoutButtonRow(int count, int panelWidth) {
  TButtonLayout layout;
  int x = 0;
  int y = 0;
  for (int i = 0; i < count; ++i) {
    layout.positions.emplace_back(x, y);
    // The next button would start at x + 22 and be 20 wide, so it would end at x + 42. At x = 44
    // in a panel of 80 that is 86, and the next one starts a new row.
    if (x + 2 * kButtonStep - 2 > panelWidth) {
      x = 0;
      y += kButtonStep;
    } else {
      x += kButtonStep;
    }
  }
  // x is 0 when no button was placed or when the last one has just closed its row. In the second
  // case y already counts that row, so adding another step would leave an empty one.
  layout.height = x > 0 ? y + kButtonStep : y;
  return layout;
}

std::vector<int> KindButtonKinds() {
  std::vector<int> kinds;
  for (int kind = kMinRecordKind; kind <= kMaxRecordKind; ++kind) {
    // These eight kinds get no button. Of the 44 kinds from -6 to 37 this leaves 36.
    const bool none = kind == kKindDrawing || kind == 0 || kind == 12 || kind == 15 || kind == 26 || kind == 27 ||
                      kind == 29 || kind == 30;
    if (!none) kinds.push_back(kind);
  }
  return kinds;
}

TPropertyGrid PropertyGridOf(TPropertyList lines, bool sorted, const std::array<bool, kValueKindCount + 1>& show) {
  // The whole line is compared, tag and value included, so lines with the same name are ordered by
  // what follows it.
  if (sorted) std::stable_sort(lines.begin(), lines.end(), LessWithoutCase);
  for (int k = 1; k <= kValueKindCount; ++k) {
    if (show[static_cast<std::size_t>(k)]) continue;
    // Flags count from 1 and value kinds from 0: flag 8 removes the lines that carry the tag of
    // value kind 7.
    const std::string mark = "#" + std::string(ValueKindTag(k - 1));
    std::erase_if(lines, [&](const std::string& line) { return line.find(mark) != std::string::npos; });
  }
  TPropertyGrid grid;
  grid.visible = true;
  grid.rows.emplace_back("Eigenschaft", "Inhalt");
  for (const std::string& line : lines) {
    const std::size_t hash = line.find('#');
    const std::size_t equals = line.find('=');
    // A line without "#" goes into the first column whole, because substr accepts npos as its
    // length. A line without "=" gets an empty second column.
    grid.rows.emplace_back(line.substr(0, hash),
                           equals == std::string::npos ? std::string() : line.substr(equals + 1));
  }
  return grid;
}

// Everything starts visible and unsorted. The tree stays an empty node until BuildTree is called.
TObjectBrowserModel::TObjectBrowserModel() {
  kindFlags_.fill(true);
  valueFlags_.fill(true);
}

bool TObjectBrowserModel::KindFlag(int kind) const {
  if (kind < kMinRecordKind || kind > kMaxRecordKind) return true;
  // The lowest kind is -6, so kind -6 is at index 0 and kind 37 at index 43.
  return kindFlags_[static_cast<std::size_t>(kind - kMinRecordKind)];
}

void TObjectBrowserModel::SetKindFlag(int kind, bool on) {
  if (kind >= kMinRecordKind && kind <= kMaxRecordKind) kindFlags_[static_cast<std::size_t>(kind - kMinRecordKind)] = on;
}

bool TObjectBrowserModel::ValueKindFlag(int k) const {
  return k >= 1 && k <= kValueKindCount ? valueFlags_[static_cast<std::size_t>(k)] : true;
}

void TObjectBrowserModel::SetValueKindFlag(int k, bool on) {
  if (k >= 1 && k <= kValueKindCount) valueFlags_[static_cast<std::size_t>(k)] = on;
}

// Tag 0 is the sort button, which shares the row with the value kinds but has no entry in
// valueFlags_.
void TObjectBrowserModel::ClickValueKindButton(int tag, bool down) {
  if (tag == 0) {
    sorted_ = down;
  } else {
    SetValueKindFlag(tag, down);
  }
}

std::vector<TObjectButton> TObjectBrowserModel::KindButtons() const {
  std::vector<TObjectButton> buttons;
  for (int kind : KindButtonKinds()) {
    TObjectButton b;
    b.tag = kind;
    // Kinds start at -5 here, so the groups start at 2 and no two buttons share one.
    b.group = kind + 7;
    b.down = KindFlag(kind);
    b.hint = std::string(RecordKindName(kind));
    // The same offset serves the negative kinds: -5 gives picture 1, the attribute, and -2 gives
    // picture 4, the layer.
    b.image = kind + kImageEntityBase;
    buttons.push_back(b);
  }
  return buttons;
}

std::vector<TObjectButton> TObjectBrowserModel::ValueKindButtons() const {
  std::vector<TObjectButton> buttons;
  TObjectButton sortButton;
  sortButton.tag = 0;
  sortButton.group = 1;
  sortButton.down = sorted_;
  sortButton.hint = "Sortiert";
  sortButton.image = 0;
  buttons.push_back(sortButton);
  for (int k = 1; k <= kValueKindCount; ++k) {
    TObjectButton b;
    b.tag = k;
    b.group = k + 1;
    b.down = ValueKindFlag(k);
    // The button's tag is one above the value kind, because 0 is taken by the sort button.
    b.hint = std::string(ValueKindTypeName(k - 1));
    b.image = k;
    buttons.push_back(b);
  }
  return buttons;
}

void TObjectBrowserModel::AddAttributes(TObjectTreeNode& parent, TEntityAddress head) const {
  TEntityAddress at = head;
  const std::int32_t limit = WalkLimit();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord record;
    // An attribute that cannot be read ends the chain here, since its link is unknown; the nodes
    // added so far stay.
    if (!ReadAttribute(record, at)) return;
    parent.children.push_back(DataNode(AttributeClassName(record.typ), kImageAttribute, at, kKindAttribute));
    at = NextAttribute(record);
  }
}

void TObjectBrowserModel::AddEntities(TObjectTreeNode& parent, TEntityAddress first) const {
  auto record = std::make_unique<TEntityRecord>();
  TEntityAddress at = first;
  const std::int32_t limit = WalkLimit();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    if (!ReadEntity(*record, at)) return;
    const int type = static_cast<int>(record->type);
    // A hidden entity takes its attributes and, for a wall, its items with it, but the walk still
    // goes on through its link below.
    if (KindFlag(type)) {
      TObjectTreeNode node = DataNode(EntityClassName(type), type + kImageEntityBase, at, type);
      AddAttributes(node, record->attrHead);
      if (record->type == TEntityType::wall) {
        // Items hang below their wall and are filtered by their own kind, so a visible wall can
        // appear without them.
        ForEachWallItem(*record, [&](const TEntityRecord& item) {
          const int itemType = static_cast<int>(item.type);
          if (KindFlag(itemType)) {
            TObjectTreeNode itemNode = DataNode(EntityClassName(itemType), itemType + kImageEntityBase, item.addr,
                                                itemType);
            AddAttributes(itemNode, item.attrHead);
            node.children.push_back(std::move(itemNode));
          }
          // The result does not depend on the flag, so a hidden item does not stop the visit of
          // those after it.
          return true;
        });
      }
      // The node is moved into the parent only when its children are complete.
      parent.children.push_back(std::move(node));
    }
    at = record->next;
  }
}

void TObjectBrowserModel::AddLayers(TObjectTreeNode& group) const {
  TEntityAddress at = DrawingState().firstLayer;
  const std::int32_t limit = WalkLimit();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) return;
    if (KindFlag(kKindLayer)) {
      // The name is a fixed-size field that need not end in a zero byte, so the view is bounded by
      // its size and then cut at the first zero, if there is one. Padding blanks stay in the text.
      const std::string_view stored(layer.name, kLayerNameSize);
      TObjectTreeNode node = DataNode(stored.substr(0, stored.find('\0')), kImageLayer, at, kKindLayer);
      AddAttributes(node, layer.attrHead);
      AddEntities(node, layer.first);
      group.children.push_back(std::move(node));
    }
    at = layer.next;
  }
}

void TObjectBrowserModel::AddSymbolDefs(TObjectTreeNode& group) const {
  TEntityAddress at = FirstSymbolDef();
  const std::int32_t limit = WalkLimit();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, at)) return;
    // A hidden definition drops its whole subtree, while the chain is still followed to the next
    // one.
    if (KindFlag(kKindSymbolDef)) {
      TObjectTreeNode node = DataNode(def.name.View(), kImageSymbolDef, at, kKindSymbolDef);
      AddAttributes(node, def.attrHead);
      AddEntities(node, def.first);
      group.children.push_back(std::move(node));
    }
    at = NextSymbolDef(def);
  }
}

// The root is made whatever the flags say, so with both groups hidden the tree is a single node. A
// hidden group skips the walk of its chain altogether.
void TObjectBrowserModel::BuildTree() {
  root_ = GroupNode("Drawing", kImageDrawing);
  if (KindFlag(kKindLayerGroup)) {
    TObjectTreeNode layers = GroupNode("Layer", kImageLayerGroup);
    AddLayers(layers);
    root_.children.push_back(std::move(layers));
  }
  if (KindFlag(kKindSymbolGroup)) {
    TObjectTreeNode symbols = GroupNode("Symbole", kImageSymbolGroup);
    AddSymbolDefs(symbols);
    root_.children.push_back(std::move(symbols));
  }
}

TPropertyGrid TObjectBrowserModel::GridFor(const TObjectTreeNode* node) const {
  if (!node || !node->hasData) return {};
  std::unique_ptr<TKVObject> object;
  switch (node->kind) {
    case kKindAttribute: object = CreateAttributeObject(node->address); break;
    case kKindSymbolDef: object = CreateSymbolDefObject(node->address); break;
    case kKindLayer: object = CreateLayerObject(node->address); break;
    // The remaining record nodes are entities and wall items, whose kind is the entity type.
    default: object = CreateEntityObject(node->address); break;
  }
  // The record may no longer give an object, for example at a nil address; the grid is then
  // hidden.
  if (!object) return {};
  return PropertyGridOf(object->GetProperties(), sorted_, valueFlags_);
}

}  // namespace kv
