#pragma once
// Device selection dialog: shows the device table as the caller has filtered
// or linked it, lets the user pick one row or several, and returns the modal
// result; the caller reads the chosen rows from the table.

#include "devicedb/KVDBControls.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TKVDbsModul;

class TKVDbsSelectDevDlgForm : public QDialog {
    Q_OBJECT
public:
    TKVDbsSelectDevDlgForm(QWidget *owner, TKVDbsModul *ADbs);

    void SetData(const QString &aCaption, const QString &aText, const QString &aOKBtnText, bool aMultiSelect,
                 bool aSkip);
    // Binds the grid and the navigator to a data source (the module's device source).
    void Bind(kvplatform::TDataSource *source);

    QLabel *LabelHeader;
    kvplatform::TKVDBGrid *DBGridDev;
    kvplatform::TKVDBNavigator *DBNavigatorDev;
    QPushButton *BtnCancel;
    QPushButton *BtnOK;
    QPushButton *BtnSkip;
    QTimer *SelectTimer;

    void SelectTimerTimer();
    void DBGridDevDblClick();
    void DBGridDevTitleClick(const QString &fieldName);

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Width that shows every column whole (the last one widened to its texts).
    int FittingWidth();

    TKVDbsModul *fDbsModul;
};
