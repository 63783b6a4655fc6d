#pragma once
// The file dropped last on the main window (OEM full name), kept until it is dispatched or
// forgotten. The window fills it; the commands its key starts (a symbol insertion, a reference
// drawing) take it and clear it, so that it is used once.
#include <string>

namespace kv {

struct TDroppedFile {
  std::string name;
};
TDroppedFile& DroppedFile();

}  // namespace kv
