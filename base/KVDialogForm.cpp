/*
 * Builds the small fixed-size modal dialogs and keeps the program's windows inside the free area
 * of their screen. A dialog is filled through the button and icon helpers, then ShowModal sizes
 * it, centres it and runs it until done() ends it with a modal result. Apart from that, an event
 * filter on the whole application sees windows being shown and passes them to FitOnScreen, which
 * shrinks first and moves afterwards.
 */
#include "base/KVDialogForm.h"

#include "base/KVMessageBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>

// setWindowFlags replaces the whole set of flags, so Qt::Dialog has to be named again or the form
// would lose its window type.
TKVDialogForm::TKVDialogForm(QWidget *owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QPushButton *TKVDialogForm::AddResultButton(const QString &caption, int modalResult, const QString &name) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(true);
    // The result is captured by value because the click comes long after this call has returned.
    connect(b, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
    return b;
}

// QDialog sends Escape and the close box here; its own version would end with QDialog::Rejected
// instead of mrCancel.
void TKVDialogForm::reject() { done(mrCancel); }

namespace {
// Room a window manager's title bar takes besides the title: the window
// icon and the three buttons, with their padding.
constexpr int kTitleBarChrome = 160;
} // namespace

// A title 200 pixels wide in bold needs 200 + 160 = 360 pixels.
int TitleBarWidth(const QWidget &aWindow) {
    QFont f = aWindow.font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(aWindow.windowTitle()) + kTitleBarChrome;
}

void WidenToTitle(QWidget *aWindow) {
    if (!aWindow)
        return;
    // Taking the largest of the three means a call can raise the minimum but not lower it. The
    // title must be set before, as it is measured here.
    aWindow->setMinimumWidth(
        std::max({aWindow->minimumWidth(), aWindow->minimumSizeHint().width(), TitleBarWidth(*aWindow)}));
}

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
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a window wider than the area then starts at its left edge. With an area from 0 to
    // 1023 and a width of 400, x ends at 623 at most.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - aWindow->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - aWindow->height())));
    aWindow->move(at);
}

namespace {

// The frame a window manager puts around a window: known once the window
// is shown; before that, room for a title bar and thin borders.
QMargins frameOf(const QWidget *aWindow) {
    if (aWindow->isVisible())
        if (const QWindow *handle = aWindow->windowHandle())
            return handle->frameMargins();
    const int border = 4;
    const int title = aWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, aWindow);
    return QMargins(border, std::max(title, 24) + border, border, border);
}

// The screen a window is on, or will be shown on.
const QScreen *screenOf(const QWidget *aWindow) {
    // Until a window is shown or moved, its geometry does not tell where it will be, so its centre
    // is used just in these two cases. A centre outside all screens gives null and falls through
    // to the widget's own screen.
    if (aWindow->isVisible() || aWindow->testAttribute(Qt::WA_Moved))
        if (const QScreen *s = QGuiApplication::screenAt(aWindow->geometry().center()))
            return s;
    if (const QScreen *s = aWindow->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

class TWholeOnScreen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *aObject, QEvent *aEvent) override {
        if (aEvent->type() != QEvent::Show || !aObject->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(aObject);
        // Popups and tool tips are windows too, but they are placed by whoever opens them, so they
        // are left alone.
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || (type != Qt::Window && type != Qt::Dialog))
            return false;
        FitOnScreen(w);
        // The zero timer runs after the events already queued. With w as its context it is dropped
        // when the window is destroyed first, and a window hidden meanwhile is skipped.
        QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
            if (p && p->isVisible())
                FitOnScreen(p);
        });
        return false;
    }
};

} // namespace

void FitOnScreen(QWidget *aWindow) {
    if (!aWindow)
        return;
    // A child widget may be passed: its window is what gets fitted.
    QWidget *w = aWindow->window();
    if (w->isMaximized() || w->isFullScreen() || w->isMinimized())
        return;
    const QScreen *screen = screenOf(w);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(w);
    // The lower limit of 1 keeps the size positive on a tiny area. An area 1080 high with margins
    // of 28 and 4 leaves 1048 for the window.
    const int maxWidth = std::max(1, area.width() - frame.left() - frame.right());
    const int maxHeight = std::max(1, area.height() - frame.top() - frame.bottom());
    if (w->width() > maxWidth || w->height() > maxHeight)
        w->resize(std::min(w->width(), maxWidth), std::min(w->height(), maxHeight));
    // A window not placed yet is placed by the window manager, inside the
    // screen once it fits.
    if (!w->isVisible() && !w->testAttribute(Qt::WA_Moved))
        return;
    // geometry() leaves the frame out while move() places the frame's corner, hence the margins
    // subtracted at the end. QRect::right() is left + width - 1, hence the + 1: in an area 1920
    // wide from 0, borders of 4 and a width of 800 allow x up to 1116.
    const QRect g = w->geometry();
    const int left = area.left() + frame.left(), top = area.top() + frame.top();
    const int x = std::clamp(g.x(), left, std::max(left, area.right() + 1 - frame.right() - g.width()));
    const int y = std::clamp(g.y(), top, std::max(top, area.bottom() + 1 - frame.bottom() - g.height()));
    if (x != g.x() || y != g.y())
        w->move(x - frame.left(), y - frame.top());
}

void KeepWindowsWholeOnScreen(QApplication &aApp) {
    // A second call does nothing. The application owns the filter, so the pointer turns null with
    // it.
    static QPointer<TWholeOnScreen> filter;
    if (filter)
        return;
    filter = new TWholeOnScreen(&aApp);
    aApp.installEventFilter(filter);
}

int TKVDialogForm::ShowModal() {
    // The size must be settled first, since centring works from the width and height.
    adjustSize();
    CentreOnMainWindow(this);
    return exec();
}

QLabel *TKVDialogForm::IconLabel(int standardPixmap, int size, QWidget *parent) {
    auto *l = new QLabel(parent);
    // The parent must not be null: its style supplies the icon.
    l->setPixmap(
        parent->style()->standardIcon(QStyle::StandardPixmap(standardPixmap), nullptr, parent).pixmap(size, size));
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
