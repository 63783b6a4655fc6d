/*
 * Shows a Paradox table in a text window, one row for each index entry, and lets the user scroll,
 * sort, search and change it as far as the capability bits allow. BrowseParadoxTable opens the
 * table with its index, picks the starting record, hands control to TBrowser::Run and then returns
 * the record under the cursor through its reference parameters. Run alternates between drawing and
 * acting on one key. Whatever changes the index must be followed by Recount, because drawing and
 * moving work on a copied list of entries. The field protection flags live in the context, outside
 * the browser object.
 */
#include "catalogue/paradox/paradox_browser.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "catalogue/paradox/keyed_access.h"
#include "foundation/core/context.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "output/hardcopy/hardcopy_key.h"
#include "shell/console/crt_text.h"

namespace kv {

namespace {

using platform::paradox::AppendParadoxRecord;
using platform::paradox::CopyParadoxRecord;
using platform::paradox::DeleteParadoxRecord;
using platform::paradox::DetectParadoxVersion;
using platform::paradox::FirstParadoxField;
using platform::paradox::NextParadoxField;
using platform::paradox::ParadoxRecordPosition;
using platform::paradox::PreviousParadoxField;
using platform::paradox::ReadParadoxValue;
using platform::paradox::SelectParadoxField;
using platform::paradox::TParadoxResult;
using platform::paradox::WithdrawLastParadoxRecord;
using platform::paradox::WriteParadoxValue;

constexpr std::int16_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32;
// Extended keys are 256 plus the PC scan code, 256 + 71 for Home, so they cannot clash with a
// character code.
constexpr std::int16_t kShiftTab = 271, kHome = 327, kUp = 328, kPgUp = 329, kLeft = 331, kRight = 333, kEnd = 335;
constexpr std::int16_t kDown = 336, kPgDn = 337, kIns = 338, kDel = 339, kCtrlPgDn = 374, kCtrlPgUp = 388;
constexpr std::int16_t kF1 = 315, kF10 = 324, kHardcopyKey = 422;
constexpr std::uint8_t kColumnSeparator = 179;
// Protection flags are indexed by field number from 1, so index 50 is the last one set or tested
// here.
constexpr int kMaxProtectedFields = 50;

struct TProtectionState {
  TParadoxProtection p;
};

TParadoxProtection& Protection() { return Ctx().State<TProtectionState>().p; }

// Makes a cell of exactly the given width, so that columns line up and old screen text is covered:
// "abcdef" at width 4 gives "abcd", and "ab" gives "ab" and two blanks. NULs become blanks.
std::string Shown(std::string text, std::size_t width) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  text.resize(width, ' ');
  return text;
}

std::string WithoutLeadingPadding(std::string text) {
  std::size_t a = 0;
  while (a < text.size() && (text[a] == '\0' || text[a] == ' ')) ++a;
  return text.substr(a);
}

bool IsNumberType(std::uint8_t type) {
  return type == platform::paradox::kParadoxShort || type == platform::paradox::kParadoxMoney ||
         type == platform::paradox::kParadoxNumber || type == platform::paradox::kParadoxMoney8;
}

// A key from the input; none left (the program closing, or a script run out) counts as Esc, so
// that no dialog waits for ever.
std::int16_t DialogKey() {
  const std::int16_t key = InputEventPort().ReadKey();
  return key == 0 ? kEsc : key;
}

// Codes outside 1 to 255 pass unchanged, because toupper is defined only for character values and
// extended keys lie above them.
int UpperKey(std::int16_t key) { return key > 0 && key < 256 ? std::toupper(key) : key; }

// Takes the expected letter from the message text, so the answer keys follow the wording of the
// messages. An empty message matches no key.
bool IsFirstLetterOf(std::int16_t key, int message) {
  const std::string text = MessageText(message);
  return !text.empty() && UpperKey(key) == std::toupper(static_cast<unsigned char>(text[0]));
}

// Writes a text into a window cell by cell, so that no character of a value is read as a
// highlight switch.
void PutText(const TTextWindow& w, int x, int y, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    TextWindowWriteAt(w, x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]));
  }
}

// One browser run.
class TBrowser {
 public:
  TBrowser(std::uint16_t capabilities, bool dim) : caps_(capabilities), dim_(dim) {}

  TParadoxTable t;
  TTextWindow grid;
  // Which of the index's two orders the list follows. It is 1 unless browsing starts from a key
  // text, which is looked up in order 0.
  int listKey = 1;
  std::vector<std::int16_t> list;  // the entries shown, in index order
  int current = 0;                 // into list
  int top = 0;                     // first visible, into list
  int hscroll = 0;

  // Collects the fields by stepping exactly fieldCount times; the result of the step is not
  // needed, as the count ends the walk. The list is built anew on each call, so it still fits
  // after a switch to another table.
  std::vector<TParadoxField> Fields() {
    std::vector<TParadoxField> fields;
    TParadoxField c;
    if (!FirstParadoxField(t.table, c)) return fields;
    for (int i = 0; i < t.table.fieldCount; ++i) {
      fields.push_back(c);
      NextParadoxField(t.table, c);
    }
    return fields;
  }

  int RecordRows() const { return grid.y2 - grid.y1 - 2; }
  int VisibleWidth() const { return grid.x2 - grid.x1 - 1; }

