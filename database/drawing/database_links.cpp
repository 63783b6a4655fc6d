/*
 * Keeps links to database records as attributes in the chains of the drawing and its entities, and
 * runs the settings mode for the quantity link. Reads and writes of both kinds of chain meet in
 * ReadLinkIn and WriteLinkIn; the copy functions read a link from the drawing into a TDbLink and
 * write it to an entity. An append can move the ends of a chain, so the callers store them
 * afterwards. The quantity switches live in the context, are loaded from blob 17 and are written
 * back there when the mode is left.
 */
#include "database/drawing/database_links.h"

#include <iterator>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/ports/catalogue.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/paths.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr int kAliasLineMax = 80;
constexpr int kAliasCodeLength = 8;

// The result is a view into the given text, so it must not outlive it. A text shorter than the
// limit comes back whole.
std::string_view Cut(std::string_view text, std::size_t max) { return text.substr(0, std::min(text.size(), max)); }

TRecordStore& StoreOf(const TEntityRecord& entity) { return RecordStoreOf(entity); }

// The link's value into a record that holds (or will hold) it.
void FillLink(TAttributeRecord& record, const TDbLink& link) {
  // The type is set as well because a record is found by name alone and may have held another kind
  // of value. art_type is left alone, so an update in place keeps the key flags already stored.
  record.typ = kAttrDatabaseLink;
  record.db_name = TShortString(Cut(link.table, kDbTableNameMax));
  record.db_extension = TShortString(Cut(link.extension, kDbExtensionMax));
  record.db_type = link.type;
  record.art_name = TShortString(Cut(link.key, kDbKeyMax));
}

// Both writing paths ask this before they change a record, so a refused name leaves the chain as
// it was. Eight characters pass; nine are refused with an error in the status line.
bool TableNameFits(std::string_view table) {
  if (table.size() <= static_cast<std::size_t>(kDbTableNameMax)) return true;
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(6961));
  AppendText(text, kShortStringMax, table);
  ShowStatusText(kStatusError, text.View());
  return false;
}

// Ceilings' and columns' links as they were named while the codes of those kinds began with the
// link prefix: the prefix and the code cut to 8, and the prefix and the whole former kind text.
struct TFormerLinkNames {
  std::int16_t kindMessage;
  std::string_view names[2];
};
// The former kind text DB@STROPY cut to 8 characters is DB@STROP, and the prefix in front makes
// DB@DB@STROP. The second name is the whole kind text without a further prefix.
constexpr TFormerLinkNames kFormerLinkNames[] = {
    {Msg(5925), {"DB@DB@STROP", "DB@STROPY"}},
    {Msg(6018), {"DB@DB@PLOCH", "DB@PLOCHY"}},
};

bool ReadLinkIn(TRecordStore& store, TEntityAddress head, std::string_view linkName, TDbLink& link) {
  // Cleared first, so that a caller gets an empty link when the attribute is missing or is not a
  // database link.
  link = TDbLink();
  TAttributeRecord record;
  if (!FindDbLinkAttributeIn(store, head, DbLinkAttributeName(linkName).View(), record) ||
      record.typ != kAttrDatabaseLink) {
    return false;
  }
  link.table = record.db_name;
  link.extension = record.db_extension;
  link.type = record.db_type;
  link.key = record.art_name;
  return true;
}

// Updates the link of the chain in place, or appends it; appended tells which.
bool WriteLinkIn(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail, std::string_view linkName,
                 const TDbLink& link, bool& appended) {
  appended = false;
  if (!TableNameFits(link.table)) return false;
  const TShortString name = DbLinkAttributeName(linkName);
  TAttributeRecord record;
  // An existing attribute is rewritten under the name it was found by, which may be a former one.
  // The chain's ends do not move, so appended stays false.
  if (FindDbLinkAttributeIn(store, head, name.View(), record)) {
    FillLink(record, link);
    return WriteAttribute(record);
  }
  // SetDbLinkAttribute does not set the attribute's type, so it has to be given here. A new link
  // starts with key flags 0.
  InitAttribute(record, kAttrDatabaseLink);
  record.name = TShortString(Cut(name, kAttributeNameMax));
  if (!SetDbLinkAttribute(record, link.table, link.extension, link.key, 0, link.type)) return false;
  appended = AddAttributeIn(record, store, head, tail);
  return appended;
}

