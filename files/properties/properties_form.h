#pragma once
// What the drawing properties form shows and what its buttons do, without the toolkit: the project
// edits and their key rule, the system and time texts, the three lists, the purge of unused
// symbols, the report of its pages, and the form's place in the INI file ("PROPERTYDLG").
// Texts are ANSI (CP1250); the Qt form (properties_form_qt) draws them.
#include <cstdint>
#include <string>
#include <vector>

#include "files/properties/rtf_report.h"

namespace kv {

enum class TPropertiesPage { project = 0, layers = 1, folders = 2, symbols = 3 };
inline constexpr int kPropertiesPages = 4;

// The six edits of the project page, as texts.
struct TPropertiesEdits {
  std::string projectNumber;
  std::string designer;
  std::string hourRate;
  std::string department;
  std::string workPhase;
  std::string serviceType;
};
inline constexpr int kNumberEditMax = 2;

using TGridRows = std::vector<std::vector<std::string>>;

class TPropertiesFormModel {
 public:
  // Everything read from the open drawing (the layers' old notes converted on the way).
  void Load();

  // Only the digits and backspace reach a number edit; anything else is swallowed with a beep.
  static bool NumberKeyPasses(int key);

  // The clear button shows on the symbols page while the drawing has symbol definitions.
  bool ClearVisible(TPropertiesPage page) const;
  // The layer page's line "Celkový počet zápisů v tomto výkrese = " and the element total.
  std::string ElementsText() const;

  // OK: every edit whose text was changed is stored. A number edit that holds no number stores
  // nothing at all: false and the error's text, and the form stays open.
  bool Store(std::string& error);

  // Deletes the unused symbol definitions and reads the symbol grid again; the number deleted.
  std::int32_t PurgeSymbols();

  // The report: the title and all four sections, or with `selectionOnly` the section of `page`.
  TReportDocument Report(bool selectionOnly, TPropertiesPage page) const;
  // Where Save proposes to write it: the drawing's folder and name + ".rtf" (a system path).
  std::string ReportFileName() const;

  // The form's position in "PROPERTYDLG"; false when none was kept.
  static bool LoadPosition(int& left, int& top);
  static void SavePosition(int left, int top);

  std::string caption;
  std::string drawingPath;
  TPropertiesEdits initial;
  TPropertiesEdits edits;
  std::string drawingSize;
  std::string drawingSpace;
  std::string autosaveSpace;
  std::string swapSpace;
  std::string totalTime;
  std::string sessionTime;
  std::string plotTime;
  std::string hiddenLineTime;
  std::string designerTime;
  // Each grid's rows, its header first.
  TGridRows layerRows;
  TGridRows folderRows;
  TGridRows symbolRows;
  std::int64_t elementTotal = 0;

 private:
  void LoadSymbols();
};

}  // namespace kv