  // Copies the index entries of the current order into list and brings cursor and view back into
  // range. It must run after a change to the index, the sort field or the suspend flag, since list
  // does not follow them by itself.
  void Recount() {
    list.clear();
    TParadoxIndexPos pos{0, static_cast<std::int16_t>(listKey)};
    for (bool more = FirstIndexEntry(t, pos); more; more = NextIndexEntry(t, pos)) list.push_back(pos.entry);
    // An empty list gives current 0, which is then no valid position; HasRecord or CurrentRecord
    // has to be asked before it is used.
    current = std::clamp(current, 0, std::max(0, static_cast<int>(list.size()) - 1));
    top = std::clamp(top, 0, current);
    // Scrolls just far enough to show the cursor: with 20 rows, top 3 and current 25, top becomes
    // 6.
    if (current - top >= RecordRows()) top = current - RecordRows() + 1;
  }

  bool HasRecord() const { return !list.empty(); }

  // False both for an empty list and for an entry that leads to no record.
  bool CurrentRecord(TParadoxRecordPos& pos) const {
    if (list.empty()) return false;
    return IndexEntryRecord(t, {list[static_cast<std::size_t>(current)], static_cast<std::int16_t>(listKey)}, pos);
  }

  // An entry without a record still gets a full row of blank cells and separators, so it can be
  // seen and selected.
  std::string RowText(std::int16_t entry) {
    std::string row;
    TParadoxRecordPos pos;
    const bool valid = IndexEntryRecord(t, {entry, static_cast<std::int16_t>(listKey)}, pos);
    for (const TParadoxField& f : Fields()) {
      const int width = ParadoxColumnWidth(f);
      std::string value;
      if (valid) {
        // Each read works on its own copy of the position, so nothing it does there carries over
        // to the next field.
        TParadoxRecordPos at = pos;
        value = ReadParadoxValue(t.table, at, f, width);
      }
      row += Shown(value, static_cast<std::size_t>(width));
      row.push_back(static_cast<char>(kColumnSeparator));
    }
    return row;
  }

  std::string HeaderText() {
    std::string row;
    for (const TParadoxField& f : Fields()) {
      row += Shown(f.name, static_cast<std::size_t>(ParadoxColumnWidth(f)));
      row.push_back(static_cast<char>(kColumnSeparator));
    }
    return row;
  }

  // Offsets of the columns within a row, with the total width as an extra last element. Widths 8
  // and 10 give 0, 9 and 20, one column being added for each separator.
  std::vector<int> ColumnStarts() {
    std::vector<int> starts;
    int at = 0;
    for (const TParadoxField& f : Fields()) {
      starts.push_back(at);
      at += ParadoxColumnWidth(f) + 1;
    }
    starts.push_back(at);
    return starts;
  }

  int TotalWidth() { return ColumnStarts().back(); }

  void Draw() {
    const int width = VisibleWidth();
    // Takes the part of a row that is scrolled into view and pads it to the window width. A row
    // that ends left of the view becomes blanks, which wipe what stood there before.
    auto cut = [&](const std::string& row) {
      std::string s = hscroll < static_cast<int>(row.size()) ? row.substr(static_cast<std::size_t>(hscroll)) : "";
      s.resize(static_cast<std::size_t>(width), ' ');
      return s;
    };
    SetCrtColorScheme(kCrtSchemeNormal);
    PutText(grid, 1, 1, cut(HeaderText()));
    for (int r = 0; r < RecordRows(); ++r) {
      const int i = top + r;
      // The HasRecord test keeps the first row from being highlighted in an empty table, where
      // current is 0 too.
      SetCrtColorScheme(i == current && HasRecord() ? kCrtSchemeSelection : kCrtSchemeNormal);
      const std::string text = i < static_cast<int>(list.size()) ? RowText(list[static_cast<std::size_t>(i)]) : "";
      PutText(grid, 1, 2 + r, cut(text));
    }
    SetCrtColorScheme(kCrtSchemeNormal);
    DrawScrollBars();
  }

  // Draws the bars over the right and bottom frame lines. Coordinates count from 1 inside the
  // frame, so x2 - x1 is the right border itself. The plain frame is put back first, as an earlier
  // drawing may have left a bar that is no longer needed.
  void DrawScrollBars() {
    const int rows = grid.y2 - grid.y1 - 1;
    const int n = static_cast<int>(list.size());
    const std::uint8_t vFrame = grid.doubleFrame ? 186 : 179, hFrame = grid.doubleFrame ? 205 : 196;
    for (int y = 1; y <= rows; ++y) TextWindowWriteAt(grid, grid.x2 - grid.x1, y, vFrame);
    if (n > RecordRows()) {
      const int track = rows - 2;
      for (int y = 2; y < rows; ++y) TextWindowWriteAt(grid, grid.x2 - grid.x1, y, 176);
      // In the full grid the track has 19 cells. With 100 records the thumb is 19 * 20 / 100 = 3
      // cells; at top 0 it starts at cell 2, and at the last top, 80, it starts at 18 and ends at
      // 20.
      const int thumb = std::max(1, track * RecordRows() / n);
      const int start = 2 + (track - thumb) * top / std::max(1, n - RecordRows());
      for (int y = start; y < start + thumb && y < rows; ++y) TextWindowWriteAt(grid, grid.x2 - grid.x1, y, 178);
    }
    // The end cells differ from the frame only when there is more to see in that direction.
    TextWindowWriteAt(grid, grid.x2 - grid.x1, 1, top > 0 ? 30 : vFrame);
    TextWindowWriteAt(grid, grid.x2 - grid.x1, rows, top + RecordRows() < n ? 31 : vFrame);
    const int cols = grid.x2 - grid.x1 - 1;
    for (int x = 1; x <= cols; ++x) TextWindowWriteAt(grid, x, grid.y2 - grid.y1, hFrame);
    TextWindowWriteAt(grid, 1, grid.y2 - grid.y1, hscroll > 0 ? 17 : hFrame);
    TextWindowWriteAt(grid, cols, grid.y2 - grid.y1, hscroll + VisibleWidth() < TotalWidth() ? 16 : hFrame);
  }

