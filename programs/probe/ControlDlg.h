#pragma once
// The control-job wizard: one new control job (a fixed interval or a
// measurement table, with a start and a stop time) prepared in the pending
// data set WRITE of the probe image; the control job sends its first entry.
// The page logic, the checks and SaveToKDL are plain calls, so they run
// without the form being shown.
//
// The interval, table and time parts are the same in the new-recording
// wizard; the helpers for them are declared here.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "device/KVCtrl.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QVBoxLayout;
class QWidget;
class TKVCtrlTablesGrid;
class TKVTarget;

namespace Probe {

using TMessageHook = std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)>;

// ---- shared by both wizards ------------------------------------------------

inline constexpr int kDeltaUpDownMax = 21600;
inline constexpr int32_t kMaxDeltaSeconds = 43200; // 12 hours
inline constexpr int kDeltaUnitSeconds = 0, kDeltaUnitMinutes = 1, kDeltaUnitHours = 2;

// Interval in seconds: number × 1, × 60 or × 3600 by the unit index.
int32_t DeltaToSeconds(int32_t aNumber, int aUnitIndex);
// The refusal of an interval, empty when it is one of 1 s .. 12 h.
QString DeltaError(int32_t aNumber, int aUnitIndex);
// Next full hour and next midnight after a device time.
uint32_t NextFullHour(uint32_t aDevTime);
uint32_t NextMidnight(uint32_t aDevTime);
// A local date-time as device time, through UTC when aToUTC.
uint32_t LocalToDevTime(TDateTime aLocal, bool aToUTC);
// A device time as the local date-time shown in the pickers; aIsUTC: the
// device time is UTC.
TDateTime DevTimeToLocal(uint32_t aDevTime, bool aIsUTC);
// The PC clock now as device time, in UTC when aUTC.
uint32_t NowAsDevTime(bool aUTC);
// A measurement table into a control entry (kind 2): converted table, its
// short name as the entry's name, bit 0 of the table options for repeating.
void TableToCtrl(const TKVCtrlTable &aTable, bool aRepeat, TCtrl &aCtrl);
// Text of a control entry's kind: its interval, aTablePrefix + the table's
// name + "]", the event steps through aEventFormat (%1, %2), or "manual".
QString CtrlKindText(const TCtrl &aCtrl, const QString &aTablePrefix, const QString &aEventFormat);
// "dd.mm.yyyy hh:mm:ss" of a start or stop, in local time.
QString CtrlTimeText(uint32_t aDevTime, bool aIsUTC);

// Widgets of the interval, table and times pages.
struct TDeltaPage {
    QWidget *Page;
    QSpinBox *EditDelta; // edit with its up-down, 0..21600
    QGroupBox *GroupDeltaUnit;
    QButtonGroup *DeltaUnits;
    int DeltaUnit() const;
    void SetDeltaUnit(int aIndex);
};
struct TTablePage {
    QWidget *Page;
    TKVCtrlTablesGrid *TablesGrid;
    QCheckBox *TableRepeat;
    QPushButton *BtnTabManager;
    // The tables of the setup folder into the emptied list and the grid,
    // the first one selected.
    void ReadTables(TKVCtrlTableList &aList, const QString &aSetupPath) const;
    // The manager (aHook, or the shared dialog when empty), then the folder
    // read again.
    void RunManager(QWidget *aParent, const std::function<void()> &aHook, TKVCtrlTableList &aList,
                    const QString &aSetupPath) const;
    // The selected row's table into a control entry; false without one.
    bool SaveSelected(const TKVCtrlTableList &aList, TCtrl &aCtrl) const;
};
struct TTimesPage {
    QWidget *Page;
    QRadioButton *RadioStartNow, *RadioStartAt, *RadioStopNever, *RadioStopAt;
    QDateEdit *EditStartDate, *EditStopDate;
    QTimeEdit *EditStartTime, *EditStopTime;
    // Start: 0 for immediately; stop: 0x7FFFFFFF for no limit; else the
    // pickers' local time as device time, through UTC when aToUTC.
    uint32_t Start(bool aToUTC) const;
    uint32_t Stop(bool aToUTC) const;
    // Enables the pickers of a chosen time (start lime, stop red) and greys
    // the others.
    void UpdatePickers();
};
// A label in bold with its object name.
QLabel *BoldLabel(const char *aName);
// Back and Next of a wizard: they change the page, never close it.
QPushButton *NewPageButton(const QString &aCaption, const char *aName, QWidget *aParent);
// A page with its title in bold and an explanation below.
QWidget *NewWizardPage(const QString &aTitle, const QString &aText, QVBoxLayout *&aBody);
TDeltaPage NewDeltaPage(const QString &aTitle, const QString &aText);
TTablePage NewTablePage(const QString &aTitle, const QString &aText);
TTimesPage NewTimesPage(const QString &aTitle, const QString &aText, const QString &aStartAt, const QString &aStopAt,
                        const QString &aStartNow, const QString &aStopNever);

// ---- the wizard ------------------------------------------------------------------

class TControlDlgForm : public TKVDialogForm {
public:
    explicit TControlDlgForm(QWidget *owner = nullptr);
    ~TControlDlgForm() override;

    TKVTarget *Target = nullptr; // the main window's probe image
    QString SetupPath;           // folder of the measurement tables

    std::unique_ptr<TKVCtrlTableList> pTabList;
    QStackedWidget *Notebook;
    QRadioButton *RadioDelta, *RadioTable;
    TDeltaPage Delta;
    TTablePage Table;
    TTimesPage Times;
    QLabel *LabelCtrl, *LabelStart, *LabelStop;
    QPushButton *BtnPrev, *BtnNext, *BtnOK, *BtnCancel;

    TMessageHook OnMessage;
    // Opens the measurement-table manager; empty: the shared dialog.
    std::function<void()> OnManager;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry() const;
    int32_t GetDelta() const;
    // Opening: defaults, registry, page 0, the times preset from the probe's
    // clock, the tables of the setup folder.
    void Prepare();
    bool TimeIsValid();
    void SaveToKDL();
    void SaveTimeToKDL();
    void DrawConfirmData();
    void NextClick();
    void PrevClick();
    void ManagerClick();
    // OK asks before it replaces the running control; OK and cancel both
    // close without further question.
    void done(int r) override;
    QString SaveError; // what the registry refused on OK

protected:
    void showEvent(QShowEvent *e) override;

private:
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    void ShowPage(int aPage);
};

} // namespace Probe
