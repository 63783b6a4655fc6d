#pragma once
// The entry points of the two roof modules, as the program and the modules both see them: C
// linkage, reals as doubles, flags as 32-bit integers 0 or 1.
//
// The roof module (librezuvude.so) computes the timbers of a roof from its faces. Its handles
// are 32-bit indexes into the module's own table (0 is no handle), never addresses. The records
// are passed by address; their layouts are fixed below. DachOcxGetBalken hands out one timber as
// a block the module owns, which stays readable until DachOcxFreeSlaps is given the same record:
//   block    : a copy of the beam record, then the pieces (112 bytes each), then the vertices
//   beam     : at 40 the block's address (8 bytes), at 48 the block's size in bytes (u32), at 52
//              the piece count (i32), at 56 the piece array as an offset from the block's start (u32)
//   piece    : at 0 the vertex count n (i32), at 4 and 8 the first and second vertex list as
//              offsets from the block's start (u32; n points of three f32 each), 4 bytes unused,
//              at 16 to 104 twelve f64: a 3 x 3 matrix by rows and a translation; a point p of
//              either list stands for p x M + t in metres.
// The program trusts none of it: every offset, count and real is checked against the block.
//
// The rafter-plan module (libzevadu.so) shows the parameter dialog. KvSetUnattended is optional:
// bound when present, it makes the next KVSPARRENPLAN confirm at once without showing anything.
#include <cstddef>
#include <cstdint>