  // Puts the cursor on a record and, where possible, on the given screen row: entry 30 on row 5
  // gives top 25, while entry 3 on row 5 gives top 0. The search is linear because the list is in
  // index order, not by record number. A record that is not listed leaves cursor and view as they
  // were.
  void PositionAt(std::int16_t recordNumber, int row) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      TParadoxRecordPos pos;
      if (IndexEntryRecord(t, {list[i], static_cast<std::int16_t>(listKey)}, pos) && pos.number == recordNumber) {
        current = static_cast<int>(i);
        top = std::max(0, current - std::clamp(row, 0, RecordRows() - 1));
        return;
      }
    }
  }

  // The 11 blanks are as long as " SUPERVISOR" and so overwrite it when the mode is switched off.
  void Caption() { SetCrtCaption(t.suspend ? " SUPERVISOR" : std::string(11, ' ')); }

  // The record as a form of names and values; ends on Esc or the first letter of yes or no.
  std::int16_t ShowRecord(const TParadoxRecordPos& record, int titleMessage) {
    const std::vector<TParadoxField> fields = Fields();
    int widest = 0;
    for (const TParadoxField& f : fields) widest = std::max(widest, ParadoxColumnWidth(f));
    const int n = std::min(static_cast<int>(fields.size()), 19);
    const std::string title = MessageText(titleMessage);
    // The width starts from at least 26, so the value part, w - 26, cannot become negative below.
    int w = std::min(widest + 26, 76);
    w = std::max(w, static_cast<int>(title.size()) + 4);
    w = std::min(w, 78);
    const int x1 = std::max(1, 39 - w / 2), y1 = 12 - n / 2;
    TTextWindow form;
    InitTextWindow(form, x1, y1, std::min(80, x1 + w + 1), y1 + n + 1, title, 0, true, 0);
    OpenTextWindow(form, true);
    int first = 0;
    std::int16_t key = 0;
    for (;;) {
      for (int r = 0; r < n; ++r) {
        const TParadoxField& f = fields[static_cast<std::size_t>(first + r)];
        TParadoxRecordPos at = record;
        const std::string value = WithoutLeadingPadding(ReadParadoxValue(t.table, at, f, ParadoxColumnWidth(f)));
        PutText(form, 1, 1 + r, Shown(f.name, 25) + Shown(value, static_cast<std::size_t>(w - 26)));
      }
      key = DialogKey();
      if (key == kEsc || IsFirstLetterOf(key, kParadoxYesMessage) || IsFirstLetterOf(key, kParadoxNoMessage)) break;
      // The view stops when the last field is on the bottom line, which keeps first + r inside
      // fields.
      if (key == kDown && first + n < static_cast<int>(fields.size())) ++first;
      if (key == kUp && first > 0) --first;
    }
    CloseTextWindow(form);
    return key;
  }

  // Holds the message until Esc. Exhausted input counts as Esc in DialogKey, so the wait ends then
  // too.
  void ErrorWindow(int x1, int y1, int x2, int y2, int message) {
    TTextWindow w;
    InitTextWindow(w, x1, y1, x2, y2, "", 0, true, 0);
    OpenTextWindow(w, true);
    WriteInTextWindow(w, 2, 1, MessageText(message));
    while (DialogKey() != kEsc) {
    }
    CloseTextWindow(w);
  }

  // With protection on, the field just before "Kataster" decides whether field 2 is locked: "J"
  // locks it, any other value frees it. A table without such a field leaves the flag as it is.
  void ApplyKatasterRule(const TParadoxRecordPos& record) {
    TParadoxProtection& p = Protection();
    if (!p.kataster) return;
    TParadoxField cursor;
    if (!platform::paradox::FindParadoxField(t.table, cursor, "Kataster")) return;
    if (!PreviousParadoxField(t.table, cursor)) return;  // the first field: the flag stays
    TParadoxRecordPos at = record;
    p.field[2] = ReadParadoxValue(t.table, at, cursor, 255) == "J";
  }

  // The record form of insert and edit: 27 or F10.
  std::int16_t EditForm(const TParadoxRecordPos& record, int titleMessage) {
    // Accepted values go straight into the given record, field by field. The callers therefore
    // pass an appended record, which they can withdraw after Esc.
    const std::vector<TParadoxField> fields = Fields();
    int widest = 0;
    for (const TParadoxField& f : fields) widest = std::max(widest, ParadoxColumnWidth(f));
    const int w = std::min(widest, 48);
    const int n = std::min(static_cast<int>(fields.size()), 18);
    WriteCrtStatusLine(MessageText(1941) + MessageText(1943) + MessageText(1942));
    TTextWindow form;
    const int y1 = 12 - (n + 1) / 2;
    InitTextWindow(form, 25 - w / 2, y1, 55 + w / 2, y1 + n + 1, MessageText(titleMessage), 0, true, 0);
    OpenTextWindow(form, true);
    // Names fill the first 27 columns and values start at column 28. At the largest w, 48, the
    // form spans columns 1 to 79 and leaves 50 for the value.
    const int valueWidth = std::max(1, form.x2 - form.x1 - 28);
    TParadoxProtection& p = Protection();
    ApplyKatasterRule(record);
    int field = 0, first = 0;
    std::int16_t key = 0;
    for (;;) {
      for (int r = 0; r < n; ++r) {
        const TParadoxField& f = fields[static_cast<std::size_t>(first + r)];
        TParadoxRecordPos at = record;
        std::string value = WithoutLeadingPadding(ReadParadoxValue(t.table, at, f, 255));
        PutText(form, 1, 1 + r, Shown(f.name, 27) + Shown(value, static_cast<std::size_t>(valueWidth)));
      }
      const TParadoxField& f = fields[static_cast<std::size_t>(field)];
      const int row = 1 + field - first;
      // Fields count from 0 here but from 1 in the flags. The limit is tested before the flag is
      // read, so fields past the fiftieth are never locked.
      const bool locked = p.kataster && field + 1 <= kMaxProtectedFields && p.field[field + 1];
      if (locked) {
        // A locked field only waits for a key, so the user can still move past it, accept the form
        // or leave it.
        key = DialogKey();
      } else {
        TParadoxRecordPos at = record;
        TShortString text(WithoutLeadingPadding(ReadParadoxValue(t.table, at, f, 255)));
        std::string allowedText;
        if (f.type == platform::paradox::kParadoxAlpha) {
          allowedText = MessageText(2362) + MessageText(2363) + MessageText(2098);
        } else if (f.type == platform::paradox::kParadoxDate) {
          allowedText = "1234567890.";
        } else {
          allowedText = MessageText(2364);
        }
        const TShortString allowed(allowedText);
        TLineEdit edit;
        InitLineEdit(edit, form, 28, 28 + valueWidth, row, text, allowed, 1, 1, std::min<int>(f.size ? f.size : 255, 255));
        // Numbers and dates are edited as text, so their limits are fixed lengths rather than the
        // field's size.
        if (IsNumberType(f.type)) edit.maxLength = 20;
        if (f.type == platform::paradox::kParadoxDate) edit.maxLength = 10;
        key = TextWindowEditLine(edit);
        std::string value = text.Str();
        if (p.kataster && row == 14) {
          if (value == "j") value = "J";
          if (value == "n") value = "N";
        }
        if (IsNumberType(f.type)) {
          // Commas are dropped before the number is tested and stored: "1,234.50" becomes
          // "1234.50".
          value.erase(std::remove(value.begin(), value.end(), ','), value.end());
          value = WithoutLeadingPadding(value);
          while (!value.empty() && value.back() == '\0') value.pop_back();
          double ignored = 0;
          const bool reads = !value.empty() && std::sscanf(value.c_str(), "%lf", &ignored) == 1;
          // Numeric input must begin with a readable number, so an empty entry is refused as well.
          // The loop then starts over on the same field, with its stored value read back from the
          // record. Esc is let through so that the form can always be left.
          if (key != kEsc && !reads) {
            ErrorWindow(28, 12, 52, 14, 1945);
            continue;
          }
        }
        // The value is stored for every key except Esc, F10 included, so the duplicate check below
        // sees the last field's new value. The lock rule is applied again because this value may
        // be the one it depends on.
        if (key != kEsc) WriteParadoxValue(t.table, record, f, value);
        ApplyKatasterRule(record);
      }
      if (key == kEsc) break;
      if (key == kF10) {
        TParadoxIndexPos other;
        // The record being edited is not in the index at this point: Insert adds it after the form
        // and Edit has taken it out. An entry found in order 0 therefore belongs to another
        // record. The suspend flag is raised for this lookup only and then put back, so the user's
        // view does not change.
        const bool wasSuspended = t.suspend;
        t.suspend = true;
        const bool duplicate = FindIndexEntryByRecord(t, record, 0, other);
        t.suspend = wasSuspended;
        if (!duplicate) break;
        ErrorWindow(15, 12, 66, 14, 1944);
        continue;
      }
      if (key == kTab || key == kEnter || key == kDown) {
        if (field + 1 < static_cast<int>(fields.size())) ++field;
      } else if (key == kShiftTab || key == kUp) {
        if (field > 0) --field;
      }
      // Keeps the active field in view: with 18 lines, moving to field index 18 sets first to 1.
      if (field < first) first = field;
      if (field >= first + n) first = field - n + 1;
    }
    CloseTextWindow(form);
    return key;
  }

  // The record is appended before the form opens, because the form edits records in the table.
  // Until the user accepts, the index knows nothing of it, so Esc needs only to withdraw the last
  // record.
  void Insert() {
    TParadoxRecordPos fresh, cur;
    const bool haveCurrent = CurrentRecord(cur);
    const TParadoxResult appended = AppendParadoxRecord(t.table, fresh);
    if (appended != TParadoxResult::kOk) {
      if (appended == TParadoxResult::kTableFull) WriteCrtStatusLine(MessageText(kParadoxTableFullMessage));
      return;
    }
    // A new record starts as a copy of the one under the cursor, ready to be altered.
    if (haveCurrent) CopyParadoxRecord(t.table, cur, fresh);
    if (EditForm(fresh, 1939) == kEsc) {
      WithdrawLastParadoxRecord(t.table);
      return;
    }
    AddRecordToIndex(t, fresh);
    Recount();
    PositionAt(fresh.number, current - top);
  }

  // Edits a scratch copy at the end of the table, so the original stays untouched until the form
  // is accepted. The record is taken out of the index meanwhile; otherwise the duplicate check
  // would find the record itself.
  void Edit() {
    TParadoxRecordPos r, scratch;
    if (!CurrentRecord(r)) return;
    // Both entry lists and their count are saved before the record is removed, so that Esc can
    // restore the exact order, including that of entries with equal keys.
    const std::vector<std::uint16_t> saved[2] = {t.entries[0], t.entries[1]};
    const std::int16_t savedCount = t.count;
    if (AppendParadoxRecord(t.table, scratch) != TParadoxResult::kOk) return;
    CopyParadoxRecord(t.table, r, scratch);
    RemoveRecordFromIndex(t, r.number);
    const std::int16_t key = EditForm(scratch, 1940);
    // The copy back must come before the withdrawal, which removes the scratch record.
    if (key != kEsc) CopyParadoxRecord(t.table, scratch, r);
    WithdrawLastParadoxRecord(t.table);
    if (key == kEsc) {
      // The index as it was, entry for entry.
      t.entries[0] = saved[0];
      t.entries[1] = saved[1];
      t.count = savedCount;
      SaveParadoxIndex(t);
    } else {
      AddRecordToIndex(t, r);
    }
    // The screen row is taken before Recount, which may move both current and top.
    const int row = current - top;
    Recount();
    PositionAt(r.number, row);
  }

  void Delete() {
    TParadoxRecordPos r;
    if (list.empty()) return;
    const TParadoxIndexPos entry{list[static_cast<std::size_t>(current)], static_cast<std::int16_t>(listKey)};
    const bool valid = IndexEntryRecord(t, entry, r);
    if (!valid) {
      // An entry without its record (seen in the SUPERVISOR view): shown, nothing deleted.
      TParadoxRecordPos none;
      ShowRecord(none, 1956);
      return;
    }
    // Only the first letter of yes goes on; no and Esc both leave the record alone.
    const std::int16_t answer = ShowRecord(r, 1955);
    if (!IsFirstLetterOf(answer, kParadoxYesMessage)) return;
    // The last number is read before the deletion changes the count. The index is told of it
    // unless that very record was deleted: of 10 records, deleting number 4 passes 10 and deleting
    // number 10 passes 0.
    const std::int16_t last = t.table.recordCount;
    if (DeleteParadoxRecord(t.table, r) != TParadoxResult::kOk) return;
    RemoveRecordFromIndex(t, r.number, last != r.number ? last : 0);
    Recount();
    // Avoids an empty bottom row: with 20 rows and top 10, a list that shrinks from 30 to 29 moves
    // top to 9.
    if (top > 0 && top + RecordRows() > static_cast<int>(list.size())) --top;
    ClearTextWindow(grid);
  }

  // The field chooser: 13 or 27; the cursor on the field shown last.
  std::int16_t ChooseField(TParadoxField& chosen, int titleMessage) {
    const std::vector<TParadoxField> fields = Fields();
    const int n = std::min(static_cast<int>(fields.size()), 20);
    TTextWindow w;
    const int y1 = 12 - (n + 1) / 2;
    InitTextWindow(w, 26, y1, 53, y1 + n + 1, MessageText(titleMessage), 0, true, 0);
    OpenTextWindow(w, true);
    int at = 0, first = 0;
    std::int16_t key = 0;
    for (;;) {
      for (int r = 0; r < n; ++r) {
        SetCrtColorScheme(first + r == at ? kCrtSchemeSelection : kCrtSchemeNormal);
        PutText(w, 1, 1 + r, Shown(fields[static_cast<std::size_t>(first + r)].name, 26));
      }
      SetCrtColorScheme(kCrtSchemeNormal);
      key = DialogKey();
      if (key == kEnter || key == kEsc) break;
      if (key == kDown && at + 1 < static_cast<int>(fields.size())) ++at;
      if (key == kUp && at > 0) --at;
      if (at < first) first = at;
      if (at >= first + n) first = at - n + 1;
    }
    CloseTextWindow(w);
    // The field is handed back after Esc as well, so callers have to look at the returned key
    // before they use it.
    chosen = fields[static_cast<std::size_t>(at)];
    return key;
  }

  // Replaces the field behind order 1 and reads the entries again. The cursor keeps its place in
  // the list, not its record.
  void ChooseSort() {
    TParadoxField chosen;
    if (ChooseField(chosen, 1962) != kEnter) return;
    SetIndexKey1(t, chosen);
    Recount();
    ClearTextWindow(grid);
  }

  void Search() {
    TParadoxField chosen;
    const std::int16_t how = ChooseField(chosen, 1951);
    std::vector<TParadoxField> searched;
    std::string title;
    if (how == kEnter) {
      searched.push_back(chosen);
      title = MessageText(1952) + chosen.name + " ";
    } else {
      // Leaving the chooser with Esc does not cancel the search but widens it to all fields; Esc
      // in the text input below cancels it.
      searched = Fields();
      title = MessageText(1946);
    }
    TTextWindow input;
    InitTextWindow(input, 20, 12, 61, 14, title, 0, true, 0);
    OpenTextWindow(input, true);
    TShortString text;
    const TShortString allowed(MessageText(2362) + MessageText(2363) + MessageText(2098));
    TLineEdit edit;
    InitLineEdit(edit, input, 1, 41, 1, text, allowed, 1, 1, 40);
    const std::int16_t key = TextWindowEditLine(edit);
    CloseTextWindow(input);
    if (key != kEnter) return;
    std::string wanted = text.Str();
    // The wanted text and each value are both raised to capitals, so the comparison ignores case.
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The search begins after the current entry and does not wrap, so without a hit the cursor
    // ends on the last entry. Each step is drawn, which shows the progress. An empty text is found
    // in any value and thus stops at each record in turn.
    while (current + 1 < static_cast<int>(list.size())) {
      ++current;
      if (current - top >= RecordRows()) top = current - RecordRows() + 1;
      hscroll = 0;
      Draw();
      TParadoxRecordPos pos;
      if (!CurrentRecord(pos)) continue;
      bool hit = false;
      for (const TParadoxField& f : searched) {
        TParadoxRecordPos at = pos;
        std::string value = ReadParadoxValue(t.table, at, f, 255);
        for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        hit = hit || value.find(wanted) != std::string::npos;
      }
      if (!hit) continue;
      TTextWindow found;
      InitTextWindow(found, 30, 12, 51, 14, "", 0, true, 0);
      OpenTextWindow(found, true);
      WriteInTextWindow(found, 2, 1, MessageText(1950));
      std::int16_t answer = 0;
      while (answer != kEnter && answer != kEsc) answer = DialogKey();
      CloseTextWindow(found);
      // Enter goes on to the next hit; Esc stops with the cursor on this one.
      if (answer == kEsc) break;
    }
  }

  int OpenTable(const std::string& name, std::string_view keyName) {
    SetParadoxFileNames(t, name);
    bool built = false;
    return OpenParadoxWithIndex(t, keyName, 132, built);
  }

  void SwitchTable(std::string& tableName) {
    TTextWindow w;
    InitTextWindow(w, 30, 12, 50, 14, MessageText(1957), 0, true, 0);
    OpenTextWindow(w, true);
    WriteCrtStatusLine(MessageText(1958) + MessageText(1960) + MessageText(1959));
    TShortString text(tableName);
    const TShortString allowed(MessageText(1917));
    TLineEdit edit;
    InitLineEdit(edit, w, 1, 20, 1, text, allowed, 1, 1, 68);
    const std::int16_t key = TextWindowEditLine(edit);
    CloseTextWindow(w);
    if (key != kEnter) return;
    // The browser holds one table at a time, so the present one is closed before the other is
    // tried. If that fails, the old one is opened again by its name.
    CloseParadoxWithIndex(t);
    // The supervisor setting is carried over to whichever table ends up open.
    const bool wasSuspended = t.suspend;
    if (OpenTable(text.Str(), {}) == kParadoxDone) {
      // This is the caller's string, passed down through Run, so BrowseParadoxTable's caller
      // learns the new name. It changes only after the opening has succeeded.
      tableName = text.Str();
    } else {
      ErrorWindow(20, 12, 60, 14, 1961);
      OpenTable(tableName, {});
    }
    t.suspend = wasSuspended;
    current = top = hscroll = 0;
    Recount();
    ClearTextWindow(grid);
    SetTextWindowTitle(grid, tableName);
    DrawTextWindowTitle(grid);
  }

  void ScrollColumns(std::int16_t key) {
    const std::vector<int> starts = ColumnStarts();
    const int maxScroll = std::max(0, starts.back() - VisibleWidth());
    if (key == kTab) {
      // Finds the next column start to the right. The total width at the end of starts is left
      // out: with starts 0, 9 and 20, Tab goes from 0 to 9 and then stays.
      const auto next = std::upper_bound(starts.begin(), starts.end() - 1, hscroll);
      if (next != starts.end() - 1) hscroll = *next;
    } else if (key == kShiftTab) {
      // Finds the nearest start left of the view: from 12, with starts 0, 9 and 20, it goes to 9.
      const auto at = std::lower_bound(starts.begin(), starts.end(), hscroll);
      if (at != starts.begin()) hscroll = *(at - 1);
    } else if (key == kHome) {
      hscroll = 0;
    } else if (key == kLeft) {
      hscroll -= 4;
    } else if (key == kRight) {
      hscroll += 4;
    } else if (key == kEnd) {
      hscroll = maxScroll;
    }
    // Tab may bring the last column to the left edge, beyond maxScroll, and Shift-Tab may stop at
    // any column on the way back. The other keys are held to maxScroll: with a total width of 100
    // and 78 visible, Right from 60 lands on 22.
    if (key == kTab) {
      hscroll = std::min(hscroll, starts[starts.size() - 2]);
    } else {
      hscroll = std::clamp(hscroll, 0, std::max(maxScroll, key == kShiftTab ? hscroll : 0));
    }
  }

  void MoveRecords(std::int16_t key) {
    const int n = static_cast<int>(list.size());
    if (n == 0) return;
    // A page is one row less than the window, so one row of the old page stays in sight: 19 of 20.
    const int page = std::max(1, RecordRows() - 1);
    const bool full = n > RecordRows();
    switch (key) {
      case kUp: current = std::max(0, current - 1); break;
      case kDown: current = std::min(n - 1, current + 1); break;
      case kPgUp:
        if (full) {
          // Cursor and view move by the same step, so the cursor keeps its screen row. The step
          // shrinks near either end: with 50 entries, 20 rows and top 25, PgDn moves by 5. A list
          // that fits the window ignores both page keys.
          const int step = std::min(page, top);
          top -= step;
          current -= step;
        }
        break;
      case kPgDn:
        if (full) {
          const int step = std::min(page, n - RecordRows() - top);
          top += step;
          current += step;
        }
        break;
      case kCtrlPgDn:
        top = std::max(0, n - RecordRows());
        current = n - 1;
        break;
      case kCtrlPgUp:
        top = current = 0;
        break;
      default: break;
    }
    // Up and Down move only the cursor, so the view follows it here.
    if (current < top) top = current;
    if (current >= top + RecordRows()) top = current - RecordRows() + 1;
  }

  std::int16_t Run(std::string& tableName) {
    OpenTextWindow(grid, dim_);
    SetCrtColorScheme(kCrtSchemeNormal);
    Caption();
    std::string status = MessageText(1933) + MessageText(1934);
    if ((caps_ & kPdxEscEnds) != 0) status += MessageText(1935);
    if ((caps_ & kPdxCanInsert) != 0) status += MessageText(1936);
    if ((caps_ & kPdxCanDelete) != 0) status += MessageText(1937);
    if ((caps_ & kPdxCanEdit) != 0) status += MessageText(1938);
    std::int16_t key = 0;
    for (;;) {
      WriteCrtStatusLine(status);
      Draw();
      // Read directly and not through DialogKey, since Esc may be barred by the capabilities. Zero
      // has to end the loop in any case, or it would spin without input.
      key = InputEventPort().ReadKey();
      if (key == 0) break;  // no input left: the browser ends
      auto may = [&](std::uint16_t bit) { return (caps_ & bit) != 0; };
      if (key == kF1) continue;
      if (key == kEnter) {
        // Enter means that a record was chosen, so it is ignored while the list is empty.
        if (HasRecord()) break;
        continue;
      }
      if (key == kEsc) {
        if (may(kPdxEscEnds)) break;
        continue;
      }
      // F1 was dealt with above and is left out of these ranges. The other function keys either
      // end the browser, which lets the caller act on lastKey, or do nothing.
      if ((key >= 316 && key <= 324) || (key >= 340 && key <= 349)) {
        if (may(kPdxFunctionKeysEnd)) break;
        continue;
      }
      if (key == kSpace) {
        TParadoxRecordPos pos;
        if (CurrentRecord(pos)) ShowRecord(pos, 1963);
      } else if (key == kBackspace && may(kPdxCanEdit)) {
        Edit();
      } else if ((key == kTab || key == kShiftTab || key == kHome || key == kLeft || key == kRight || key == kEnd) &&
                 may(kPdxColumnKeys)) {
        ScrollColumns(key);
      } else if ((key == kUp || key == kDown || key == kPgUp || key == kPgDn || key == kCtrlPgDn ||
                  key == kCtrlPgUp) && may(kPdxRecordKeys)) {
        MoveRecords(key);
      } else if (key == '=' && may(kPdxSwitchTable)) {
        SwitchTable(tableName);
      } else if (key == '?' && may(kPdxSearch)) {
        Search();
      } else if ((key == 'I' || key == 'i') && may(kPdxSortField)) {
        ChooseSort();
      } else if ((key == 'S' || key == 's') && may(kPdxSupervisorKey)) {
        // The list was gathered under the old setting, so it is read again at once.
        t.suspend = !t.suspend;
        Caption();
        Recount();
        ClearTextWindow(grid);
      } else if (key == kIns && may(kPdxCanInsert)) {
        Insert();
      } else if (key == kDel && may(kPdxCanDelete)) {
        Delete();
      } else if (key == kHardcopyKey) {
        ScreenHardCopy();  // by the hard-copy option: a picture, the console's text, or both
      }
    }
    if (may_keep()) {
      CloseTextWindowKeep(grid);
    } else {
      CloseTextWindow(grid);
    }
    return key;
  }

 private:
  bool may_keep() const { return (caps_ & kPdxKeepGrid) != 0; }
  std::uint16_t caps_;
  bool dim_;
};

}  // namespace

