/*
 * Runs the element data editor without its window: it fills two sheets, one of element values and
 * one of selection criteria, shows them through a view interface and reads the typed texts back.
 * Run fills and shows a sheet, waits in the view's RunModal and reads the controls only if that
 * returns true; Refresh picks the sheet to show from the set's count and criteriaValid_. Field
 * events from the view go to the rules of the active sheet and end in a redraw. Run writes no
 * element; ApplyDataSheetToSet carries the entity sheet into the drawing in a separate call.
 */
#include "walls/data_sheet/edit_data_editor.h"

#include <algorithm>

#include "database/access/entity_access.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/input/event_queue.h"
#include "foundation/core/context.h"
#include "engine/ports/selection.h"
#include "engine/selection/element_search.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/sheet_fill.h"
#include "walls/data_sheet/sheet_rules.h"
#include "walls/data_sheet/sheet_updates.h"
#include "walls/core/wall_edits.h"

namespace kv {
namespace {

// Item numbers count from 1. Items in neither this list nor the next, such as 21 and 24, have no
// control, and ReadItem passes over them.
constexpr int kEditItems[] = {2, 3, 5, 6, 8, 10, 12, 14, 16, 18, 20, 23, 26, 29, 32, 33};
// The order counts: EditDataComboIndex turns the position into the combo's number, and
// ReadDataSheetValues repeats the same list for its rows, so the two must stay equal.
constexpr int kComboItems[] = {1, 4, 7, 9, 11, 13, 15, 17, 19, 22, 25, 28, 31};
// Leaving these recomputes the items that follow them; the thickness among them, so that a wall's
// ExCenter follows its new thickness before the change is confirmed.
constexpr int kExitItems[] = {8, 10, 12, 14, 16, 18, 20, 23, 26};
constexpr int kEditorLabels = 16;
// Bytes kept of a text read back from a control; ReadItem drops the rest.
constexpr std::size_t kItemTextMax = 80;
constexpr std::int16_t kNoHintKindMessage = 3113;
constexpr unsigned char kEditorLabelBar = 179;

std::string EditorMessageText(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// Only spaces are cut. A text of nothing but spaces becomes empty, so ReadItem sees no difference
// between a blank field and an empty one.
std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

bool Listed(const int* begin, const int* end, int n) { return std::find(begin, end, n) != end; }

// A sheet without a format table treats its items as plain text.
std::int16_t KindOfItem(const TDataSheet& sheet, int n) {
  return sheet.Formats != nullptr ? (*sheet.Formats)[static_cast<std::size_t>(n - 1)].Kind : kFieldText;
}

// Until the program installs its window, a headless view cancels every modal edit.
struct THeadlessEditDataView {
  TScriptedEditDataView view;
};
TScriptedEditDataView& HeadlessView() { return Ctx().State<THeadlessEditDataView>().view; }

// The address may belong to an entity or to a sub contour, so the second read is tried when the
// first fails.
bool ReadMember(TEntityAddress at, TEntityRecord& e) {
  if (IsNilAddress(at)) return false;
  return ReadEntity(e, at) || ReadSubContour(e, at, DrawingStore());
}

// The selection by data reads the criteria the editor's criteria sheet holds.
class TCriteriaSheet final : public TElementSheetPort {
 public:
  void DataSheetItemValue(int item, TShortString& text) override {
    text = TShortString(GetDataSheetItemValue(ElementDataEditor().CriteriaSheet(), item));
  }
  bool DataSheetBlock(int block, TElementAttributeBlock& out) override {
    // Blocks count from 1; for a number out of range out is left as it was.
    if (block < 1 || block > kDataSheetLinks) return false;
    const TDataSheetLink link = GetDataSheetBlock(ElementDataEditor().CriteriaSheet(), block);
    out.name = TShortString(link.KindName);
    out.kind = kLinkAttributeKind;
    out.text1 = TShortString(link.TableName);
    out.text2 = TShortString(link.KeyValue);
    return true;
  }

 private:
  static constexpr std::int16_t kLinkAttributeKind = 7;
};

}  // namespace

void InstallEditorCriteriaSheet() {
  // Static, because its address is handed on and has to stay valid after this returns.
  static TCriteriaSheet criteria;
  InstallElementSheetPort(&criteria);
}

TEditDataControl EditDataControlOf(int n) {
  if (Listed(std::begin(kEditItems), std::end(kEditItems), n)) return TEditDataControl::edit;
  if (Listed(std::begin(kComboItems), std::end(kComboItems), n)) return TEditDataControl::combo;
  return TEditDataControl::none;
}

// Counts from 1: item 7 is third in the list and gives 3. 0 means that the item has no combo.
int EditDataComboIndex(int n) {
  for (std::size_t i = 0; i < std::size(kComboItems); ++i)
    if (kComboItems[i] == n) return static_cast<int>(i) + 1;
  return 0;
}

// The first choice is empty in every case, so an item can be left without an operator.
std::vector<std::string> EditDataOperators(std::int16_t kind) {
  if (kind == kFieldCompare) return {"", "=", ">", "<", ">=", "<=", "<>"};
  if (kind == kFieldEqual) return {"", "="};
  return {""};
}

std::string EditDataLabelText(std::int16_t message) {
  if (message == 0) return {};
  const std::string text = EditorMessageText(message);
  // Takes at most 13 bytes from offset 5, then cuts at the bar if one is among them. A text of 20
  // bytes gives bytes 5 to 17; one of 5 bytes or fewer gives an empty label.
  std::string label = text.size() > 5 ? text.substr(5, 13) : std::string();
  const std::size_t bar = label.find(static_cast<char>(kEditorLabelBar));
  if (bar != std::string::npos) label.resize(bar);
  return label;
}

TElementDataEditor::TElementDataEditor() {
  // Allocation cannot fail short of the whole program failing; a sheet is there or the editor
  // is not made at all.
  NewFieldFormatTable(formats_);
  // Both sheets get the same format table, so it has to be made before them and live as long as
  // they do.
  NewDataSheet(entity_, formats_.get(), 1);
  NewDataSheet(criteria_, formats_.get(), 0);
  // By default the count and the first member come from the program's selection sets; SetSelection
  // puts other sources in their place, as the tests do.
  selection_.count = [](int set) { return static_cast<int>(SelectionSetCount(set)); };
  selection_.first = [](int set, TEntityRecord& e) {
    TSelectionCursor cursor;
    return ReadMember(FirstSelectionMember(set, cursor), e);
  };
  postKey = [](std::int16_t key) { PostKeyEvent(0, key); };
}

void TElementDataEditor::SetView(TEditDataView* view) { view_ = view; }
TEditDataView& TElementDataEditor::View() { return view_ != nullptr ? *view_ : HeadlessView(); }

void TElementDataEditor::Show() {
  if (!View().IsShown()) View().ShowWindow();
}

void TElementDataEditor::Hide() {
  if (View().IsShown()) View().HideWindow();
}

// With no source set the selection counts as empty.
int TElementDataEditor::Count(int set) { return selection_.count ? selection_.count(set) : 0; }
bool TElementDataEditor::ReadFirst(int set, TEntityRecord& e) { return selection_.first && selection_.first(set, e); }

std::vector<TEditDataItemView> TElementDataEditor::ItemViews(const TDataSheet& sheet, bool edit) const {
  std::vector<TEditDataItemView> views(kDataSheetItems);
  for (int n = 1; n <= kDataSheetItems; ++n) {
    const TDataSheetItem& item = sheet.Items[static_cast<std::size_t>(n - 1)];
    TEditDataItemView& v = views[static_cast<std::size_t>(n - 1)];
    const std::int16_t kind = KindOfItem(sheet, n);
    v.text = item.Value;
    // In both modes a combo is visible just when its item is editable, but it takes input only
    // during an edit, which is also when its operators are filled in.
    if (EditDataControlOf(n) == TEditDataControl::combo) {
      v.visible = item.Editable != 0 || edit;
      v.enabled = edit && item.Editable != 0;
      if (edit) v.visible = item.Editable != 0;
      if (edit) v.operators = EditDataOperators(kind);
      continue;
    }
    // Outside an edit, fields without a value disappear and the others can only be read.
    if (!edit) {
      v.visible = !item.Value.empty();
      v.enabled = false;
      v.readOnly = true;
      v.hint = EditorMessageText(kNoHintKindMessage);
      continue;
    }
    v.visible = item.Editable != 0 || !item.Value.empty();
    v.enabled = item.Editable != 0;
    // A link field cannot be typed into even when its item is editable; it gets a link button
    // instead.
    v.readOnly = item.Editable == 0 || kind == kFieldLink;
    v.hint = FieldHintMessage(kind);
    v.allowedChars = FieldAllowedChars(kind);
    v.linkButton = kind == kFieldLink && item.Editable != 0;
  }
  return views;
}

void TElementDataEditor::ShowSheet(TDataSheet& sheet, bool edit) {
  // Sets the starting point of an edit. ReadItem compares with Initial and RevertSheet goes back
  // to it, so values must be filled in before this call, or they would count as the user's
  // changes.
  if (edit) {
    for (TDataSheetLink& link : sheet.Links) link.Modified = 0;
    for (TDataSheetItem& item : sheet.Items) {
      item.Initial = item.Value;
      item.Changed = 0;
    }
  }
  std::vector<std::string> labels;
  for (int row = 1; row <= kEditorLabels; ++row) labels.push_back(EditDataLabelText(sheet.LabelIds[static_cast<std::size_t>(row - 1)]));
  // Kept so that RedrawAll draws the items in the mode they were last shown in.
  editShown_ = edit;
  View().ShowSheet(sheet.Title, labels, ItemViews(sheet, edit), edit);
}

void TElementDataEditor::RedrawAll() { View().RedrawItems(ItemViews(ActiveSheet(), editShown_)); }

// Takes one control's text into the sheet. With combos false the operators keep their old values;
// an item whose control gives no text is left alone.
void TElementDataEditor::ReadItem(TDataSheet& sheet, int n, bool combos) {
  if (n < 1 || n > kDataSheetItems) return;
  std::string text;
  const TEditDataControl control = EditDataControlOf(n);
  if (control == TEditDataControl::none || (control == TEditDataControl::combo && !combos)) return;
  if (!View().ControlText(n, combos, text)) return;
  TDataSheetItem& item = sheet.Items[static_cast<std::size_t>(n - 1)];
  item.Value = text.substr(0, kItemTextMax);
  // Blanks at the ends do not make a change: with Initial "250", a typed " 250 " gives 0, although
  // Value keeps the blanks. Typing the old value again clears an earlier mark.
  item.Changed = Trimmed(item.Value) != Trimmed(item.Initial) ? 1 : 0;
}

void TElementDataEditor::RevertSheet(TDataSheet& sheet) {
  for (TDataSheetItem& item : sheet.Items) {
    item.Value = item.Initial;
    item.Changed = 0;
  }
}

void TElementDataEditor::EndUpdate() {
  // An end without a begin is ignored, so the counter cannot fall below zero here.
  if (updating_ == 0) return;
  // Only the outermost end refreshes, and once at most. With updating_ at 2, refreshes asked for
  // sets 3 and 5 lead to a single one, for set 5, at the second call.
  if (--updating_ > 0 || !refreshDeferred_) return;
  refreshDeferred_ = false;
  Refresh(deferredSet_, false);
}

void TElementDataEditor::Refresh(int set, bool reload) {
  if (updating_ > 0) {
    // Reloading is not deferred: the sheets a macro works on stay as they are until it is done.
    refreshDeferred_ = true;
    deferredSet_ = set;
    return;
  }
  // With nothing selected and no valid criteria no sheet is sent, so the window keeps what it
  // showed last.
  const int n = Count(set);
  if (n == 1) {
    View().SetToolButtons(true, true);
    TEntityRecord first;
    if (reload) {
      // Reloading a single element drops the criteria; otherwise they would be shown below in
      // place of the element's own values.
      criteriaValid_ = false;
      if (ReadFirst(set, first)) FillDataSheet(*entity_, first);
    }
    ShowSheet(criteriaValid_ ? *criteria_ : *entity_, false);
  } else if (n > 1) {
    View().SetToolButtons(true, true);
    ShowSheet(*criteria_, false);
  } else if (criteriaValid_) {
    // Criteria can still be edited with nothing selected, but there is no element to change.
    View().SetToolButtons(true, false);
    ShowSheet(*criteria_, false);
  }
  Show();
}

// True only when an edit was confirmed; a refresh, a cancel, an unknown action or a change with no
// readable element gives false. The call does not return until the modal edit ends.
bool TElementDataEditor::Run(int set, int action) {
  if (action == kEditorRefresh) {
    Refresh(set, true);
    return false;
  }
  TEntityRecord first;
  if (action == kEditorCriteria) {
    changeOpen_ = false;
    selectOpen_ = true;
    // A single selected element supplies the first criteria. Once criteria are valid they are
    // kept, and the user goes on from them.
    if (Count(set) == 1 && !criteriaValid_ && ReadFirst(set, first)) FillDataSheet(*criteria_, first);
    ShowSheet(*criteria_, true);
    View().HideWindow();
    const bool ok = View().RunModal(*this);
    selectOpen_ = false;
    if (ok) {
      // Operators are part of the criteria, so the combos are read too; the change edit below
      // reads only the value fields.
      for (int n = 1; n <= kDataSheetItems; ++n) ReadItem(*criteria_, n, true);
      criteriaValid_ = true;
    } else {
      // criteriaValid_ is not touched, so criteria confirmed earlier stay in force after a cancel.
      RevertSheet(*criteria_);
    }
    Refresh(set, false);
    return ok;
  }
  if (action != kEditorChange) return false;
  changeOpen_ = true;
  selectOpen_ = false;
  const int count = Count(set);
  if (count == 0 || !ReadFirst(set, first)) {
    changeOpen_ = false;
    return false;
  }
  FillDataSheet(*entity_, first);
  if (count > 1) {
    // Several elements: the user starts from an empty form, and only what is typed is a change.
    PrepareGroupDataSheet(*entity_, first);
    for (TDataSheetItem& item : entity_->Items) {
      item.Initial.clear();
      item.Value.clear();
      item.Changed = 0;
    }
  }
  ShowSheet(*entity_, true);
  View().HideWindow();
  const bool ok = View().RunModal(*this);
  if (ok) {
    for (int n = 1; n <= kDataSheetItems; ++n) ReadItem(*entity_, n, false);
  }
  changeOpen_ = false;
  if (!ok) {
    // The entity sheet may still hold recomputed or typed values, so it is filled again from the
    // record. With valid criteria there is no reload, because that would drop them.
    Refresh(set, !criteriaValid_);
    return false;
  }
  if (criteriaValid_) {
    // The criteria follow the values just confirmed.
    for (int n = 1; n <= kDataSheetItems; ++n) {
      const TDataSheetItem& changed = entity_->Items[static_cast<std::size_t>(n - 1)];
      // Untouched items leave their criterion as it was. Operators were not read in this edit, so
      // they stay too.
      if (!changed.Changed) continue;
      TDataSheetItem& criterion = criteria_->Items[static_cast<std::size_t>(n - 1)];
      criterion.Value = changed.Value;
      criterion.Changed = 1;
      criterion.Editable = changed.Editable;
    }
  }
  // No reload here: filling the sheet from the record would overwrite the confirmed values that
  // ApplyDataSheetToSet takes from it.
  Refresh(set, false);
  return true;
}

// The item's rule decides which keys it takes, and the key is passed on as the code ApplyItemRule
// expects. False means the key was not used and the sheet was not changed.
bool TElementDataEditor::EditFieldKey(int n, int virtualKey) {
  if (n < 1 || n > kDataSheetItems) return false;
  TDataSheet& sheet = ActiveSheet();
  const std::int16_t rule = sheet.Items[static_cast<std::size_t>(n - 1)].Rule;
  std::int16_t key = -1;
  if (rule == kRuleLink) {
    if (virtualKey == kVkBack) key = 8;
    if (virtualKey == kVkDelete) key = 339;
    if (virtualKey == kVkF1) key = 315;
  } else if (rule >= kRuleText2 && rule <= kRuleGroupText3) {
    // The test above relies on the rule constants from kRuleText2 to kRuleGroupText3 being one
    // unbroken range.
    if (virtualKey == kVkF1) key = 315;
    if (virtualKey == kVkF2) key = 316;
  }
  if (key < 0) return false;
  ApplyItemRule(sheet, n, key);
  RedrawAll();
  return true;
}

// Does the same as Backspace on an item with the link rule, but without looking at the rule first.
void TElementDataEditor::LinkButton(int n) {
  ApplyItemRule(ActiveSheet(), n, 8);
  RedrawAll();
}

void TElementDataEditor::EditExit(int n) {
  if (!Listed(std::begin(kExitItems), std::end(kExitItems), n)) return;
  TDataSheet& sheet = ActiveSheet();
  // Every control is read back before the redraw, so that nothing typed elsewhere is lost.
  for (int item = 1; item <= kDataSheetItems; ++item) ReadItem(sheet, item, true);
  // Key 0 applies the rule for leaving the field. Link items are skipped, as they change through
  // their keys and button.
  if (sheet.Items[static_cast<std::size_t>(n - 1)].Rule != kRuleLink) ApplyItemRule(sheet, n, 0);
  RedrawAll();
}

bool TElementDataEditor::FormKey(int virtualKey) {
  // During a modal edit both keys are left to the view, so Backspace and Tab keep their use in the
  // fields.
  if (ModalOpen()) return false;
  if (virtualKey == kVkBack) {
    postKey(kEditorChangeKey);
    return true;
  }
  if (virtualKey == kVkTab) {
    postKey(kEditorSelectKey);
    return true;
  }
  return false;
}

void TElementDataEditor::CloseQuery() {
  // Closing only posts a key and hides nothing here; during a modal edit it does not even do that.
  if (!ModalOpen()) postKey(kEditorCloseKey);
}

void TElementDataEditor::ChangeClicked() { postKey(kEditorChangeKey); }
void TElementDataEditor::SelectClicked() { postKey(kEditorSelectKey); }

TElementDataEditor& ElementDataEditor() { return Ctx().State<TElementDataEditor>(); }

void ShowElementDataEditor() { ElementDataEditor().Show(); }
void HideElementDataEditor() { ElementDataEditor().Hide(); }
bool RunElementDataEditor(int set, int action) { return ElementDataEditor().Run(set, action); }
void ShowEditDataUserInfo(bool shown) { ElementDataEditor().View().ShowUserInfo(shown); }

void EditDataBeginUpdate() { ElementDataEditor().BeginUpdate(); }
void EditDataEndUpdate() { ElementDataEditor().EndUpdate(); }

int EditDataSelectSet(int kind, int set) {
  TElementDataEditor& editor = ElementDataEditor();
  const int own = editor.MacroSet();
  switch (kind) {
    case kEditDataSelect: {
      const bool valid = set >= 0 && set < kSelectionSetCount;
      // A set number out of range also clears the choice made before, after which count and usable
      // both give 0.
      editor.SetMacroSet(valid ? set : -1);
      return valid ? 1 : 0;
    }
    case kEditDataCount: return own >= 0 ? static_cast<int>(SelectionSetCount(own)) : 0;
    case kEditDataUsable: return own >= 0 && !editor.ModalOpen() ? 1 : 0;
    default: return 0;
  }
}

// Entries follow the row number: out[1] comes from item 1 and out[3] from item 7. out[0] and the
// rows past count stay 0. Since count is limited to 13, out needs at least 14 entries.
void ReadDataSheetValues(TDataSheetValues& out, int count) {
  constexpr int kOperatorItems[] = {1, 4, 7, 9, 11, 13, 15, 17, 19, 22, 25, 28, 31};
  out.fill(0);
  const TDataSheet& criteria = ElementDataEditor().CriteriaSheet();
  count = std::clamp(count, 0, static_cast<int>(std::size(kOperatorItems)));
  for (int row = 1; row <= count; ++row)
    out[static_cast<std::size_t>(row)] =
        ParseCompareOperator(GetDataSheetItemValue(criteria, kOperatorItems[row - 1]));
}

// Returns how many elements were written. Members that cannot be read, or are of a type not
// handled below, are passed over and not counted.
int ApplyDataSheetToSet(int set) {
  if (set < 0 || set >= kSelectionSetCount) return 0;
  const TDataSheet& sheet = ElementDataEditor().EntitySheet();
  // The members are taken first: an update rewrites records, and the walk stays on the set as it was.
  std::vector<TEntityAddress> members;
  TSelectionCursor cursor;
  // The walk stops at the end of the set or once it has as many members as the set counts,
  // whichever comes first.
  for (TEntityAddress at = FirstSelectionMember(set, cursor);
       !IsNilAddress(at) && members.size() < static_cast<std::size_t>(SelectionSetCount(set));
       at = NextSelectionMember(cursor))
    members.push_back(at);
  int written = 0;
  for (const TEntityAddress at : members) {
    TEntityRecord e;
    if (!ReadMember(at, e)) continue;
    switch (e.type) {
      case TEntityType::wall:
        // The order matters: the erase has to work from the record as read, the drawing from the
        // record as updated.
        EraseWall(e);
        UpdateWallFromSheet(e, sheet);
        DrawWall(e);
        ++written;
        break;
      case TEntityType::wallOpen:
        EraseWall(e);
        if (UpdateOpeningFromSheet(e, sheet, false, TVec3{})) ++written;
        // Drawn again even when the update returned false, because the opening has already been
        // erased; only the count depends on the result.
        DrawWall(e);
        break;
      case TEntityType::polyline:
        // Other polylines are left before the erase, so they stay on the screen as they are.
        if (e.Typ < 1 || e.Typ > 3) break;
        EraseWall(e);
        if (e.Typ == 1) UpdateRoomPolylineFromSheet(e, sheet, false, TVec3{});
        if (e.Typ == 2) UpdateSlabPolylineFromSheet(e, sheet);
        if (e.Typ == 3) UpdateSectionPolylineFromSheet(e, sheet);
        DrawWall(e);
        ++written;
        break;
      default: break;
    }
  }
  return written;
}

void TScriptedEditDataView::ShowSheet(const std::string& c, const std::vector<std::string>& l,
                                      const std::vector<TEditDataItemView>& items, bool e) {
  caption = c;
  labels = l;
  items_ = items;
  edit = e;
}

// Each run uses up one script entry; with none left the edit counts as cancelled. Texts are
// entered in the order given, and leaving a field can recompute other items, so that order can
// affect the outcome.
bool TScriptedEditDataView::RunModal(TElementDataEditor& editor) {
  ++modalRuns;
  if (script.empty()) return false;
  const TEditDataScript entry = script.front();
  script.pop_front();
  for (const auto& [n, text] : entry.typed) {
    if (n < 1 || n > kDataSheetItems) continue;
    items_[static_cast<std::size_t>(n - 1)].text = text;
    // Leaving the field as the user's next Tab would.
    if (EditDataControlOf(n) == TEditDataControl::edit) editor.EditExit(n);
  }
  return entry.ok;
}

bool TScriptedEditDataView::ControlText(int n, bool combos, std::string& text) {
  // The limit is the number of items last shown, so there is nothing to read while no sheet has
  // been shown.
  if (n < 1 || n > static_cast<int>(items_.size())) return false;
  const TEditDataControl control = EditDataControlOf(n);
  if (control == TEditDataControl::none || (control == TEditDataControl::combo && !combos)) return false;
  text = items_[static_cast<std::size_t>(n - 1)].text;
  return true;
}

}  // namespace kv
