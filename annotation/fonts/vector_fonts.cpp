/*
 * Loads stroke fonts from files into pages of the swap store and hands out their widths, metrics
 * and stroke bytes. A name goes through FindVectorFont, which searches the table and otherwise
 * loads the file: each character's strokes are appended to data pages and then entered in the
 * font's index page. Reading goes the other way, from the table entry to the index entry to the
 * strokes, in chunks or as one kept program. The table and the kept programs live in the context
 * and must be emptied together, because programs are keyed by font number. The table must be
 * created and the swap store open before a font can load.
 */
#include "annotation/fonts/vector_fonts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/store/record_store.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/file_names.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr int kFontPageStart = 32;  // bytes 0-31 of a page are its block header
// 256 entries of 8 bytes take 2048 bytes, 32 to 2079 of the page, so one page holds a whole index.
constexpr int kIndexEntrySize = 8;
constexpr int kReservedSwapPages = 13;
constexpr int kFirstFontPage = kReservedSwapPages + 1;

// A font's number is its position in the table and is not kept here. The default IndexPage of 0 is
// no font page, so an entry without an index reads as having no characters.
struct TVectorFontEntry {
  TShortString Name;  // at most 8 characters, lower case
  std::int16_t IndexPage = 0;
  std::int16_t SpaceWidth = 0;  // width of character 32
  std::int16_t CellHeight = 0;  // Above + Below
  std::int16_t Above = 0;
  std::int16_t Below = 0;
};

// Entries are filled in order and are not removed singly, so a font number holds until the table
// is reset. NextFreePage is both the next page to hand out and the upper bound of the pages that
// may be read as font data.
struct TVectorFontTable {
  bool Created = false;
  int Count = 0;
  int NextFreePage = kFirstFontPage;
  TVectorFontEntry Entries[kMaxVectorFonts];
};

struct TFontIndexEntry {
  int dataPage = 0;
  int offset = 0;
  int count = 0;
  std::int16_t width = 0;
};

TVectorFontTable& FontTableState() { return Ctx().State<TVectorFontTable>(); }

// Whole glyph programs read so far, by font x 256 + code; emptied with the table.
struct TGlyphProgramCache {
  std::unordered_map<int, std::vector<std::uint8_t>> programs;
};

TGlyphProgramCache& GlyphProgramState() { return Ctx().State<TGlyphProgramCache>(); }

bool FontSwapStoreOpen() { return HasRecordStores() && SwapStore().FileOpen; }

// Makes the swap store's pages up to `page` that it lacks; false when one cannot be made.
bool MakeFontPages(int page) {
  TRecordStore& store = SwapStore();
  TStorePage* made = nullptr;
  // Pages are made one after another without a gap, up to and including the asked one. The loop
  // relies on NewBlock raising BlockCount.
  while (store.BlockCount <= page) {
    if (!NewBlock(store, store.BlockCount, made)) return false;
  }
  return true;
}

// Callers that change the bytes must pass forWriting as true. They ask again for each page and do
// not keep the pointer while they load another one.
std::uint8_t* FontPageBytes(int page, bool forWriting) {
  TStorePage* cached = nullptr;
  if (!LoadBlock(SwapStore(), page, cached, forWriting) || !cached) return nullptr;
  return cached->bytes;
}

// The number a font number stands for: itself when loaded, else font 0; -1 when none is loaded.
int LoadedFontNumber(std::int16_t font) {
  const TVectorFontTable& table = FontTableState();
  if (!table.Created || table.Count == 0) return -1;
  return font >= 0 && font < table.Count ? font : 0;
}

const TVectorFontEntry* LoadedFont(std::int16_t font) {
  const int number = LoadedFontNumber(font);
  return number < 0 ? nullptr : &FontTableState().Entries[number];
}

// A page that a loaded font's strokes may lie in: a font page handed out since the last reset.
bool IsFontDataPage(int page) {
  // Page numbers read from an index page are checked here before they are used: the reserved
  // pages, pages not handed out and pages the store does not have are all refused.
  return page >= kFirstFontPage && page < FontTableState().NextFreePage && HasRecordStores() &&
         page < SwapStore().BlockCount;
}

