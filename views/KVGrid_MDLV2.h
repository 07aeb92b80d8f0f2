#pragma once
// The tables of a logger recording: the measurement table (one row per
// data record, one column per column-list item, rows read straight from
// the data file through a small record cache as they are shown) and the
// log table (one row per log item, filled once).

#include "views/KVPad_MDLV2.h"

#include <QStringList>
#include <QTableView>
#include <QTableWidget>
#include <cstdint>
#include <vector>

class QPlainTextEdit;
class TKVFileDTA;
class TKVFileLOG;
struct TKVFileLOGItem;
class TKVTarget_MDLV2;
template <class TGrid> class TKVCellTextModel;

// A window of consecutive records of a data file, normally 1024 bytes; a
// request outside it reloads the window from the requested record. A
// record larger than the window widens it to hold that one record; a
// record size of 0 holds nothing.
class TKVGridBufferMDL {
public:
    static constexpr uint32_t kBufferSize = 1024;

    std::vector<uint8_t> Buf = std::vector<uint8_t>(kBufferSize);
    uint32_t NumOfRec = 0;
    uint32_t iRecSize = 0;
    uint32_t First = 2147483647u;
    uint32_t Last = 0;
    QString Path;
    int LoadCount = 0; // windows read so far

    // Records one window holds (0 for a record size of 0).
    uint32_t RecordsPerFill() const;
    // False on an input/output error or a record size of 0; the window is
    // empty then.
    bool Init(const QString &APathDTA, uint32_t ARecSize);
    bool FillBuffer(uint32_t AIndex);
    bool IndexInBuffer(uint32_t AIndex) const { return First <= AIndex && AIndex < Last; }
    // Record AIndex in the window (the window's first record for an index
    // before it); null when the window is empty or AIndex lies past it.
    const uint8_t *GetData(uint32_t AIndex) const;
};

class TKVGridDTA_MDLV2 : public QTableView {
public:
    explicit TKVGridDTA_MDLV2(QWidget *parent = nullptr);
    ~TKVGridDTA_MDLV2() override;

    TKVFileDTA *fFileDTA = nullptr;
    TKVFileLOG *fFileLOG = nullptr;
    TKVTarget_MDLV2 *fTarget = nullptr;
    bool fIsAdmin = false;
    bool fTimeAsUTC = false;
    bool fShowLog = false;
    TKVGridBufferMDL Buffer;
    TKVPad_MDLV2 Pad;
    bool IsInit = false;

    void Init();
    void AssignPad(const TKVPad_MDLV2 &APad);
    int RowCount() const { return fRowCount; }
    int ColCount() const { return Pad.Count(); }
    static int ColumnWidth(int32_t aWhat);

    // Text of a cell: row 0 is the header (its lines joined by "\n"), row r
    // shows record r - 1. Empty before Init or outside the table.
    QString CellText(int ACol, int ARow);
    QString LastError() const { return fLastError; }

private:
    QStringList HeaderLines(const TKVPadItemMDL &c) const;
    QString ValueText(const TKVPadItemMDL &c, int32_t aValue) const;
    const uint8_t *FetchRecord(uint32_t aIndex);
    void Refresh();

    TKVCellTextModel<TKVGridDTA_MDLV2> *fModel = nullptr;
    int fRowCount = 0;
    QString fLastError;
};

class TKVGridLOG_MDLV2 : public QTableWidget {
public:
    explicit TKVGridLOG_MDLV2(QWidget *parent = nullptr);

    TKVFileLOG *fFileLOG = nullptr;
    bool fIsAdmin = false;
    TKVTarget_MDLV2 *fTarget = nullptr;
    bool fTimeAsUTC = false;

    void Init();
    void DrawValuesFromFile();
    // Text of a cell; row 0 holds the captions.
    QString Cells(int ACol, int ARow) const;
    // The lines CopyToEditor adds: a title line and one line per item.
    QStringList EditorLines();
    void CopyToEditor(QPlainTextEdit &aEditor);
    // The entry column of one item.
    QString EntryText(const TKVFileLOGItem &aItem) const;

private:
    double Shown(uint32_t aDevTime) const;
};
