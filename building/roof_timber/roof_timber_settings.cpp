/*
 * Carries the roof timber parameters between a TRoofTimberParameters record and an INI object
 * through one table, kKeys. Each row names a section, a key, a value kind and the byte offset of
 * the member. Reading and writing both walk that table, so a new row serves both directions. The
 * INI object belongs to the caller; nothing here loads it from disk.
 */
#include "building/roof_timber/roof_timber_settings.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/files/paths.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace timber_ini {

// Tells how the bytes at a key's offset are taken: real as a double, flag and count as a 32-bit
// integer. The integer kinds differ in reading, where a flag is reduced to 0 or 1.
enum class TKind { real, flag, count };

struct TKey {
  int section;  // index into kSections
  const char* name;
  TKind kind;
  std::size_t offset;  // into TRoofTimberParameters
};

// The first name is not plain ASCII and stands here as UTF-8, so the file's section is reached
// through SectionName. The rows of kKeys refer to these names by position.
const char* const kSections[] = {"Obecně", "Detaily", "HolzKonstruktion", "HolzAbmessungen", "Fusspfette"};

#define KV_AT(record, member) (offsetof(TRoofTimberParameters, record) + offsetof(decltype(TRoofTimberParameters::record), member))
// The member's name doubles as the key in the file, so renaming a member of the sizes loses the
// values saved under the old name.
#define KV_SIZE(member) {3, #member, TKind::real, KV_AT(sizes, member)}

// The kind must fit the member's type: the offset carries no type, so the compiler can't catch a
// mismatch.
const TKey kKeys[] = {
    {0, "DickeKonstruktion", TKind::real, KV_AT(general, DickeKonstruktion)},
    {0, "DickeEindeckung", TKind::real, KV_AT(general, DickeEindeckung)},
    {0, "DachrinnenDurchmesser", TKind::real, KV_AT(general, DachrinnenDurchmesser)},
    {0, "EindeckungTransparent", TKind::flag, KV_AT(general, EindeckungTransparent)},
    {0, "DachHorizontalBegrenzen", TKind::flag, KV_AT(general, DachHorizontalBegrenzen)},
    {0, "SchnittHoehe", TKind::real, KV_AT(general, SchnittHoehe)},
    {1, "MitDachrinne", TKind::flag, KV_AT(details, MitDachrinne)},
    {1, "MitTraufDetail", TKind::flag, KV_AT(details, MitTraufDetail)},
    {1, "TraufDetailTyp", TKind::count, KV_AT(details, TraufDetailTyp)},
    {1, "MitFirstSteinen", TKind::flag, KV_AT(details, MitFirstSteinen)},
    {1, "PfettenKoepfeSichtbar", TKind::flag, KV_AT(details, PfettenKoepfeSichtbar)},
    {1, "SparrenKopfLaenge", TKind::real, KV_AT(details, SparrenKopfLaenge)},
    {1, "SparrenKopfTiefe", TKind::real, KV_AT(details, SparrenKopfTiefe)},
    {1, "GesimsHoeheStirn", TKind::real, KV_AT(details, GesimsHoeheStirn)},
    {1, "GesimsNeigungStirn", TKind::real, KV_AT(details, GesimsNeigungStirn)},
    {2, "MitSparren", TKind::flag, KV_AT(timber, MitSparren)},
    {2, "MitKehlbalken", TKind::flag, KV_AT(timber, MitKehlbalken)},
    {2, "MitGratsparren", TKind::flag, KV_AT(timber, MitGratsparren)},
    {2, "MitFusspfetten", TKind::flag, KV_AT(timber, MitFusspfetten)},
    {2, "MitFirstpfetten", TKind::flag, KV_AT(timber, MitFirstpfetten)},
    {2, "MitMittelpfetten", TKind::flag, KV_AT(timber, MitMittelpfetten)},
    {2, "HoeheUKMittelpfetten", TKind::real, KV_AT(timber, HoeheUKMittelpfetten)},
    {2, "HoeheOKKehlbalken", TKind::real, KV_AT(timber, HoeheOKKehlbalken)},
    {2, "MaxSparrenAbstand", TKind::real, KV_AT(timber, MaxSparrenAbstand)},
    {2, "AbstandOrtgangSparren", TKind::real, KV_AT(timber, AbstandOrtgangSparren)},
    {2, "MaxUeberstandEindeckung", TKind::real, KV_AT(timber, MaxUeberstandEindeckung)},
    KV_SIZE(SparrenBreite),       KV_SIZE(SparrenDicke),       KV_SIZE(KehlbalkenBreite),
    KV_SIZE(KehlbalkenDicke),     KV_SIZE(GratsparrenBreite),  KV_SIZE(GratsparrenDicke),
    KV_SIZE(FusspfettenBreite),   KV_SIZE(FusspfettenDicke),   KV_SIZE(MittelpfettenBreite),
    KV_SIZE(MittelpfettenDicke),  KV_SIZE(FirstpfettenBreite), KV_SIZE(FirstpfettenDicke),
    KV_SIZE(KehlbohlenBreite),    KV_SIZE(KehlbohlenDicke),
    {4, "WandAbstand", TKind::real, offsetof(TRoofTimberParameters, wallDistance)},
    {4, "PfettenAbstandOben", TKind::real, offsetof(TRoofTimberParameters, topDistance)},
};

