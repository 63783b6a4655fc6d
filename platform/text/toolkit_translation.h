#pragma once
// Qt's own texts (the standard buttons of message boxes, the file dialog, the context menus of edit
// fields) in Czech, as the rest of the program speaks: the translation the system ships with Qt
// (Debian's qt6-translations-l10n), whatever the user's locale, since the program's own texts are
// Czech in every locale.
namespace kv::platform {

// Installs the translation into the running application once; later calls do nothing. false when
// it is not installed on this system: Qt's texts then stay English and nothing else changes.
bool LoadToolkitTranslation();

}  // namespace kv::platform
