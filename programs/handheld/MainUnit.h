#pragma once
// LimnoroNG.Android: brings the measurement files that field staff collected
// on a handheld into the active project, in five numbered steps: connect the
// handheld, let it offer its data, Connect (find it, locate its data folder,
// count the files), Read (copy every file into a fresh folder below the
// import folder, then import the device, data and log files into the
// project), Disconnect.
//
// Files on the handheld are deleted (when the option says so) only after
// their copies were checked and the import ended OK; a failed or cancelled
// import leaves every file on the handheld and its copies on the PC.

#include "programs/handheld/Admin.h"
#include "programs/handheld/Device.h"
#include "programs/handheld/InsertDlg.h"
#include "programs/handheld/OptionsEnv.h"
#include "programs/handheld/OptionsEnvDlg.h"

#include "base/KVEnv.h"
#include "base/KVMessageBox.h"
#include "base/KVStyles.h"
#include "platform/Portable.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QPushButton;

namespace Android {

inline constexpr const char *kAutoConnectLog = "android_autoconnect.log";
// How long the Windows CE link may take to come up.
inline constexpr int kCeConnectTimeoutMs = 3000;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // What the window does when shown; aArgs without the program name.
    void FormShow(const QStringList &aArgs);
    void SetDefaults();
    void GetCommandLineParams(const QStringList &aArgs);
    THandheldDevice *DetectHandheld();
    void ShowDeviceInfo(const QStringList &AFiles);
    // Removes the files of the last read that the import took, and their
    // folder once empty; anything else stays and is logged.
    void ClearImportFolder();
    // Removes the read folders that killed runs left (a read that never
    // completed); complete ones wait for a later import.
    void RemoveLeftoverReads();
    // What a user does when no handheld is found, by what the search met.
    QString NotFoundHelp() const;
    void AutoConnectLog(const QString &aText) const;
    QString AutoConnectLogPath() const;

    void ConnectExecute();
    void ExecReadExecute();
    void DisconnectExecute();
    void OptionsEnvExecute();
    void EndProgramExecute();
    void Translate();

    TKVEnv Env;
    TKVStyles STYLE;
    TOptionsEnv OptEnv;
    kvplatform::TDeviceManager DeviceManager;
    std::unique_ptr<THandheldDevice> Handheld;
    QString sImportPath;
    bool bIsAdmin = false;
    QString Parameters;
    bool bIsConnected = false;
    QString sPrjPath; // as given, with a trailing "/"
    QString sPrjName;
    QString sPrjInfo;
    // The folder the last read copied into, and what it copied there.
    QString sReadPath;
    QStringList ReadFiles;

    TOptionsEnvDlgForm *OptionsEnvDlg;
    TInsertDlgForm *InsertDlg;
    TAdminForm *AdminForm;

    QAction *Connect, *Disconnect, *ExecRead, *OptionsEnv, *EndProgram;
    QPushButton *BtnConnect, *BtnDisconnect, *BtnRead, *BtnOptions, *BtnEnd;
    QFrame *PanelDevice;
    QLabel *LabelPanelHeading, *LabelAndroidName, *LabelStatus, *LabelNumOfFiles, *Picture;
    QList<QLabel *> StepHeadings, StepTexts;

    // Replaceable for tests: the message boxes, and how the handheld is
    // found (empty: the devices of DeviceManager and the CE link).
    std::function<void(const QString &aText, TMsgDlgType aType)> OnMessage;
    std::function<THandheldDevice *()> OnDetectHandheld;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Message(const QString &aText, TMsgDlgType aType);
    void AdminLine(const QString &aText);
    TLogProc LogProc() const;
    void SetNumOfFiles(const QString &aText, bool aGood);
    void DeleteReadFilesOnHandheld(QStringList &aFailures);
    bool ImportTook(const QString &aName) const;
    bool RemoveReadFolder(const QString &aFolder);
};

} // namespace Android
