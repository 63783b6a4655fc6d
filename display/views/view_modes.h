#pragma once
// The display's modes of zoom, pan and views; the display's door registers them.
namespace kv {

void RegisterViewModes();

}  // namespace kv
