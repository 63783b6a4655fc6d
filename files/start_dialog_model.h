#pragma once
// The start dialog without its widgets: its two pages (a new drawing, from a prototype or empty;
// an existing drawing from the recent list or a folder), the name it proposes, the file details it
// shows, and what OK does. The Qt form (start_dialog_qt.h) shows this state and forwards clicks.
//
// A new drawing never costs the user an existing file: a confirmed overwrite keeps the old file
// until the prototype copy has replaced it whole (a copy to a new file renamed over it), and a
// drawing another run has open (its in-use file held, or without the work file a live run keeps)
// is refused, never overwritten beside it.
//
// Names are OEM, as the core keeps them, folders with a trailing separator; texts for the widgets
// are string-table texts (ANSI).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/recovery.h"

namespace kv {

// The string-table texts of the form.
inline constexpr int kStartFormCaptionText = 3300;      // "Start Asistent"
inline constexpr int kStartProjectOnText = 3301;        // "Správa projektů je aktivní: "%s""
inline constexpr int kStartProjectOffText = 3302;       // "Správa projektu není aktivní."
inline constexpr int kStartNewPageText = 3303;          // "Nový výkres"
inline constexpr int kStartOpenPageText = 3304;         // "Otevření výkresu"
inline constexpr int kStartNameLabelText = 3305;        // "Jméno výkresu:"
inline constexpr int kStartFolderGroupText = 3306;      // "Složka"
inline constexpr int kStartPrototypeGroupText = 3307;   // "Prototyp"
inline constexpr int kStartPreviewGroupText = 3308;     // "Náhled"
inline constexpr int kStartRecentGroupText = 3309;      // "Poslední otevřené výkresy"
inline constexpr int kStartFilesGroupText = 3310;       // "Výkresy k otevření"
inline constexpr int kStartDrawingFolderText = 3311;    // "Složka výkresu"
inline constexpr int kStartCopyFailedText = 3312;       // "Výkres "%s" nemohl být uložen!"
inline constexpr int kStartCreatedHintText = 3313;      // "Zpracováno: %s"
inline constexpr int kStartWrittenHintText = 3314;      // "Poslední uložení: %s"
inline constexpr int kStartSizeHintText = 3315;         // "Velikost souboru: %s"
inline constexpr int kStartNewNameText = 3316;          // "Novy_"
inline constexpr int kStartFoundFilesText = 3317;       // "Byl(y) nalezen(y) následující soubor(y)!"
inline constexpr int kStartReplaceFilesText = 3318;     // "Mám tyto soubory vymazat, případně nahradit?"
inline constexpr int kStartOverwriteText = 3319;        // "Přejete si soubor "%s" skutečně přepsat?"
inline constexpr int kStartFileFilterText = 3320;       // the filter of the file list
inline constexpr int kStartFolderHintText = 2013;       // "Změna adresáře"
inline constexpr int kStartInUseText = 2007;            // "Soubor je označen jako 'používaný'!"
inline constexpr int kStartFolderGoneText = 2027;       // "Adresář "%s" již není platný!"
inline constexpr int kStartFolderInsteadText = 2028;    // "Bude použit standardní adresář "%s"."

inline constexpr std::string_view kStartDialogSection = "START-ASSISTENT";
inline constexpr std::string_view kStartListMask = "*.VX6";

// What the dialog asks of other parts; the defaults: a folder is accepted when it exists, the
// folder choice is the platform's, and the preparation for opening is the recovery's.
struct TStartDialogServices {
  // The folder exists, or the user agreed to make it and it was made.
  std::function<bool(const std::string& folder)> checkDirectory;
  // The user chose a folder starting at `folder`; it becomes the one chosen.
  std::function<bool(std::string& folder)> browseFolder;
  std::function<TOpenPreparation(std::string& name)> prepareForOpen;
};
TStartDialogServices DefaultStartDialogServices();

enum class TStartFolderButton { newDrawing, prototype, existing };

class TStartDialogModel {
 public:
  explicit TStartDialogModel(TStartDialogServices services = DefaultStartDialogServices());
  ~TStartDialogModel();
  TStartDialogModel(const TStartDialogModel&) = delete;
  TStartDialogModel& operator=(const TStartDialogModel&) = delete;