bool WriteDrawingLink(std::string_view linkName, const TDbLink& link) {
  TEntityAddress head = DrawingSettings().AttributeHead();
  TEntityAddress tail = DrawingSettings().AttributeTail();
  bool appended = false;
  const bool written = WriteLinkIn(DrawingStore(), head, tail, linkName, link, appended);
  // The ends were copied out of the settings above, and an append may have changed them. Without
  // storing them the drawing would not know its new last attribute, or its first one if the chain
  // was empty.
  DrawingSettings().SetAttributeHead(head);
  DrawingSettings().SetAttributeTail(tail);
  return written;
}

void MakeCurrentLink(std::string_view linkName, const TDbLink& link) {
  TViewState& view = ViewState();
  const std::string_view name = Cut(linkName, kDbLinkNameMax);
  view.SetCurrentLinkName(name);
  view.SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, link.key.View());
  // Table WALLS with extension DBF is kept as WALLS.DBF.
  const std::string table = link.table.Str() + "." + link.extension.Str();
  view.SetString(view_at::kCurrentLinkTable, kCurrentLinkTextMax, table);
  TShortString alias;
  // A name without an alias stands for itself, so the alias text does not keep that of the
  // previous link.
  if (!ResolveDbAlias(name, alias)) alias = TShortString(name);
  view.SetString(view_at::kCurrentLinkAlias, kLinkNameMax, alias.View());
  // Comes last, when the name, key, table and alias of the new link are all in the view state.
  CataloguePort().ShowCurrentComponentInfo();
}

// The first 8 characters of a text, blank-padded.
std::string Padded8(std::string_view text) {
  std::string padded(Cut(text, kAliasCodeLength));
  padded.resize(kAliasCodeLength, ' ');
  return padded;
}

bool MatchAlias(std::string_view candidate, const std::string& code, TShortString& alias) {
  // The code must already be padded to 8. For the code "AB", a candidate of "AB", seven blanks and
  // "WALL" matches on its first 8 characters, skips the ninth and gives the alias "WALL". A
  // candidate of 8 characters or fewer never matches; one of exactly 9 matches with an empty
  // alias.
  if (candidate.size() <= static_cast<std::size_t>(kAliasCodeLength) || Padded8(candidate) != code) return false;
  // Characters 10 to 17 (1-based) without their trailing blanks.
  std::string_view rest = candidate.size() > 9 ? candidate.substr(9, 8) : std::string_view();
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  alias = TShortString(rest);
  return true;
}

std::string_view QuantityAttributeName() {
  switch (CataloguePort().QuantityMode()) {
    case 1: return "DB@QELEMENT";
    case 2: return "DB@QBGRUPP";
    default: return "DB@ARTIC_Q";
  }
}

}  // namespace

// Shared by the two loaders, the settings mode and the copy that advances the key.
TQuantitySwitches& QuantitySwitches() { return Ctx().State<TQuantitySwitches>(); }

// 720 / 0.79375 is about 907.09 units.
float DefaultQuantityLength() { return static_cast<float>(720.0 / 0.79375); }

void LoadQuantityLength() {
  TIdBlob<6> blob;
  // Bytes 0 to 3 of the blob hold the length. The two loaders each read the blob for themselves,
  // so neither depends on the other having run.
  QuantitySwitches().length = ReadIdBlob17(blob) ? GetF32(blob.data(), 0) : DefaultQuantityLength();
}

