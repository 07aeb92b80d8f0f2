/*
 * Declares a colour button and its popup palette, which work as a pair. The button holds the
 * chosen colour, and the popup holds the cell grid, the custom colour panel and its own current
 * colour. The popup receives the button in its constructor and keeps a pointer back, while the
 * button passes the popup's texts, spacing and system colour switch straight through to it. Client
 * code learns of events through replaceable callbacks on the button.
 */
#pragma once
// TKVColorPickerButton: a push button with a drop-down part that shows the
// chosen colour; the drop-down part opens TColorPopup, a palette of 40 named
// colours, optionally 25 system colours, a default entry and a custom entry
// with a honeycomb of colours, a gray row and an intensity ramp.

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

// A colour as the graph dialogs store it: 0x00BBGGRR, a system colour
// (clSystemColor | index 0..24), clNone or clDefault.
using TColor = quint32;
// This value and clDefault have a top byte that is neither 00 nor FF, so they cannot equal a plain
// or a system colour. Test for them before splitting a value into channels: the low 24 bits of
// clNone alone would read as white.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
// The index sits in the low bits, so system colour 3 is 0xFF000003. Read as plain channels it
// would be almost black, so the top byte has to be checked first.
inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr int kSystemColorCount = 25;

// Red is the lowest byte, the reverse of Qt's QRgb: 255, 128, 0 gives 0x000080FF here, where an
// opaque QRgb is 0xFFFF8000. Mixing the two formats swaps red and blue.
TColor RGBToColor(int r, int g, int b);
bool IsSystemColor(TColor c);
// The RGB a colour shows now (system colours from the application palette).
QColor ColorToQColor(TColor c);
// A QColor carries no system colour index, so a system colour sent through both conversions comes
// back as fixed RGB and no longer follows the palette.
TColor QColorToColor(const QColor &c);

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };
enum TSelectionMode { smNone, smColor, smBW, smRamp };

struct TCombEntry {
    QPoint Position;
    TColor Color;
};
using TCombArray = std::vector<TCombEntry>;

// Channels are fractions, with 1 as full strength (the default centre colour 1, 1, 1 is white),
// unlike the integer channels of RGBToColor.
struct TRGB {
    float Red, Green, Blue;
};

// Cell indexes of the popup: 0..39 named colours, 40..64 system colours.
inline constexpr int kCellNone = -1;
// Special cells are negative so they cannot clash with palette indexes. Check for a negative index
// before using it to look up a name or colour.
inline constexpr int kCellCustom = -2;
inline constexpr int kCellDefault = -3;

// The popup only stores a pointer to the button, so this declaration is enough. The button's
// inline methods call into the popup, so the popup class must stay defined first.
class TKVColorPickerButton;

// Without Q_OBJECT this class cannot declare signals of its own; FOwner is its link back to the
// button.
class TColorPopup : public QWidget {
public:
    explicit TColorPopup(TKVColorPickerButton *owner);

    static QString NamedColorName(int i);
    static TColor NamedColor(int i);
    static QString SystemColorName(int i);

    void SetSelectedColor(TColor value);
    void SetSpacing(int value);
    int Spacing() const { return FSpacing; }
    void SetDefaultText(const QString &t);
    void SetCustomText(const QString &t);
    void SetShowSysColors(bool b);
    QString DefaultText() const { return FDefaultText; }
    QString CustomText() const { return FCustomText; }
    bool ShowSysColors() const { return FShowSysColors; }

    void AdjustWindow();
    void ShowPopupWindow();
    void CalculateCombs();
    void SelectColor(TColor c);
    int CellAtPoint(int x, int y) const;
    QRect GetCellRect(int index) const;