// A plain file name without control characters, which would cut or bend the path (a zero ends it).
bool IsFontFileName(std::string_view name) {
  return IsPlainFileName(name) &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// Entry 65, for example, starts at byte 32 + 8 * 65 = 552. True only means that the entry could be
// read: a code without a record gives count 0 and width 0, so callers must look at the count.
bool ReadFontIndex(const TVectorFontEntry& font, int code, TFontIndexEntry& entry) {
  if (!IsFontDataPage(font.IndexPage)) return false;
  const std::uint8_t* page = FontPageBytes(font.IndexPage, false);
  if (!page) return false;
  const std::uint8_t* at = page + kFontPageStart + kIndexEntrySize * code;
  entry.dataPage = LoadInt16(at);
  entry.offset = LoadInt16(at + 2);
  entry.count = LoadInt16(at + 4);
  entry.width = LoadInt16(at + 6);
  return true;
}

// Replaces the whole entry, which is how a later record of a code wins; the strokes of the earlier
// one stay in their data pages with no entry naming them.
bool WriteFontIndex(int indexPage, int code, const TFontIndexEntry& entry) {
  std::uint8_t* page = FontPageBytes(indexPage, true);
  if (!page) return false;
  std::uint8_t* at = page + kFontPageStart + kIndexEntrySize * code;
  StoreInt16(at, static_cast<std::int16_t>(entry.dataPage));
  StoreInt16(at + 2, static_cast<std::int16_t>(entry.offset));
  StoreInt16(at + 4, static_cast<std::int16_t>(entry.count));
  StoreInt16(at + 6, entry.width);
  return true;
}

// Hundredths of a font unit to font units, halves to the even neighbour.
std::int16_t RoundFontWidth(std::int16_t hundredths) {
  // Division and remainder both go towards zero, so the signs are handled apart: 250 gives 2 rest
  // 50 and stays 2, 350 gives 3 rest 50 and becomes 4, -251 gives -2 rest -51 and becomes -3.
  int units = hundredths / 100;
  const int rest = hundredths % 100;
  if (rest > 50 || (rest == 50 && units % 2 != 0)) ++units;
  if (rest < -50 || (rest == -50 && units % 2 != 0)) --units;
  return static_cast<std::int16_t>(units);
}

// Where a font being loaded writes its strokes, and how the writing ended.
struct TFontWriter {
  int indexPage = 0;
  int dataPage = 0;
  // The next free byte of dataPage. It may equal kBlockSize: a full page is left only when the
  // next write comes.
  int offset = kFontPageStart;
  bool storeFull = false;  // no page left below the block limit: the font is refused
  bool pageFailed = false;  // a page could not be made: the characters so far are kept
};

// Moves on to a new data page when the current one is full.
bool NextFontPageIfFull(TFontWriter& writer) {
  if (writer.offset < kBlockSize) return true;
  TVectorFontTable& table = FontTableState();
  if (table.NextFreePage >= BlockLimit()) {
    writer.storeFull = true;
    return false;
  }
  if (!MakeFontPages(table.NextFreePage)) {
    writer.pageFailed = true;
    return false;
  }
  // The number is taken only after the page was made, so a failure leaves NextFreePage as it was.
  // ReadGlyphStrokes finds a character's next page by adding 1, so nothing else may take pages
  // while a font is loading.
  writer.dataPage = table.NextFreePage++;
  writer.offset = kFontPageStart;
  return true;
}

// Appends one character's strokes to the data pages and enters them in the index.
bool StoreFontGlyph(TFontWriter& writer, int code, const std::vector<std::uint8_t>& strokes, std::int16_t width) {
  // Done before the entry is built, so that the entry names a byte inside a page and not the end
  // of a full one.
  if (!NextFontPageIfFull(writer)) return false;
  const TFontIndexEntry entry{writer.dataPage, writer.offset, static_cast<int>(strokes.size()), RoundFontWidth(width)};
  std::size_t done = 0;
  while (done < strokes.size()) {
    // A character may run over several pages: 300 bytes starting at 4092 put 4 into this page and
    // 296 into the next.
    if (!NextFontPageIfFull(writer)) return false;
    std::uint8_t* page = FontPageBytes(writer.dataPage, true);
    if (!page) {
      writer.pageFailed = true;
      return false;
    }
    const std::size_t room = static_cast<std::size_t>(kBlockSize - writer.offset);
    const std::size_t n = std::min(strokes.size() - done, room);
    std::memcpy(page + writer.offset, strokes.data() + done, n);
    writer.offset += static_cast<int>(n);
    done += n;
  }
  // The index is written last, so a character whose strokes could not all be stored is not
  // entered; its code keeps the entry it had before.
  if (WriteFontIndex(writer.indexPage, code, entry)) return true;
  writer.pageFailed = true;
  return false;
}

// Reads the character records up to the end of the file, a negative count or a record cut short.
void ReadFontRecords(TFileChannel& channel, TFontWriter& writer) {
  std::vector<std::uint8_t> strokes;
  for (;;) {
    std::uint8_t header[5];
    if (ReadChannelBytes(channel, sizeof header, header) != kChannelOk) return;
    const std::int16_t count = LoadInt16(header + 1);
    const std::int16_t width = LoadInt16(header + 3);
    if (count < 0) return;
    strokes.resize(static_cast<std::size_t>(count));
    // The strokes are read whole before anything is stored, so a record cut short leaves no trace.
    // A count of 0 is valid and enters just the width.
    if (count > 0 && ReadChannelBytes(channel, count, strokes.data()) != kChannelOk) return;
    if (!StoreFontGlyph(writer, header[0], strokes, width)) return;
  }
}

std::string FontFileName(const TShortString& name) {
  TShortString file = ConcatStrings(name.View(), MessageText(Msg(1325)));
  ChangeStringCase(file, false);
  return GetPath(kFontPathSlot) + file.Str();
}

bool SignatureMatches(TFileChannel& channel) {
  const std::string signature = MessageText(Msg(1224));
  if (signature.empty()) return false;
  // One byte more than the signature is read, which leaves the channel at the first character
  // record.
  std::string read(signature.size() + 1, '\0');
  return ReadChannelBytes(channel, static_cast<std::int32_t>(read.size()), read.data()) == kChannelOk &&
         read.compare(0, signature.size(), signature) == 0;
}

// The ascent and descent from character 0's first two stroke bytes, the blank's width.
void SetFontMetrics(TVectorFontEntry& font, std::int16_t number) {
  TGlyphReader reader;
  std::uint8_t metrics[2] = {0, 0};
  // The first pass starts the reader and the later ones go on from it, in case one chunk does not
  // give both bytes. A font without character 0 gets the strokes of character 32 here, and a byte
  // that cannot be had stays 0.
  for (int n = 0, chunk = 0; n < 2 && ReadGlyphStrokes(0, number, reader, false, chunk++ == 0);) {
    for (int i = 1; i < reader.Buffer[0] && n < 2; ++i) metrics[n++] = reader.Buffer[i];
  }
  font.Above = metrics[0];
  font.Below = metrics[1];
  font.CellHeight = static_cast<std::int16_t>(font.Above + font.Below);
  TFontIndexEntry blank;
  font.SpaceWidth = ReadFontIndex(font, ' ', blank) ? blank.width : 0;
}

}  // namespace

