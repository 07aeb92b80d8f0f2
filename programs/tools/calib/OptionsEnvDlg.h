#pragma once
// The calibration tool's settings dialog: probe port, connection at start,
// and the tool-bar choices the other programs offer.

#include "programs/tools/calib/OptionsEnv.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTabWidget;
class QPushButton;

namespace Calib {

class TOptionsEnvDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsEnvDlgForm(QWidget *parent = nullptr);

    void SetData(const TOptionsEnv &ARec);
    void GetData(TOptionsEnv &ARec) const;
    // Defaults, then the stored values, into the controls; the page
    // StartPage (the first, or the tool bars' page).
    void Prepare();
    static constexpr int kPageGeneral = 0, kPageView = 1;
    int StartPage = kPageGeneral;

    TOptionsEnv Rec;
    QTabWidget *Pages = nullptr;
    QComboBox *CbPort = nullptr;
    QCheckBox *ChkAutoContact = nullptr;
    QCheckBox *ChkProgress = nullptr;
    QComboBox *CbToolBarSize = nullptr;
    QComboBox *CbToolBarPos = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void accept() override;
};

} // namespace Calib