#undef KV_SIZE
#undef KV_AT

std::string SectionName(int i) { return platform::Utf8ToAnsi(kSections[i]); }

// Holds only for the offset of a double, that is for rows of kind real.
double& RealOf(TRoofTimberParameters& p, std::size_t at) {
  return *reinterpret_cast<double*>(reinterpret_cast<char*>(&p) + at);
}
std::int32_t& IntOf(TRoofTimberParameters& p, std::size_t at) {
  return *reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(&p) + at);
}

}  // namespace timber_ini
}  // namespace

std::string SparrenIniPath() { return HomeDirectory() + "Sparren.ini"; }

void ReadRoofTimberParameters(const platform::TIniFile& ini, TRoofTimberParameters& p) {
  using namespace timber_ini;
  for (const TKey& key : kKeys) {
    std::string text;
    if (!ini.ReadValue(SectionName(key.section), key.name, text)) continue;
    if (key.kind == TKind::real) {
      // Text that is no number throws and is swallowed, and a non-finite result is dropped; either
      // way the member stays as it was and the next key follows.
      try {
        const double v = TextToFloatLocal(text);
        if (std::isfinite(v)) RealOf(p, key.offset) = v;
      } catch (const EConvertError&) {
      }
      continue;
    }
    std::int32_t v = 0;
    if (ParseInteger(text, v) != 0) continue;
    // MitSparren=7 is stored as 1, while TraufDetailTyp=3 is a count and stays 3.
    IntOf(p, key.offset) = key.kind == TKind::flag ? (v != 0 ? 1 : 0) : v;
  }
}

void WriteRoofTimberParameters(platform::TIniFile& ini, const TRoofTimberParameters& given) {
  using namespace timber_ini;
  // RealOf and IntOf want a record they may change, so the const argument is copied.
  TRoofTimberParameters p = given;
  std::vector<platform::TIniFile::TWrite> writes;
  for (const TKey& key : kKeys) {
    std::string text;
    if (key.kind == TKind::real) {
      // The shortest text that reads back as the same double, always with ".".
      char buffer[64];
      // to_chars writes no terminating zero, hence the returned end; a double's shortest form has
      // at most 24 characters, so the buffer suffices.
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, RealOf(p, key.offset)).ptr;
      text.assign(buffer, end);
    } else {
      text = std::to_string(IntOf(p, key.offset));
    }
    writes.push_back({SectionName(key.section), key.name, std::move(text)});
  }
  ini.WriteStrings(writes);
}

}  // namespace kv