    // For the owner and for tests.
    int SelectedIndex() const { return FSelectedIndex; }
    int HoverIndex() const { return FHoverIndex; }
    int CustomIndex() const { return FCustomIndex; }
    // Refers to the popup's own vector, so the contents change when the combs are recalculated.
    // Copy it to keep a snapshot.
    const TCombArray &ColorCombs() const { return FColorCombs; }
    const TCombArray &BWCombs() const { return FBWCombs; }
    QRect WindowRect() const { return FWindowRect; }
    QRect ColorCombRect() const { return FColorCombRect; }
    QRect BWCombRect() const { return FBWCombRect; }
    QRect SliderRect() const { return FSliderRect; }
    int PopupHeight() const;
    float CenterIntensity() const { return FCenterIntensity; }
    void SetCenterIntensity(float v);
    // The colour chosen in the custom panel, clNone when none.
    TColor CustomColor() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    // Qt sends moves with no button pressed only while mouse tracking is on, so hover feedback
    // depends on that setting.
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Qt calls this however the popup gets hidden, including when a click outside closes it.
    void hideEvent(QHideEvent *e) override;

private:
    void ChangeHoverSelection(int index);
    void ChangeSelection(int index);
    void EndSelection(bool cancel);
    bool HandleCustomColors(const QPoint &p, bool leftDown);
    bool HandleSlider(const QPoint &p, bool leftDown);
    bool HandleBWArea(const QPoint &p, bool leftDown);
    bool HandleColorComb(const QPoint &p, bool leftDown);
    int GetIndex(int row, int column) const;
    // The last valid palette index: 39 without system colours, 40 + 25 - 1 = 64 with them.
    int LastCell() const { return FShowSysColors ? 40 + kSystemColorCount - 1 : 39; }
    // Const, so it only works out the target index; the caller has to apply the move.
    int MoveFrom(int from, int key) const;
    void ShowHintAt(const QPoint &p);
    TColor CellColor(int index) const;
    void DrawCell(QPainter &p, int index);
    void DrawHexagon(QPainter &p, const QPointF &centre, double size, const QColor &fill);
    QColor CurrentRGBOf(int systemIndex) const;

    // Not owned and not reset automatically, so the popup must not use it once the button is gone.
    TKVColorPickerButton *FOwner;
    QString FDefaultText;
    QString FCustomText;
    TColor FCurrentColor = clBlack;
    int FMargin = 2;
    int FSpacing = 8;
    // 8 columns by 5 rows give exactly the 40 named cells; changing one count means changing the
    // other.
    int FColumnCount = 8;
    int FRowCount = 5;
    // Zero rows matches FShowSysColors starting false; the two have to change together.
    int FSysRowCount = 0;
    int FBoxSize = 18;
    int FSelectedIndex = kCellNone;
    int FHoverIndex = kCellNone;
    bool FPressed = false;
    // This and the rectangles below start null and contain no point, so a hit test against them
    // fails until a layout sets them.
    QRect FWindowRect;
    QRect FCustomTextRect;
    QRect FDefaultTextRect;
    QRect FColorCombRect;
    QRect FBWCombRect;
    QRect FSliderRect;
    QRect FCustomColorRect;
    bool FShowSysColors = false;
    int FCombSize = 11;
    int FLevels = 7;
    TCombArray FBWCombs;
    TCombArray FColorCombs;
    std::array<QPointF, 6> FCombCorners;
    TRGB FCenterColor{1, 1, 1};
    float FCenterIntensity = 1;
    int FCustomIndex = 0;
    int FRadius = 66;
    TSelectionMode FSelectionMode = smNone;
    bool FDragChoseCustom = false;
};

