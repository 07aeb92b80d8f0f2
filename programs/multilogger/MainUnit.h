#pragma once
// Main window of the multi-data-logger program: one logger over TCP/IP.
// Connect (F2) opens the socket; once it is up the queue runs the query,
// then values (job 2) and status (job 58) alternate for the whole
// connection.

#include "base/KVMessageBox.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "device/KVTCPIP.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVExecMDB.h"
#include "mdl/KVPinMaskMDL.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"
#include "programs/multilogger/CommandLine.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
class TKVEnv;
class TKVDbsModul;
class TKVLog;
class TKVTrace;

namespace MultiV2 {

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(const QStringList &aArgs, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Message boxes go here when set (the tests answer them).
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;

    TKVEnv *Env;
    TKVDbsModul *Dbs;
    TKVTrace *Trace;
    TKVLog *Log;

    TCommandLine CmdLine;
    QString sTargetIP;
    int iTargetPort = 0;
    int iTargetID = 0;
    int iTargetType = 0;
    QString sPrjPath, sPrjName, sPrjInfo;
    bool bDbsAvailable = false;
    QString sTargetDesc, sTargetInfo;
    bool bIsAdmin = false;
    bool IsLocal = true;
    bool IsConnected = false;
    bool IsFirstCall = false;
    bool IsNewCmdPending = false;
    bool bUseXL = false;

    TKVClientSocket ClientSocket;
    TKVTcpIp TcpIP;
    TKVDetect DetectPkt;
    TKVPktOUT SPkt;
    TKVPktIN RPkt;
    TKVExecMDB ExecMD;
    TKVTarget_MDLV2 MDL;
    TKVQueryMDB QueryMD;
    TKVValueMDB ValueMD;
    TKVStatusMDB StatusMD;
    TKVDelayMDB DelayMD;
    QTimer TimExec;
    QTimer TimAction;

    // Results seen since the program started.
    int ValueCount = 0;
    int StatusCount = 0;

    QAction *ActConnect = nullptr;
    QLabel *LblState = nullptr;   // connection state
    QLabel *LblTarget = nullptr;  // address, port and expected id
    QLabel *LblIdent = nullptr;   // the logger found
    QLabel *LblOverview = nullptr;
    QPlainTextEdit *StatusMemo = nullptr;

    void ConnectExecute();
    void ConnectON();
    void ConnectOFF(bool aError);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void WireAction(TKVAction &a);
    void Fan(uint8_t aWhat);
    void Memo(const QString &aText);
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    QString AddressText() const;
    void ShowTarget();
    void ShowIdentity();
    void ShowOverview();
    void ShowState(bool aConnected);

    void QueryOK();
    void QueryError();
    void ValueOK();
    void StatusOK();
    void CycleError(const char *aWhat);
    void RemoteClosed();

    TKVPinMaskMDL fPinMask;
    QStringList fArgs;
    bool fShown = false;
};

} // namespace MultiV2
