/*
 * Walks the raw data file in record-size steps and pairs each record's time with the cell texts of
 * the grid row for the same position.
 */
#include "tests/viewer_mdl/TableCells.h"

#include "programs/viewer_mdl/MainUnit.h"
#include "tests/viewer_mdl/ViewerMdlFixture.h"
#include "views/KVGrid_MDLV2.h"

namespace ViewerMdlTest {

std::vector<TableRecord> TableRecords(Viewer::MDL::TMainForm &f) {
    std::vector<TableRecord> list;
    const QByteArray data = Read(f.MainDTA.Path());
    const int size = f.MDL.READ.iRecSizeWithT;
    EXPECT_EQ(f.GridDTA->RowCount(), data.size() / size + 1);
    for (int r = 0; r + size <= data.size(); r += size) {
        uint32_t t = 0;
        for (int b = 0; b < 4; ++b)
            t |= uint32_t(uint8_t(data[r + b])) << (8 * b);
        if (t & 0x80000000u)
            continue;
        // The row comes from the file offset, so a skipped marker record still uses up its row;
        // offset 0 is row 1.
        const int row = r / size + 1;
        list.push_back({t, f.GridDTA->CellText(0, row), f.GridDTA->CellText(1, row)});
    }
    return list;
}

} // namespace ViewerMdlTest