namespace kv::roofmod {

struct TRoofGeneral {  // "Obecně"
  double DickeKonstruktion;
  double DickeEindeckung;
  double DachrinnenDurchmesser;
  std::int32_t EindeckungTransparent;
  std::int32_t DachHorizontalBegrenzen;
  double SchnittHoehe;
};
static_assert(sizeof(TRoofGeneral) == 40);
static_assert(offsetof(TRoofGeneral, EindeckungTransparent) == 24);
static_assert(offsetof(TRoofGeneral, SchnittHoehe) == 32);

struct TRoofDetails {  // "Detaily"
  std::int32_t MitDachrinne;
  std::int32_t MitTraufDetail;
  std::int32_t TraufDetailTyp;
  std::int32_t MitFirstSteinen;
  std::int32_t PfettenKoepfeSichtbar;
  std::int32_t unused;
  double SparrenKopfLaenge;
  double SparrenKopfTiefe;
  double GesimsHoeheStirn;
  double GesimsNeigungStirn;
};
static_assert(sizeof(TRoofDetails) == 56);
static_assert(offsetof(TRoofDetails, SparrenKopfLaenge) == 24);
static_assert(offsetof(TRoofDetails, GesimsNeigungStirn) == 48);

struct TRoofTimber {  // "HolzKonstruktion"
  std::int32_t MitSparren;
  std::int32_t MitKehlbalken;
  std::int32_t MitGratsparren;
  std::int32_t MitFusspfetten;
  std::int32_t MitFirstpfetten;
  std::int32_t MitMittelpfetten;
  double HoeheUKMittelpfetten;
  double HoeheOKKehlbalken;
  double MaxSparrenAbstand;
  double AbstandOrtgangSparren;
  double MaxUeberstandEindeckung;
};
static_assert(sizeof(TRoofTimber) == 64);
static_assert(offsetof(TRoofTimber, HoeheUKMittelpfetten) == 24);
static_assert(offsetof(TRoofTimber, MaxUeberstandEindeckung) == 56);

struct TRoofSizes {  // "HolzAbmessungen": width and thickness of each kind of timber
  double SparrenBreite, SparrenDicke;
  double KehlbalkenBreite, KehlbalkenDicke;
  double GratsparrenBreite, GratsparrenDicke;
  double FusspfettenBreite, FusspfettenDicke;
  double MittelpfettenBreite, MittelpfettenDicke;
  double FirstpfettenBreite, FirstpfettenDicke;
  double KehlbohlenBreite, KehlbohlenDicke;
};
static_assert(sizeof(TRoofSizes) == 112);
static_assert(offsetof(TRoofSizes, SparrenDicke) == 8);
static_assert(offsetof(TRoofSizes, KehlbohlenDicke) == 104);

struct TRoofBeam {
  std::uint8_t moduleBytes[40];
  std::uint64_t block;       // the module's block (its address)
  std::uint32_t blockSize;   // bytes
  std::int32_t pieceCount;
  std::uint32_t pieceArray;  // offset from the block's start
  std::uint32_t reserved;
};
static_assert(sizeof(TRoofBeam) == 64);
static_assert(offsetof(TRoofBeam, block) == 40);
static_assert(offsetof(TRoofBeam, pieceCount) == 52);
static_assert(offsetof(TRoofBeam, pieceArray) == 56);

struct TRoofPiece {
  std::int32_t count;
  std::uint32_t first;   // offset of the first vertex list
  std::uint32_t second;  // offset of the second vertex list
  std::uint32_t unused;
  double m[9];  // by rows
  double t[3];
};
static_assert(sizeof(TRoofPiece) == 112);
static_assert(offsetof(TRoofPiece, m) == 16);
static_assert(offsetof(TRoofPiece, t) == 88);

// Face kinds of DachOcxNeueFlaeche.
inline constexpr std::int32_t kRoofFace = 1;
inline constexpr std::int32_t kRoofFaceHole = 10;

using THandle = std::uint32_t;

extern "C" {
using TDachOcxError = std::int32_t(THandle handle, char* text, std::int32_t size);
using TDachOcxOeffnen = THandle(THandle result);
using TDachOcxSchliessen = void(THandle* handle, THandle* result);
using TDachOcxHoleDatenAllg = void(THandle handle, TRoofGeneral* general);
using TDachOcxSetzeDatenAllg = void(THandle handle, const TRoofGeneral* general);
using TDachOcxHoleDatenDetails = void(THandle handle, TRoofDetails* details);
using TDachOcxSetzeDatenDetails = void(THandle handle, const TRoofDetails* details);
using TDachOcxHoleDatenHlzKonst = void(THandle handle, TRoofTimber* timber);
using TDachOcxSetzeDatenHlzKonst = void(THandle handle, const TRoofTimber* timber);
using TDachOcxHoleDatenHlzAbmes = void(THandle handle, TRoofSizes* sizes);
using TDachOcxSetzeDatenHlzAbmes = void(THandle handle, const TRoofSizes* sizes);
using TDachOcxNeu = THandle(THandle* result);
using TDachOcxNeueFlaeche = void(THandle handle, std::int32_t kind);
using TDachOcxSetzePunkt = void(THandle handle, double x, double y, double z);
using TDachOcxBerechneHolzkonstruktion = void(THandle handle);
using TDachOcxSetFussPfette = void(THandle handle, const double* line, double wallDistance, double topDistance);
using TDachOcxGetAnzahlBalken = std::int32_t(THandle list);
using TDachOcxGetBalken = std::int32_t(THandle list, std::int32_t index, TRoofBeam* beam);
using TDachOcxFreeSlaps = void(TRoofBeam* beam);
using TDachOcxDeleteHandle = void(THandle* result);
using TDachOcxTimberList = std::int32_t();  // the four timber-list entries, never called by the program

// The rafter-plan module's callbacks: a length (drawing units) as text, a text as a length, and
// the dialog's window handed to the handwriting link.
using TLengthToText = const char*(double x);
using TTextToLength = std::uint8_t(const char* text, double* x);
using TWindowCallback = void(std::uintptr_t window);
using TKvInitSparrenPlan = void(double millimetresPerUnit, std::int16_t unitSystem, TLengthToText* toText,
                                TTextToLength* toLength, TWindowCallback* window);
using TKvSparrenPlan = std::uint8_t(TRoofGeneral* general, TRoofDetails* details, TRoofTimber* timber,
                                    TRoofSizes* sizes, double* wallDistance, double* topDistance);
using TKvSetUnattended = void(std::int32_t on);
}

}  // namespace kv::roofmod
