/*
 * Builds and runs modal message boxes whose titles and button captions follow the current
 * language. ShowMsgDlg hands over to ShowMsgDlgPosHelp, which has CreateMsgDialog measure the text
 * and lay out icon, message and buttons, then places the form and runs it with exec. A clicked
 * button ends the form through done with its mr code, and that code travels back as the return
 * value of exec. The size is fixed while the form is built, so positioning can rely on its width
 * and height before it is shown.
 */
#include "base/KVMessageBox.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <array>
#include <cmath>
#include <memory>

namespace {

// Layout in dialog units (horizontal = average char width / 4, vertical =
// text height / 8).
constexpr int kMarginH = 8;
constexpr int kMarginV = 8;
constexpr int kSpacingH = 10;
constexpr int kSpacingV = 10;
constexpr int kButtonMinWidth = 72;
constexpr int kButtonHeight = 15;
constexpr int kButtonSpacing = 4;
// Unlike the margins and spacings, the icon size and the caption padding are used as pixels and do
// not pass through hu or vu.
constexpr int kIconSize = 32;
constexpr int kCaptionPadding = 8;

// Titles and captions are functions, not stored strings, so each call picks the text of the
// language current at that moment.
QString TextWarning() { return LangText("Achtung", "Warning"); }
QString TextError() { return LangText("Fehler", "Error"); }
QString TextInformation() { return LangText("Information", "Information"); }
QString TextConfirmation() { return LangText("Bestätigung", "Confirmation"); }

QString TextYes() { return LangText("&Ja", "&Yes"); }
QString TextNo() { return LangText("&Nein", "&No"); }
QString TextOK() { return LangText("OK", "OK"); }
QString TextCancel() { return LangText("Abbrechen", "Cancel"); }
QString TextAbort() { return LangText("Abbrechen", "Abort"); }
QString TextRetry() { return LangText("&Wiederholen", "&Retry"); }
QString TextIgnore() { return LangText("&Ignorieren", "&Ignore"); }
QString TextAll() { return LangText("&Alle", "&All"); }
QString TextNoToAll() { return LangText("Nein zu allen", "No to all"); }
QString TextYesToAll() { return LangText("Ja zu allen", "Yes to all"); }
QString TextHelp() { return LangText("&Hilfe", "&Help"); }

// Both tables are indexed by the TMsgDlgBtn value, so their order must follow that enum. The names
// become object names and therefore stay the same in either language.
constexpr std::array<const char *, kMsgDlgBtnCount> kButtonNames = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"};
constexpr std::array<int, kMsgDlgBtnCount> kButtonResults = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                                             mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

// Caption widths are measured once per kind and run.
std::array<int, kMsgDlgBtnCount> &captionWidths() {
    // -1 marks a kind not measured yet; CreateMsgDialog fills an entry the first time a box uses
    // that button.
    static std::array<int, kMsgDlgBtnCount> w = [] {
        std::array<int, kMsgDlgBtnCount> a{};
        a.fill(-1);
        return a;
    }();
    return w;
}

QString displayText(QString s) {
    // Pairs must be joined before lone carriage returns are converted: "a\r\nb" becomes "a\nb",
    // whereas converting "\r" first would give two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

QString withoutAccelerator(QString s) {
    // An escaped "&&" is parked as \x01 so that removing the accelerator marks leaves it alone.
    // "&Ja" is measured as "Ja", and "A && B" as "A & B".
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    return s;
}

// The message: word-wrapped exactly as it was measured.
class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Draws with the same line-break conversion and word wrap that CreateMsgDialog measures with;
    // a difference could cut off lines. The text is drawn plainly, so markup in a message appears
    // as literal characters.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, displayText(text()));
    }
};

// The first visible QMainWindow wins; otherwise the active window is returned, which may be null,
// so the caller has to test the result.
QWidget *mainWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

