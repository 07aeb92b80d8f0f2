#pragma once
// Environment options of the probe program: connecting at start, automatic
// reading and its interval, maximum baud rate and packet size, automatic
// conversion and its target format (one of the user formats "*.LFW" in the
// setup folder).

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QTabWidget;
class TKVEdit;

class TKVProbeOptionsEnv; // the probe programs' options record

namespace Probe {

class TOptionsEnvDlgForm : public TKVDialogForm {
public:
    explicit TOptionsEnvDlgForm(QWidget *owner = nullptr);

    void SetData(const TKVProbeOptionsEnv &aOptions);
    void GetData(TKVProbeOptionsEnv &aOptions) const;
    void UpdateFileBox();
    void FilesToList();
    // What OK checks: a read interval of 0 or less would start a read on
    // every poll, so it is refused; true when the dialog may close.
    bool Accept();

    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;

    // Upper-cased file name, format name.
    std::vector<std::pair<QString, QString>> fIniFileList;
    QString fFormatPath;
    QString sPathSetup; // set by the owner

    QTabWidget *Pages;
    QCheckBox *CheckBoxAutoContact, *CheckBoxAutoRead, *CheckBoxAutoConvert;
    TKVEdit *EditReadInterval;
    QButtonGroup *RadioPktsize, *MaxBaudGroup;
    QRadioButton *RadioTxt, *RadioAqi, *RadioXls, *RadioUsr, *RadioHPC;
    QComboBox *UsrFileBox;

protected:
    void showEvent(QShowEvent *e) override;

private:
    int Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    void FormatClicked();
    std::vector<QString> fFileNames; // the names as they stand in the folder
};

} // namespace Probe
