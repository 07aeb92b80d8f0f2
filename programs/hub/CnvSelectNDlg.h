#pragma once
// The batch conversion selection: one target format, the period, the three
// batch flags and, for the user-defined format, one conversion-format file;
// all of it remembered under MANAGER in the registry. OK is refused while no
// format is chosen, since the batch would then start nothing.

#include "base/KVCnvIniFile.h"
#include "programs/hub/OptionsEnv.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace ManagerNG {

struct TKVCnvIniListItem {
    QString FileName; // upper case, without folder
    QString Name;
};

// Device time (seconds since 1995-01-01 00:00, wall clock) of a date and a
// time of day; 0 before that moment.
int32_t CnvWallToDevTime(const QDate &aDate, const QTime &aTime);

class TCnvSelectDlgForm : public QDialog {
public:
    explicit TCnvSelectDlgForm(QWidget *aParent = nullptr);
    ~TCnvSelectDlgForm() override;

    bool bCnvTxt = true, bCnvAqi = false, bCnvXls = false, bCnvUsr = false, bCnvHpc = false;
    int32_t FormatUsrIdx = 0;
    bool OverwriteFlag = false, SkipFlag = false, ViewFlag = false, AllFlag = true;
    int32_t CnvFrom = 0, CnvTo = 0;
    QString LfwPath, LfwSelected;
    std::vector<TKVCnvIniListItem> IniFileList;
    uint32_t NumOfRecords = 0;

    QRadioButton *RadioTxt, *RadioAqi, *RadioXls, *RadioHpc, *RadioUsr;
    QComboBox *FileBox;
    QPushButton *BtnOptTxtKDL, *BtnOptAquaInfoKDL, *BtnOptExcelKDL, *BtnOptHpcKDL, *BtnOptUsrKDL, *BtnOptTxtMDL,
        *BtnOptExcelMDL, *BtnOptHpcMDL;
    QLabel *Panel4, *Panel6;
    QRadioButton *RGroupAll, *RGroupPeriod;
    QGroupBox *GroupFromTo;
    QDateEdit *EditFromDate, *EditToDate;
    QTimeEdit *EditFromTime, *EditToTime;
    QCheckBox *CheckBoxOverwrite, *CheckBoxSkip, *CheckBoxViewAfterExec;
    QPushButton *BtnOK, *BtnCancel;

    // The eight settings buttons run these (the main window's option actions).
    std::function<void()> OnOptTxtKDL, OnOptAqiKDL, OnOptXlsKDL, OnOptHpcKDL, OnOptUsrKDL, OnOptTxtMDL, OnOptXlsMDL,
        OnOptHpcMDL;
    // Messages (error icon, OK); tests replace it.
    std::function<void(const QString &)> OnMessage;
    // The setup folder the format files lie in.
    QString SetupFolder;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    void SetData();
    void GetData();
    void FilesToList();
    void UpdateFileBox();
    // Show: caption, defaults, stored values, controls.
    void FormShow();
    // Whether OK may close the dialog (period valid, a format chosen).
    bool FormCloseQuery();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Retranslate();
    void UpdateEnabled();
    void message(const QString &aText);
    QButtonGroup *fFormats;
    QLabel *fProbes, *fMdl;
};

} // namespace ManagerNG