const TParadoxProtection& ParadoxProtection() { return Protection(); }

// A column is at least as wide as its name, so headers are not cut: a date column takes 10, but 12
// if its name has 12 letters. An unknown type gets the width of its name.
int ParadoxColumnWidth(const TParadoxField& field) {
  int width = 0;
  switch (field.type) {
    case platform::paradox::kParadoxDate: width = 10; break;
    case platform::paradox::kParadoxShort: width = 8; break;
    case platform::paradox::kParadoxAlpha: width = field.size; break;
    case platform::paradox::kParadoxMoney:
    case platform::paradox::kParadoxNumber:
    case platform::paradox::kParadoxMoney8: width = 16; break;
    default: width = 0; break;
  }
  return std::max(width, static_cast<int>(field.name.size()));
}

// Gives the scroll offset that brings the start field into view. With alpha fields of sizes 20, 10
// and 15, short names and the third as start, it adds 20 + 10 + 15, takes off 15 and returns 29.
// If the first field is the start, the result is 0. Fields are matched by nameOffset.
int StartFieldScroll(const std::vector<TParadoxField>& fields, const TParadoxField& start) {
  if (fields.empty()) return 0;
  // The first field counts by its size, the following ones up to the start field by their column
  // widths, less the start field's own size.
  int s = fields.front().size;
  for (std::size_t i = 1; i < fields.size() && fields.front().nameOffset != start.nameOffset; ++i) {
    s += ParadoxColumnWidth(fields[i]);
    if (fields[i].nameOffset == start.nameOffset) break;
  }
  s -= start.size;
  return s > 0 ? s - 1 : 0;
}

