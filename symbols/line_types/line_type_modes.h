#pragma once
// The line-type command (mode 510): the current style's line type from the list of line types, its
// width, its colour (also the current layer's), its line-type factor and overshoot, whether the
// factor follows the line type, and another line-type file (mode 586, which loads a named file at
// once, or asks for one).
namespace kv {

void RegisterLineTypeModes();

}  // namespace kv
