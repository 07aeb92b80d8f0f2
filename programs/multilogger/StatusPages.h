#pragma once
// The pages that show the logger's identity, recording state and inputs:
// the logger page ("M&DL") with its status and control sub-pages, and the
// analog- and digital-input grids. Filled from the logger image.

#include <QColor>
#include <QIcon>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <array>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class TKVGridCtrl_MDLV2;
class TKVTarget_MDLV2;

namespace MultiV2 {

// Font and background of the recording status panels.
std::pair<QColor, QColor> StatusColours(int aRecStatus);

class TLoggerPage : public QWidget {
public:
    explicit TLoggerPage(QWidget *parent = nullptr);

    QTabWidget *Sub = nullptr;
    QWidget *TabStatus = nullptr, *TabRecCtrl = nullptr;
    QLabel *LabelTabMainTypeID = nullptr, *LabelTabMDLSerID = nullptr, *LabelTabMdlIDName = nullptr,
           *LabelTabMainWinConID = nullptr, *LabelTabMainVersion = nullptr, *LabelTabMainOS = nullptr;
    QLabel *PanelTabMDLStatus = nullptr;
    QGroupBox *GroupRecData = nullptr;
    QLabel *LabelTimeFirst = nullptr, *LabelTimeLast = nullptr, *LabelTimeNext = nullptr,
           *LabelTabMDLNumOfRec = nullptr, *LabelUser = nullptr, *LabelTabMdlRecName = nullptr,
           *LabelTabMdlTSName = nullptr, *LabelTabMdlMPName = nullptr, *LabelTabMdlRecNo = nullptr;
    QLabel *LabelTabMdlCtrlType = nullptr, *LabelTabMDLCtrl = nullptr, *LabelCtrlMax = nullptr,
           *LabelCtrlFree = nullptr, *LabelControlNext = nullptr;
    // The logger's clock (status and control tab) and the seconds to its
    // next measurement, advanced by the main window's countdown timer.
    QLabel *LabelTabMDLSystime = nullptr, *LabelTabMDLCountdown = nullptr, *LabelCtrlSystime = nullptr;
    TKVGridCtrl_MDLV2 *GridCtrl = nullptr;
    std::vector<QIcon> CtrlImages; // of the control-job grid

    void ShowDeviceIdentity(const TKVTarget_MDLV2 &t);
    void ShowRecordingStatus(const TKVTarget_MDLV2 &t);
    void ShowRecordingNames(const TKVTarget_MDLV2 &t);
    void ShowControlState(TKVTarget_MDLV2 &t);
    // Greys the status fields while a command changes the logger.
    void MarkStatusOutdated();
};

// The header of the overview page: the logger's serial number in large
// type with its name below, the recording status, the recording's names,
// the next measurement, the number of records and the active control. It
// shows what the logger page shows (one set of rules for both).
class TOverviewHeader : public QWidget {
public:
    explicit TOverviewHeader(QWidget *parent = nullptr);

    QLabel *PanelTabHPCStatus = nullptr, *LabelTabHPCSerID = nullptr, *LabelTabHPCNameID2 = nullptr,
           *LabelTabHPCNext = nullptr, *LabelTabHPCNumOfRec = nullptr, *LabelTabHPCRecName = nullptr,
           *LabelTabHPCTSName = nullptr, *LabelTabHPCMPName = nullptr, *LabelTabHPCRecNo = nullptr,
           *LabelTabHPCCtrltype = nullptr, *LabelTabHPCCtrl = nullptr;

    void ShowFrom(const TLoggerPage &aLogger);
    void Clear();
};

// The overview page ("TabHPC", scrolling when the window is narrower than
// its columns): the header, a first column with the logger's clock, the
// countdown and the analog inputs, then the four probe-bus channels, each
// with its name, its measuring point and the column of its sensors.
class TOverviewPage : public QScrollArea {
public:
    static constexpr int kChannels = 4;
    explicit TOverviewPage(QWidget *parent = nullptr);

    TOverviewHeader *Header = nullptr;
    QLabel *LabelTabHPCSystime = nullptr, *LabelTabHPCCountdown = nullptr;
    QWidget *PanelAutoAI = nullptr; // analog-input column
    // Per channel: the picture column, its name (LabelAutoPB<n>Name) and
    // the measuring point below the name.
    std::array<QWidget *, kChannels> Columns{};
    std::array<QLabel *, kChannels> Names{}, ROK{}, GOK{}, Dens{}, TOCDef{};

    // Name and measuring point of channel n (empty without a probe).
    void ShowChannelHeader(const TKVTarget_MDLV2 &t, int n);
    // Channel n anew: header and the column of the probe's sensors.
    void RebuildChannel(TKVTarget_MDLV2 &t, int n);
    void UpdateChannels(TKVTarget_MDLV2 &t);
    void ClearChannels();
    // The analog-input column, shown while aShown and the logger has inputs.
    void RebuildAI(const TKVTarget_MDLV2 &t, bool aShown);
};

// The page of the logger's own log file ("system.log", copied to the PC):
// the copy's text under a warning that it may be out of date.
class TLoggerLogPage : public QWidget {
public:
    explicit TLoggerLogPage(QWidget *parent = nullptr);

    QLabel *LblLogOutdated = nullptr; // until the log was refreshed
    QPlainTextEdit *MemoMdlLog = nullptr;

    // The copy at aPath (Windows-1252); nothing when it cannot be read.
    void Load(const QString &aPath);
};

// Analog-input grid: 15 columns, a header row and a row per input.
void BuildGridAI(QTableWidget &aGrid, const TKVTarget_MDLV2 &t);
void UpdateGridAI(QTableWidget &aGrid, const TKVTarget_MDLV2 &t);
// Digital-input grid: 5 columns, a header row and a row per input.
void BuildGridDI(QTableWidget &aGrid, const TKVTarget_MDLV2 &t);
void UpdateGridDI(QTableWidget &aGrid, const TKVTarget_MDLV2 &t);

} // namespace MultiV2
