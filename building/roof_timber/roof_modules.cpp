/*
 * Connects the function pointers of both module wrappers with the modules' exported names. Each
 * Bind call pairs a member with its name and a flag that is true when the entry is mandatory. The
 * compiler cannot check the names, so a new entry point needs its member in the header and a
 * matching line here.
 */
#include "building/roof_timber/roof_modules.h"

namespace kv {

void TOvDach::BindEntryPoints() {
  Bind(DachOcxError, "DachOcxError", true);
  Bind(DachOcxOeffnen, "DachOcxOeffnen", true);
  Bind(DachOcxSchliessen, "DachOcxSchliessen", true);
  Bind(DachOcxHoleDatenAllg, "DachOcxHoleDatenAllg", true);
  Bind(DachOcxSetzeDatenAllg, "DachOcxSetzeDatenAllg", true);
  Bind(DachOcxHoleDatenDetails, "DachOcxHoleDatenDetails", true);
  Bind(DachOcxSetzeDatenDetails, "DachOcxSetzeDatenDetails", true);
  Bind(DachOcxHoleDatenHlzKonst, "DachOcxHoleDatenHlzKonst", true);
  Bind(DachOcxSetzeDatenHlzKonst, "DachOcxSetzeDatenHlzKonst", true);
  Bind(DachOcxHoleDatenHlzAbmes, "DachOcxHoleDatenHlzAbmes", true);
  Bind(DachOcxSetzeDatenHlzAbmes, "DachOcxSetzeDatenHlzAbmes", true);
  Bind(DachOcxNeu, "DachOcxNeu", true);
  Bind(DachOcxNeueFlaeche, "DachOcxNeueFlaeche", true);
  Bind(DachOcxSetzePunkt, "DachOcxSetzePunkt", true);
  Bind(DachOcxBerechneHolzkonstruktion, "DachOcxBerechneHolzkonstruktion", true);
  Bind(DachOcxSetFussPfette, "DachOcxSetFussPfette", true);
  Bind(DachOcxGetAnzahlBalken, "DachOcxGetAnzahlBalken", true);
  Bind(DachOcxGetBalken, "DachOcxGetBalken", true);
  Bind(DachOcxFreeSlaps, "DachOcxFreeSlaps", true);
  Bind(DachOcxDeleteHandle, "DachOcxDeleteHandle", true);
  // These four share one function type, so two swapped names would still give callable pointers,
  // but to the wrong functions.
  Bind(DachOcxErzeugeHolzliste, "DachOcxErzeugeHolzliste", true);
  Bind(DachOcxLoescheHolzliste, "DachOcxLoescheHolzliste", true);
  Bind(DachOcxHolzlisteInDatei, "DachOcxHolzlisteInDatei", true);
  Bind(DachOcxSortiereHolzliste, "DachOcxSortiereHolzliste", true);
}

void TZeVaduDLL::BindEntryPoints() {
  Bind(KVINITSPARRENPLAN, "KVINITSPARRENPLAN", true);
  Bind(KVSPARRENPLAN, "KVSPARRENPLAN", true);
  // The load succeeds without this one; RoofConstructionCommand tests the pointer before it calls.
  Bind(KvSetUnattended, "KvSetUnattended", false);
}

}  // namespace kv