  // The form's creation: folders, lists, project line, the INI section, the proposed name; ends on
  // the open page.
  void Create();
  // Writes the INI section and frees the snap marker; once.
  void Close();

  // The page the form shows; a call with the page shown does nothing.
  void SelectPage(bool existing);
  // The user changed the page: both folder fields show the drawing folder again.
  void PageChanged(bool existing);
  // Between the recent list and the file list of the open page.
  void ToggleView();
  void SelectHistory(int index);
  void SelectExisting(int index);
  void SelectPrototype(int index);
  void SetFilter(int index);
  void SetPrototypeTicked(bool ticked);
  void NameEdited(std::string_view name);
  // ".VX6" appended unless the name holds ".VX6" or ".VX+" (any case).
  void NameExit();
  // Leaving a folder field (of the new page or of the open page) with its text.
  void FolderExit(std::string_view text);
  void BrowseFolder(TStartFolderButton button);
  // OK or a double click: true when the dialog closes with Result set.
  bool Ok();
  // The file list of the open page, all drawings shown, with that file of the drawing folder
  // selected: a drawing file the recovery has just made, to be chosen.
  void OfferDrawing(std::string_view fileName);
  // The hint of a list's item under the pointer.
  std::string ListHint(bool history, int index) const;

  // The first Novy_n.VX6 in the folder of which neither the at-rest nor the in-use file exists;
  // the bare file name.
  static std::string ProposeNewName(std::string_view folder);
  // Whether a new drawing may be made under `name`: asks before files of that name are replaced.
  // Nothing is deleted here when a prototype is to replace the drawing file (replaceByCopy).
  static bool CheckNewName(const std::string& name, bool replaceByCopy);
  // "1024 Bytes"; "1,0 KB" (the user's decimal separator, thousands grouped).
  static std::string FileSizeText(std::int64_t size);

  // ---- What the form shows ----
  bool existingPage = false;
  std::string drawingFolder;
  std::string templateFolder;
  std::string pattern;
  std::string drawing;
  std::string result;
  std::string name;                        // EdDwgName
  std::string newFolderText;               // EdAblage
  std::string existingFolderText;          // EdDwgDir
  std::vector<std::string> recentFiles;    // full names
  std::vector<std::string> historyItems;   // their file names
  std::vector<std::string> existingItems;  // the drawing folder's files matching the filter
  std::vector<std::string> prototypeItems;
  int historySelected = -1;
  int existingSelected = -1;
  int prototypeSelected = -1;
  bool recentVisible = false;
  int filterIndex = 0;
  std::vector<std::string> filterMasks;         // per entry, patterns joined by ";"
  std::vector<std::string> filterDescriptions;  // ANSI
  bool prototypeTicked = true;
  bool okEnabled = false;
  bool focusName = false;
  std::string groupCaption;   // ANSI
  std::string toggleHint;     // ANSI
  std::string projectLine;    // ANSI
  std::string created, written, size;                  // ANSI
  std::string createdHint, writtenHint, sizeHint;      // ANSI
  std::string previewFile;    // the drawing whose preview shows; empty: none
  int left = -1, top = -1;    // the form's position, -1 when the INI has none

 private:
  void UpdateOkButton();
  void ShowFileDetails();
  void ClearFileDetails();
  void ListExisting();
  void ListPrototypes();
  void SelectByName(std::vector<std::string>& items, int& selected, std::string_view wanted);
  void SelectFirstFilter();
  void Reselect(std::string_view fileName);

  TStartDialogServices services_;
  bool showExisting_ = false;
  bool closed_ = false;
};

}  // namespace kv
