#include "devicedb/KVDbsDigitsEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

TKVDbsDigitsEdit::TKVDbsDigitsEdit(int maxDigits, QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit_));
    edit_->setMaxLength(maxDigits);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        b->setIconSize(QSize(7, 7));
    }
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    auto *arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    lay->addWidget(edit_, 1);
    lay->addLayout(arrows);
}

void TKVDbsDigitsEdit::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
}

void TKVDbsDigitsEdit::Step(int delta) {
    bool ok = false;
    int v = edit_->text().toInt(&ok);
    if (!ok)
        v = min_;
    else
        v = std::clamp(v + delta, min_, max_);
    edit_->setText(QString::number(v));
    edit_->selectAll();
}

bool TKVDbsDigitsEdit::eventFilter(QObject *o, QEvent *e) {
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    } else if (o == edit_ && e->type() == QEvent::Wheel && edit_->hasFocus()) {
        Step(static_cast<QWheelEvent *>(e)->angleDelta().y() > 0 ? 1 : -1);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TKVDbsDigitsEdit::changeEvent(QEvent *e) {
    if (e->type() == QEvent::EnabledChange) {
        up_->setEnabled(isEnabled());
        down_->setEnabled(isEnabled());
    }
    QWidget::changeEvent(e);
}
