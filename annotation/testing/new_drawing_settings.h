#pragma once
// The drawing settings of a new drawing on a test drawing: the defaults (dimensions with arrows,
// gaps and aligned direction, metres) while the drawing's layers and attributes stay its own.
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"

namespace kv::testing {

inline void UseNewDrawingSettings() {
  TDrawingSettings& s = DrawingSettings();
  const TEntityAddress layer = s.CurrentLayer(), head = s.AttributeHead(), tail = s.AttributeTail();
  const TShortString font = s.String(settings_at::kDimFont, kSettingsFontNameMax);
  DefaultDrawingSettings(s);
  s.SetCurrentLayer(layer);
  s.SetAttributeHead(head);
  s.SetAttributeTail(tail);
  s.SetString(settings_at::kDimFont, kSettingsFontNameMax, font.View());
}

}  // namespace kv::testing
