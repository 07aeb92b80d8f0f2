#pragma once
// A digits-only input field with an up-down control: the up and down arrows
// (buttons, keys and wheel) step the number within the control's range; the
// field itself accepts any digits, so that the dialog's own check decides
// what is valid and says why.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

class TKVDbsDigitsEdit : public QWidget {
    Q_OBJECT
public:
    explicit TKVDbsDigitsEdit(int maxDigits, QWidget *parent = nullptr);
    void SetRange(int min, int max);
    QString text() const { return edit_->text(); }
    void setText(const QString &t) { edit_->setText(t); }
    QLineEdit *Edit() const { return edit_; }
    void Step(int delta);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    QLineEdit *edit_;
    QToolButton *up_;
    QToolButton *down_;
    int min_ = 0;
    int max_ = 65535;
};
