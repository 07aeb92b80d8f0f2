#pragma once
// What the viewer's measurement table shows, read in a unit of its own: the
// table's column list and the converters' have one name and cannot meet in
// one unit.

#include <QString>
#include <cstdint>
#include <vector>

namespace Viewer::MDL {
class TMainForm;
}

namespace ViewerMdlTest {

// One record of the table's data file as its row shows it.
struct TableRecord {
    uint32_t time;
    QString date, clock; // the cells of the date and time columns
};

// The records of the table (marker records aside, which no conversion
// writes), in file order.
std::vector<TableRecord> TableRecords(Viewer::MDL::TMainForm &aForm);

} // namespace ViewerMdlTest
