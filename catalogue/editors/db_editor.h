#pragma once
// The record page of a catalogue item's edit cycle: after the 2D component editor, a small wizard
// shows the item's record values for completion ("Dokončit"), or goes back to the editor ("Zpět").
// One form for four kinds (window, door, jamb, wall), each with a frame of its own. What the frames
// show and what leaving a field does is kept here, without the toolkit; the Qt dialog and the
// scripted twin of the tests show it. Texts are OEM.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class TCommonBtlItem;

inline constexpr int kEditorWindow = 0;
inline constexpr int kEditorDoor = 1;
inline constexpr int kEditorJamb = 2;
inline constexpr int kEditorWall = 3;

// The form's client area and the modal results of its buttons.
inline constexpr int kEditorClientWidth = 632;
inline constexpr int kEditorClientHeight = 453;
inline constexpr int kEditorFinish = 1;  // "Dokončit"
inline constexpr int kEditorCancel = 2;  // "Storno"
inline constexpr int kEditorBack = 4;    // "Zpět"

// The key filter of the thickness and depth fields: a comma becomes a point; a point, a digit and
// backspace (8) pass; any other key is dropped (0).
char ConvertComma(char key);

class TCustomDBEditorFrame {
 public:
  virtual ~TCustomDBEditorFrame() = default;
  // Keeps the item and shows its values.
  void SetItem(TCommonBtlItem* item);
  virtual void ShowValues();
  void LeaveName();
  void LeaveDescription();

  TCommonBtlItem* Item = nullptr;
  std::string EdElement, EdName, MDescription;
  // The field that has the focus after a refused value; empty when none was refused.
  std::string Focus;
};

class TWinDBEditorFrame : public TCustomDBEditorFrame {
 public:
  void ShowValues() override;
  void LeaveFix();

  std::string EdWidth, EdHeight, Ed3DSym, EdHoleSym, Ed2DSym, EdCutSym;
  bool CbFix = false;
};

class TDoorDBEditorFrame final : public TWinDBEditorFrame {
 public:
  void ShowValues() override;
  void ClickFix() { LeaveFix(); }
  void LeaveDoubleDoor();

  bool CbDoubleDoor = false;
};

class TWallDBEditorFrame final : public TCustomDBEditorFrame {
 public:
  TWallDBEditorFrame();
  void ShowValues() override;
  void LeaveFix();
  void LeaveTyp();
  void LeaveDIN();
  void LeaveHatch();
  // A value that is no number is refused: its message in an error box, the field keeps the focus.
  bool LeaveHatchFactor();
  bool LeaveWall();

  bool CbFix = false;
  std::vector<std::string> CbTypItems;  // the five wall-type names
  int CbTypIndex = -1;                  // -1: nothing selected
  std::string EdWall, Ed2DSym, CbHatch, CbHatchF, EdDIN;
  static const std::vector<std::string>& HatchFactors();
};

class TJambDBEditorFrame final : public TCustomDBEditorFrame {
 public:
  void ShowValues() override;
  bool LeaveDepth();

  std::string EdDepth, EdSymbolname;
};

// The wizard form of a kind: its caption, its frame and where it stands ("ViDeda.ini", section
// "Position", at (10, 10) the first time).
class TFDBEditor {
 public:
  explicit TFDBEditor(int kind);
  // Keeps where the form stands for the next one.
  void Close();

  int Kind;
  std::string Caption;
  int Left = 10, Top = 10;
  int ModalResult = 0;
  std::unique_ptr<TCustomDBEditorFrame> Frame;
};

class TDBEditorView {
 public:
  virtual ~TDBEditorView() = default;
  // Shows the form modally; its modal result.
  virtual int ShowEditorModal(TFDBEditor& form) = 0;
};
using TDBEditorViewMaker = std::function<std::unique_ptr<TDBEditorView>()>;
// Installs the maker of the form's view, answering the one replaced. Without one the form is
// cancelled at once.
TDBEditorViewMaker InstallDBEditorForm(TDBEditorViewMaker maker);

// The headless twin: plays its steps on the form, then answers the modal result they set (2 when
// none did). The form is closed (its place kept) as the dialog closes it.
class TScriptedDBEditorView final : public TDBEditorView {
 public:
  using TStep = std::function<void(TFDBEditor&)>;
  explicit TScriptedDBEditorView(std::vector<TStep> steps) : steps_(std::move(steps)) {}
  int ShowEditorModal(TFDBEditor& form) override;

 private:
  std::vector<TStep> steps_;
};

// The record page alone: 1 "Dokončit" (the item's values written back into "SYM_3D.PAR"), 2 "Zpět",
// 0 cancelled.
int EditCatalogueRecord(int kind);

}  // namespace kv
