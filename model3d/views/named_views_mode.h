#pragma once
// The drawing's named views (mode 1006): up to ten at a time on F1 to F10, labelled with their
// names, paged with Shift+F1 and Shift+F2; a key restores its view (with its layers while views
// carry layers), Shift+F5 stores the current view under a new name, Shift+F6 overwrites, Shift+F7
// deletes, Shift+F8 moves a view after another and Shift+F9 renames.
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kNamedViewsMode = 1006;

void RegisterNamedViewsMode();

// The views of the chain from FirstNamedView, counted by a walk that ends at a nil link, a piece
// that is no view, a view met before or the store's slot count: a damaged or foreign chain is
// counted as far as it is sound and never hangs.
int NamedViewCount();

// Whether a view of the chain has the name (padded with blanks to 8, compared exactly).
bool NamedViewNameUsed(std::string_view name);

// The current display added to the chain under the first 8 characters of the name, told on the
// info line (messages 5335, the name, 5405); a bad name gets the name check's message and no view.
void StoreCurrentViewAs(std::string_view name);

}  // namespace kv
