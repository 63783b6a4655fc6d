#pragma once
// The reference-drawing manager (TXRefMgr) as the core holds it: the loaded references as rows,
// the four action lists (refresh, reload, delete, bind) that rows are moved into, and per row the
// shown layers and the override display as the user edits them. Apply runs it all: the rows left
// in the list get their layers and display written, then the queued actions run. The Qt form
// (xref_manager_qt) only draws this state and forwards its clicks.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/store/entity_address.h"
#include "display/ports/files.h"

namespace kv {

// One layer of a referenced drawing: shown when listed, as found and as edited.
struct TXrefLayerRow {
  std::string name;  // the 8-character name, trimmed
  bool initialShown = false;
  bool shown = false;
};

// One loaded reference drawing.
struct TXrefItem {
  TEntityAddress entity;
  std::string text;  // its VX-XREF in upper case, "(n)" after a repeated one
  TXrefDisplayAttributes initial, edited;
  std::vector<TXrefLayerRow> layers;
};

enum class TXrefAction : int { refresh = 0, reload = 1, remove = 2, bind = 3 };

// The manager's highlight fields kept between its openings: the override shown in the form's
// controls and the line-type spacing of its edit.
struct TXrefManagerMemory {
  bool highlight = false;
  std::int16_t colour = 0;
  std::int16_t lineType = 0;
  float spacing = 384;
};
TXrefManagerMemory& XrefManagerMemory();

class TXrefManager {
 public:
  // Lists the loaded references anew and empties the action lists. A reference whose file has
  // gone since it loaded is set to not loaded and reported once, after the walk.
  void Fill();
  const std::vector<TXrefItem>& Rows() const { return rows_; }
  const std::vector<TXrefItem>& Queued(TXrefAction action) const { return queued_[static_cast<int>(action)]; }

  // The rows selected in the list: one makes its item current, any other count leaves none.
  void Select(const std::vector<int>& rows);
  // The current row, -1 none.
  int Current() const { return current_; }
  const TXrefItem* CurrentItem() const;

  // The current item's layer shown or not.
  void SetLayerShown(int layer, bool shown);
  // The current item's override display; the spacing only when the text parses as a length.
  void SetHighlight(bool on, std::int16_t colour, std::int16_t lineType, std::optional<float> spacing);

  // Moves the rows from the list into the action's list, and back.
  void Queue(TXrefAction action, const std::vector<int>& rows);
  void Unqueue(TXrefAction action, const std::vector<int>& rows);

  // Runs what the form holds; the list is filled again after.
  void Apply();

 private:
  std::vector<TXrefItem> rows_;
  std::array<std::vector<TXrefItem>, 4> queued_;
  int current_ = -1;
};

// The form, made by the program's user interface; nullptr runs nothing (an unattended run).
class TXrefManagerView {
 public:
  virtual ~TXrefManagerView() = default;
  virtual void ShowModal(TXrefManager& manager) = 0;
};

}  // namespace kv
