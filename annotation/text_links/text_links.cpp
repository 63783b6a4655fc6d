/*
 * Looks up texts for a list of keys, either in a database table or in the columns of a text file,
 * and joins the results into one delimited string. The setters fill a TTextLinkQuery with source,
 * keys and field; PrepareTextLink then matches the keys against the text file's header line, and
 * ResolveTextLink fetches the values. For a text file the preparation must come first, since it
 * fills the columns the resolving reads. Both steps return 0 on success and otherwise a status.
 */
#include "annotation/text_links/text_links.h"

#include <algorithm>

#include "annotation/ports/catalogue.h"
#include "database/records/attributes.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/file_names.h"
#include "foundation/ports/seams.h"

namespace kv {
namespace {

constexpr int kDatabaseFolderSlot = 18;

// A delimiter of 0 means that the string names its own by its last character: "A|B|" is split at
// '|'.
char TextLinkEffectiveDelimiter(std::string_view str, char delimiter) {
  return delimiter == 0 && !str.empty() ? str.back() : delimiter;
}

// Changes a to z only and does not depend on the locale.
char TextLinkUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string TextLinkCut(std::string_view s) { return std::string(s.substr(0, kTextLinkTextMax)); }

// Reads line `line` (from 1) of the file; the file layer's status, -1 past the end.
int ReadTextLinkLine(const std::string& name, int line, std::string& text) {
  text.clear();
  TFileChannel channel;
  std::int16_t status = kChannelOk;
  // A failure to open can arrive as an exception or as a status; both become a return value here.
  try {
    status = OpenFileChannel(channel, name, true, 0);
  } catch (const EFileError&) {
    return kChannelReadFailed;
  }
  if (status != kChannelOk) {
    CloseFileChannel(channel);
    return status;
  }
  // The file is opened anew for each call and read from the top, so a later line costs more. A
  // failed skip ends the loop and its status is returned.
  for (int i = 1; i < line && status == kChannelOk; ++i) status = SkipChannelLine(channel);
  TShortString read;
  if (status == kChannelOk) status = ReadChannelLine(channel, read, kTextLinkTextMax, kTextLinkTextMax);
  CloseFileChannel(channel);
  if (status != kChannelOk) return status;
  text = read.Str();
  return 0;
}

std::string TextLinkFileName(const TTextLinkQuery& q) { return q.SourceName + MessageText(kTextLinkExtensionMessage); }

}  // namespace

// The last character is not counted, so a closing delimiter adds no field: "a;b;" and "a;b" both
// have two.
int CountDelimitedFields(std::string_view str, char delimiter) {
  if (str.empty()) return 0;
  if (str.size() == 1) return 1;
  const char d = TextLinkEffectiveDelimiter(str, delimiter);
  return 1 + static_cast<int>(std::count(str.begin(), str.end() - 1, d));
}

// Fields count from 1. A missing field and an empty one both give an empty string: in "a;;c" field
// 2 is empty, and so is field 4.
std::string GetDelimitedField(std::string_view str, char delimiter, int n, std::size_t maxLength) {
  if (str.empty()) return {};
  const char d = TextLinkEffectiveDelimiter(str, delimiter);
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const std::size_t next = str.find(d, start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  if (start >= str.size()) return {};
  const std::size_t end = std::min(str.find(d, start), str.size());
  return std::string(str.substr(start, std::min(end - start, maxLength)));
}

// Cuts at the limit and drops the delimiter when there is no room left: with limit 4, "abc"
// becomes "abc;" but "abcd" stays "abcd".
void AppendDelimitedField(std::string& out, std::size_t limit, char delimiter, std::string_view field) {
  for (const char c : field) {
    if (out.size() >= limit) break;
    out.push_back(c);
  }
  if (out.size() < limit) out.push_back(delimiter);
}

// Returns the column from 1, or 0 when none matches. Case is ignored, and a header field shorter
// than the name matches if the name begins with it: "NAM" is found for "name". The first match
// wins.
int FindHeaderColumn(std::string_view header, char delimiter, std::string_view name) {
  if (header.empty() || name.empty()) return 0;
  const int count = CountDelimitedFields(header, delimiter);
  for (int i = 1; i <= count; ++i) {
    const std::string field = GetDelimitedField(header, delimiter, i);
    if (field.empty() || field.size() > name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < field.size() && same; ++k) same = TextLinkUpper(field[k]) == TextLinkUpper(name[k]);
    if (same) return i;
  }
  return 0;
}

void InitTextLinkQuery(TTextLinkQuery& q) { q = TTextLinkQuery{}; }

void SetTextLinkKey(TTextLinkQuery& q, std::string_view key) {
  q.KeyText = std::string(key);
  q.Delimiter = kTextLinkKeyDelimiter;
}

// The key list brings its own delimiter as its last character; an empty list sets it to 0.
void SetTextLinkKeyDelimited(TTextLinkQuery& q, std::string_view key) {
  q.KeyText = std::string(key);
  q.Delimiter = key.empty() ? 0 : key.back();
}

void SetTextLinkSource(TTextLinkQuery& q, std::string_view name, std::int16_t kind) {
  q.SourceName = TextLinkCut(name);
  q.SourceKind = kind;
}

// Also clears the key field and the record number, so a selection from an earlier use does not
// carry over.
void SetTextLinkField(TTextLinkQuery& q, std::string_view field) {
  q.KeyFieldName.clear();
  q.FieldName = TextLinkCut(field);
  q.RecordNumber = 0;
}

// The source is cleared first, so an attribute of another type or a rejected name leaves an empty
// source, which ResolveTextLink answers with kTextLinkNothing.
void SetTextLinkSourceFromAttribute(TTextLinkQuery& q, const TAttributeRecord& attribute) {
  q.SourceName.clear();
  q.SourceKind = 0;
  if (attribute.typ != kAttrDatabaseLink) return;
  const std::string table(attribute.db_name.View());
  // The table name comes out of a drawing: joined to a folder it must name a file there.
  if (!IsPlainFileName(table)) return;
  q.SourceKind = attribute.db_type;
  // A table gets the database folder put in front; a text file keeps the bare name. The cut
  // applies to the joined path.
  q.SourceName = TextLinkCut(q.SourceKind == kTextLinkTable ? PathPort().PathSlot(kDatabaseFolderSlot) + table : table);
}

// Unlike the source setter, this leaves the query as it was when the attribute is no database
// link.
void SetTextLinkFieldFromAttribute(TTextLinkQuery& q, const TAttributeRecord& attribute) {
  if (attribute.typ != kAttrDatabaseLink) return;
  SetTextLinkField(q, attribute.art_name.View());
}

int PrepareTextLink(TTextLinkQuery& q) {
  q.LineNumber = 1;
  if (q.SourceKind != kTextLinkTextFile) return 0;
  // Capped at kTextLinkColumnsMax, because the count bounds the loops over Columns.
  q.ColumnCount = static_cast<std::int16_t>(std::min(CountDelimitedFields(q.KeyText, q.Delimiter), kTextLinkColumnsMax));
  q.Columns.fill(0);
  q.LineBuffer.clear();
  if (q.SourceName.empty()) return kTextLinkNothing;
  const int status = ReadTextLinkLine(TextLinkFileName(q), 1, q.LineBuffer);
  if (status != 0) return status;
  for (int i = 0; i < q.ColumnCount; ++i) {
    // Passing 0 splits the header at its own last character, whatever delimiter the keys use. A
    // key without a column gets 0.
    q.Columns[i] = static_cast<std::int16_t>(FindHeaderColumn(q.LineBuffer, 0, GetDelimitedField(q.KeyText, q.Delimiter, i + 1)));
  }
  return 0;
}

int ResolveTextLink(TTextLinkQuery& q, std::size_t limit, std::string& out) {
  out.clear();
  limit = std::min<std::size_t>(limit, kTextLinkTextMax);
  int result = kTextLinkNothing;
  if (q.SourceName.empty()) return result;
  if (q.SourceKind == kTextLinkTable) {
    const int keys = CountDelimitedFields(q.KeyText, q.Delimiter);
    // A failed lookup still adds an empty field, so the values keep the positions of their keys.
    // The status returned is that of the last key.
    for (int i = 1; i <= keys; ++i) {
      std::string value;
      result = TableLookupPort().ReadTableField(q.SourceName, q.KeyFieldName, q.RecordNumber,
                                                GetDelimitedField(q.KeyText, q.Delimiter, i), q.FieldName, value);
      if (result != 0) value.clear();
      AppendDelimitedField(out, limit, q.Delimiter, value);
    }
    return result;
  }
  if (q.SourceKind != kTextLinkTextFile || !q.FieldName.empty()) return result;
  if (q.RecordNumber != 0 && q.LineNumber != 1) return result;
  const int status = ReadTextLinkLine(TextLinkFileName(q), std::max<int>(q.LineNumber, 1), q.LineBuffer);
  if (status != 0) return status;
  for (int j = 0; j < q.ColumnCount; ++j) {
    // Column 0 gives an empty field to keep the positions: with columns 2 and 0 and delimiter ';',
    // the line "A1;Bolt;" becomes "Bolt;;".
    AppendDelimitedField(out, limit, q.Delimiter, q.Columns[j] > 0 ? GetDelimitedField(q.LineBuffer, q.Delimiter, q.Columns[j]) : "");
  }
  return 0;
}

}  // namespace kv