// Q_OBJECT and the properties require moc to process this header. The property names are looked up
// as strings at run time, so renaming one breaks such lookups without a compile error.
class TKVColorPickerButton : public QWidget {
    Q_OBJECT
    // The texts that form translation flips between the languages.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QString CustomText READ CustomText WRITE SetCustomText)

public:
    explicit TKVColorPickerButton(QWidget *parent = nullptr);
    ~TKVColorPickerButton() override;

    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor c);
    // Resolved on each call, so a system colour can give a different result after the palette
    // changes.
    QColor SelectionQColor() const { return ColorToQColor(FSelectionColor); }
    // Goes through SetSelectionColor, so both ways of setting the colour share one path.
    void SetSelectionQColor(const QColor &c) { SetSelectionColor(QColorToColor(c)); }

    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool b);

    // Reads through FColorPopup without a null check, as do the other forwarding accessors, so the
    // popup must exist before any of them runs.
    QString CustomText() const { return FColorPopup->CustomText(); }
    void SetCustomText(const QString &t);
    QString DefaultText() const { return FColorPopup->DefaultText(); }
    void SetDefaultText(const QString &t);
    bool ShowSystemColors() const { return FColorPopup->ShowSysColors(); }
    void SetShowSystemColors(bool b);
    int PopupSpacing() const { return FColorPopup->Spacing(); }
    // Negative spacing is raised to zero: -3 becomes 0, 12 stays 12.
    void SetPopupSpacing(int s) { FColorPopup->SetSpacing(s < 0 ? 0 : s); }

    bool Down() const { return FDown; }
    void SetDown(bool b);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int g);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool b);
    bool Flat() const { return FFlat; }
    void SetFlat(bool b);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool b);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout l);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int s);
    int Margin() const { return FMargin; }
    void SetMargin(int m);
    TIndicatorBorder IndicatorBorder() const { return FIndicatorBorder; }
    void SetIndicatorBorder(TIndicatorBorder b);
    QColor DropDownArrowColor() const { return FDropDownArrowColor; }
    void SetDropDownArrowColor(const QColor &c);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int w);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &c);
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap &p);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int n);
    bool ShowHint() const { return FShowHint; }
    // Only stores the flag and causes no repaint; it takes effect when next read.
    void SetShowHint(bool b) { FShowHint = b; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &h) { FHint = h; }
    TButtonState State() const { return FState; }

    // The button keeps using this pointer, so callers must not delete it.
    TColorPopup *Popup() const { return FColorPopup; }
    // Where the colour indicator is drawn.
    QRect IndicatorRect() const;

    // Each callback holds one handler, and assigning another replaces it. Calling an empty
    // std::function throws, so test it first.
    std::function<void()> OnChange;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnDefaultSelect;
    std::function<void()> OnDropChanged;
    // The handler answers through the reference. It may leave Allowed untouched, so the caller
    // must give it a value before the call.
    std::function<void(bool &Allowed)> OnDropChanging;
    std::function<void(int Cell, QString &Hint)> OnHint;

    void DoDefaultSelect();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    // QWidget::event dispatches to the paint, mouse and change handlers above, so events not dealt
    // with here must be passed on to it.
    bool event(QEvent *e) override;
    // A fixed size, whatever the caption or glyph: with the default drop-down width of 15, 30 of
    // the 45 pixels remain for the main part.
    QSize sizeHint() const override { return QSize(45, 22); }

private:
    void UpdateExclusive();
    void GroupButtonWentDown(TKVColorPickerButton *sender);
    QPixmap GlyphFor(TButtonState s) const;
    // The client rectangle is a copy, so adjusting it does not affect the caller; the glyph and
    // caption rectangles are handed back through the pointers.
    QRect ContentRect(QRect client, QRect *glyphRect, QRect *captionRect) const;

    int FGroupIndex = 0;
    bool FDown = false;
    bool FDragging = false;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FSpacing = 4;
    int FMargin = -1;
    bool FFlat = false;
    bool FMouseInControl = false;
    bool FTransparent = true;
    TIndicatorBorder FIndicatorBorder = ibFlat;
    QColor FDropDownArrowColor{Qt::black};
    int FDropDownWidth = 15;
    bool FDropDownZone = false;
    bool FDroppedDown = false;
    TColor FSelectionColor = clBlack;
    TButtonState FState = bsUp;
    TColorPopup *FColorPopup = nullptr;
    QString FCaption;
    QPixmap FGlyph;
    int FNumGlyphs = 1;
    bool FShowHint = false;
    QString FHint;
    std::vector<int> shortcutIds_;
};
