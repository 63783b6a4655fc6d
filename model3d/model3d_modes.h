#pragma once
// The modes of the 3D modelling: the polygon fence input (1058), which the 2D and 3D commands
// request, the primitive commands (slab 1015, skew box 1014, 3D arc 1013, truncated cone 1019),
// the editing commands (erase 1026, move 1027, copy 1028, rotate 1029, enlarge 1030, mirror 1044),
// the holes of polygons and slabs (1023),
// the menus that start the 3D commands (1063, 1066, 1067, 1008) and the projected view as a flat
// drawing (1007), which the view commands and the hidden-line run request. The program's start-up
// calls it once.
namespace kv {

void RegisterModel3DModes();

}  // namespace kv
