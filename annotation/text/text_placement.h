#pragma once
// The text commands' service to the 2D commands: a measured value placed as one text by the text
// entry's own builder, so that it carries the current text settings and style attributes.
namespace kv {

void InstallTextPlacement();

}  // namespace kv