QRect availableScreen() {
    QScreen *s = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area keeps the width limit and the centring
    // computable.
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

int TMsgDlgButtons::count() const {
    int n = 0;
    for (int i = 0; i < kMsgDlgBtnCount; ++i)
        n += contains(TMsgDlgBtn(i));
    return n;
}

QString MsgDlgTitle(int type) {
    switch (type) {
    case mtWarning: return TextWarning();
    case mtError: return TextError();
    case mtInformation: return TextInformation();
    case mtConfirmation: return TextConfirmation();
    case mtCustom: return QApplication::applicationDisplayName();
    }
    // A value outside the listed types gives an empty title.
    return QString();
}

QString MsgDlgButtonCaption(int kind) {
    switch (kind) {
    case mbYes: return TextYes();
    case mbNo: return TextNo();
    case mbOK: return TextOK();
    case mbCancel: return TextCancel();
    case mbAbort: return TextAbort();
    case mbRetry: return TextRetry();
    case mbIgnore: return TextIgnore();
    case mbAll: return TextAll();
    case mbNoToAll: return TextNoToAll();
    case mbYesToAll: return TextYesToAll();
    case mbHelp: return TextHelp();
    }
    return QString();
}

// The kind indexes the table directly, so it must be below kMsgDlgBtnCount.
QString MsgDlgButtonName(TMsgDlgBtn kind) { return QString::fromLatin1(kButtonNames[kind]); }
int MsgDlgButtonResult(TMsgDlgBtn kind) { return kButtonResults[kind]; }

// ------------------------------------------------------------ TMessageForm

TMessageForm::TMessageForm(QWidget *owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The font and layout direction must be set here, because CreateMsgDialog reads both back for
    // measuring and mirroring.
    setFont(QApplication::font("QMessageBox"));
    setLayoutDirection(QApplication::layoutDirection());
}

void TMessageForm::keyPressEvent(QKeyEvent *e) {
    // Handled before QDialog sees the key, since QDialog would call reject and return mrCancel. In
    // a Yes/No box Escape clicks No and thus gives mrNo.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Escape presses the box's cancel button; without one it does nothing.
        if (auto *b = qobject_cast<QPushButton *>(EscapeButton))
            b->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The close box always gives cancel, whatever buttons are shown.
void TMessageForm::closeEvent(QCloseEvent *e) {
    // The test keeps done from running again for a form that is already hidden.
    if (isVisible())
        done(mrCancel);
    e->accept();
}

void TMessageForm::reject() { done(mrCancel); }

// The form is created without a parent, so the caller owns it and must delete it; icon, label and
// buttons are its children and go with it.
TMessageForm *CreateMsgDialog(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto *form = new TMessageForm;
    const QFontMetrics fm(form->font());
    const int aveW = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int aveH = fm.height();
    // Dividing by 4.0 keeps the fraction for rounding. With an average width of 6 and a height of
    // 16, the 72 by 15 unit button becomes 108 by 30 pixels.
    auto hu = [&](int n) { return int(std::lround(n * aveW / 4.0)); };
    auto vu = [&](int n) { return int(std::lround(n * aveH / 8.0)); };

    int buttonWidth = 0;
    for (int i = 0; i < kMsgDlgBtnCount; ++i) {
        if (!buttons.contains(TMsgDlgBtn(i)))
            continue;
        int &w = captionWidths()[i];
        if (w < 0)
            w = fm.horizontalAdvance(withoutAccelerator(MsgDlgButtonCaption(i))) + kCaptionPadding;
        // All buttons share the width of the widest one, never less than the scaled minimum.
        buttonWidth = std::max({buttonWidth, hu(kButtonMinWidth), w});
    }

    const QString text = displayText(msg);
    // Text wraps at half the available screen width; the zero height is no limit, as the returned
    // rectangle grows with the lines.
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, availableScreen().width() / 2, 0), Qt::AlignLeft | Qt::TextWordWrap, text);
    const bool hasIcon = type != mtCustom;
    const int iconShift = hasIcon ? hu(kSpacingH) + kIconSize : 0;
    const int textW = textRect.width();
    const int textH = hasIcon ? std::max(kIconSize, textRect.height()) : textRect.height();
    const int count = buttons.count();
    const int rowWidth = count == 0 ? 0 : count * buttonWidth + (count - 1) * hu(kButtonSpacing);
    const int clientW = std::max(iconShift + textW, rowWidth) + 2 * hu(kMarginH);
    // With vertical margins of 16, spacing of 20, a 30 pixel button and one line beside the icon
    // (32), the height is 30 + 32 + 20 + 32 = 114. The buttons then start at 68 and end at 98,
    // leaving the bottom margin.
    const int clientH = vu(kButtonHeight) + textH + vu(kSpacingV) + 2 * vu(kMarginV);
    form->setFixedSize(clientW, clientH);
    form->setWindowTitle(type == mtCustom ? QApplication::applicationDisplayName() : MsgDlgTitle(type));

    const bool rtl = form->layoutDirection() == Qt::RightToLeft;
    auto mirrored = [&](const QRect &r) {
        // QRect::right() is left + width - 1, hence the extra 1. In a form 271 wide, an icon at 12
        // with width 32 moves to 227, again 12 from the edge.
        return rtl ? QRect(clientW - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    if (hasIcon) {
        auto *image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        QStyle::StandardPixmap sp = QStyle::SP_MessageBoxWarning;
        if (type == mtError)
            sp = QStyle::SP_MessageBoxCritical;
        else if (type == mtInformation)
            sp = QStyle::SP_MessageBoxInformation;
        else if (type == mtConfirmation)
            sp = QStyle::SP_MessageBoxQuestion;
        image->setPixmap(form->style()->standardIcon(sp, nullptr, form).pixmap(kIconSize, kIconSize));
        image->setGeometry(mirrored(QRect(hu(kMarginH), vu(kMarginV), kIconSize, kIconSize)));
    }
    auto *label = new MessageLabel(msg, form);
    label->setObjectName(QStringLiteral("Message"));
    label->setWordWrap(true);
    label->setGeometry(mirrored(QRect(hu(kMarginH) + iconShift, vu(kMarginV), textW, textRect.height())));

    // An OK-only box uses OK for both roles, so Escape gives mrOk there while the close box gives
    // mrCancel. With Abort, Retry and Ignore, Retry is the default and EscapeButton is not
    // assigned.
    const TMsgDlgBtn defaultKind = buttons.contains(mbOK) ? mbOK : buttons.contains(mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn cancelKind = buttons.contains(mbCancel) ? mbCancel : buttons.contains(mbNo) ? mbNo : mbOK;
    int x = (clientW - rowWidth) / 2;
    const int y = textH + vu(kSpacingV) + vu(kMarginV);
    for (int i = 0; i < kMsgDlgBtnCount; ++i) {
        const TMsgDlgBtn kind = TMsgDlgBtn(i);
        if (!buttons.contains(kind))
            continue;
        auto *b = new QPushButton(MsgDlgButtonCaption(i), form);
        b->setObjectName(MsgDlgButtonName(kind));
        b->setGeometry(mirrored(QRect(x, y, buttonWidth, vu(kButtonHeight))));
        b->setAutoDefault(true);
        if (kind == defaultKind) {
            b->setDefault(true);
            b->setFocus();
        }
        if (kind == cancelKind)
            form->EscapeButton = b;
        // Help gets no connection to done, so clicking it leaves the box open.
        if (kind != mbHelp) {
            const int result = MsgDlgButtonResult(kind);
            QObject::connect(b, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
        x += buttonWidth + hu(kButtonSpacing);
    }
    return form;
}

int ShowMsgDlgPosHelp(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString &helpFile, int x,
                      int y, int helpContext) {
    std::unique_ptr<TMessageForm> form(CreateMsgDialog(msg, type, buttons));
    form->HelpContext = helpContext;
    form->HelpFile = helpFile;
    const QRect screen = availableScreen();
    QPoint pos(screen.left() + (screen.width() - form->width()) / 2,
               screen.top() + (screen.height() - form->height()) / 2);
    // A negative coordinate means "not given". Only when both are negative is the box centred on
    // the main window; with x = 100 and y = -1 it sits at 100 and stays vertically centred on the
    // screen.
    if (x < 0 && y < 0) {
        if (QWidget *main = mainWindow()) {
            const QRect g = main->frameGeometry();
            pos = QPoint(g.left() + (g.width() - form->width()) / 2, g.top() + (g.height() - form->height()) / 2);
        }
    } else {
        if (x >= 0)
            pos.setX(x);
        if (y >= 0)
            pos.setY(y);
    }
    form->move(pos);
    return form->exec();
}

int ShowMsgDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return ShowMsgDlgPosHelp(msg, type, buttons, QString(), -1, -1, helpContext);
}
