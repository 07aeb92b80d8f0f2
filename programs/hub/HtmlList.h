#pragma once
// Lists whose lines are small rich texts (bold name, path, italic note): a
// delegate for list views and a combo box that draws its current line the
// same way. The texts are made by the caller, with user text escaped.

#include <QComboBox>
#include <QStyledItemDelegate>

namespace ManagerNG {

class THtmlItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;
};

class THtmlComboBox : public QComboBox {
public:
    explicit THtmlComboBox(QWidget *aParent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *aEvent) override;
};

// The plain text of a rich line (for tests and accessibility).
QString HtmlToPlain(const QString &aHtml);

} // namespace ManagerNG
