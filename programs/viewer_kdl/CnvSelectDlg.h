#pragma once
// Conversion selector: the target format of a conversion of the shown
// recording (text, AquaInfo, Excel, user-defined format, Hydra text), the
// period (all data or from/to) and whether the result is opened afterwards.
// The choices are kept under HKEY_CURRENT_USER in the viewer's program key:
// CnvViewFlagKDL, CnvToTxtKDL, CnvToAqiKDL, CnvToXlsKDL, CnvToUsrKDL,
// CnvToHpcKDL (Booleans) and CnvFormatUsrIdxKDL (integer).
//
// AquaInfo needs datum values; without them it cannot be chosen, and OK
// without a format chosen is refused with a message.

#include "base/KVDialogForm.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace Viewer::KDL {

class TCnvSelectDlgForm : public TKVDialogForm {
public:
    explicit TCnvSelectDlgForm(QWidget *owner = nullptr);

    QString fKey;
    QString sPathSetup; // where the user format files (*.LFW) lie
    bool IsUTC = false; // the target keeps UTC: the period is entered in local time

    uint32_t CnvFrom = 0, CnvTo = 0x7FFFFFFFu;
    bool IsAbstichOK = false;
    bool bCnvTxt = true, bCnvAqi = false, bCnvXls = false, bCnvUsr = false, bCnvHpc = false;
    int32_t FormatUsrIdx = 0;
    QString LfwSelected;
    bool ViewFlag = false;
    QStringList IniFileList; // file names of the formats, upper case
    QString LfwPath;

    QButtonGroup *RGroup;
    QGroupBox *GroupFromTo;
    QDateEdit *EditFromDate, *EditToDate;
    QTimeEdit *EditFromTime, *EditToTime;
    QRadioButton *RadioTxt, *RadioAqi, *RadioXls, *RadioUsr, *RadioHpc;
    QComboBox *FileBox;
    QPushButton *BtnAqi, *BtnTxtOpt, *BtnAqiOpt, *BtnXlsOpt, *BtnUsrOpt, *BtnHpcOpt;
    QCheckBox *ViewAfterExec;
    QPushButton *BtnOK, *BtnCancel;

    // The settings buttons run these (the viewer's option commands).
    std::function<void()> OnOptionsTxt, OnOptionsAqi, OnOptionsXls, OnOptionsUsr, OnOptionsHpc;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    void SetData();
    void GetData();
    void UpdateFileBox();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void UpdateGroups();
};

} // namespace Viewer::KDL
