#pragma once
// What the object browser shows, without its window: the tree of the drawing's layers, symbol
// definitions, entities and attributes filtered by record kind, the property grid of the selected
// record filtered by value kind and sorted on request, and the layout of the two button rows. The
// browser only reads the drawing.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/objects/record_objects.h"
#include "database/store/entity_address.h"

namespace kv {

// Pictures of the tree; an entity of type t has t + kImageEntityBase.
inline constexpr int kImageDrawing = 0;
inline constexpr int kImageAttribute = 1;
inline constexpr int kImageSymbolDef = 2;
inline constexpr int kImageSymbolGroup = 3;
inline constexpr int kImageLayer = 4;
inline constexpr int kImageLayerGroup = 5;
inline constexpr int kImageEntityBase = 6;

inline constexpr int kMinRecordKind = kKindDrawing;  // -6
inline constexpr int kMaxRecordKind = kMaxEntityType;  // 37

struct TObjectTreeNode {
  std::string text;  // OEM
  int image = 0;
  // The root and the two groups carry no record.
  bool hasData = false;
  TEntityAddress address;
  std::int32_t kind = 0;
  std::vector<TObjectTreeNode> children;
};

// A toggle of a button row. Each is a group of its own that may be all up.
struct TObjectButton {
  int tag = 0;    // kind buttons: the kind; value-kind buttons: 0 "Sortiert", else 1..11
  int group = 0;
  bool down = false;
  std::string hint;
  int image = 0;  // kind buttons: the tree picture; value-kind buttons: the glyph 0..11
};

// The grid of the selected record: hidden, or a header row and one row per property line.
struct TPropertyGrid {
  bool visible = false;
  std::vector<std::pair<std::string, std::string>> rows;  // the header row first
};

inline constexpr int kButtonStep = 22;
// Positions of count buttons placed in rows from the top left of a panel of the width, and the
// panel height that holds them.
struct TButtonLayout {
  std::vector<std::pair<int, int>> positions;  // x, y
  int height = 0;
};
TButtonLayout LayoutButtonRow(int count, int panelWidth);

// The kinds that have a button, in button order: -5 .. -1 and the entity types 1..11, 13, 14,
// 16..25, 28 and 31..37.
std::vector<int> KindButtonKinds();

// The grid of a property list: sorted (ASCII letters without case) when asked, the lines of every
// value kind k (1..11) whose flag is cleared left out, the header "Eigenschaft", "Inhalt", and
// each line split into the text before its first "#" and the text after its first "=".
TPropertyGrid PropertyGridOf(TPropertyList lines, bool sorted, const std::array<bool, kValueKindCount + 1>& show);

class TObjectBrowserModel {
 public:
  TObjectBrowserModel();

  bool KindFlag(int kind) const;  // true for a kind outside -6..37
  void SetKindFlag(int kind, bool on);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on) { sorted_ = on; }
  bool ValueKindFlag(int k) const;  // k 1..11
  void SetValueKindFlag(int k, bool on);

  std::vector<TObjectButton> KindButtons() const;
  // "Sortiert" first, then the eleven value kinds.
  std::vector<TObjectButton> ValueKindButtons() const;
  // A click: the flag of the button's tag follows its state.
  void ClickKindButton(int kind, bool down) { SetKindFlag(kind, down); }
  void ClickValueKindButton(int tag, bool down);

  // Rebuilds the tree from the drawing store under the current kind flags.
  void BuildTree();
  const TObjectTreeNode& Root() const { return root_; }

  // The grid for a node: hidden for none, a node without a record, or a record that gives no object.
  TPropertyGrid GridFor(const TObjectTreeNode* node) const;

 private:
  void AddAttributes(TObjectTreeNode& parent, TEntityAddress head) const;
  void AddEntities(TObjectTreeNode& parent, TEntityAddress first) const;
  void AddLayers(TObjectTreeNode& group) const;
  void AddSymbolDefs(TObjectTreeNode& group) const;

  std::array<bool, kMaxRecordKind - kMinRecordKind + 1> kindFlags_{};
  bool sorted_ = false;
  std::array<bool, kValueKindCount + 1> valueFlags_{};  // index 0 unused
  TObjectTreeNode root_;
};

}  // namespace kv