// Runs one browsing session. keyText, cursorRow and recordNumber give the starting place and
// return the final one; when the start fails they keep their values and the status tells why.
int BrowseParadoxTable(std::string& tableName, std::string_view keyFieldName, std::string_view viewString,
                       std::int16_t& lastKey, bool& notEnter, bool dim, std::string& keyText, std::int16_t& cursorRow,
                       std::int16_t& recordNumber, std::string_view startFieldName, std::uint16_t capabilities) {
  SetParadoxIndexFolderUse(1);
  if (DetectParadoxVersion(tableName) < 0) return kParadoxCannotOpen;
  // The view string: character i protects field i; the last character is not read.
  TParadoxProtection& p = Protection();
  p.kataster = !viewString.empty();
  // For "0110" fields 2 and 3 are locked, field 1 is free and the closing 0 is ignored.
  for (std::size_t i = 1; i < viewString.size() && i <= kMaxProtectedFields; ++i) p.field[i] = viewString[i - 1] == '1';
  TBrowser b(capabilities, dim);
  InitTextWindow(b.grid, 1, 2, 80, 24, tableName, 0, true, 0);
  const int opened = b.OpenTable(tableName, keyFieldName.substr(0, 132));
  // A key field the table lacks is named as such; every other failure is the table's.
  if (opened != kParadoxDone) return opened == kParadoxNoField ? kParadoxNoField : kParadoxCannotOpen;
  b.t.suspend = (capabilities & kPdxStartSupervisor) != 0;
  // From here on the table is open, so each early return has to go through this closing step.
  auto fail = [&](int status) {
    CloseParadoxWithIndex(b.t);
    return status;
  };
  TParadoxField keyCursor;
  if (!keyFieldName.empty()) {
    if (!SelectParadoxField(b.t.table, keyCursor, keyFieldName)) return fail(kParadoxNoField);
  } else {
    FirstParadoxField(b.t.table, keyCursor);
  }
  if (!startFieldName.empty()) {
    TParadoxField start;
    if (!SelectParadoxField(b.t.table, start, startFieldName)) return fail(kParadoxNoField);
    // Narrows the grid around the screen's centre to about the start field's size: size 21 gives h
    // 10 and columns 40 to 62, with 21 columns inside the frame.
    const int h = (start.size - 1) / 2;
    SetTextWindowBounds(b.grid, 50 - h, 4, 52 + h, 22, 0);
    b.hscroll = StartFieldScroll(b.Fields(), start);
  }
  b.listKey = 1;
  std::int16_t startRecord = 0;
  // A record number takes precedence over a key text. It is looked up in order 1, which the list
  // already follows.
  if (recordNumber != 0) {
    TParadoxRecordPos pos;
    TParadoxIndexPos entry;
    if (!ParadoxRecordPosition(b.t.table, recordNumber, pos) || !FindIndexEntryOfRecord(b.t, pos, 1, entry)) {
      return fail(kParadoxNoRecord);
    }
    startRecord = recordNumber;
  } else if (!keyText.empty()) {
    TParadoxIndexPos entry;
    TParadoxRecordPos pos;
    if (!FindIndexEntryByText(b.t, keyText, 0, entry) || !IndexEntryRecord(b.t, entry, pos)) {
      return fail(kParadoxNoRecord);
    }
    // The key text was found in order 0, so the list is shown in that order as well.
    b.listKey = 0;
    startRecord = pos.number;
  }
  b.Recount();
  // Positioning searches the list and therefore has to follow Recount. Without a starting record
  // the cursor stays at the top.
  if (startRecord != 0) b.PositionAt(startRecord, cursorRow);
  lastKey = b.Run(tableName);
  notEnter = lastKey != kEnter;
  TParadoxRecordPos pos;
  // The result is the record under the cursor, whichever key ended the run; notEnter tells whether
  // it was chosen. If there is none, recordNumber and keyText stay as passed in. The value must be
  // read before the table is closed.
  if (b.CurrentRecord(pos)) {
    recordNumber = pos.number;
    TParadoxField cursor;
    if (keyFieldName.empty()) {
      FirstParadoxField(b.t.table, cursor);
    } else {
      SelectParadoxField(b.t.table, cursor, keyFieldName);
    }
    keyText = ReadParadoxValue(b.t.table, pos, cursor, 255);
  }
  cursorRow = static_cast<std::int16_t>(b.current - b.top);
  CloseParadoxWithIndex(b.t);
  return kParadoxDone;
}

}  // namespace kv