bool CreateVectorFontTable() {
  GlyphProgramState().programs.clear();
  FontTableState() = TVectorFontTable();
  FontTableState().Created = true;
  return true;
}

// The entries are not wiped, since a Count of 0 puts them out of reach. The kept programs must go:
// font 0 will soon be another font under the same keys.
void ResetVectorFontTable() {
  TVectorFontTable& table = FontTableState();
  table.Count = 0;
  table.NextFreePage = kFirstFontPage;
  GlyphProgramState().programs.clear();
  // The result can be ignored, because loading a font makes every missing page up to the ones it
  // needs.
  if (FontSwapStoreOpen()) MakeFontPages(kReservedSwapPages);
}

// Created becomes false as well, so names give font 0 and loads fail until the table is created
// again.
void ReleaseVectorFontTable() {
  if (FontSwapStoreOpen()) CloseRecordStore(SwapStore(), true);
  GlyphProgramState().programs.clear();
  FontTableState() = TVectorFontTable();
}

std::int16_t FindVectorFont(TShortString& name) {
  // Cut before the search, because the table holds names of at most 8 characters: "ROMANTEST" has
  // to become "romantes" to match.
  SetStringLength(name, std::min<int>(name.len, kVectorFontNameMax));
  ChangeStringCase(name, false);
  const TVectorFontTable& table = FontTableState();
  if (!table.Created) return 0;
  for (int i = 0; i < table.Count; ++i) {
    if (table.Entries[i].Name == name) return static_cast<std::int16_t>(i);
  }
  std::int16_t font = 0;
  return LoadVectorFontFile(name, font) ? font : 0;
}

