#pragma once
// The modes of text, fonts and dimensioning, registered with the engine's dispatcher at start-up.

namespace kv {

// The texts menu (250), the vector font choice (251), the text position request (253), the
// dimensioning menu (300), linear dimensions (301), the dimension parameter menus (305-308) and the
// dimension position inputs (315, 316) with their echoes, and the wall dimensioning command (1123).
void RegisterAnnotationModes();

}  // namespace kv
