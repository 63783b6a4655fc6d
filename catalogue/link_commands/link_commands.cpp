/*
 * Links the drawing's current kind, or its quantity attribute, to a catalogue article: the user
 * picks a dBase record, or an outside program writes its choice to an answer file. A mode works
 * out the table or program from its parameter, the stored link and the settings, gets a key and
 * hands it to StoreChoice, which shows the choice and writes the link. Where the user must answer
 * first, the request sits in the mode's state record and the step function takes it up.
 * LinkCommands carries the quantity mode and a key from the quantity command over to the article
 * table.
 */
#include "catalogue/link_commands/link_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "catalogue/banks/element_banks.h"
#include "catalogue/dm/data_module.h"
#include "catalogue/linked_values/linked_values.h"
#include "catalogue/navigator/db_browser.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/event_queue.h"
#include "engine/input/key_buffer.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "platform/system/process.h"

namespace kv {
namespace {
namespace link_commands {

// Path slot of the article tables' folder. A dBase link holds only the table's name, so its path
// is rebuilt from this slot.
constexpr int kDatabaseSlot = 18;
constexpr std::size_t kKeyMax = 16;
constexpr std::size_t kItemTextMax = 17;
constexpr std::size_t kInfoLineMax = 79;
// Pause between two looks at the program and the keyboard: 20 ms, so about 50 looks a second.
constexpr int kWaitSliceMicros = 20000;

std::string Upper(std::string_view text) {
  std::string s(text);
  // The cast to unsigned char is needed: toupper is undefined for the negative values a plain char
  // can have beyond ASCII.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Drops blanks, CR and LF at the end; tabs and leading blanks stay.
std::string TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text);
}

std::string Cut(std::string_view text, std::size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

std::string WithoutTrailingSeparator(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// Joins with exactly one slash: "/db/" and "NOVY" give "/db/NOVY". The root folder "/" shrinks to
// an empty text and gets its slash back here.
std::string Joined(const std::string& folder, std::string_view name) {
  return WithoutTrailingSeparator(folder) + "/" + std::string(name);
}

std::string CurrentCode() { return GetCurrentComponentKind(); }

std::string LinkText() { return TrimRight(ViewState().String(view_at::kCurrentLinkTable, kCurrentLinkTextMax).View()); }

// False also when no kind is current, so callers need no check of their own before they use the
// link.
bool KindLink(TDbLink& link) {
  const std::string code = CurrentCode();
  return !code.empty() && ReadDrawingDbLink(code, false, link);
}

// The choice made: the item key and link text shown, the link of the name written.
void StoreChoice(std::string_view linkName, std::string_view key, std::string_view linkText, std::string_view table,
                 std::string_view extension, std::uint8_t source) {
  TViewState& view = ViewState();
  // The view gets at most 17 characters of the key and of the text; the key in the link below has
  // its own limit, kDbKeyMax.
  view.SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, Cut(key, kItemTextMax));
  view.SetString(view_at::kCurrentLinkTable, kCurrentLinkTextMax, Cut(linkText, kItemTextMax));
  CataloguePort().ShowCurrentComponentInfo();
  TDbLink link;
  link.table = TShortString(table);
  link.extension = TShortString(extension);
  link.type = source;
  link.key = TShortString(Cut(key, kDbKeyMax));
  WriteDrawingDbLink(linkName, link, false);
}

// The wall kind's thickness: field 2398 of the chosen record times message 2397.
void ApplyWallThickness(const std::string& tablePath, const std::string& key) {
  // Other kinds are left alone, and so is the spacing when the factor, the record or the number in
  // its field cannot be read. With a factor of 2 and a field of 15 the spacing becomes 30.
  if (CurrentCode() != MessageText(2396)) return;
  float factor = 0, thickness = 0;
  if (ParseSingle(TrimRight(MessageText(2397)), factor) != 0) return;
  std::string value;
  if (ReadDbfFieldValue(tablePath, "", 0, key, MessageText(2398), value) != 0) return;
  // Numbers in a dBase field stand right-aligned behind blanks, which TrimRight does not take
  // away.
  std::string_view v = value;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  if (ParseSingle(TrimRight(v), thickness) != 0) return;
  DrawingSettings().SetDoubleLineSpacing(thickness * factor);
}

// An Esc typed while an article program runs, taken out of the input: the next key of the key
// buffer, or a key event the poll queued. Other keys stay for the command that follows.
bool TakeTypedEscapeKey() {
  if (KeyWaiting()) {
    const std::int16_t key = TakeKey();
    if (key == kKeyEscape) return true;
    UngetKey(key);
  }
  TEventQueue* queue = SharedEventQueue();
  if (queue == nullptr) return false;
  bool found = false;
  // The queue is emptied before anything is put back, as queueing inside the loop would feed it
  // for ever. The kept events return in their old order, and a second Esc stays among them.
  std::vector<TEventRecord> kept;
  TEventRecord r;
  while (DequeueEvent(*queue, r)) {
    if (!found && r.eventClass == kEventClassKey && r.data.key.key == kKeyEscape) {
      found = true;
      continue;
    }
    kept.push_back(r);
  }
  for (const TEventRecord& k : kept) EnqueueEvent(*queue, k);
  return found;
}

// Lets the window's messages and typed keys in while waiting.
void PollWhileWaiting() {
  // Without this poll a typed Esc would not get to the queue that TakeTypedEscapeKey looks
  // through. When there is no event layer the break check takes its place.
  if (TEventLayer* layer = EventLayer(); layer != nullptr && layer->gate != nullptr) {
    layer->gate->Poll(kGateWindow | kGateKeys, 0);
  } else {
    BreakPort().CheckBreak();
  }
}

// ---- Mode 1079 ------------------------------------------------------------------------------------

struct TArticleTableState {
  // 1 while the file request is open, 0 otherwise; StepArticleTable acts only on 1.
  std::int16_t state;
  std::uint8_t useLink, useDefault;
  TShortString tableName;  // the table's file name, without extension
  TShortString tablePath;  // without extension
  TShortString key;
  TShortString name, folder, fullName;
  // Filled in between Enter and Step, like the name and folder whose addresses the request is
  // given. They have to live in the state, since Enter's own variables are gone by then.
  TSaveFileRequest file;
};

// The end of a path tells the table, so a long path loses its beginning. With a head of 8 and a
// tail of 11 characters, 60 remain for it; texts that fill the line by themselves leave it none.
void ShowMissingTable(const std::string& path) {
  const std::string head = MessageText(6380);
  const std::string tail = MessageText(6381);
  std::string shown = path;
  const std::size_t room = kInfoLineMax > head.size() + tail.size() ? kInfoLineMax - head.size() - tail.size() : 0;
  if (shown.size() > room) shown = shown.substr(shown.size() - room);
  ShowInfoText(head + shown + tail);
}

// State 2: the table is browsed (or the handed-on key taken) and the choice stored.
std::int16_t ChooseArticle(TArticleTableState& s) {
  // Cleared first, so that a Step coming after this finds no open request and leaves.
  s.state = 0;
  std::string tablePath = s.tablePath.Str();
  std::string key = s.key.Str();
  if (!platform::FileExists(tablePath + ".DBF")) {
    ShowMissingTable(tablePath + ".DBF");
    return kModeLeave;
  }
  TDbLink link;
  // A link of the kind sends the user to the navigator. The handed-on key is used only without
  // such a link, or when IsRohLink holds for the kind and a link text is already shown.
  const bool navigator = KindLink(link) && !(IsRohLink(CurrentCode()) && !LinkText().empty());
  std::string& handed = LinkCommands().handedKey;
  bool chosen = false;
  if (!navigator && !handed.empty()) {
    key = TrimRight(handed);
    std::string value;
    const int status = ReadDbfFieldValue(tablePath, "", 0, key, MessageText(6485), value);
    // Status 4 means that the table has no record with this key. The user may then pick another
    // record; if that is declined, the key is added as a new record and the table is browsed once
    // more from it.
    if (status == 4) {
      ShowArticleInfoWindow();
      std::string browsed = key;
      chosen = BrowseArticleTable(tablePath, browsed, true);
      if (chosen) {
        key = browsed;
      } else {
        WriteDbfFieldValue(tablePath, "", 0, key, MessageText(6485), key);
        // Cleared only now, because the information window above reads the same text to show the
        // key.
        handed.clear();
        chosen = BrowseArticleTable(tablePath, key, true);
      }
    } else {
      chosen = true;
    }
  } else {
    chosen = BrowseArticleTable(tablePath, key, true);
  }
  if (!chosen) return kModeLeave;
  // The browses above were told to leave the thickness alone. Setting it here also covers a
  // handed-on key that never went through the navigator.
  ApplyWallThickness(tablePath, key);
  const std::string code = CurrentCode();
  if (code.empty()) return kModeLeave;
  // A table taken from the default settings is not named in the link, which keeps the key alone.
  // Read again with parameter 3, such a link is joined with the default table set at that time.
  if (s.tableName.Empty() && s.useDefault != 0) {
    StoreChoice(code, key, "", "", "", kLinkSourceKey);
  } else {
    StoreChoice(code, key, s.tableName.Str() + ".DBF", s.tableName.Str(), "DBF", kLinkSourceDbf);
  }
  return kModeLeave;
}

// With parameter 3 the default table is loaded first; a dBase link then replaces table and key, a
// link of the key source only the key. If the link is of no use the default stands, and without
// either the user is asked for a file.
std::int16_t EnterArticleTable(TArticleTableState& s, TMode1079Request* io) {
  const std::int16_t parameter = io != nullptr ? io->word : 0;
  s.useLink = parameter == 1 || parameter == 3 ? 1 : 0;
  s.useDefault = parameter == 2 || parameter == 3 ? 1 : 0;
  const std::string folder = PathPort().PathSlot(kDatabaseSlot);
  if (s.useDefault != 0) {
    std::string defaultFolder, defaultName;
    ReadDefaultArticle(defaultFolder, defaultName);
    std::string path = defaultName.empty() ? std::string() : Upper(defaultFolder + defaultName);
    // The extension comes off because ChooseArticle adds ".DBF" itself: "/DB/ARTIKLY.DBF" is kept
    // as "/DB/ARTIKLY".
    const std::size_t dbf = path.find(".DBF");
    if (dbf != std::string::npos) path.resize(dbf);
    s.tablePath = TShortString(path);
    s.key = TShortString();
  }
  if (s.useLink != 0) {
    TDbLink link;
    if (KindLink(link) && link.type == kLinkSourceDbf) {
      s.tableName = link.table;
      s.tablePath = TShortString(Joined(folder, link.table.View()));
      s.key = link.key;
    } else if (KindLink(link) && link.type == kLinkSourceKey) {
      s.key = link.key;
    } else {
      s.useLink = 0;
    }
  }
  if (s.useLink != 0 || s.useDefault != 0) return ChooseArticle(s);
  s.state = 1;
  s.folder = TShortString(folder);
  s.file = TSaveFileRequest{};
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, "*.DBF", Msg(1931), 0, 0, &s.fullName, 0, s.file, result);
  return result;
}

std::int16_t StepArticleTable(TArticleTableState& s, TMode1079Request*) {
  if (s.state != 1) return kModeLeave;
  // A failed request, the back key or an empty name leaves before the path slot is touched.
  if (s.file.status != 0 || s.file.key == kBackKey || s.name.Empty()) return kModeLeave;
  // The folder the user went to becomes the tables' folder. The link written afterwards names no
  // folder and is found again through this slot.
  SetPath(kDatabaseSlot, s.folder.View());
  std::string name = s.name.Str();
  // The search runs on an upper-case copy, so "artikly.dbf" is cut to "artikly" and keeps its own
  // letters.
  const std::size_t dot = Upper(name).rfind(".DBF");
  if (dot != std::string::npos) name.resize(dot);
  s.tableName = TShortString(name);
  s.tablePath = TShortString(Joined(s.folder.Str(), name));
  return ChooseArticle(s);
}

// ---- Mode 1124 ------------------------------------------------------------------------------------

struct TQuantityArticleState {
  std::int16_t state;
  std::uint8_t useLink;
  // 'E' or 'A'. It is the whole argument given to the program, picks the answer file and decides
  // the quantity mode.
  char letter;
  // Carries the extension when the user chose the table and lacks it when the table came from a
  // link; RunQuantityProgram copes with both.
  TShortString tablePath;
  TShortString extension;
  TShortString key;
  TPointRequest point;
};

std::string ProgramFolder(int slot) { return WithoutTrailingSeparator(PathPort().PathSlot(slot)); }

std::int16_t RunQuantityProgram(TQuantityArticleState& s) {
  s.state = 0;
  ShowPromptMessage(Msg(1932));
  LinkCommands().handedKey.clear();
  const std::string folder = ProgramFolder(kQuantityProgramSlot);
  const std::string answer = Joined(folder, MessageText(s.letter == 'E' ? 2881 : 2882));
  // An answer left by an earlier run must not pass for this one's.
  platform::DeleteFile(answer);
  if (!RunArticleProgram(folder, MessageText(2880), std::string(1, s.letter), false)) return kModeLeave;
  std::string key;
  if (!ReadArticleAnswer(answer, key)) return kModeLeave;
  const std::uint8_t mode = s.letter == 'E' ? 1 : 2;
  // Must be set before StoreChoice below, since QuantityLinkName picks the link by it. When the
  // table came from a link, EnterQuantityArticle has not set it.
  LinkCommands().quantityMode = mode;
  const std::string linkText = MessageText(mode == 1 ? 2963 : 2964) + s.extension.Str();
  std::string extension = s.extension.Str();
  // The dot goes: ".DBF" is written to the link as "DBF".
  if (!extension.empty()) extension.erase(0, 1);
  // The table's file name without the extension text, which the link keeps apart.
  std::string tablePath = s.tablePath.Str();
  const std::size_t slash = tablePath.find_last_of("/\\");
  std::string tableName = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
  // Compared without regard to case: "NOVY.DBF" is cut to "NOVY", while a name from a link,
  // already without extension, stays whole. The length check keeps substr from starting before the
  // name.
  if (!s.extension.Empty() && tableName.size() >= s.extension.Str().size() &&
      Upper(tableName.substr(tableName.size() - s.extension.Str().size())) == Upper(s.extension.Str()))
    tableName.resize(tableName.size() - s.extension.Str().size());
  StoreChoice(QuantityLinkName(), key, linkText, Cut(tableName, kDbTableNameMax), extension, kLinkSourceQuantity);
  // Handed on only while the banks' quantity flag is set; ChooseArticle can then take the key up
  // in mode 1079.
  if (ElementBanks().quantity) LinkCommands().handedKey = Cut(key, kKeyMax);
  else LinkCommands().handedKey.clear();
  return kModeLeave;
}

void ChooseQuantityTable(TQuantityArticleState& s, bool elements) {
  const std::string folder = ProgramFolder(kQuantityProgramSlot);
  s.letter = elements ? 'E' : 'A';
  s.extension = TShortString(MessageText(elements ? 2965 : 2966));
  s.tablePath = TShortString(Joined(folder, MessageText(elements ? 2963 : 2964)) + s.extension.Str());
  LinkCommands().quantityMode = elements ? 1 : 2;
}

std::int16_t EnterQuantityArticle(TQuantityArticleState& s, TMode1124Request* io) {
  const std::int16_t parameter = io != nullptr ? io->word : 0;
  s.useLink = parameter == 1 || parameter == 3 ? 1 : 0;
  LinkCommands().handedKey.clear();
  if (s.useLink != 0) {
    // With the quantity flag set, the link read is the one the last quantity mode names, otherwise
    // the current kind's.
    const std::string name = ElementBanks().quantity ? QuantityLinkName() : CurrentCode();
    TDbLink link;
    if (!name.empty() && ReadDrawingDbLink(name, false, link) && link.type == kLinkSourceQuantity) {
      // The table name decides the letter: message 2963 gives 'E', any other name 'A'.
      const bool elements = link.table.Str() == MessageText(2963);
      s.letter = elements ? 'E' : 'A';
      s.extension = TShortString(MessageText(elements ? 2965 : 2966));
      s.tablePath = TShortString(Joined(ProgramFolder(kQuantityProgramSlot), link.table.View()));
      s.key = link.key;
    } else if (!name.empty() && ReadDrawingDbLink(name, false, link) && link.type == kLinkSourceKey) {
      s.key = link.key;
      s.letter = 'E';
      s.extension = TShortString(MessageText(2965));
    } else {
      s.useLink = 0;
    }
  }
  if (s.useLink != 0) return RunQuantityProgram(s);
  // From here StepQuantityArticle goes on, which accepts the keys labelled below.
  s.state = 1;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4298), true);
  SetKeyLabel(2, Msg(4299), true);
  ShowExitKey();
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t StepQuantityArticle(TQuantityArticleState& s, TMode1124Request*) {
  if (s.state != 1) return kModeLeave;
  std::int16_t result = kModeLeave;
  if (s.point.kind == kPointKeyEnded) {
    switch (FunctionKeyIndex(s.point.key)) {
      case 1: ChooseQuantityTable(s, true); return RunQuantityProgram(s);
      case 2: ChooseQuantityTable(s, false); return RunQuantityProgram(s);
      case 20: return kModeLeave;
      default: break;
    }
  }
  // Any other answer, a picked point included, asks again. The record is emptied first so that the
  // old answer is not taken for a new one.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// ---- Mode 1128 ------------------------------------------------------------------------------------

std::string RootValue(std::string_view key) {
  // Blanks on either side are dropped, so a setting of blanks alone reads as empty, and
  // EnterArticleProgram then starts nothing.
  std::string value = ReadConfigValueDirect(key);
  std::string_view v = value;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return TrimRight(v);
}

// The whole command runs on entry, as it asks the user nothing; the char is a state that holds
// nothing.
std::int16_t EnterArticleProgram(char&, TMode1128Request* io) {
  const std::int16_t parameter = io != nullptr ? io->word : 0;
  const bool useLink = parameter == 1 || parameter == 3;
  const std::string folder = ProgramFolder(kArticleProgramSlot);
  const std::string configured = RootValue(MessageText(2917));
  std::string program = configured;
  TDbLink link;
  if (useLink && KindLink(link)) {
    // Only a link of the program source can name a program; with any other the configured one
    // stays.
    if (link.type == kLinkSourceProgram) program = ChooseArticleProgram(link.table.View(), configured, folder);
  }
  ShowPromptMessage(Msg(1932));
  const std::string parameters = RootValue(MessageText(2933));
  if (parameters.empty() || program.empty()) return kModeLeave;
  const std::string answer = Joined(ProgramFolder(kArticleResultSlot), MessageText(2919));
  platform::DeleteFile(answer);
  // Message 2918 is put straight behind the parameters, so it has to bring its own blank: "-x" and
  // " KVARTIC.TXT" make two arguments.
  if (!RunArticleProgram(folder, program, parameters + MessageText(2918), true)) return kModeLeave;
  std::string key;
  if (!ReadArticleAnswer(answer, key)) return kModeLeave;
  // Brings the name to one form: "artprog" and "artprog.exe" are both shown as "artprog.EXE" and
  // linked as "artprog" with "EXE". ChooseArticleProgram finds the file again from that bare name.
  std::string name = program;
  const std::size_t dot = Upper(name).rfind(".EXE");
  if (dot != std::string::npos) name.resize(dot);
  const std::string code = CurrentCode();
  if (code.empty()) return kModeLeave;
  StoreChoice(code, key, name + ".EXE", Cut(name, kDbTableNameMax), "EXE", kLinkSourceProgram);
  return kModeLeave;
}

}  // namespace link_commands
}  // namespace

