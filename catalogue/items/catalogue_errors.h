#pragma once
// The catalogue's exceptions, each a message only, and the texts they carry (UTF-8; a form shows
// an exception's message in its error box). The database layer below never raises; the catalogue
// classes do, so that a browser or editor reports a failure once, where the user acted.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv {

class ECatalogue : public std::runtime_error {
 public:
  explicit ECatalogue(const std::string& message) : std::runtime_error(message) {}
};
// Item operations.
class EBtlItem : public ECatalogue {
 public:
  using ECatalogue::ECatalogue;
};
// Item lists.
class EBtlItems : public ECatalogue {
 public:
  using ECatalogue::ECatalogue;
};
// The detail-level table.
class EDetails : public ECatalogue {
 public:
  using ECatalogue::ECatalogue;
};
// Category trees.
class ECategories : public ECatalogue {
 public:
  using ECatalogue::ECatalogue;
};

namespace catalogue_text {
inline constexpr std::string_view kNoValue = "Atribut \"%s\" nemá přidělenu žádnou hodnotu.";
inline constexpr std::string_view kNoDetails = "Nejsou k dispozici žádné úrovně detailů.";
inline constexpr std::string_view kFileNotFound = "Soubor \"%s\" nebyl nalezen.";
inline constexpr std::string_view kRecordNotFound = "Při aktualizaci souboru pro symbol došlo k chybě.";
inline constexpr std::string_view kConversion = "Při konverzi hodnot \"%s\" se vyskytla chyba.";
inline constexpr std::string_view kNoDatabaseName = "Nebylo zjištěno jméno databáze.";
inline constexpr std::string_view kCannotMakeFolder = "Pracovní adresář \"%s\" nelze založit.";
inline constexpr std::string_view kCannotRemoveFolder = "Pracovní adresář \"%s\" nelze zrušit.";
inline constexpr std::string_view kCannotWrite = "Soubor \"%s\" nelze zapsat.";
inline constexpr std::string_view kNotImplemented = "Tato funkce ještě nebyla implementována.";
// A failed copy of an edited working copy back over the catalogue's symbol.
inline constexpr std::string_view kCopyBackFailed = "Upravený soubor \"%s\" nelze uložit jako \"%s\".";
}  // namespace catalogue_text

// The text with its "%s" placeholders replaced in turn.
std::string CatalogueText(std::string_view text, std::string_view a = {}, std::string_view b = {});

}  // namespace kv