// Does not look for the name among the loaded fonts; a second call with the same name would load a
// second copy. FindVectorFont does that search first.
bool LoadVectorFontFile(const TShortString& name, std::int16_t& font) {
  font = 0;
  TVectorFontTable& table = FontTableState();
  const TShortString shortName = CopyStringMax(name.View(), kVectorFontNameMax);
  // A name out of a drawing must not reach beyond the fonts folder.
  if (!table.Created || !IsFontFileName(shortName.View())) return false;
  // Comes after the name check, so a bad name answers false even when the table is full.
  if (table.Count >= kMaxVectorFonts) return true;
  // A font needs at least two pages, one for the index and one for strokes, so both must lie below
  // the limit.
  if (!FontSwapStoreOpen() || table.NextFreePage + 1 >= BlockLimit()) return false;

  const std::string path = FontFileName(shortName);
  TFileChannel channel;
  if (OpenFileChannel(channel, path, false, 0) != kChannelOk) return false;
  ShowInfoText(MessageText(Msg(1327)) + path + MessageText(Msg(278)));
  // The signature is checked first, so that a foreign file makes no pages.
  if (!SignatureMatches(channel) || !MakeFontPages(table.NextFreePage + 1)) {
    CloseFileChannel(channel);
    return false;
  }
  TFontWriter writer;
  writer.indexPage = table.NextFreePage;
  writer.dataPage = table.NextFreePage + 1;
  // Both pages are claimed before the records are read, because NextFontPageIfFull takes further
  // pages from the same counter. A font refused later does not give them back.
  table.NextFreePage += 2;
  std::uint8_t* index = FontPageBytes(writer.indexPage, true);
  // The page may still hold the index of a font loaded before a reset. Zeros give every code
  // without a record count 0 and width 0.
  if (index) std::memset(index + kFontPageStart, 0, kIndexEntrySize * 256);
  if (index) ReadFontRecords(channel, writer);
  CloseFileChannel(channel);
  // pageFailed is not tested here: such a font is kept with the characters stored so far.
  if (!index || writer.storeFull) return false;

  const auto number = static_cast<std::int16_t>(table.Count);
  TVectorFontEntry& entry = table.Entries[number];
  entry = TVectorFontEntry();
  entry.Name = shortName;
  ChangeStringCase(entry.Name, false);
  entry.IndexPage = static_cast<std::int16_t>(writer.indexPage);
  // Must come before SetFontMetrics, which reads strokes by font number: a number not yet counted
  // would be taken for font 0 and give that font's metrics.
  ++table.Count;
  SetFontMetrics(entry, number);
  ShowInfoText("");
  font = number;
  return true;
}

int GetVectorFontCount() {
  const TVectorFontTable& table = FontTableState();
  return table.Created ? table.Count : 0;
}

// Unlike the widths and metrics, the name has no fallback to font 0.
void GetVectorFontName(std::int16_t font, TShortString& name) {
  const TVectorFontTable& table = FontTableState();
  name = table.Created && font >= 0 && font < table.Count ? table.Entries[font].Name : TShortString();
}

void GetVectorFontWidths(std::int16_t font, std::int16_t (&widths)[256]) {
  std::fill(std::begin(widths), std::end(widths), std::int16_t{0});
  const TVectorFontEntry* entry = LoadedFont(font);
  if (!entry || !IsFontDataPage(entry->IndexPage)) return;
  const std::uint8_t* page = FontPageBytes(entry->IndexPage, false);
  if (!page) return;
  // Takes the width, at byte 6 of each entry, from one loaded page instead of looking up 256
  // characters singly.
  for (int code = 0; code < 256; ++code) widths[code] = LoadInt16(page + kFontPageStart + kIndexEntrySize * code + 6);
}

