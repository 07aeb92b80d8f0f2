#pragma once
// Printing of the measurement table and of the event log on the print
// component (coordinates in tenths of a millimetre inside its margins).
// Each page holds at least one row, however small the page.

#include <QString>

class TKVPrint;
class TKVGridDTA;
class TKVGridLOG;

namespace Viewer::KDL {

// Rows of a table page: (printable height - 150) div 25, at least 1.
int TableRowsPerPage(int aPrintHeight);
// Entries of a log page: (printable height - 250) div 40, at least 1.
int LogRowsPerPage(int aPrintHeight);
// Pages for aItems rows of aRowsPerPage each (0 for no rows).
int PageCount(int aItems, int aRowsPerPage);
// Printout width of a table column kind.
int TableColumnWidth(int aKind);

// Prints the rows of the grid with its columns; aHeading is the recording
// line. aAsk decides whether a table of 10 pages or more is printed.
void PrintTable(TKVPrint &aPrint, TKVGridDTA &aGrid, const QString &aHeading, bool (*aAsk)(int aPages));
void PrintLog(TKVPrint &aPrint, const TKVGridLOG &aGrid, bool aAdmin, const QString &aHeading);

} // namespace Viewer::KDL
