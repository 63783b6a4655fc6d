#pragma once
// The drawing's properties as the properties form and its report show them: the project fields of
// the drawing settings, the drawing's size and the free space of its folders, the time counters,
// and the rows of the layer, folder and symbol lists; and the purge of unused symbol definitions.
//
// Texts given out are ANSI (CP1250), as the form and the report show them; the drawing keeps OEM.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/open_drawing.h"

namespace kv {

// ---- Project fields ----------------------------------------------------------------------------

// The widths of the two texts are open_drawing.h's kProjectFieldMax and kDesignerWritten.
inline constexpr int kProjectValueMax = 99;

std::string GetProjectNumber();
void SetProjectNumber(std::string_view ansi);
std::string GetDesigner();
void SetDesigner(std::string_view ansi);
// The four numbers read clamped to 0..99 whatever the drawing holds.
int GetHourRate();
void SetHourRate(int value);
int GetDepartment();
void SetDepartment(int value);
int GetWorkPhase();
void SetWorkPhase(int value);
int GetServiceType();
void SetServiceType(int value);

// ---- Texts of the project page -----------------------------------------------------------------

// Hours padded with blanks to 3 characters, minutes and seconds with zeros to 2: " 1:05:00".
std::string TimeText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds);
// A second counter as hours, minutes and seconds.
std::string SecondsText(std::int64_t seconds);
// The cumulative editing minutes and the minutes since the drawing was opened, seconds 00.
std::string TotalTimeText();
// The second cumulative minute counter the same way.
std::string SecondTotalTimeText();
// The minutes since the drawing was opened.
std::string SessionTimeText();
std::string PlotTimeText();
std::string HiddenLineTimeText();
std::string DesignerTimeText();

// The drawing store's size in kilobytes followed by " k": its blocks as they stand in the open file.
// The store stays open (nothing is closed to measure it); empty without an open drawing.
std::string DrawingSizeText();
// The free space of the file system holding the folder (OEM, a slot's form): "%d k"; "?" when it
// cannot be asked.
std::string FreeSpaceText(std::string_view folder);

struct TPropertyTexts {
  std::string projectNumber;
  std::string designer;
  std::string drawingPath;
  std::string sessionTime;
  std::string totalTime;
  std::string secondTotal;
  std::string drawingSize;
};
void FillPropertyTexts(TPropertyTexts& texts);

// ---- The lists ---------------------------------------------------------------------------------

struct TLayerRow {
  std::string name;
  std::string state;  // "ZAP" or "VYP"
  std::string colour;
  std::string elements;
  std::string note;
};
// The walk of the drawing's layers from the first; each row of NextLayerRow is the next layer's.
// A layer that carries a long-name attribute but no shortened name ("~") had its note kept there by
// an older version: the text moves to the note attribute and the layer is written back.
void StartLayerRows();
bool NextLayerRow(TLayerRow& row);

inline constexpr int kFolderRowCount = 33;
// The next of the 33 folder rows (role and path; the office link's folder for the slot when it
// has one); after the last, false and the walk starts afresh.
bool NextFolderRow(std::string& role, std::string& path);
// Starts the folder rows from the first again.
void StartFolderRows();

// Each definition of the drawing: its number padded to 3 and "." and its name padded to 50.
struct TSymbolRow {
  std::string number;
  std::string name;
};
std::vector<TSymbolRow> SymbolRows();

// Deletes the symbol definitions no insert of the drawing uses; the number deleted. When any went,
// the undo and redo journals are cleared (an undone deletion of an insert would bring back an
// insert of a definition that is no more), and the info line gives the count with message 430 or
// 431 and says that the journals were cleared. Nothing is said when none was unused.
std::int32_t PurgeUnusedSymbols();

}  // namespace kv
