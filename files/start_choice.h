#pragma once
// The root of the engine while no drawing is open (mode -1): it decides which drawing to open (the
// one named at start-up, or one chosen in the start dialog), makes a new drawing from the
// prototype when asked to, opens it through mode 532, and hands over to the root menu once the
// drawing is open. Beside it, the questions of a drawing's life (save before loading another, save
// before ending, end the program, make a new drawing) and the copy of the prototype drawing.
//
// A new drawing's name is never one that is taken: neither its at-rest nor its in-use file may
// exist (a drawing open in another run has only the latter), and the prototype is copied to a file
// that is created new, so a drawing that appears between the check and the copy is never
// overwritten.
//
// Names are OEM, as the core keeps them; the boxes' texts are string-table texts (ANSI).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/message_numbers.h"

namespace kv {

// ---- The confirmations -------------------------------------------------------------------------

// The string-table texts of the boxes and of a new drawing's first name.
inline constexpr int kSaveBeforeLoadText = 2770;   // "Uložit aktuální výkres před načtením nového výkresu?"
inline constexpr int kSaveBeforeExitText = 2771;   // "Uložit výkres před ukončením?"
inline constexpr int kQuitProgramText = 2772;      // "Ukončit KAVREL?"
inline constexpr int kNewDrawingText = 2773;       // "Založit nový výkres?"
inline constexpr int kDrawingExistsText = 2774;    // "Výkres již existuje!"
inline constexpr int kPrototypeMissingText = 2778; // "Prototypový výkres neexistuje!"
inline constexpr int kNewDrawingNameText = 2779;   // "Nový"
inline constexpr int kOpenDiskSpaceText = 2024;    // not disk space enough to open the drawing

// The buttons that close a box, with the Windows values.
inline constexpr int kStartAnswerYes = 6;
inline constexpr int kStartAnswerNo = 7;
inline constexpr int kStartAnswerCancel = 2;

// AskQuitOrNewDrawing's answers.
inline constexpr int kStartChoiceQuit = 3;
inline constexpr int kStartChoiceNew = 6;
inline constexpr int kStartChoiceNeither = 7;

// Yes, No or Cancel (kStartAnswer...); the saved-before-load flag becomes whether it was Yes.
int AskSaveBeforeLoad();
// Yes, No or Cancel.
int AskSaveBeforeExit();
// True for Yes.
bool AskQuit();
// True for Yes; the main window's pending start choice becomes the new-drawing page for Yes and
// nothing for No.
bool AskNewDrawing();
// AskQuit, then (unless the program is to end) AskNewDrawing: kStartChoiceQuit, New or Neither.
int AskQuitOrNewDrawing();
void WarnDrawingExists();
void WarnPrototypeMissing();

// ---- The prototype -----------------------------------------------------------------------------

// The configured prototype name (DEFAULTNAME) cut before its first "." with the at-rest extension
// appended, stored back; the result.
std::string NormalizePrototypeName();

// Copies source to target, creating target new: a file of that name (in any case of its letters)
// is never replaced. 0, or the Windows code of the failure (80 when target exists); a copy that
// fails midway leaves no target behind.
std::int32_t CopyDrawingFileExclusively(std::string_view source, std::string_view target);

// A new drawing `name` (without folder and extension) in the drawing folder (path slot 0), copied
// from the prototype (PATHDEFAULT + DEFAULTNAME, read from the configuration file). A missing
// prototype and a taken name (its at-rest or its in-use file exists) are shown; false then and
// when the copy fails.
bool CopyPrototypeDrawing(std::string_view name);

// ---- The start-up choice -----------------------------------------------------------------------

// The messages mode -1 shows.
inline constexpr std::int16_t kStartChooseInfo = Msg(1328);
inline constexpr std::int16_t kStartPrototypePrompt = Msg(1552);
inline constexpr std::int16_t kStartTooLargeInfo = Msg(1653);
inline constexpr std::int16_t kStartToggleOnInfo = Msg(2893);
inline constexpr std::int16_t kStartToggleOffInfo = Msg(2894);
inline constexpr std::int16_t kStartQuitInfo = Msg(625);
inline constexpr std::int16_t kStartQuitPrompt = Msg(646);
inline constexpr int kStartMenuNumber = 178;
// The keys that ended the start dialog as if pressed: Shift+F4, Shift+F5, Shift+F10.
inline constexpr std::int16_t kStartToggleKey = 343;
inline constexpr std::int16_t kStartPrototypeKey = 344;
inline constexpr std::int16_t kStartQuitKey = 349;

// The drawing the start named (the command line or the automation hand-over): its path (folder and
// base name, no extension), and whether an automation client started the program, which has
// prepared the drawing itself. Mode -1 takes it once, on its next entry.
void SetStartupDrawing(std::string_view drawingPath, bool startedByAutomation);
// Forgets the drawing named at start-up and the drawing name, so that the no-drawing root does not
// open it again.
void ClearStartupDrawing();

// The drawing chosen at start: the main window's pending choice of a file when it holds one, else
// the start dialog (on its new-drawing page when the pending choice says so). True when a drawing
// was chosen: path slot 0 becomes its folder and name its base name without extension.
bool ChooseStartDrawing(std::string& name);

// Registers mode -1, and the stand-in of mode 586 where that is not registered (it leaves). The
// file-name input 504 is the shell's (RegisterFileNameModes, registered first). False when mode -1
// is registered already.
bool RegisterStartChoiceMode();

}  // namespace kv
