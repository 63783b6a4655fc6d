#pragma once
// The modes of text, fonts and dimensioning, registered with the engine's dispatcher at start-up.

namespace kv {

// The texts menu (250), the vector font choice (251) and the text position request (253).
void RegisterAnnotationModes();

}  // namespace kv
