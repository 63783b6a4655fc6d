#pragma once
// The form of missing references (TXRefOrphan) as the core holds it: every reference whose file
// was not found, at any depth, as a row; the selected rows are pointed to another folder, or
// deleted. A top-level reference is erased and deleted in an undo step; a nested one lives in the
// copy of the drawing that holds it and is not the drawing's to delete, so the user is told so.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;

inline constexpr std::int16_t kNestedXrefNotDeletable = Msg(6841);

struct TXrefOrphanRow {
  std::string text;
  TRecordStore* store = nullptr;  // the store holding the entity: the drawing's, or a reference's
  TEntityAddress entity;
  bool nested = false;
};

class TXrefOrphans {
 public:
  // Lists the missing references in walk order; refused (cyclic) ones are not listed.
  void Fill();
  const std::vector<TXrefOrphanRow>& Rows() const { return rows_; }
  // Relinks the selected rows from the folder (OEM, ending in a separator), draws the drawing
  // again and lists anew.
  void Repath(const std::vector<int>& rows, const std::string& folder);
  // Deletes the selected top-level rows in one undo step; a nested row gets the info message.
  void Delete(const std::vector<int>& rows);

 private:
  std::vector<TXrefOrphanRow> rows_;
};

// The folder the repath starts in and falls back to when the dialog is cancelled: the drawings
// folder, with a trailing separator.
std::string OrphanRepathFolder();

}  // namespace kv
