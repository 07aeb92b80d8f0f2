#pragma once
// The one modal message box of the suite: title and button captions in the
// current language, laid out from the text, the dialog type and the buttons,
// returning the pressed button as a modal result.

#include <QDialog>
#include <QString>

#include <initializer_list>

// Modal results shared by every dialog of the suite.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 12;
inline constexpr int mrNoToAll = 13;
inline constexpr int mrYesToAll = 14;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order the buttons appear in a box.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
inline constexpr int kMsgDlgBtnCount = 11;

// A set of buttons: ShowMsgDlg(text, mtConfirmation, {mbYes, mbNo}, 0).
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> l) {
        for (TMsgDlgBtn b : l)
            bits_ |= 1u << b;
    }
    constexpr bool contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }
    constexpr TMsgDlgButtons operator|(TMsgDlgBtn b) const {
        TMsgDlgButtons r = *this;
        r.bits_ |= 1u << b;
        return r;
    }
    int count() const;

private:
    unsigned bits_ = 0;
};

// Title of a dialog type; the application's title for mtCustom; empty for a
// value outside the table.
QString MsgDlgTitle(int type);
// Caption of a button kind; empty for a value outside the table.
QString MsgDlgButtonCaption(int kind);
QString MsgDlgButtonName(TMsgDlgBtn kind);
int MsgDlgButtonResult(TMsgDlgBtn kind);

// The dialog form: fixed layout in dialog units of its font.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *owner = nullptr);

    int HelpContext = 0;
    QString HelpFile;
    // The button that Escape presses; null when none of the shown buttons is one.
    QWidget *EscapeButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
};

// A new box owned by the caller, not yet shown.
TMessageForm *CreateMsgDialog(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the box centred on the main window; the pressed button's modal result.
int ShowMsgDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// Non-negative x / y set the left / top edge; a negative one keeps the
// screen-centred value; both negative centre the box on the main window.
int ShowMsgDlgPosHelp(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString &helpFile, int x,
                      int y, int helpContext = 0);
