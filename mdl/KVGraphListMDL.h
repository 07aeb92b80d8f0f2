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
// decimal number is dropped, and at most 16 elements are taken.

#include "mdl/KVGraphDesktop_MDLV2.h"

#include <QString>
#include <vector>

class TKVXMLParser;
class TXMLItem;

// One ELEMENT: its nine children, each a whole decimal number of 32 bits
// (blanks around it allowed); false when one is missing or holds anything
// else. The logger data viewer reads its own copy of the file with it.
bool GraphElementFromXml(const TXMLItem &aItem, TKVGraphElemMDL &aElem);

// Rewrites the whole file; throws what the parser throws on a failed write.
void SaveGrpToXml(const QString &aPath, const std::vector<TKVGraphElemMDL> &aList);
void SaveGrpToXml(const QString &aPath, const TKVGraphDesktopMDL &aDesktop);
// The valid elements of the file; false with an empty list and the reason
// in aError when it cannot be read or does not parse. Never throws.
bool LoadGrpFromXml(const QString &aPath, std::vector<TKVGraphElemMDL> &aList, QString *aError = nullptr);
