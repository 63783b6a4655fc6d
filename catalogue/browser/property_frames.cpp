/*
 * Copies one catalogue item's values into plain strings and flags, and writes an edited display
 * name back to that item. SetItem leads to the virtual ShowValues or ClearValues, and each derived
 * frame runs its base version first and then handles its own fields, so a door passes through the
 * common and the window steps. The item is held by bare pointer and must stay alive while the
 * frame uses it.
 */
#include "catalogue/browser/property_frames.h"

#include "catalogue/lists/catalogue_links.h"

namespace kv {

void TFrameCustomBtlProps::SetItem(TCommonBtlItem* item) {
  if (item == nullptr) {
    ClearValues();
    return;
  }
  item_ = item;
  ShowValues();
}

void TFrameCustomBtlProps::ShowValues() {
  if (item_ == nullptr) return;
  EdElement = item_->ID;
  EdName = item_->Name.substr(0, kBtlNameMaxLength);
}

void TFrameCustomBtlProps::ClearValues() {
  EdElement.clear();
  EdName.clear();
}

// Both sides are compared after the cut to 45 characters: a 60-character name left untouched
// equals its own first 45, so the item keeps all 60.
void TFrameCustomBtlProps::EdNameExit() {
  if (item_ == nullptr) return;
  // A name cut to the box's length is not taken as a rename.
  if (EdName == item_->Name.substr(0, kBtlNameMaxLength)) return;
  try {
    item_->SetName(EdName.substr(0, kBtlNameMaxLength));
  } catch (...) {
    // Restored before the rethrow, so a caller that catches the error can redraw from EdName.
    EdName = item_->Name.substr(0, kBtlNameMaxLength);
    throw;
  }
}

void TFrameWallBtlProps::ShowValues() {
  TFrameCustomBtlProps::ShowValues();
  const auto* wall = dynamic_cast<const TWallItem*>(item_);
  if (wall == nullptr) return;
  EdThickness = wall->ThicknessText();
  EdType = WallTypeName(wall->WallType);
  EdDIN = wall->DIN;
  CBFixed = wall->FixMeasure;
}

void TFrameWallBtlProps::ClearValues() {
  TFrameCustomBtlProps::ClearValues();
  EdThickness.clear();
  EdType.clear();
  EdDIN.clear();
  CBFixed = false;
}

void TFrameWinBtlProps::ShowValues() {
  TFrameCustomBtlProps::ShowValues();
  // The size texts are called on item_ itself, so the null check has to come before them.
  if (item_ == nullptr) return;
  EdWidth = item_->WidthText();
  EdHeight = item_->HeightText();
  const auto* window = dynamic_cast<const TWindowItem*>(item_);
  CBFixed = window != nullptr && window->FixMeasure;
}

void TFrameWinBtlProps::ClearValues() {
  TFrameCustomBtlProps::ClearValues();
  EdWidth.clear();
  EdHeight.clear();
  CBFixed = false;
}

void TFrameDoorBtlProps::ShowValues() {
  TFrameWinBtlProps::ShowValues();
  const auto* door = dynamic_cast<const TDoorItem*>(item_);
  CBDoubleDoor = door != nullptr && door->DoubleDoor;
}

void TFrameDoorBtlProps::ClearValues() {
  TFrameWinBtlProps::ClearValues();
  CBDoubleDoor = false;
}

void TFrameJambBtlProps::ShowValues() {
  TFrameCustomBtlProps::ShowValues();
  const auto* jamb = dynamic_cast<const TJambItem*>(item_);
  if (jamb != nullptr) EdDepth = jamb->DepthText();
}

void TFrameJambBtlProps::ClearValues() {
  TFrameCustomBtlProps::ClearValues();
  EdDepth.clear();
}

}  // namespace kv
