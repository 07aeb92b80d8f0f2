#pragma once
// Base of the suite's small modal dialogs: buttons carry modal results,
// Escape and the close box give the cancel result, and the dialog opens
// centred on the program's main window.

#include <QDialog>

class QPushButton;
class QLabel;
class QVBoxLayout;

// Moves aWindow centred on the program's visible main window (on the screen
// without one), kept whole on that screen: a main window lower than the
// dialog would otherwise put the dialog's title above the screen's edge.
void CentreOnMainWindow(QWidget *aWindow);

class TKVDialogForm : public QDialog {
public:
    explicit TKVDialogForm(QWidget *owner = nullptr);

    // A push button that closes the dialog with `modalResult`.
    QPushButton *AddResultButton(const QString &caption, int modalResult, const QString &name);
    // Shows modally, centred on the main window; the modal result.
    int ShowModal();

    // A label with a standard icon, for the dialogs' pictures.
    static QLabel *IconLabel(int standardPixmap, int size, QWidget *parent);
    // A row of `outer` with the icon at the left; the column for the texts
    // beside it is returned.
    QVBoxLayout *AddIconRow(QVBoxLayout *outer, int standardPixmap, int size);

    void reject() override;
};
