#pragma once
// The two small folder dialogs of the layer import, the reference-drawing orphans form and the
// start dialog: a folder browser, and a check that offers to create a missing folder.
#include <string>
#include <string_view>

namespace kv {

// The window system's folder choice, starting at `folder` (UTF-8); on OK `folder` becomes the
// folder chosen. Answers whether the user chose one.
bool BrowseFolder(std::string& folder);

// An empty name gives false, an existing folder true without a question; otherwise the user is
// asked (strings 65043 and 65044, Yes and No) and Yes creates the folder with every missing
// parent and answers whether it exists now. A failed creation answers false without a message.
bool CheckDirectory(std::string_view folder);

}  // namespace kv
