#pragma once
// Layout of the measurement table: which time columns it shows (kept under
// the program's key) and the column list built from it and the recorded
// channels of the logger; the pages of the recording's main files, the
// table and the log.

#include "platform/KVRegistry.h"
#include "views/KVPad_MDLV2.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class TKVFileDTA;
class TKVFileLOG;
class TKVGridDTA_MDLV2;
class TKVGridLOG_MDLV2;
class TKVTarget_MDLV2;

namespace MultiV2 {

struct TTableOptions {
    bool InsIndex = false;
    bool InsDate = true;
    bool InsTime = true;
    bool InsTimeDiff = false;
    bool InsTimeOffs = false;
    int32_t UnitOfTimeDiff = 0; // item of the time units: 0 s, 1 min, 2 h, 3 d
    int32_t UnitOfTimeOffs = 1;
    int32_t DigitsOfTimeDiff = 0;
    int32_t DigitsOfTimeOffs = 2;

    void SetDefaults() { *this = TTableOptions(); }
    void LoadFromRegistry(kvplatform::TKVRootKey aRoot, const QString &aPath);
    void SaveToRegistry(kvplatform::TKVRootKey aRoot, const QString &aPath) const;
    // The time columns: record number, then (admin only) the raw time, date,
    // time, interval since the previous and time since the first record.
    void OptionsToPad(bool aAdmin, TKVPad_MDLV2 &aPad) const;
};

// The whole column list: the time columns, one value column per recorded
// probe sensor, analog input and digital input (in this order), then the
// two spare columns.
TKVPad_MDLV2 TablePad(TKVTarget_MDLV2 &aTarget, const TTableOptions &aOptions, bool aAdmin);

// The table page ("TabTable"): the administrator's raw-value switch above
// the measurement grid, and a note in place of the grid before the
// recording has begun.
class TTablePage : public QWidget {
public:
    TTablePage(TKVTarget_MDLV2 &aTarget, TKVFileDTA &aMainDTA, TKVFileLOG &aMainLOG, QWidget *parent = nullptr);

    QWidget *PanelTabAdmin = nullptr; // with ADMIN=TRUE
    QCheckBox *CheckBoxAdmin = nullptr;
    TKVGridDTA_MDLV2 *GridDTA = nullptr;
    QLabel *LblTableEmpty = nullptr;

    // The grid with the columns of aOptions when aGrid, else the note.
    void ShowTable(bool aGrid, bool aAdmin, const TTableOptions &aOptions);

private:
    TKVTarget_MDLV2 &fTarget;
};

// The log page: the log items of the recording, or a note while there are
// none to show.
class TLogPage : public QWidget {
public:
    TLogPage(TKVTarget_MDLV2 &aTarget, TKVFileLOG &aMainLOG, QWidget *parent = nullptr);

    TKVGridLOG_MDLV2 *GridLOG = nullptr;
    QLabel *LblNoEntries = nullptr;

    // The grid drawn from the log file when aItems (aAdmin: raw times),
    // else the note.
    void ShowLog(bool aItems, bool aAdmin);
};

} // namespace MultiV2
