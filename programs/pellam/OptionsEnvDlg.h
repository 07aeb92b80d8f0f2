#pragma once
// Settings of the Pellam program: connection, reading and the automatic
// conversion after a read, with the custom formats ("*.LFW") of the setup
// folder.

#include "base/KVDialogForm.h"
#include "programs/pellam/DlgTools.h"

#include <QStringList>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QTabWidget;

class TKVProbeOptionsEnv; // the probe programs' options record

namespace Pellam {

class TOptionsEnvDlgForm : public TKVDialogForm {
public:
    TOptionsEnvDlgForm(QWidget *owner = nullptr);

    // The environment's setup folder (where the format files lie).
    QString SetupPath;
    QString fFormatPath;
    struct TIniFileItem {
        QString FileName; // as on disk (shown in upper case)
        QString Name;     // the format's name
    };
    std::vector<TIniFileItem> fIniFileList;

    QTabWidget *Pages;
    QWidget *TabGeneral, *TabCnv;
    QCheckBox *CheckBoxAutoContact, *CheckBoxAutoRead, *CheckBoxAutoConvert;
    QButtonGroup *RadioPktsize, *MaxBaudGroup;
    QRadioButton *RadioTxt, *RadioAqi, *RadioXls, *RadioUsr, *RadioHPC;
    QComboBox *UsrFileBox;
    TMessageFn OnMessage;

    void SetData(const TKVProbeOptionsEnv &ARec);
    void GetData(TKVProbeOptionsEnv &ARec) const;
    void UpdateFileBox();
    void FormShow();
    // OK with AquaInfo chosen: the note on datum values.
    void FormCloseOK();
    int Execute(TKVProbeOptionsEnv &ARec);

private:
    void UpdateUsrBox();
};

} // namespace Pellam
