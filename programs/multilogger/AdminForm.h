#pragma once
// Admin window (ADMIN=TRUE): follows the program's trace file and shows, in
// its status bar, the action that runs, the last command sent, the time-out
// of the running step and the last error.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;
class TKVFileDTA;
class TKVTarget_MDLV2;
class QPlainTextEdit;
class QStatusBar;

namespace MultiV2 {

// The last aLinesCount lines of a text file (Windows-1252) as one string;
// a file with fewer lines whole; empty when it cannot be opened.
QString Tail(const QString &aFileName, int aLinesCount);

// The lines of the admin information: the main data file (path, records,
// size, last time), the recording counter, the recorded masks as 16 and the
// error status as 8 hexadecimal digits.
QStringList AdminInfoLines(const TKVFileDTA &aMainDTA, const TKVTarget_MDLV2 &t);

class TAdminForm : public QWidget {
public:
    explicit TAdminForm(QWidget *parent = nullptr);

    QPlainTextEdit *MemoTrace = nullptr;
    QLabel *LabelFilename = nullptr;
    QLabel *LabelAdminInfo = nullptr;
    QStatusBar *AdminBar = nullptr;
    QTimer TimUpdate;
    QString mTraceFilename;

    void AdminBarWriteAction(const QString &aText);
    void AdminBarWriteCmd(int aCmd);
    void AdminBarWriteTimeout(int aTmo);
    void AdminBarWriteError(int aErr);
    // The texts of the five panels.
    QString PanelText(int aIndex) const;
    void UpdateTrace();
    // The admin information under the trace file's name.
    void ShowAdminInfo(const QStringList &aLines);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void SetPanel(int aIndex, const QString &aText);
    QLabel *fPanels[5] = {};
};

} // namespace MultiV2
