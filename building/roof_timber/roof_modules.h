/*
 * Wraps two loadable modules as objects whose public members are the modules' functions. The
 * constructors only note the module name; the pointers are null until a load fills them through
 * BindEntryPoints, so a caller must check the result of Load first. The destructors unload, so no
 * pointer or memory obtained from a module may be used after its wrapper is gone.
 */
#pragma once
// The bindings of the two roof modules: TOvDach, the roof module that computes the timbers, and
// TZeVaduDLL, the rafter-plan module whose dialog edits the parameters. Every entry point is
// mandatory but the rafter-plan module's KvSetUnattended.
#include <string>

#include "drivers/roof_modules_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

// Defaults only; RoofConstructionCommand passes the names given in its run parameters.
inline constexpr const char* kRoofModuleName = "ReZuVude.dll";
inline constexpr const char* kRafterPlanModuleName = "ZeVadu";

class TOvDach final : public TDllCase {
 public:
  explicit TOvDach(std::string name = kRoofModuleName) { DllName = std::move(name); }
  // Unloads here because virtual calls made from the base destructor would no longer reach this
  // class.
  ~TOvDach() override { Unload(); }

  roofmod::TDachOcxError* DachOcxError = nullptr;
  roofmod::TDachOcxOeffnen* DachOcxOeffnen = nullptr;
  roofmod::TDachOcxSchliessen* DachOcxSchliessen = nullptr;
  roofmod::TDachOcxHoleDatenAllg* DachOcxHoleDatenAllg = nullptr;
  roofmod::TDachOcxSetzeDatenAllg* DachOcxSetzeDatenAllg = nullptr;
  roofmod::TDachOcxHoleDatenDetails* DachOcxHoleDatenDetails = nullptr;
  roofmod::TDachOcxSetzeDatenDetails* DachOcxSetzeDatenDetails = nullptr;
  roofmod::TDachOcxHoleDatenHlzKonst* DachOcxHoleDatenHlzKonst = nullptr;
  roofmod::TDachOcxSetzeDatenHlzKonst* DachOcxSetzeDatenHlzKonst = nullptr;
  roofmod::TDachOcxHoleDatenHlzAbmes* DachOcxHoleDatenHlzAbmes = nullptr;
  roofmod::TDachOcxSetzeDatenHlzAbmes* DachOcxSetzeDatenHlzAbmes = nullptr;
  // Returns the handle that takes the parameters and faces, and stores a second one through its
  // argument. DachOcxOeffnen later opens that second handle for reading the beams.
  roofmod::TDachOcxNeu* DachOcxNeu = nullptr;
  roofmod::TDachOcxNeueFlaeche* DachOcxNeueFlaeche = nullptr;
  roofmod::TDachOcxSetzePunkt* DachOcxSetzePunkt = nullptr;
  roofmod::TDachOcxBerechneHolzkonstruktion* DachOcxBerechneHolzkonstruktion = nullptr;
  roofmod::TDachOcxSetFussPfette* DachOcxSetFussPfette = nullptr;
  roofmod::TDachOcxGetAnzahlBalken* DachOcxGetAnzahlBalken = nullptr;
  roofmod::TDachOcxGetBalken* DachOcxGetBalken = nullptr;
  roofmod::TDachOcxFreeSlaps* DachOcxFreeSlaps = nullptr;
  roofmod::TDachOcxDeleteHandle* DachOcxDeleteHandle = nullptr;
  roofmod::TDachOcxTimberList* DachOcxErzeugeHolzliste = nullptr;
  roofmod::TDachOcxTimberList* DachOcxLoescheHolzliste = nullptr;
  roofmod::TDachOcxTimberList* DachOcxHolzlisteInDatei = nullptr;
  roofmod::TDachOcxTimberList* DachOcxSortiereHolzliste = nullptr;

 protected:
  void BindEntryPoints() override;
};

class TZeVaduDLL final : public TDllCase {
 public:
  explicit TZeVaduDLL(std::string name = kRafterPlanModuleName) { DllName = std::move(name); }
  ~TZeVaduDLL() override { Unload(); }

  // Called before KVSPARRENPLAN, as it hands over the unit factor and the callbacks through which
  // the dialog shows and reads lengths.
  roofmod::TKvInitSparrenPlan* KVINITSPARRENPLAN = nullptr;
  roofmod::TKvSparrenPlan* KVSPARRENPLAN = nullptr;
  roofmod::TKvSetUnattended* KvSetUnattended = nullptr;  // optional

 protected:
  void BindEntryPoints() override;
};

}  // namespace kv
