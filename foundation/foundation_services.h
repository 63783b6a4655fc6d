#pragma once
// The foundation's door for the program's start: the trace hook, so that what is traced before the
// first start-up step is kept too, and the work journal's replay mode.
namespace kv {

void InstallFoundationServices();

}  // namespace kv
