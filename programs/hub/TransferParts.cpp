/*
 * Builds the path rows of a form and brings a form back within its screen. AddPathChoice creates
 * and places the widgets and returns bare pointers to them; the form owns them, and texts and
 * signal connections are left to the caller. KeepOnScreen goes by the form's present frame, so the
 * form needs its size and position before the call.
 */
#include "programs/hub/TransferParts.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace ManagerNG {

namespace {
constexpr int kPathWidth = 420;
constexpr int kIndent = 20;
constexpr int kButtonWidth = 32;
} // namespace

TPathChoice AddPathChoice(QWidget *aForm, QVBoxLayout *aLayout, const QString &aRadioName, const QString &aMemoName,
                          const QString &aButtonName) {
    TPathChoice c;
    c.Radio = new QRadioButton(aForm);
    c.Radio->setObjectName(aRadioName);
    aLayout->addWidget(c.Radio);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(kIndent, 0, 0, 0);
    c.Memo = new QPlainTextEdit(aForm);
    c.Memo->setObjectName(aMemoName);
    c.Memo->setReadOnly(true);
    // Without wrapping or a vertical scroll bar, and one text line high, the editor acts as a
    // single line in which a long path runs on sideways.
    c.Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    c.Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.Memo->setFixedHeight(c.Memo->fontMetrics().height() + 12);
    c.Memo->setMinimumWidth(kPathWidth);
    c.Button = new QPushButton(QStringLiteral("..."), aForm);
    c.Button->setObjectName(aButtonName);
    c.Button->setFixedWidth(kButtonWidth);
    row->addWidget(c.Memo, 1);
    row->addWidget(c.Button);
    aLayout->addLayout(row);
    return c;
}

void KeepOnScreen(QWidget *aForm) {
    const QScreen *screen = aForm->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = aForm->frameGeometry();
    // Right and bottom come first so that left and top have the last word. On a screen 800 wide a
    // frame of 1000 is first moved to -200 and then to 0: its top left corner stays in reach and
    // the excess hangs over on the right.
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.topLeft() != aForm->frameGeometry().topLeft())
        aForm->move(frame.topLeft());
}

} // namespace ManagerNG
