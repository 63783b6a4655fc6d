#pragma once
// The display's modes of zoom, pan and views; main and the harnesses call this once.
namespace kv {

void RegisterViewModes();

}  // namespace kv
