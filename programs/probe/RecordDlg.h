#pragma once
// The new-recording wizard: eleven pages collect the names of the
// measurement field, the measurement point and the recording, the
// measurement-point data, the sensors, the kind of control, the storage
// mode, the start and stop and the compatibility setting, and write them
// into the pending data set WRITE of the probe image, which the record job
// then sends. The page logic, the checks and SaveToKDL are plain calls, so
// they run without the form being shown.

#include "base/KVDialogForm.h"
#include "programs/probe/ControlDlg.h"

#include <QStringList>
#include <QTimer>
#include <QValidator>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace Probe {

// Pages of the wizard.
inline constexpr int kRecPageProject = 0, kRecPageName = 1, kRecPageLocation = 2, kRecPageRecName = 3,
                     kRecPageSensors = 4, kRecPageControl = 5, kRecPageDelta = 6, kRecPageTable = 7,
                     kRecPageStorage = 8, kRecPageTimes = 9, kRecPageSettings = 10, kRecPageSearching = 11;
inline constexpr int kProjectNameLen = 28, kPointNameLen = 28, kRecNameLen = 16;

// The name fields take blank to "-", digits, ";" to "[", "]" to "z" (lower
// case a..z made upper case): no ".", "/", ":", "\" and nothing beyond
// ASCII, since the names become parts of file names and device texts.
bool RecNameCharAllowed(QChar c);
class TRecNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

class TRecordDlgForm : public TKVDialogForm {
public:
    explicit TRecordDlgForm(QWidget *owner = nullptr);
    ~TRecordDlgForm() override;

    TKVTarget *Target = nullptr; // the main window's probe image
    QString SetupPath;           // folder of the measurement tables
    QString DataRoot;            // data root of the active project (device files)

    std::unique_ptr<TKVCtrlTableList> pTabList;
    QStringList ListOfRec, ListOfPrj, ListOfMes;
    QString sRegProject, sRegName, sRegRecName; // remembered names

    QStackedWidget *Notebook;
    QComboBox *EditProject, *EditName, *EditRecName;
    QLabel *LabelActROK, *LabelActGOK, *LabelActDens, *LabelAngle;
    QPushButton *BtnROKInput, *BtnGOKInput, *BtnDensEdit, *BtnAngle;
    QListWidget *ListChn;
    QCheckBox *CheckBoxLF20;
    QRadioButton *RadioDelta, *RadioTable;
    TDeltaPage Delta;
    TTablePage Table;
    QCheckBox *CheckCircleMem;
    TTimesPage Times;
    QCheckBox *CheckBoxV7x;
    QPushButton *BtnPrev, *BtnNext, *BtnCancel;
    QTimer TimDelay;

    // The density the dialog holds, kg/m3.
    double DensityValue = 999.80;

    TMessageHook OnMessage;
    std::function<void()> OnManager;
    // The summary before programming; its modal result. Empty: the summary dialog.
    std::function<int()> OnConfirm;
    // Input of the measurement-point data, each true on OK with the value
    // changed in place: top of casing and ground level in m, density in
    // kg/m3, inclination in degrees. Empty: a plain number input.
    std::function<bool(double &)> OnEditROK, OnEditGOK, OnEditDensity, OnEditAngle;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry() const;
    int32_t GetDelta() const;
    // Opening: defaults and registry, then the "searching" page until
    // TimDelayTimer runs.
    void Prepare();
    // The initialisation after the delay: names of the recordings found,
    // measurement-point data, WRITE cleared, times, sensors, tables.
    void TimDelayTimer();
    bool TimeIsValid();
    void SaveToKDL();
    void NextClick();
    void PrevClick();
    void ManagerClick();
    // The measurement-point inputs of page 2, with the value entered.
    void SetROK(double aMetres);
    void SetGOK(double aMetres);
    void SetDensity(double aKgPerM3);
    void SetAngle(double aDegrees);
    // Cancel asks first; OK (given by the summary) saves the registry values.
    void done(int r) override;
    QString SaveError; // what the registry refused on OK

protected:
    void showEvent(QShowEvent *e) override;

private:
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    void ShowPage(int aPage);
    void UpdateNameNext();
    QComboBox *NameField(int aPage) const;
    int NumOfSen() const;
    bool IsPlexa() const;
    void EditHeight(bool aGround);
    void EditDensity();
    void EditAngle();
    bool fAccepting = false;
};

} // namespace Probe
