#pragma once
// The copy the clipboard tests share: a white line, a red one and a blue one 100,000 device units
// long, so that the picture's divisor is 4.
#include "output/clipboard/kv_clipboard.h"

namespace kv::testing {

inline TKvClipboard ThreeClipboardLines() {
  TKvClipboard c;
  c.AddExtents(0, 0, 1000, 0);
  c.AddExtents(0, 10, 1000, 500);
  c.AddExtents(0, 600, 100000, 600);
  c.BeginClipboardMetafile();
  c.ClipboardLine(0, 20, 1000, 20, 255, 255, 255, 1);
  c.ClipboardLine(0, 100, 1000, 500, 255, 0, 0, 3);
  c.ClipboardLine(0, 600, 100000, 600, 0, 0, 255, 3);
  return c;
}

}  // namespace kv::testing