void LoadQuantityKeyIncrement() {
  TIdBlob<6> blob;
  // The flag byte is looked at only after a successful read; a nonzero byte means on.
  QuantitySwitches().keyIncrement = ReadIdBlob17(blob) && blob[4] != 0;
}

bool SetDbLinkAttribute(TAttributeRecord& record, std::string_view table, std::string_view extension,
                        std::string_view key, std::uint8_t keyFlags, std::uint8_t type) {
  // The check comes first, so a refused record is unchanged. Unlike FillLink this also sets the
  // key flags, but it leaves the type to the caller.
  if (!TableNameFits(table)) return false;
  record.db_name = TShortString(table);
  record.db_extension = TShortString(Cut(extension, kDbExtensionMax));
  record.db_type = type;
  record.art_type = keyFlags;
  record.art_name = TShortString(Cut(key, kDbKeyMax));
  return true;
}

TShortString DbLinkAttributeName(std::string_view linkName) {
  TShortString name;
  AssignMessageText(name, kAttributeNameMax, Msg(2155));
  AppendText(name, kAttributeNameMax, Cut(linkName, kDbLinkNameMax));
  return name;
}

bool FindDbLinkAttributeIn(TRecordStore& store, TEntityAddress head, std::string_view attributeName,
                           TAttributeRecord& record) {
  // Today's name has precedence; a former name counts only when this search finds nothing.
  if (FindAttributeIn(store, head, attributeName, record)) return true;
  for (const TFormerLinkNames& former : kFormerLinkNames) {
    // The former names apply only if the wanted name is today's name of that kind. Once a kind
    // fits, its two names decide the result and the other kind is not tried.
    if (DbLinkAttributeName(MessageText(former.kindMessage)).View() != attributeName) continue;
    for (std::string_view name : former.names)
      if (FindAttributeIn(store, head, name, record)) return true;
    return false;
  }
  return false;
}

bool ReadDrawingDbLink(std::string_view linkName, bool useCurrent, TDbLink& link) {
  // A local copy of the name, because the view passed on below must stay valid during the search.
  const TShortString current = ViewState().CurrentLinkName();
  return ReadLinkIn(DrawingStore(), DrawingSettings().AttributeHead(), useCurrent ? current.View() : linkName, link);
}

bool WriteDrawingDbLink(std::string_view linkName, const TDbLink& link, bool makeCurrent) {
  // The current link changes only after the attribute has been written, so a refused table name
  // leaves the view state alone.
  if (!WriteDrawingLink(linkName, link)) return false;
  if (makeCurrent) MakeCurrentLink(linkName, link);
  return true;
}

bool ReadEntityDbLink(const TEntityRecord& entity, TDbLink& link, std::string_view linkName) {
  return ReadLinkIn(StoreOf(entity), entity.attrHead, linkName, link);
}

bool WriteEntityDbLink(TEntityRecord& entity, const TDbLink& link, std::string_view linkName) {
  bool appended = false;
  if (!WriteLinkIn(StoreOf(entity), entity.attrHead, entity.attrTail, linkName, link, appended)) return false;
  // An update in place leaves the entity's chain ends as they were, so the entity itself needs
  // writing only after an append.
  if (appended) UpdateEntity(entity);
  return true;
}

bool DeleteEntityDbLink(TEntityRecord& entity, std::string_view linkName) {
  TAttributeRecord record;
  const TShortString name = DbLinkAttributeName(linkName);
  if (!FindDbLinkAttributeIn(StoreOf(entity), entity.attrHead, name.View(), record)) return false;
  // A link kept under a former name as well as under today's goes with it (one pass per name, so
  // that a damaged chain cannot hold the loop).
  int left = 1 + static_cast<int>(std::size(kFormerLinkNames[0].names));
  // Each pass deletes the record found by the search before it. The count starts at 1 + 2 = 3, one
  // for today's name and two for the former ones; after the third deletion it reaches 0 and no
  // further search is made.
  do {
    DeleteAttribute(record, entity.attrHead, entity.attrTail);
  } while (--left > 0 && FindDbLinkAttributeIn(StoreOf(entity), entity.attrHead, name.View(), record));
  return true;
}

