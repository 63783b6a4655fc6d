#include "dxf/import/import_mode.h"

#include "commands2d/exchange/exchange_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/undo/undo_journal.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_options.h"
#include "dxf/mapping/import_mapping.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
constexpr std::int16_t kDxfUnitIntro = Msg(2388);
constexpr std::int16_t kDxfImportStepLabel = Msg(3627);
constexpr int kDxfImportSelectionSet = 15;
}  // namespace

void StartDxfImport(const TMode573Request& request) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kDxfUnitIntro);
  const auto flags = static_cast<std::uint16_t>(request.flags);
  AppendMessageText(text, kShortStringMax, ImportUnitWord(flags));
  ShowInfoText(text.View());
  // Placing the import afterwards finds it in its selection set.
  DxfConvertState().joinSet = (flags & kExchangePlaceImport) ? kDxfImportSelectionSet : 0;
  DxfConvertState().refusedReals = 0;
  BeginUndoStep();
  ImportDxfDwg(request.name.View());
  // A cancel while reading leaves the step open for this one end: the import stays one step.
  EndUndoStep(kDxfImportStepLabel);
  DxfConvertState().joinSet = 0;
  // An import that brought nothing leaves nothing either, not even a step to redo.
  if (DxfImportBroughtNothing()) {
    Undo();
    ResetUndoJournal(TJournalWhich::redo);
    UpdateUndoState();
  }
  ReportDxfImportOutcome();
}

void ImportDxfFile(std::string_view fileName, int flag, int lengthUnitSystem) {
  (void)flag;
  (void)lengthUnitSystem;
  TMode573Request request;
  request.name = TShortString(fileName);
  request.unitFactor = DxfUnitFactor();
  request.flags = static_cast<std::int16_t>(ExchangeSettings().options);
  StartDxfImport(request);
}

void StartImportWithOptions(std::string_view fileName, int unitKind, bool optionA, bool optionB) {
  TExchangeSettings x = ExchangeSettings();
  x.options = ApplyImportStartOptions(x.options, unitKind, optionA, optionB);
  SetExchangeSettings(x);
  ImportDxfFile(fileName, 0, 0);
}

}  // namespace kv
