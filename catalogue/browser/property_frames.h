#pragma once
// What the property frames on the right of the catalogue browser show of one item: the texts of
// their edit boxes and the states of their check boxes, one class a kind. Only the display name
// can be changed there. The Qt frames draw these values and hand back the name when it is left.
#include <string>
#include <string_view>

#include "catalogue/items/btl_item.h"

namespace kv {

// The display name box takes at most this many characters.
inline constexpr int kBtlNameMaxLength = 45;

class TFrameCustomBtlProps {
 public:
  virtual ~TFrameCustomBtlProps() = default;

  // An item is stored and shown; none clears the boxes and keeps the stored item.
  void SetItem(TCommonBtlItem* item);
  TCommonBtlItem* Item() const { return item_; }
  virtual void ShowValues();
  virtual void ClearValues();
  // Leaving the name box renames the stored item (the item tells its tree). A name the table does
  // not take is raised as the item raises it, and the box shows the item's name again.
  void EdNameExit();

  std::string EdElement;
  std::string EdName;

 protected:
  TCommonBtlItem* item_ = nullptr;
};

class TFrameWallBtlProps : public TFrameCustomBtlProps {
 public:
  void ShowValues() override;
  void ClearValues() override;
  std::string EdThickness, EdType, EdDIN;
  bool CBFixed = false;
};

class TFrameWinBtlProps : public TFrameCustomBtlProps {
 public:
  void ShowValues() override;
  void ClearValues() override;
  std::string EdWidth, EdHeight;
  bool CBFixed = false;
};

class TFrameDoorBtlProps final : public TFrameWinBtlProps {
 public:
  void ShowValues() override;
  void ClearValues() override;
  bool CBDoubleDoor = false;
};

class TFrameJambBtlProps final : public TFrameCustomBtlProps {
 public:
  void ShowValues() override;
  void ClearValues() override;
  std::string EdDepth;
};

}  // namespace kv
