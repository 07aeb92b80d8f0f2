#pragma once
// Base of the suite's small modal dialogs: buttons carry modal results,
// Escape and the close box give the cancel result, and the dialog opens
// centred on the program's main window.

#include <QDialog>

class QApplication;
class QPushButton;
class QLabel;
class QVBoxLayout;

// Moves aWindow centred on the program's visible main window (on the screen
// without one), kept whole on that screen: a main window lower than the
// dialog would otherwise put the dialog's title above the screen's edge.
void CentreOnMainWindow(QWidget *aWindow);

// Keeps a window whole on its screen's free area: one larger than that area
// (a large default size, a large font, QT_SCALE_FACTOR=2) is made smaller,
// down to its minimum size, and one already placed that reaches over an
// edge is moved back onto the screen. A window that fits is left where it
// is, or where the window manager will put it. Before the window is shown
// its frame is not known yet; room for a title bar is kept then.
void FitOnScreen(QWidget *aWindow);

// The width a window needs for its title bar to show the whole title: the
// title in the bold face title bars draw it in, beside the bar's icon and
// buttons. A window manager cuts a longer title at the window's width.
int TitleBarWidth(const QWidget &aWindow);
// Raises aWindow's minimum width to TitleBarWidth (never below the width
// its layout needs), so that its title shows whole; FitOnScreen still keeps
// it on a small screen.
void WidenToTitle(QWidget *aWindow);

// Fits every main window and dialog of the program on its screen each time
// it is shown, and once more after the events queued by the show, so that a
// window that sizes itself right after show() is caught too. Installed by
// the programs' start routine.
void KeepWindowsWholeOnScreen(QApplication &aApp);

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
