// The 2D commands' port defaults and listing. Without the text commands a measured value becomes a
// general text in the drawing's text parameters, carrying no style attributes, and no text style
// dialog can be shown and no text changed: the change of text properties is cancelled. Without the
// building parts there is no zone table editor.
#include "commands2d/ports/annotation.h"
#include "commands2d/ports/building.h"
#include "commands2d/ports/port_list.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/text_records.h"
#include "database/undo/entity_journal.h"

namespace kv {
namespace {
namespace commands2d_ports {

class TPlainTextPlacement final : public TTextPlacementPort {
 public:
  bool PlaceText(const TShortString& text, const TVec3& at) override {
    if (IsBlankShortString(text)) return false;
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::chars);
    r.start = at;
    r.txt = text;
    InitTextStyle(r, kTextKindGeneral);
    r.base = DrawingSettings().DefaultBase();
    r.hite = DrawingSettings().DefaultHeight();
    if (!AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
      ReportEntityNotStored();
      return false;
    }
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    JournalEntityCreated(r);
    return true;
  }
};
TPlainTextPlacement plainTextPlacement;

class TNoTextChange final : public TTextChangePort {
 public:
  bool EditChangeData(TChangeData&) override { return false; }
  void LoadCurrentTextSettings() override {}
  bool TakeTextModel(const TEntityRecord&) override { return false; }
  bool ApplyTextChanges(TEntityRecord&, const TTextChangeValues&) override { return false; }
};
TNoTextChange noTextChange;

class TNoZoneTableEditor final : public TZoneTableEditorPort {
 public:
  bool OpenZoneEditor() override { return false; }
  void AddZoneRow(std::string_view, float, float, float) override {}
  bool GetZoneRow(int, TShortString&, float&, float&) override { return false; }
  int ZoneRowCount() override { return 0; }
  void DropLastZoneRow() override {}
  void SortZoneRows() override {}
  bool ShowZoneEditor(std::int32_t&, std::int32_t&) override { return false; }
  void CloseZoneEditor() override {}
};
TNoZoneTableEditor noZoneTableEditor;

}  // namespace commands2d_ports
}  // namespace

template <>
TTextPlacementPort& DefaultPort<TTextPlacementPort>() {
  return commands2d_ports::plainTextPlacement;
}

template <>
TTextChangePort& DefaultPort<TTextChangePort>() {
  return commands2d_ports::noTextChange;
}

template <>
TZoneTableEditorPort& DefaultPort<TZoneTableEditorPort>() {
  return commands2d_ports::noZoneTableEditor;
}

void ListCommands2dPorts(TPortList& list) {
  ListPort<TTextPlacementPort>(list, "TTextPlacementPort", "commands2d");
  ListPort<TTextChangePort>(list, "TTextChangePort", "commands2d");
  ListPort<TZoneTableEditorPort>(list, "TZoneTableEditorPort", "commands2d");
}

}  // namespace kv
