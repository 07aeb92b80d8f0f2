#include "base/KVDialogForm.h"

#include "base/KVMessageBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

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

int TKVDialogForm::ShowModal() {
    adjustSize();
    QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
            main = w;
            break;
        }
    QRect area = main ? main->frameGeometry()
                      : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768));
    move(area.center() - QPoint(width() / 2, height() / 2));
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