TLinkCommandState& LinkCommands() { return Ctx().State<TLinkCommandState>(); }

std::string QuantityLinkName() {
  switch (LinkCommands().quantityMode) {
    case 1: return MessageText(4949);
    case 2: return MessageText(4950);
    default: return "ARTIC_Q";
  }
}

bool BrowseArticleTable(std::string& tablePath, std::string& key, bool afterBrowse) {
  ClearKeyMenu();
  ShowPromptMessage(Msg(1932));
  std::string table = tablePath;
  std::uint16_t recNo = 0;
  // Preset to a browse ended by Esc, so that it counts as no choice unless the navigator reports
  // otherwise. Only Enter (13) without cancel chooses.
  std::int16_t cancel = 1, keyCode = 27;
  // The navigator gets copies, so the caller's path and key are unchanged when nothing is chosen.
  std::string chosen = key;
  NavigateTable(table, 255, recNo, chosen, 255, cancel, keyCode);
  if (cancel != 0 || keyCode != 13) return false;
  key = link_commands::TrimRight(chosen);
  if (!afterBrowse) link_commands::ApplyWallThickness(tablePath, key);
  return true;
}

void ShowArticleInfoWindow() {
  TShellPort& shell = ShellPort();
  TTextConsolePort& console = TextConsolePort();
  shell.ShowCrtWindow(true);
  shell.PushCrtScreen();
  // The window at columns 19 to 61, rows 5 to 14: its title on the frame, the lines inside.
  const std::string blank(43, ' ');
  for (int row = 5; row <= 14; ++row) console.WriteCrtText(19, row, blank);
  console.WriteCrtText(21, 5, MessageText(6495));
  console.WriteCrtText(21, 7, MessageText(6489) + LinkCommands().handedKey);
  // The five messages go to rows 8 to 12, one row each, inside the frame.
  for (int m = 6490; m <= 6494; ++m) console.WriteCrtText(21, 8 + (m - 6490), MessageText(m));
  console.WriteCrtText(1, 25, MessageText(837));
  // The lines stay on the screen until this returns; only then are screen and window undone, in
  // the reverse order of their opening.
  SkipHelpKeys();
  shell.PopCrtScreen();
  shell.HideCrtWindow();
}