bool CopyNamedDbLinkToEntity(TEntityRecord& entity, std::string_view linkName) {
  TDbLink link;
  // The entity is not touched when the drawing has no such link. Key flags are not part of
  // TDbLink, so they are not copied.
  return ReadDrawingDbLink(linkName, false, link) && WriteEntityDbLink(entity, link, linkName);
}

bool CopyDefaultDbLinkToEntity(TEntityRecord& entity) {
  const TShortString current = ViewState().CurrentLinkName();
  return CopyNamedDbLinkToEntity(entity, current.View());
}

bool CopyDbLinkByMessageToEntity(TEntityRecord& entity) {
  const std::string name = MessageText(Msg(6065));
  TDbLink link;
  if (!ReadDrawingDbLink(name, false, link) || !WriteEntityDbLink(entity, link, name)) return false;
  // The key advances only after the entity has its link: the entity gets K12 and the drawing then
  // holds K13. WriteDrawingLink is used directly, so the current link in the view state is not
  // changed.
  if (link.type == 0 && QuantitySwitches().keyIncrement) {
    IncrementTrailingNumber(link.key);
    WriteDrawingLink(name, link);
  }
  return true;
}

bool CopyQuantityDbLinkToEntity(TEntityRecord& entity) {
  if (ViewState().QuantityLinkState() != 1) return false;
  const std::string name = MessageText(CataloguePort().QuantityMode() == 1 ? Msg(4949) : Msg(4950));
  TDbLink link;
  if (!ReadDrawingDbLink(name, false, link)) return false;
  // Replaces the key in the local copy only; the drawing's stored link keeps its own.
  link.key = ViewState().QuantityKey();
  return WriteEntityDbLink(entity, link, name);
}

bool ResolveDbAlias(std::string_view code, TShortString& alias) {
  const std::string padded = Padded8(code);
  // The message is tried before the file, so a match there needs no file access.
  if (MatchAlias(MessageText(Msg(2274)), padded, alias)) return true;
  const std::string fileName = GetPath(6) + MessageText(Msg(899));
  TFileChannel channel;
  try {
    // Opening can fail by a return code or by an exception; both mean that there is no alias.
    if (OpenFileChannel(channel, fileName, true, 0) != kChannelOk) return false;
  } catch (const EFileError&) {
    return false;
  }
  bool found = false;
  while (!found && !IsChannelEof(channel)) {
    TShortString line;
    // A read that reports a failure but still delivered text is matched like the others; one that
    // delivered nothing ends the loop, which also keeps a failing channel from being read forever.
    // The first matching line wins.
    if (ReadChannelLine(channel, line, kAliasLineMax, kAliasLineMax) != kChannelOk && line.Empty()) break;
    found = MatchAlias(line.View(), padded, alias);
  }
  CloseFileChannel(channel);
  return found;
}

bool HasQuantityLink() {
  TAttributeRecord record;
  // The conditions run in this order so that the record is examined only once it has been found.
  // The name is searched as it stands, without the former names.
  return FindAttribute(DrawingSettings().AttributeHead(), QuantityAttributeName(), record) &&
         record.typ == kAttrDatabaseLink && !record.db_name.Empty();
}

// ---- Quantity-link settings (mode 1142) --------------------------------------------------------

TQuantityRequest TQuantityLinkSettingsMode::Enter() {
  TIdBlob<6> blob;
  // The stored blob takes precedence over the switches, which serve only when it cannot be read.
  if (ReadIdBlob17(blob)) {
    length_ = GetF32(blob.data(), 0);
    keyIncrement_ = blob[4];
  } else {
    length_ = QuantitySwitches().length;
    keyIncrement_ = QuantitySwitches().keyIncrement ? 255 : 0;
  }
  spare_ = 0;
  // The states are 0 for not running, 1 for waiting for a key or point, 2 for waiting for a length
  // and 3 for being in the element bank.
  state_ = 1;
  return TQuantityRequest::KeyOrPoint;
}

