/*
 * Gives the run loops and their dispatch tables one numbering for the opcode bytes stored in
 * compiled macros, so a name may change freely but a changed number makes existing macros run the
 * wrong handler.
 */
#pragma once
// The opcodes of the macro machine by the names they have in the system's code. The compiled
// code holds only the numbers; rows without a name of their own (no operation) are not listed.
#include <cstdint>

namespace kv {

// The byte-wide base type lets an enumerator match one code byte and index a 256-entry table
// directly. Unlisted numbers below kVmOpcodeCount, such as 7 to 13, pass the range check and reach
// dispatch unchanged.
enum TVmOpcode : std::uint8_t {
  // ADDI and SUBI pop the right operand first and keep the low 16 bits: 32767 + 1 leaves -32768,
  // with no fault.
  kOpAddI = 0, kOpSubI = 1, kOpMulI = 2, kOpDivI = 3, kOpModI = 4, kOpNegI = 5, kOpAbsI = 6,
  kOpAddR = 14, kOpSubR = 15, kOpMulR = 16, kOpDivR = 17, kOpModR = 18, kOpNegR = 19, kOpAbsR = 20,
  kOpAddB = 21, kOpSubB = 22, kOpMulB = 23, kOpDivB = 24, kOpModB = 25, kOpNegB = 26,
  // These pop two 16-bit values and push a single byte, 1 or 0, so the stack shrinks by 3; JF and
  // JT pop just that byte.
  kOpGtI = 28, kOpLtI = 29, kOpGeI = 30, kOpLeI = 31,
  kOpGtR = 36, kOpLtR = 37, kOpGeR = 38, kOpLeR = 39,
  kOpGtB = 40, kOpLtB = 41, kOpGeB = 42, kOpLeB = 43,
  kOpLdSv = 44, kOpStSv = 45, kOpEqN = 46, kOpNeN = 47, kOpNot = 48,
  // The 4-byte target is an absolute address, not an offset. JNONE still reads it and pops its
  // byte, but goes on to the next instruction.
  kOpJf = 49, kOpJNone = 50, kOpJt = 51, kOpJmp = 52, kOpJmpS = 53,
  // LDABS and STABS carry a 2-byte count, then a 4-byte address: 7 bytes with the opcode.
  kOpLdInd = 54, kOpLdAbs = 55, kOpStInd = 56, kOpStAbs = 57, kOpLdLoc = 58, kOpStLoc = 59,
  kOpPush2 = 60, kOpPush4 = 61, kOpPush4R = 62, kOpPush1 = 63, kOpPush4A = 64, kOpAddOfs = 65,
  kOpHalt = 66, kOpCall = 67, kOpRet = 68, kOpRetV = 69, kOpAbort = 70, kOpMinI = 71, kOpMove = 72,
  kOpDupN = 73, kOpAdjSp = 74, kOpIndex = 75, kOpLeaLoc = 76, kOpLine = 77,
  kOpSqrt = 78, kOpSqr = 79, kOpPowR = 80, kOpExpR = 81, kOpLnR = 82, kOpSinR = 83, kOpCosR = 84,
  kOpAtanR = 85, kOpRndR = 86, kOpTruncR = 87, kOpI2R = 88, kOpAnglePP = 89, kOpDistPP = 90,
  kOpPolarPt = 91, kOpYield2002 = 92, kOpYield2003 = 93, kOpYield2010 = 94, kOpYield2004 = 95,
  kOpYield2001 = 96, kOpShowInput = 97, kOpShowInfo = 98, kOpStuffKeys = 99,
  kOpStrCat = 100, kOpStrLen = 101, kOpStrCase = 102, kOpStrCopy = 103, kOpStrDel = 104,
  kOpStrIns = 105, kOpStrAsg = 106, kOpStrCmpN = 107, kOpStrPos = 108, kOpStrPad = 109,
  kOpStrIncr = 110, kOpI2S = 111, kOpLen2S = 112, kOpR2S = 113, kOpAng2S = 114,
  kOpB2I = 117, kOpI2B = 118, kOpYield2009 = 119, kOpDeg2Rad = 120, kOpRad2Deg = 121,
  kOpUpCase = 122, kOpLowCase = 123, kOpIsUpper = 124, kOpIsLower = 125,
  kOpKeysClear = 126, kOpKeyLabel = 127, kOpKeysShow = 128,
  kOpYield405 = 134, kOpDrop8 = 138, kOpDrop8b = 140, kOpFixRec40 = 141, kOpKeyPressed = 146,
  kOpDelay = 148, kOpFOpen = 150, kOpFCreate = 151, kOpFClose = 152, kOpFReadI = 153, kOpFReadR = 154,
  kOpFReadS = 155, kOpFReadB = 156, kOpFSkipLine = 157, kOpFWriteI = 158, kOpFWriteR = 159, kOpFWriteS = 160,
  kOpFWriteB = 161, kOpFNewLine = 162, kOpFStatus = 163, kOpYield2029 = 164, kOpYield2022 = 165,
  kOpYield2026 = 167, kOpYield2013 = 169, kOpAsinR = 170, kOpAcosR = 171, kOpYield2005 = 172, kOpShowMenuName = 173,
  kOpYield2012 = 174, kOpAngleXY = 175, kOpFSeek = 176, kOpFRecSize = 177, kOpMinR = 179,
  kOpMaxR = 180, kOpOrder2 = 181, kOpSplitAddr = 183, kOpIsNil = 199, kOpS2I = 200, kOpS2R = 201,
  kOpSetNil = 202, kOpIsNil2 = 211, kOpYield2006 = 214, kOpYield2011 = 215, kOpCallA = 222,
  // Numeric order ends here (132 follows 222), so look through the whole list before taking a
  // number: the enum accepts duplicates silently.
  kOpGdClose = 132, kOpGdOpen = 133, kOpWorldToScreen = 147, kOpLayerCloseGroup = 168, kOpShowLayerStatus = 207,
  kOpLayerMakeCurrent = 203, kOpLayerCurrent = 204, kOpLayerName = 205, kOpLayerRename = 206,
  kOpLayerVisible = 209, kOpLayerFirst = 210, kOpLayerNext = 212, kOpSetClear = 216, kOpSetCount = 220,
  kOpDrawingName = 221,
  kOpEntUpdate = 129, kOpEntDraw = 130, kOpEntDelete = 131, kOpEntPick = 166, kOpEntAdd = 178,
  // FILTERNEXT and ENTREAD each pop two 4-byte addresses; the first pushes a 4-byte address, the
  // second a found byte.
  kOpEntMove = 182, kOpFilterFirst = 185, kOpFilterNext = 186, kOpEntRead = 187, kOpFilterInit = 188,
  kOpFilterInitAll = 189, kOpFilterScope = 190, kOpFilterLayerEnd = 191, kOpFilterLayer = 192,
  kOpFilterWindow = 193, kOpFilterType = 194, kOpFilterChain = 195, kOpFilterGroup = 196,
  kOpFilterSet = 197, kOpFilterSymbol = 198, kOpShowScaleStatus = 208, kOpEntGroupStart = 213,
  kOpSetAdd = 217, kOpSetRemove = 218, kOpSetHas = 219, kOpFilterAttr = 225, kOpSetRemoveAll = 227,
  kOpEntNear = 228,
  // When the lean loop extends the decoded copy, a fetched byte of 231 or more, say 240, is
  // dispatched as kOpNoEntry.
  kOpCallB = 223, kOpCallC = 224, kOpYield2045 = 226, kOpNoEntry = 229, kOpYield2049 = 230,
};

// Entries 0 to 230; 229 and every byte above give VM error 82.
inline constexpr int kVmOpcodeCount = 231;

}  // namespace kv