std::string ChooseArticleProgram(std::string_view linked, std::string_view configured, const std::string& folder) {
  std::string name(linked);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // A separator, a colon or ".." could lead out of the folder, so a linked name holding one of
  // them gives way to the configured program.
  const bool bare = !name.empty() && name.find_first_of("/\\:") == std::string::npos &&
                    name.find("..") == std::string::npos;
  if (bare) {
    // The link keeps the name without its extension, so both spellings of it are tried too; the
    // name is returned as it was found.
    for (const std::string& candidate : {name, name + ".EXE", name + ".exe"}) {
      if (platform::FileExists(link_commands::Joined(folder, candidate))) return candidate;
    }
  }
  return std::string(configured);
}

bool ReadArticleAnswer(const std::string& file, std::string& key) {
  // In binary mode a CR before the line end stays in the line until TrimRight takes it off: "ART-7
  // " with CR gives "ART-7".
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  line = link_commands::TrimRight(line);
  // Text that begins only after 16 blanks does not count as a key. On false the caller's key is
  // left as it was.
  const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 16));
  if (head.find_first_not_of(' ') == std::string::npos) return false;
  key = line;
  return true;
}

bool RunArticleProgram(const std::string& folder, const std::string& program, const std::string& arguments,
                       bool console) {
  const std::string path = link_commands::Joined(folder, program);
  if (program.empty() || !platform::FileExists(path)) {
    ShowInfoMessage(Msg(3025));
    return false;
  }
  TShellPort& shell = ShellPort();
  if (console) {
    shell.ShowCrtWindow(false);
    shell.PushCrtScreen();
    shell.SaveCrtState();
  }
  pid_t pid = 0;
  bool ended = false;
  if (platform::StartWaitedProgram(path, platform::SplitWindowsCommandLine(arguments), folder, pid) !=
      platform::kLaunchOk) {
    ShowInfoMessage(Msg(3025));
  } else {
    int code = 0;
    for (;;) {
      // The end is asked for before the keys, so an Esc typed just as the program finishes does
      // not discard its answer. The exit code decides nothing; the answer file tells whether a key
      // was chosen.
      if (platform::PollProgramEnd(pid, code)) {
        ended = true;
        break;
      }
      // Esc stops the wait: what the program answers afterwards is not linked.
      link_commands::PollWhileWaiting();
      if (link_commands::TakeTypedEscapeKey()) {
        platform::StopWaitedProgram(pid);
        break;
      }
      usleep(link_commands::kWaitSliceMicros);
    }
  }
  // Also reached after a failed start and after Esc, so a console that was opened is put back in
  // each case.
  if (console) {
    shell.RestoreCrtState();
    shell.PopCrtScreen();
    shell.HideCrtWindow();
  }
  return ended;
}

void RegisterLinkCommandModes() {
  using namespace link_commands;
  // The last handler sets the state to 0, so a later Step leaves without taking up the old
  // request. Mode 1128 is finished on entry and its step does nothing but leave.
  RegisterMode(kArticleTableMode, DefineMode<TArticleTableState, TMode1079Request*>(
                                      EnterArticleTable, StepArticleTable,
                                      [](TArticleTableState& s, auto) { s.state = 0; }));
  RegisterMode(kQuantityArticleMode, DefineMode<TQuantityArticleState, TMode1124Request*>(
                                         EnterQuantityArticle, StepQuantityArticle,
                                         [](TQuantityArticleState& s, auto) { s.state = 0; }));
  RegisterMode(kArticleProgramMode, DefineMode<char, TMode1128Request*>(
                                        EnterArticleProgram, [](char&, TMode1128Request*) { return kModeLeave; }));
}

}  // namespace kv
