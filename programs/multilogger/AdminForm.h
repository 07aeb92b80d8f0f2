#pragma once
// Admin window (ADMIN=TRUE): follows the program's trace file and shows, in
// its status bar, the action that runs, the last command sent, the time-out
// of the running step and the last error.

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStatusBar;

namespace MultiV2 {

// The last aLinesCount lines of a text file (Windows-1252) as one string;
// a file with fewer lines whole; empty when it cannot be opened.
QString Tail(const QString &aFileName, int aLinesCount);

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

protected:
    void showEvent(QShowEvent *e) override;

private:
    void SetPanel(int aIndex, const QString &aText);
    QLabel *fPanels[5] = {};
};

} // namespace MultiV2
