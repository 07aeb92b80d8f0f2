#pragma once
// The graph element list of the logger data viewer: the scan over the
// recorded channels, the texts of an element and the graph-list file.
//
// Graph-list file "G<id>_MNG.JSON" (an XML document despite its name), the
// viewer's working copy of the logger program's "G<id>.JSON" beside it:
//
//   <GRAPHIC Num="n">
//     <ELEMENT Index="k">          one per element, in list order
//       <Group>        1 analog input, 2 digital input, 4 probe sensor
//       <GroupIdx>     input or probe slot (from 0)
//       <GroupSubIdx>  sensor within the probe; -1 for inputs
//       <Options>      bit 0 lines, bit 1 shown, bit 2 large symbols
//       <UnitID>       unit of the shown value
//       <ModeID>       0 level over sensor, 2 ROK, 3 GOK, 4 sea level
//       <DotID>        symbol 1..10
//       <LineID>       line width 0..7
//       <Color>        $00BBGGRR
//     </ELEMENT>
//   </GRAPHIC>
//
// Each child holds one decimal integer. On reading, Num and Index and the
// element names are not looked at. The file is outside input: an element
// with a missing or non-numeric child, a group other than 1, 2 or 4 or an
// index outside the logger's tables is dropped before it reaches the graph;
// a symbol outside 1..10 or a line width outside 0..7 is brought to the
// nearest one; elements past kMaxGraphListFileItems are passed over.

#include "mdl/KVGraphDesktop_MDLV2.h"
#include "mdl/KVGraphListMDL.h"
#include "views/KVGraphElemMDL.h"

#include <QString>
#include <vector>

class TKVTarget_MDLV2;
class TXMLItem;

namespace Viewer::MDL {

// Elements a user may create; a file may bring more, and all of them load.
using ::MDL::kMaxGraphElements;
// Elements of a graph-list file that are read at most (mdl/KVGraphListMDL).
using ::kMaxGraphListFileItems;
using ::MDL::kMaxGraphDotID;
using ::MDL::kMaxGraphLineID;

// The scan, the sensor of an element and its texts are the shared ones of
// views/KVGraphElemMDL in the viewer's wording (TGraphTextStyle::Viewer).

// Colour (as 0x00BBGGRR) of the n-th element the scan creates; 0 past 15.
inline int32_t DefaultGraphColor(int n) { return ::MDL::GraphPaletteColor(n); }

// The elements of a scan over every recorded channel: the sensors of the
// probe slots in order, then the analog, then the digital inputs; at most
// kMaxGraphElements, the colours counting every recorded channel.
std::vector<TKVGraphElemMDL> ScanGraphElements(TKVTarget_MDLV2 &aTarget);

// The sensor of an element, or nullptr (inputs ignore the sub index).
TSenMDL *GraphElementSensor(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem);
// The elements whose sensor the logger has and recorded, in order.
std::vector<TKVGraphElemMDL> UsableGraphElements(TKVTarget_MDLV2 &aTarget, const std::vector<TKVGraphElemMDL> &aList);

// Texts of an element.
QString GraphElementListText(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem);
QString GraphElementAxisText(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem);
QString GraphElementHintText(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem);
// The second line of a list entry: mode or type name of a probe sensor,
// alias or type name of an input.
QString GraphElementSensorName(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem);

// The well-formed elements below the root (the first
// kMaxGraphListFileItems of them); false with the reason when the document
// is empty.
bool GraphListFromXml(const TXMLItem &aRoot, std::vector<TKVGraphElemMDL> &aList, QString *aError = nullptr);
// Reads a graph-list file. A file that cannot be read, does not parse or is
// refused gives false, an empty list and the reason; it never throws.
bool ReadGraphListFile(const QString &aPath, std::vector<TKVGraphElemMDL> &aList, QString *aError = nullptr);
// Writes the list (replacing the file as a whole, in the layout of
// mdl/KVGraphListMDL); false with the reason.
bool WriteGraphListFile(const QString &aPath, const std::vector<TKVGraphElemMDL> &aList, QString *aError = nullptr);

// What opening a recording found of its graph list.
enum class TGraphListOrigin { None, Working, CopiedFromSource, CopyFailed };
// Makes the working file a byte copy of the source when only the source
// exists; the source itself is never written.
TGraphListOrigin PrepareGraphListFile(const QString &aPathSource, const QString &aPathWorking);

} // namespace Viewer::MDL
