#pragma once
// The macro language's door: the rows of the built-in tables, the table modes it serves (533, the
// run-macro command 538, the dialog box modes 1089 and 1090), and its dispatcher of the macro modes
// installed as the engine's.
namespace kv {

void RegisterMacroModes();
// The Qt forms of the run-time macro dialogs; unattended runs and tests keep the scripted view,
// whose shown form closes at once with the modal result 2.
void InstallMacroForms();

}  // namespace kv
