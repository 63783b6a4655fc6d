/*
 * Runs the completion of a catalogue item's record and holds the logic behind it, without a
 * toolkit. EditCatalogueRecord makes a blank item, fills it from the parameter file, hands it to
 * the form's frame and lets an installed view show the form; the file is written back only on
 * kEditorFinish. ShowValues copies the item into the frame's text and flag fields, and the Leave
 * methods carry single fields back into it. Frames hold a plain pointer to the item, so it has to
 * stay alive while the form is in use.
 */
#include "catalogue/editors/db_editor.h"

#include <exception>

#include "catalogue/items/btl_item.h"
#include "catalogue/items/catalogue_errors.h"
#include "catalogue/lists/catalogue_links.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/number_text.h"
#include "platform/files/ini_file.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace db_editor {

constexpr const char* kPositionFile = "ViDeda.ini";
constexpr const char* kPositionSection = "Position";
constexpr const char* kParameterFile = "SYM_3D.PAR";

struct TEditorForms {
  TDBEditorViewMaker maker;
};
// InstallDBEditorForm and EditCatalogueRecord reach the same maker through this context state.
TEditorForms& EditorForms() { return Ctx().State<TEditorForms>(); }

std::string Oem(const char* utf8) { return platform::Utf8ToOem(utf8); }

// A conversion error's message in an error box; the caller keeps the focus on its field.
void ConversionErrorBox(const std::exception& e) {
  // The box takes ANSI text and exception messages are taken as UTF-8, unlike the frames' fields,
  // which are OEM.
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(e.what()), platform::Utf8ToAnsi("Chyba"),
                                  kMbOk | kMbIconError);
}

std::string PositionFile() { return HomeDirectory() + kPositionFile; }

int ReadPosition(const platform::TIniFile& ini, const char* key) {
  const std::string text = ini.ReadString(kPositionSection, key, "");
  float value = 0;
  // ParseSingle answers 0 for success. A value that does not parse gives 10, and a fraction is
  // cut: 250.8 becomes 250.
  if (text.empty() || ParseSingle(text, value) != 0) return 10;
  return static_cast<int>(value);
}

std::unique_ptr<TCommonBtlItem> MakeBlankItem(int kind) {
  switch (kind) {
    case kEditorWindow: return CreateBlankBtlItem<TWindowItem>();
    case kEditorDoor: return CreateBlankBtlItem<TDoorItem>();
    // A door jamb is edited on a window jamb's page too: the page shows what both have.
    case kEditorJamb: return CreateBlankBtlItem<TJambWinItem>();
    case kEditorWall: return CreateBlankBtlItem<TWallItem>();
    default: return nullptr;
  }
}

}  // namespace db_editor
}  // namespace

// Judges one key without seeing the text around it, so "1.2.3" can still be typed and a minus sign
// cannot. Whether the whole text is a number is settled when the field is left.
char ConvertComma(char key) {
  if (key == ',') return '.';
  if (key == '.' || key == 8 || (key >= '0' && key <= '9')) return key;
  return 0;
}

// ---- Frames ----------------------------------------------------------------------------------------

void TCustomDBEditorFrame::SetItem(TCommonBtlItem* item) {
  Item = item;
  // ShowValues is virtual, so the frame of the kind fills its own fields as well as the common
  // ones.
  ShowValues();
}

void TCustomDBEditorFrame::ShowValues() {
  // The hint is appended below, so without this a second call would show it twice.
  MDescription.clear();
  if (Item == nullptr) return;
  EdElement = Item->ID;
  EdName = Item->Name;
  MDescription += Item->Hint;
}

void TCustomDBEditorFrame::LeaveName() {
  if (Item != nullptr) Item->SetName(EdName);
}

void TCustomDBEditorFrame::LeaveDescription() {
  if (Item != nullptr) Item->SetHint(MDescription);
}

void TWinDBEditorFrame::ShowValues() {
  TCustomDBEditorFrame::ShowValues();
  // A null Item casts to null too, so one test covers both no item and an item of another kind.
  // The other frames rely on the same.
  auto* window = dynamic_cast<TWindowItem*>(Item);
  if (window == nullptr) return;
  EdWidth = window->WidthText();
  EdHeight = window->HeightText();
  CbFix = window->FixMeasure;
  Ed3DSym = window->Symbol3D;
  Ed2DSym = window->Symbol2D;
  EdCutSym = window->CutSymbol;
  EdHoleSym = window->HoleSymbol;
}

