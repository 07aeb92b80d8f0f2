#pragma once
// Graph-list file of a logger recording (name with the extension ".JSON",
// content XML), written by the logger program after every change of the
// list and read by whoever shows the recording:
//
//   <GRAPHIC Num="n">
//     <ELEMENT Index="k">            one per graph element, in list order
//       <Group>        1 analog input, 2 digital input, 4 probe-bus sensor
//       <GroupIdx>     input or slot index (-1: none)
//       <GroupSubIdx>  sensor of the slot (-1: none)
//       <Options>      bit 0 lines, bit 1 visible, bit 2 big symbols
//       <UnitID>       unit id
//       <ModeID>       value mode 0..4
//       <DotID>        point style 1..10
//       <LineID>       line width - 1
//       <Color>        $00BBGGRR
//     </ELEMENT>
//   </GRAPHIC>
//
// Each child holds one decimal integer. On reading, Num and Index are not
// looked at; an element that lacks a child or holds anything but a whole
// decimal number is dropped; a symbol outside 1..10 or a line width outside
// 0..7 is brought to the nearest one the graph draws. A file is outside
// input: the elements past kMaxGraphListFileItems are passed over (no one
// makes such a list: a user adds 16, a logger records 128 channels).

#include "mdl/KVGraphDesktop_MDLV2.h"

#include <QString>
#include <vector>

class TKVXMLParser;
class TXMLItem;

// Elements of a graph-list file that are read at most.
inline constexpr int kMaxGraphListFileItems = 256;
// Symbols and line widths the graph draws.
inline constexpr int32_t kGraphListMinDotID = 1, kGraphListMaxDotID = 10;
inline constexpr int32_t kGraphListMinLineID = 0, kGraphListMaxLineID = 7;

// One ELEMENT: its nine children, each a whole decimal number of 32 bits
// (blanks around it allowed), symbol and width brought into range; false
// when one is missing or holds anything else. The logger data viewer reads
// its own copy of the file with it.
bool GraphElementFromXml(const TXMLItem &aItem, TKVGraphElemMDL &aElem);
// Brings symbol and line width into the ranges above.
void ClampGraphElementStyle(TKVGraphElemMDL &aElem);

// Rewrites the whole file; throws what the parser throws on a failed write.
void SaveGrpToXml(const QString &aPath, const std::vector<TKVGraphElemMDL> &aList);
void SaveGrpToXml(const QString &aPath, const TKVGraphDesktopMDL &aDesktop);
// The valid elements of the file; false with an empty list and the reason
// in aError when it cannot be read or does not parse. Never throws.
bool LoadGrpFromXml(const QString &aPath, std::vector<TKVGraphElemMDL> &aList, QString *aError = nullptr);