TQuantityMenu TQuantityLinkSettingsMode::Menu() const {
  TQuantityMenu menu;
  menu.title = Msg(6447);
  menu.prompt = Msg(579);
  // Taken from the view state at each call, so the menu follows a change made by the last key.
  // State 2 shows the link as on but the fixed key as off.
  const std::uint8_t link = ViewState().QuantityLinkState();
  menu.linkOn = link == 1 || link == 2;
  menu.fixedKeyOn = link == 1;
  menu.keyIncrementOn = keyIncrement_ != 0;
  return menu;
}

std::int16_t TQuantityLinkSettingsMode::LengthPrompt() { return Msg(6449); }

TQuantityRequest TQuantityLinkSettingsMode::OnKey(std::int16_t key) {
  TViewState& view = ViewState();
  switch (key) {
    case kQuantityKeyF1: {
      // F1 is a switch with a detour: states 1 and 2 go to 0 and the current quantity key is
      // cleared, and 0 goes to 1 if the drawing has a quantity attribute. Without one the link
      // stays off and the element bank is called.
      const std::uint8_t link = view.QuantityLinkState();
      if (link == 0 && !HasQuantityLink()) {
        // No quantity attribute yet: the element bank makes one.
        EnginePort().ShowInfoMessage(Msg(6484));
        view.SetQuantityLinkState(0);
        CataloguePort().ClearCurrentQuantityKey();
        state_ = 3;
        return TQuantityRequest::ElementBank;
      }
      if (link == 1 || link == 2) {
        view.SetQuantityLinkState(0);
        CataloguePort().ClearCurrentQuantityKey();
      } else if (link == 0) {
        view.SetQuantityLinkState(1);
      }
      return TQuantityRequest::KeyOrPoint;
    }
    case kQuantityKeyF2:
      // F2 works in one direction, from 2 to 1; in the other states it changes nothing.
      if (view.QuantityLinkState() == 2) view.SetQuantityLinkState(1);
      return TQuantityRequest::KeyOrPoint;
    case kQuantityKeyF4:
      // The state and the switches both follow, so the blob written on leaving keeps it.
      keyIncrement_ = keyIncrement_ != 0 ? 0 : 255;
      QuantitySwitches().keyIncrement = keyIncrement_ != 0;
      return TQuantityRequest::KeyOrPoint;
    case kQuantityKeyF5:
      // The length itself arrives later through OnLength, which returns the mode to state 1.
      state_ = 2;
      return TQuantityRequest::Length;
    case kQuantityKeyBack: return Leave();
    default: return TQuantityRequest::KeyOrPoint;
  }
}

TQuantityRequest TQuantityLinkSettingsMode::OnLength(float length, bool accepted) {
  // An entry that was not accepted leaves both copies of the length as they were.
  if (accepted) {
    // Kept in the state too: leaving writes the state's length into blob 17.
    QuantitySwitches().length = length;
    length_ = length;
  }
  state_ = 1;
  return TQuantityRequest::KeyOrPoint;
}

TQuantityRequest TQuantityLinkSettingsMode::OnReturn() {
  // Only the mode's own state is set back; the quantity link is not switched on here.
  state_ = 1;
  return TQuantityRequest::KeyOrPoint;
}

TQuantityRequest TQuantityLinkSettingsMode::Leave() {
  // The six bytes are the length in 0 to 3, the flag in 4 and the spare byte in 5. Cancel does not
  // come through here, so it leaves the blob unwritten.
  TIdBlob<6> blob{};
  PutF32(blob.data(), 0, length_);
  blob[4] = keyIncrement_;
  blob[5] = spare_;
  WriteIdBlob17(blob);
  state_ = 0;
  return TQuantityRequest::Leave;
}

}  // namespace kv
