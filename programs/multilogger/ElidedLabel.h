#pragma once
// A status-bar label that gives way when the bar is short of room: it
// shortens its text in the middle ("...") instead of cutting it off, and
// shows the whole text as its tool tip.

#include <QLabel>

namespace MultiV2 {

class TElidedLabel : public QLabel {
public:
    // aMinChars: characters kept at least before the text is shortened.
    explicit TElidedLabel(QWidget *parent = nullptr, int aMinChars = 12);

    // The text as it is drawn at the current width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;

private:
    int fMinChars = 12;
};

} // namespace MultiV2