void TWinDBEditorFrame::LeaveFix() {
  if (auto* window = dynamic_cast<TWindowItem*>(Item)) window->SetFixMeasure(CbFix);
}

void TDoorDBEditorFrame::ShowValues() {
  TWinDBEditorFrame::ShowValues();
  if (auto* door = dynamic_cast<TDoorItem*>(Item)) CbDoubleDoor = door->DoubleDoor;
}

void TDoorDBEditorFrame::LeaveDoubleDoor() {
  if (auto* door = dynamic_cast<TDoorItem*>(Item)) door->SetDoubleDoor(CbDoubleDoor);
}

TWallDBEditorFrame::TWallDBEditorFrame() {
  // The position in the list is the wall type's number, which lets CbTypIndex go back into the
  // item unchanged.
  for (int i = 0; i < 5; ++i) CbTypItems.push_back(WallTypeName(i));
}

const std::vector<std::string>& TWallDBEditorFrame::HatchFactors() {
  // Only suggestions for the field: LeaveHatchFactor parses whatever text stands there, so a
  // factor outside this list is accepted too.
  static const std::vector<std::string> factors = {"1.0",   "5.0",   "10.0",  "25.0",  "50.0",  "75.0",
                                                   "100.0", "200.0", "300.0", "400.0", "500.0", "600.0",
                                                   "700.0", "800.0", "900.0", "1000.0", "5000.0"};
  return factors;
}

void TWallDBEditorFrame::ShowValues() {
  TCustomDBEditorFrame::ShowValues();
  auto* wall = dynamic_cast<TWallItem*>(Item);
  if (wall == nullptr) return;
  CbFix = wall->FixMeasure;
  // A type beyond the list is shown as the first entry: with five names, 7 gives index 0. The item
  // keeps its 7 until LeaveTyp runs.
  CbTypIndex = wall->WallType < CbTypItems.size() ? wall->WallType : 0;
  EdDIN = wall->DIN;
  EdWall = wall->ThicknessText();
  CbHatch = wall->Hatch;
  CbHatchF = FloatToText(wall->HatchFactor).Str();
  Ed2DSym = wall->Symbol2D;
}

void TWallDBEditorFrame::LeaveFix() {
  if (auto* wall = dynamic_cast<TWallItem*>(Item)) wall->SetFixMeasure(CbFix);
}

void TWallDBEditorFrame::LeaveTyp() {
  if (auto* wall = dynamic_cast<TWallItem*>(Item))
    wall->SetWallType(static_cast<std::uint8_t>(CbTypIndex < 0 ? 0 : CbTypIndex));
}

void TWallDBEditorFrame::LeaveDIN() {
  // Keeps the first four bytes, "12345" becoming "1234"; a shorter or empty text passes whole.
  if (auto* wall = dynamic_cast<TWallItem*>(Item)) wall->SetDIN(EdDIN.substr(0, 4));
}

void TWallDBEditorFrame::LeaveHatch() {
  if (auto* wall = dynamic_cast<TWallItem*>(Item)) wall->SetHatch(CbHatch);
}

bool TWallDBEditorFrame::LeaveHatchFactor() {
  auto* wall = dynamic_cast<TWallItem*>(Item);
  // With no wall there is nothing to refuse, so the caller may let the focus go.
  if (wall == nullptr) return true;
  float factor = 0;
  // Non-zero means the text did not parse, and the item keeps its old factor. CbHatchF is OEM, so
  // it is turned into UTF-8 for the message before the box converts that to ANSI.
  if (ParseSingle(CbHatchF, factor) != 0) {
    // Refused like the thickness, rather than left to the program's error handling with the
    // form half done: the box tells why and the field keeps the focus.
    db_editor::ConversionErrorBox(EBtlItem(CatalogueText(catalogue_text::kConversion, platform::OemToUtf8(CbHatchF))));
    Focus = "CbHatchF";
    return false;
  }
  wall->SetHatchFactor(factor);
  Focus.clear();
  return true;
}

// Relies on SetThicknessText throwing for a text it refuses. The answer tells the view whether the
// focus may move on: false keeps it on the field named in Focus.
bool TWallDBEditorFrame::LeaveWall() {
  auto* wall = dynamic_cast<TWallItem*>(Item);
  if (wall == nullptr) return true;
  try {
    wall->SetThicknessText(EdWall);
  } catch (const std::exception& e) {
    db_editor::ConversionErrorBox(e);
    Focus = "EdWall";
    return false;
  }
  // Forgets an earlier refusal once a value has been taken.
  Focus.clear();
  return true;
}

