#pragma once
// A new drawing with the undo journals ready, for the tests of the journal, the entity journal and
// the journalled edits: the drawing fixture's layers, both journals empty with their spill files
// made in the private folder, and recording fakes of the info line, the display and the undo
// buttons (instance number 7). Message texts read "{n}".
//
//   kv::testing::TUndoFixture u(2);
//   BeginUndoStep(); ... EndUndoStep(Msg(3279));
//   Undo();
//   EXPECT_EQ(u.LastInfo(), "{6348}{6349}{3279}{6350}{6352}");
#include <string>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/random_edits.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/files/file_dos.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/message_numbers.h"

namespace kv::testing {

// The random edits journalled as an editing command journals them, one undo step each.
class TJournalledEdits : public TEditOperations {
 public:
  void BeginStep(const TEditStep&) override { BeginUndoStep(); }
  void EndStep(const TEditStep&, bool) override { EndUndoStep(Msg(3279)); }
  void Added(TEntityRecord& r) override { JournalEntityCreated(r); }
  bool Move(TEntityRecord& r, const TVec3& v) override {
    JournalEntityMoved(r, v);
    return MoveEntity(r, v) && UpdateEntity(r);
  }
  void BeforeChange(TEntityRecord& r) override { JournalEntityChanged(r); }
  bool Remove(TEntityRecord& r) override {
    JournalEntityDeleted(r);
    return DeleteEntity(r);
  }
};

class TUndoFixture : public TDrawingFixture {
 public:
  explicit TUndoFixture(int layerCount = 2) : TDrawingFixture(layerCount) {
    ready = InitUndoJournals();
    ClearUndoJournals();
  }
  ~TUndoFixture() { CloseUndoJournals(); }

  // The texts shown on the info line, in order.
  std::vector<std::string> Infos() const {
    std::vector<std::string> texts;
    for (const std::string& call : status.calls) {
      if (call.rfind("info ", 0) == 0) texts.push_back(call.substr(5));
    }
    return texts;
  }
  std::string LastInfo() const {
    const std::vector<std::string> texts = Infos();
    return texts.empty() ? std::string() : texts.back();
  }
  bool Shown(const std::string& text) const {
    for (const std::string& info : Infos()) {
      if (info == text) return true;
    }
    return false;
  }
  // The system path of a journal's spill file.
  static std::string SpillFile(TJournalWhich which) { return OemNameToSystem(UndoJournal(which).fileName.View()); }

  bool ready = false;
  FakeStatus status;
  FakeInfoLine infoLine;
  FakeEditDisplay display;
  FakeUndoShell shell;
};

// Makes the journal the read side while the object lives (the other one takes the appends).
class TReadFrom {
 public:
  explicit TReadFrom(TJournalWhich which) : kept_(JournalDirection()) {
    JournalDirection() = which == TJournalWhich::undo ? 0 : 1;
  }
  ~TReadFrom() { JournalDirection() = kept_; }
  TReadFrom(const TReadFrom&) = delete;
  TReadFrom& operator=(const TReadFrom&) = delete;

 private:
  std::uint8_t kept_;
};

}  // namespace kv::testing
