#pragma once
// Text links: an attribute's text taken from outside the drawing, either a field of a dBase table
// record found by key (through the catalogue) or columns of a line of a delimited text file. A
// query is filled by the setters, prepared (a text file's header maps the wanted names to
// columns) and resolved into a delimited text whose first field callers show.
//
// Delimited strings: fields separated by a delimiter; a delimiter of 0 means the string's own last
// character. Texts are OEM and at most 255 characters.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct TAttributeRecord;

inline constexpr int kTextLinkTextMax = 255;
inline constexpr int kTextLinkColumnsMax = 100;
inline constexpr std::int16_t kTextLinkTable = 1;
inline constexpr std::int16_t kTextLinkTextFile = 10;
// What a resolution answers when nothing was looked up.
inline constexpr int kTextLinkNothing = 100;
// The key delimiter of a query set by SetTextLinkKey.
inline constexpr char kTextLinkKeyDelimiter = 7;
// The text of this message follows a text file's base name.
inline constexpr int kTextLinkExtensionMessage = 5993;

struct TTextLinkQuery {
  std::string SourceName;  // table path, or the base name of the text file
  std::int16_t SourceKind = 0;
  std::string KeyFieldName;
  std::string FieldName;  // empty for a text file
  std::int16_t RecordNumber = 0;
  std::string KeyText;  // key values (table) or column names (text file)
  char Delimiter = kTextLinkKeyDelimiter;
  std::int16_t LineNumber = 0;
  std::array<std::int16_t, kTextLinkColumnsMax> Columns{};
  std::int16_t ColumnCount = 0;
  std::string LineBuffer;
};

// ---- Delimited strings ----
// 0 for an empty string, 1 for a single character, else 1 + the delimiters before the last
// character.
int CountDelimitedFields(std::string_view str, char delimiter);
// Field n (from 1; n <= 1 the first), at most maxLength characters; empty beyond the end.
std::string GetDelimitedField(std::string_view str, char delimiter, int n, std::size_t maxLength = kTextLinkTextMax);
// The field's characters while out is shorter than limit, then the delimiter if there is room.
void AppendDelimitedField(std::string& out, std::size_t limit, char delimiter, std::string_view field);
// The number (from 1) of the first header field that the name begins with, letters compared
// without case; a header field longer than the name does not match. 0 when none matches.
int FindHeaderColumn(std::string_view header, char delimiter, std::string_view name);

// ---- The query ----
void InitTextLinkQuery(TTextLinkQuery& q);
void SetTextLinkKey(TTextLinkQuery& q, std::string_view key);
// The key's last character becomes the delimiter (0 for an empty key).
void SetTextLinkKeyDelimited(TTextLinkQuery& q, std::string_view key);
void SetTextLinkSource(TTextLinkQuery& q, std::string_view name, std::int16_t kind);
void SetTextLinkField(TTextLinkQuery& q, std::string_view field);
// From a database link (kind 7): its kind, its table (in the database folder, path slot 18, for a
// table) and its field. A table name read from a drawing that is not a plain file name leaves the
// query without a source, so it resolves to nothing. Any other attribute empties the source.
void SetTextLinkSourceFromAttribute(TTextLinkQuery& q, const TAttributeRecord& attribute);
void SetTextLinkFieldFromAttribute(TTextLinkQuery& q, const TAttributeRecord& attribute);
// LineNumber 1; for a text file reads its header into the column map. The file status (0 ok).
int PrepareTextLink(TTextLinkQuery& q);
// The linked values, each followed by the delimiter, at most limit characters. 0 found, 100
// nothing looked up, else the status of the last lookup or of the file.
int ResolveTextLink(TTextLinkQuery& q, std::size_t limit, std::string& out);

}  // namespace kv