void GetVectorFontMetrics(std::int16_t font, std::int16_t& cellHeight, std::int16_t& spaceWidth) {
  const TVectorFontEntry* entry = LoadedFont(font);
  cellHeight = entry ? entry->CellHeight : 0;
  spaceWidth = entry ? entry->SpaceWidth : 0;
}

// Only a call with start uses code and font; later calls go on from the position kept in the
// reader.
bool ReadGlyphStrokes(std::uint8_t code, std::int16_t font, TGlyphReader& reader, bool testOnly, bool start) {
  if (start) {
    reader = TGlyphReader();
    const TVectorFontEntry* entry = LoadedFont(font);
    TFontIndexEntry index;
    if (!entry || !ReadFontIndex(*entry, code, index)) return false;
    // A character without strokes takes over the blank's whole entry, so reader.Width is then the
    // blank's width and not the one from the character's own record.
    if (index.count <= 0 && !ReadFontIndex(*entry, ' ', index)) return false;
    if (index.count <= 0) return false;
    reader.DataPage = static_cast<std::int16_t>(index.dataPage);
    reader.Offset = static_cast<std::int16_t>(index.offset);
    reader.Width = index.width;
    reader.Total = static_cast<std::int16_t>(index.count);
  }
  // A length byte of 1 stands for an empty chunk, which is what the buffer shows after a false or
  // testOnly answer from here on.
  reader.Buffer[0] = 1;
  if (reader.Delivered >= reader.Total) return false;
  if (testOnly) return true;
  int n = 0;
  // At most 254, so that length + 1 still fits in Buffer[0]. 5000 bytes come as 19 chunks of 254
  // and one of 174.
  const int chunk = std::min(kGlyphChunkMax, reader.Total - reader.Delivered);
  while (n < chunk) {
    if (reader.Offset >= kBlockSize) {
      reader.DataPage = static_cast<std::int16_t>(reader.DataPage + 1);
      reader.Offset = kFontPageStart;
    }
    const bool inFont = IsFontDataPage(reader.DataPage) && reader.Offset >= kFontPageStart;
    const std::uint8_t* page = inFont ? FontPageBytes(reader.DataPage, false) : nullptr;
    if (!page) {
      reader.Delivered = reader.Total;  // what cannot be read ends the character
      return false;
    }
    const int take = std::min(chunk - n, kBlockSize - reader.Offset);
    std::memcpy(reader.Buffer + 1 + n, page + reader.Offset, static_cast<std::size_t>(take));
    n += take;
    reader.Offset = static_cast<std::int16_t>(reader.Offset + take);
  }
  reader.Delivered = static_cast<std::int16_t>(reader.Delivered + n);
  reader.Buffer[0] = static_cast<std::uint8_t>(n + 1);
  return true;
}

bool VectorGlyphProgram(std::int16_t font, std::uint8_t code, std::span<const std::uint8_t>& program) {
  const int number = LoadedFontNumber(font);
  TFontIndexEntry index;
  if (number < 0 || !ReadFontIndex(FontTableState().Entries[number], code, index)) return false;
  // Every character without strokes is drawn as the blank: they share its one kept program.
  const std::uint8_t shown = index.count > 0 ? code : std::uint8_t{' '};
  auto& programs = GlyphProgramState().programs;
  // The key holds the resolved number, so a font number that is not loaded shares the programs of
  // font 0.
  auto found = programs.find(number * 256 + shown);
  if (found == programs.end()) {
    std::vector<std::uint8_t> bytes;
    TGlyphReader reader;
    const auto loaded = static_cast<std::int16_t>(number);
    for (bool start = true; ReadGlyphStrokes(shown, loaded, reader, false, start); start = false)
      bytes.insert(bytes.end(), reader.Buffer + 1, reader.Buffer + reader.Buffer[0]);
    // A reading that broke off delivered fewer bytes than Total and must not be kept, or the cut
    // program would be handed out until the next reset.
    if (bytes.size() != static_cast<std::size_t>(reader.Total) || bytes.empty()) return false;
    found = programs.emplace(number * 256 + shown, std::move(bytes)).first;
  }
  // The span points into the kept vector. Adding programs to the map does not move it; clearing
  // the map ends it.
  program = found->second;
  return true;
}

}  // namespace kv
