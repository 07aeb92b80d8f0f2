#pragma once
// TKVEdit: the single-line input field of every dialog. It knows the kind of
// value it holds, filters typed keys, keeps the parsed value while the user
// types, normalises its text when the focus leaves and shows its whole text
// in a hint window when the text is wider than the field.

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <variant>
#include <vector>

enum TEditTypes { etString, etInteger, etFloat, etDate, etTime };
enum TEditAlign { etAlignRight, etAlignLeft, etAlignCenter, etAlignNone, etAlignValue };
enum TInsertKeyStates { iksInsert, iksOverWrite };

// Hint procedure of a registered control: cursor position in screen
// coordinates; true when the hint window was shown.
using THintProc = std::function<bool(const QPoint &curPos)>;

// Where the field's English-only messages go. Empty (the default) shows them
// in a plain modal message box; tests install a recorder.
using TKVEditMessageSink = std::function<void(const QString &message)>;
void SetKVEditMessageSink(TKVEditMessageSink sink);

class TKVEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TKVEdit(QWidget *parent = nullptr);
    ~TKVEdit() override;

    // Notify events: one handler each, assigned by the owner.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void()> OnChange;

    QColor ColorOnFocus() const { return I_Color; }
    void SetColorOnFocus(const QColor &c);
    QColor ColorOnNotFocus() const { return E_Color; }
    void SetColorOnNotFocus(const QColor &c);
    QColor FontColorOnFocus() const { return FI_Color; }
    void SetFontColorOnFocus(const QColor &c);
    QColor FontColorOnNotFocus() const { return FE_Color; }
    void SetFontColorOnNotFocus(const QColor &c);
    QColor FontColorOnOverWrite() const { return FO_Color; }
    void SetFontColorOnOverWrite(const QColor &c) { FO_Color = c; }

    TEditTypes EditType() const { return TipoEdit; }
    void SetEditType(TEditTypes t) { TipoEdit = t; }
    QChar EditKeyByTab() const { return KeyTab; }
    void SetEditKeyByTab(QChar c) { KeyTab = c; }
    TEditAlign EditAlign() const { return TipoAlign; }
    void SetEditAlign(TEditAlign a);
    int EditLengthAlign() const { return LongAlign; }
    void SetEditLengthAlign(int n) { LongAlign = n; }
    int EditPrecision() const { return EPrecision; }
    void SetEditPrecision(int n) { EPrecision = n; }

    double ValueFloat() const { return ValFloat; }
    void SetValueFloat(double v) { ValFloat = v; }
    qint32 ValueInteger() const { return ValInteger; }
    void SetValueInteger(qint32 v) { ValInteger = v; }
    // Day counts (days since 1899-12-30, fraction = time of day).
    double ValueDate() const { return ValDate; }
    void SetValueDate(double v) { ValDate = v; }
    double ValueTime() const { return ValTime; }
    void SetValueTime(double v) { ValTime = v; }

    bool TimeSeconds() const { return FSeconds; }
    void SetTimeSeconds(bool b) { FSeconds = b; }
    bool FirstCharUpper() const { return FUpper; }
    void SetFirstCharUpper(bool b) { FUpper = b; }
    QString FirstCharUpList() const { return FUpperList; }
    void SetFirstCharUpList(const QString &s) { FUpperList = s; }
    int WidthOnFocus() const { return FWidthOnFocus; }
    void SetWidthOnFocus(int w) { FWidthOnFocus = w; }
    bool TextHint() const { return FTextHint; }
    void SetTextHint(bool b) { FTextHint = b; }

    // Characters the user may type or paste; 0 = no limit.
    int MaxLength() const;
    void SetMaxLength(int n);

    TInsertKeyStates InsertKeyState() const;

    void SetInteger(qint32 v);
    void SetFloat(double v);
    // Binds a variable of the field's type; the text follows it at Update and
    // at each focus entry, and the variable takes the value at each exit.
    void SetPtrToData(QString *p);
    void SetPtrToData(qint32 *p);
    void SetPtrToData(double *p);
    void Update();

    // The hint procedure registered with the hint controller.
    bool ShowFullTextHint(const QPoint &curPos);

    QChar DecimalSeparator() const { return SDecimal; }
    QChar DateSeparator() const { return sDate; }
    QChar TimeSeparator() const { return sTime; }

    // Texts of the field's messages (English only).
    static QString TextRangeInteger();
    static QString TextRangeNumber();
    static QString TextDateIncorrect();
    static QString TextTimeIncorrect();

    // Date and time completion on their own, for a given "today" / "now":
    // result text, or the digits unchanged when they form no date or time.
    static QString CompleteDateText(const QString &text, QChar sep, const QDate &today);
    static QString CompleteTimeText(const QString &text, QChar sep, bool seconds, const QTime &now);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void Change();
    void DoEnter();
    void DoExit();
    void CompleteDate();
    void CompleteTime();
    void ApplyColors(const QColor &back, const QColor &fore);
    bool KeyPress(QChar &ch);
    void ReplaceText(const QString &t);
    bool RoomForOneMore() const;
    void LimitUserText();
    static QString MoveMinusToFront(const QString &s);
    void ShowMessage(const QString &msg);

    QColor I_Color{Qt::white};
    QColor E_Color;
    QColor FI_Color{Qt::red};
    QColor FE_Color{Qt::black};
    QColor FO_Color{Qt::blue};
    TEditTypes TipoEdit = etString;
    QChar KeyTab{9};
    TEditAlign TipoAlign = etAlignNone;
    int LongAlign = 0;
    int EPrecision = 0;
    double ValFloat = 0;
    qint32 ValInteger = 0;
    double ValDate = 0;
    double ValTime = 0;
    bool FSeconds = false;
    bool FUpper = false;
    QString FUpperList{QStringLiteral(" (")};
    int FWidthOnFocus = 0;
    bool FTextHint = true;

    QChar SDecimal;
    long double ValTemp = 0;
    QString TxtConvert;
    int iWidth = 0;
    int iMinWidth = 0, iMaxWidth = 0; // size limits before WidthOnFocus
    QString TextAtEnter;
    std::variant<std::monostate, QString *, qint32 *, double *> PtrToData;
    QChar sDate;
    QChar sTime;
    bool fEntered = false; // between a focus entry and its exit
    int FMaxLength = 0;
};

// One hint window for the whole program, with the controls registered for it.
class THintController : public QWidget {
    Q_OBJECT
public:
    explicit THintController(QWidget *parent = nullptr);
    ~THintController() override;

    void AddControl(QWidget *control, THintProc proc);
    void RemoveControl(QWidget *control);
    void CheckMouseMove(QWidget *sender);
    void ResetCaptive();

    // Shows `text` with its top-left at `topLeft` (screen), `width` wide and
    // `height` high; used by the hint procedures.
    void ShowText(const QString &text, const QRect &screenRect);

    QWidget *Captive() const { return Captive_.data(); }
    int CurStatus() const { return CurStatus_; }
    QString HintText() const { return Text_; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;

private:
    void TimerTick();
    void ShowHintFor(QWidget *control);

    std::vector<QPointer<QWidget>> Controls;
    std::vector<THintProc> HintProcs;
    QTimer Timer;
    int Counter = 0;
    QPointer<QWidget> Captive_;
    int CurStatus_ = 0;
    QString Text_;
};

// Interval of the hint timer in milliseconds.
extern int HintDelay;
// The program's hint controller, created on first use.
THintController *GlobalHintController();
