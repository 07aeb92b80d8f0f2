#pragma once
// The event report of a logger recording on paper: a heading, the recording
// line and the page number, then one row per event log item (number, date,
// time, identifier, action) at 40 units per row below a 250-unit head
// (coordinates in the print component's units). Every page holds at least
// one row, however small the page.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TKVPrint;
class TKVTarget_MDLV2;
struct TKVFileLOGItem;

namespace Viewer::MDL {

// Rows of a report page: (print height - 250) div 40, at least 1.
int ReportRowsPerPage(int aPrintHeight);
// Pages for aItems rows of aRowsPerPage each (0 for no rows).
int ReportPageCount(int aItems, int aRowsPerPage);

// The action column of an item: kind 0 the action code's text, 1 the
// interval change, 2 the item's 24 characters without zero bytes, 5 the
// measurement table change, anything else "unknown action". The time of
// kinds 1 and 5 is the item's second time (kind 1 bytes 9..12, kind 5 bytes
// 8..11, as the logger writes them) when not 0, else the item time.
QString ReportActionText(const TKVFileLOGItem &aItem, const TKVTarget_MDLV2 &aTarget);
// The five columns of an item (number from 1).
QStringList ReportRow(int aIndex, const TKVFileLOGItem &aItem, const TKVTarget_MDLV2 &aTarget);

// Prints the items as one document; aHeading is the recording line. With no
// items the document has no page.
void PrintReport(TKVPrint &aPrint, const std::vector<TKVFileLOGItem> &aItems, const TKVTarget_MDLV2 &aTarget,
                 const QString &aHeading);

} // namespace Viewer::MDL