void TJambDBEditorFrame::ShowValues() {
  TCustomDBEditorFrame::ShowValues();
  auto* jamb = dynamic_cast<TJambItem*>(Item);
  if (jamb == nullptr) return;
  EdDepth = jamb->DepthText();
  EdSymbolname = jamb->Symbol2D;
}

// Follows the same contract as LeaveWall, with the exception coming from SetDepthText.
bool TJambDBEditorFrame::LeaveDepth() {
  auto* jamb = dynamic_cast<TJambItem*>(Item);
  if (jamb == nullptr) return true;
  try {
    jamb->SetDepthText(EdDepth);
  } catch (const std::exception& e) {
    db_editor::ConversionErrorBox(e);
    Focus = "EdDepth";
    return false;
  }
  Focus.clear();
  return true;
}

// ---- The form ----------------------------------------------------------------------------------------

TFDBEditor::TFDBEditor(int kind) : Kind(kind), Caption(db_editor::Oem("Databáze")) {
  // Captions are OEM like the other texts. Those of plain ASCII letters are the same in both
  // encodings and need no conversion.
  switch (kind) {
    case kEditorWindow:
      Frame = std::make_unique<TWinDBEditorFrame>();
      Caption = "Fenster";
      break;
    case kEditorDoor:
      Frame = std::make_unique<TDoorDBEditorFrame>();
      Caption = db_editor::Oem("Tür");
      break;
    case kEditorJamb:
      Frame = std::make_unique<TJambDBEditorFrame>();
      Caption = "Befestigung";
      break;
    case kEditorWall:
      Frame = std::make_unique<TWallDBEditorFrame>();
      Caption = "Wand";
      break;
    // An unknown kind keeps the general caption and gets only the common fields.
    default: Frame = std::make_unique<TCustomDBEditorFrame>(); break;
  }
  platform::TIniFile ini;
  ini.Load(db_editor::PositionFile());
  Left = db_editor::ReadPosition(ini, "Left");
  Top = db_editor::ReadPosition(ini, "Top");
}

void TFDBEditor::Close() {
  platform::TIniFile ini;
  // Loaded first, so that the two values are set on top of what the file already holds.
  ini.Load(db_editor::PositionFile());
  ini.WriteString(db_editor::kPositionSection, "Left", std::to_string(Left));
  ini.WriteString(db_editor::kPositionSection, "Top", std::to_string(Top));
  ini.Save();
}

TDBEditorViewMaker InstallDBEditorForm(TDBEditorViewMaker maker) {
  // The old maker is moved out before the new one takes its place; the caller can install the
  // returned one again to restore it.
  TDBEditorViewMaker before = std::move(db_editor::EditorForms().maker);
  db_editor::EditorForms().maker = std::move(maker);
  return before;
}

int TScriptedDBEditorView::ShowEditorModal(TFDBEditor& form) {
  // Cleared first, so a result left from an earlier showing cannot pass for one set by these
  // steps.
  form.ModalResult = 0;
  for (const TStep& step : steps_) step(form);
  form.Close();
  return form.ModalResult != 0 ? form.ModalResult : kEditorCancel;
}

int EditCatalogueRecord(int kind) {
  // Declared before the form and the view: locals are destroyed in reverse order, so the view goes
  // first, then the form with its frame, and the item they point to goes last.
  std::unique_ptr<TCommonBtlItem> item = db_editor::MakeBlankItem(kind);
  if (item == nullptr) return 0;
  TFDBEditor form(kind);
  const std::string parameters = item->WorkingFolder + db_editor::kParameterFile;
  try {
    item->ReadPar(parameters);
  } catch (const std::exception& e) {
    db_editor::ConversionErrorBox(e);
    return 0;
  }
  form.Frame->SetItem(item.get());
  const TDBEditorViewMaker& maker = db_editor::EditorForms().maker;
  // No maker, or a maker that yields no view, counts as cancelled.
  std::unique_ptr<TDBEditorView> view = maker ? maker() : nullptr;
  const int result = view != nullptr ? view->ShowEditorModal(form) : kEditorCancel;
  if (result == kEditorFinish) {
    try {
      item->WritePar(parameters);
    } catch (const std::exception& e) {
      db_editor::ConversionErrorBox(e);
      return 0;
    }
    return 1;
  }
  // Going back answers 2 without WritePar, so what was changed on the page is dropped with the
  // local item. Any other result gives 0, the same answer as a failed read or write.
  return result == kEditorBack ? 2 : 0;
}

}  // namespace kv
