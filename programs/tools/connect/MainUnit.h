#pragma once
// The connection tool's window: identifies the probe on the probe port and
// starts the program that serves it (the Pellam program for the Pellam line,
// the probe program for every other supported probe), handing on the tool's
// own arguments, then ends.

#include "base/KVEnv.h"
#include "base/KVStyles.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "device/KVProbeLink.h"
#include "platform/KVShellLaunch.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Connect {

// Device type ids of the probe families the suite's programs serve.
inline constexpr int kTypePellam = 9;
bool IsProbeProgramType(int aTypeID);

// "COM1".."COM16" for 0..15, "" for any other index.
QString PortNameOf(int aIndex);

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Everything the window does when it is shown; aArgs are the tool's
    // arguments without the program name.
    void FormShow(const QStringList &aArgs);

    int iComPortPB = 0;
    int MaxAttempts = 4;
    int Attempt = 0;
    // Handed on unchanged, one argument each, to the started program.
    QStringList Parameters;

    // The tool's probe wire.
    TKVProbeLink Link;
    TKVComm &ComPB = Link.ComPB;
    TKVDetect &DetectPkt = Link.DetectPkt;
    TKVPktIN &RPkt = Link.RPkt;
    TKVPktOUT &SPkt = Link.SPkt;
    TKVCmdPBB CmdPB;
    QTimer TimNext;
    QTimer &TimAction = Link.TimAction;
    TKVEnv ENV;
    TKVStyles STYLE;
    QProgressBar *Activity = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Replaceable for tests: how a program is started and how an error is shown.
    std::function<kvplatform::TKVLaunchResult(const QString &, const QStringList &)> StartProgram;
    std::function<void(const QString &)> ShowError;

    // The program that was started ("" while none was).
    QString StartedProgram;

    void StartExe(const QString &AProg);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void DoScan();
    void CmdOK();
    void CmdError();
    void ClosePort();
    // A program path without a folder is taken from the folder this tool lies in.
    QString ProgramPath(const QString &AProg) const;
};

} // namespace Connect
