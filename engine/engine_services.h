#pragma once
// The command engine's door for the program's start: the prompted inputs', menus', selection's
// and criteria editor's modes, and the text search's form.
namespace kv {

// forms false: an unattended run, where nobody answers a form; the text search keeps its
// headless view.
void InstallEngineServices(bool forms);

}  // namespace kv
