#pragma once
// The modes of the 3D modelling: the polygon fence input (1058), which the 2D and 3D commands
// request; the 3D commands add theirs here. The program's start-up calls it once.
namespace kv {

void RegisterModel3DModes();

}  // namespace kv
