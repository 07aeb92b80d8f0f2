#pragma once
// The two tables of a probe recording: the measurement grid (one row per
// data record, one column per column description, rows read straight from
// the data file through a small record cache as they are shown) and the log
// grid (one row per log item, filled once).

#include "base/KVPad.h"
#include "device/KVFileDecl.h"

#include <QStringList>
#include <QTableView>
#include <QTableWidget>
#include <array>
#include <memory>
#include <vector>

class TKVFileDTA;
class TKVFileLOG;
class TKVTOCSectionList;
class TKVTarget;
class TKVGridDTAModel;

// Column kinds of the measurement grid.
enum : uint8_t {
    kColRow = 0x10,
    kColDate = 0x20,
    kColTime = 0x21,
    kColSinceFirst = 0x22,
    kColSincePrev = 0x23,
    kColSeconds = 0x24,
    kColValue = 0x30,
    kColDigits = 0x31,
    kColAction = 0x40,
    kColUser = 0x41,
};

// A window of up to 1024 bytes of consecutive records of a data file; a
// request outside it reloads the window from the requested record.
class TKVGridBuffer {
public:
    static constexpr int kBufferSize = 1024;

    std::array<uint8_t, kBufferSize> fBuf{};
    uint32_t fNumOfRec = 0;
    uint32_t fRecSize = 0;
    uint32_t fFirst = 2147483647;
    uint32_t fLast = 0;
    QString fPath;
    int LoadCount = 0; // windows read so far

    // False on an input/output error (the window then holds nothing).
    bool Init(const QString &APathDTA, uint32_t ARecSize);
    bool IndexInBuffer(uint32_t AIndex) const { return fFirst <= AIndex && AIndex < fLast; }
    bool FillBuffer(uint32_t AIndex);
    const uint8_t *GetData(uint32_t AIndex) const;
};

class TKVGridDTA : public QTableView {
public:
    explicit TKVGridDTA(QWidget *parent = nullptr);
    ~TKVGridDTA() override;

    TKVFileDTA *fFileDTA = nullptr;
    TKVFileLOG *fFileLOG = nullptr;
    TKVTarget *fTarget = nullptr;
    bool fIsAdmin = false;
    bool fShowLog = false;
    bool fTOCSection = false;
    TKVTOCSectionList *fTOCSectionList = nullptr;
    bool fTimeAsUTC = false;
    TKVGridBuffer Buffer;
    TKVPad Pad;
    bool bIsInit = false;
    std::vector<std::unique_ptr<TKVPadListItem>> PadList;

    void Clear();
    // Column count and widths: each column as wide as the wider of the
    // width its kind gives and what its header and its longest cell need in
    // the grid's font (the first and last records and the sensor's extreme
    // digits stand for the rest).
    void AdjustColWidths();
    void Init();
    // Number of rows with the header row (records + 1).
    int RowCount() const { return fRowCount; }
    int ColCount() const { return int(PadList.size()); }

    // Text of a cell: row 0 is the header (its lines joined by "\n"), row r
    // shows record r - 1. Empty before Init or outside the columns.
    QString CellText(int ACol, int ARow);
    QString GetLOGStr(const TKVFileLOGItem &AItemLOG) const;

    int FindIndexOfPrsSensor() const;
    void SetPrsModeID(uint8_t aModeID);
    void SetAIModeID(uint8_t aModeID);
    void UpdatePadListOUTPUTandPARAM();
    void UpdatePadListOUTPUTandPARAMSelf();
    // Width of a column by its kind; -1 for kinds the table does not size.
    static int ColumnWidth(const TKVPadListItem &aItem);

    // Error text of the last failed read of the data file ("" after none).
    QString LastError() const { return fLastError; }

private:
    QStringList HeaderLines(const TKVPadListItem &c) const;
    QString ValueText(const TKVPadListItem &c, uint32_t aTime, uint16_t aDigits);
    bool FetchRecord(uint32_t aIndex, std::vector<uint8_t> &aRecord);
    void Refresh();

    TKVGridDTAModel *fModel = nullptr;
    int fRowCount = 0;
    QString fLastError;
};

class TKVGridLOG : public QTableWidget {
public:
    explicit TKVGridLOG(QWidget *parent = nullptr);

    TKVFileLOG *fFileLOG = nullptr;
    bool fIsAdmin = false;
    TKVTarget *fTarget = nullptr;
    bool fTimeAsUTC = false;

    void Init();
    void DrawValuesFromFileV6();
    // Each column as wide as the wider of its given width and what its
    // caption and its longest cell need in the grid's font.
    void AdjustColWidths();
    // Rows with the caption row (items + 1), as the table counts them.
    int RowCountWithCaption() const { return rowCount() + 1; }
    // Text of a cell; row 0 holds the captions.
    QString Cells(int ACol, int ARow) const;

private:
    std::vector<int> fGivenWidths;
};

// Text of a log item's time for the tables: ActionTime when it is set, else
// the item's time, as "dd.mm.yyyy, hh:mm:ss".
QString LogItemTimeText(const TKVFileLOGItem &aItem, uint32_t aShownTime, bool aMaskActionTime);
