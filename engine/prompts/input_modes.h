#pragma once
// The prompted input modes through which commands ask the user for keys, texts, numbers, lengths,
// angles and points. Each family registers its modes; RegisterInputModes registers them all, as the
// program's start-up and the engine harness do.
namespace kv {

void RegisterInputModes();

// Keys, texts and numbers: modes 2, 4, 5, 7, 8, 9, 10 and 1104.
void RegisterPromptedInputModes();
// Lengths: modes 12, 13 and 599.
void RegisterLengthInputModes();
// Angles, scaled lengths and yes/no words: modes 14, 15, 257 and 17.
void RegisterAngleInputModes();
// The point input: mode 3.
void RegisterPointInputMode();
// The grid and object-snap settings: modes 507 and 515.
void RegisterGridModes();
// The ortho angle, coordinate readout, points and height range: modes 569, 552, 555 and 1103.
void RegisterOrthoModes();

}  // namespace kv
