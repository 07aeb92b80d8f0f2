#include "base/KVDialogForm.h"

#include "base/KVMessageBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

TKVDialogForm::TKVDialogForm(QWidget *owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QPushButton *TKVDialogForm::AddResultButton(const QString &caption, int modalResult, const QString &name) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(true);
    connect(b, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
    return b;
}

void TKVDialogForm::reject() { done(mrCancel); }

void CentreOnMainWindow(QWidget *aWindow) {
    const QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible() && w != aWindow) {
            main = w;
            break;
        }
    const QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect around = main ? main->frameGeometry() : area;
    QPoint at = around.center() - QPoint(aWindow->width() / 2, aWindow->height() / 2);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - aWindow->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - aWindow->height())));
    aWindow->move(at);
}

int TKVDialogForm::ShowModal() {
    adjustSize();
    CentreOnMainWindow(this);
    return exec();
}

QLabel *TKVDialogForm::IconLabel(int standardPixmap, int size, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setPixmap(parent->style()
                     ->standardIcon(QStyle::StandardPixmap(standardPixmap), nullptr, parent)
                     .pixmap(size, size));
    l->setFixedSize(size, size);
    return l;
}

QVBoxLayout *TKVDialogForm::AddIconRow(QVBoxLayout *outer, int standardPixmap, int size) {
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    top->addWidget(IconLabel(standardPixmap, size, this), 0, Qt::AlignTop);
    top->addSpacing(12);
    auto *texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    return texts;
}
