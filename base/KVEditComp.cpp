/*
 * Runs a line edit that filters typed keys, checks numbers at each change of text and tidies or
 * completes the text when the field is left, together with one hint window for texts wider than
 * their field. A typed key passes keyPressEvent and KeyPress on its way to QLineEdit, whose
 * textChanged signal runs Change, and that refreshes ValInteger and ValFloat. Bound data is loaded
 * into the text when the pointer is set and on entry, and stored on exit. The fields share the
 * Insert state, the message sink and the hint controller.
 */
#include "base/KVEditComp.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QTime>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

// Interval of the hint timer in milliseconds. The hint comes at the second tick, so 300 means
// about 600 ms of waiting; a new value is taken up by the next ResetCaptive.
int HintDelay = 300;

namespace {

// Character that the edit box does not insert: a key the filter refuses.
constexpr char16_t kDroppedChar = 15;
// Ten digits and the minus, as in -2147483647.
constexpr int kIntegerMaxLengthWithSign = 11;
constexpr int kFloatMaxLength = 16;
// Lengths of the completed texts: dd.MM.yyyy has 10 characters, hh:mm:ss has 8 and hh:mm has 5.
constexpr int kDateMaxLength = 10;
constexpr int kTimeMaxLengthSeconds = 8;
constexpr int kTimeMaxLength = 5;
constexpr qint32 kIntRangeMax = 2147483647;
// Text width margins of the hint test: single border in 3D look, no border.
constexpr int kHintBorder3D = 6;
constexpr int kHintTextExtra = 5;

// Dates are day numbers counted from here and times are fractions of a day: 1 January 1900 is 2,
// and 18:00 is 0.75.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

TKVEditMessageSink &messageSink() {
    static TKVEditMessageSink sink;
    return sink;
}

// The Insert key toggles overwrite typing for every field of the program, as
// the keyboard's own Insert state does.
bool &insertToggled() {
    static bool toggled = false;
    return toggled;
}

double dateToDays(const QDate &d) { return double(kDayZero.daysTo(d)); }
double timeToDays(const QTime &t) { return t.msecsSinceStartOfDay() / kMsPerDay; }

// The first character that is neither a letter nor a space is taken, so "dd/MM/yy" gives "/".
QChar separatorOf(const QString &format, QChar fallback) {
    for (QChar c : format)
        if (!c.isLetter() && !c.isSpace())
            return c;
    return fallback;
}

// ASCII digits only; QChar::isDigit would also accept digits of other scripts, which strtold
// cannot read.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString digitsOf(const QString &s) {
    QString d;
    for (QChar c : s)
        if (isDigit(c))
            d += c;
    return d;
}

// Reads a decimal number written with `sep` as its only decimal separator;
// the whole text must be a number.
bool readFloat(const QString &text, QChar sep, long double &out) {
    // On each failing path out keeps its old value, so callers must look at the result first.
    if (text.isEmpty())
        return false;
    QByteArray b;
    bool anyDigit = false;
    for (QChar c : text) {
        // With "," as separator "1,5" is read as 1.5, while a "." in the text is refused. Letters
        // are refused as well, so no exponent, "inf" or "nan" gets through to strtold.
        if (c == sep)
            b += '.';
        else if (isDigit(c) || c == u'-' || c == u'+') {
            anyDigit |= isDigit(c);
            b += char(c.unicode());
        } else
            return false;
    }
    if (!anyDigit)
        return false;
    errno = 0;
    char *end = nullptr;
    long double v = std::strtold(b.constData(), &end);
    // The end must be the last byte: "1-2" stops after the 1 and is refused. ERANGE catches values
    // too large or too small for the type.
    if (end != b.constData() + b.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool readInteger(const QString &text, qint32 &out) {
    bool ok = false;
    // Reading in 64 bits first lets 3000000000 be seen as too large instead of wrapping round.
    qlonglong v = text.toLongLong(&ok);
    if (!ok || v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
        return false;
    out = qint32(v);
    return true;
}

// General number format: shortest form with at most 15 significant digits.
// Always positional, because the field's filter would tear an exponent apart.
QString generalFloat(double v, QChar sep) {
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e')) {
        // For small values the number of decimals grows with the exponent: 1.5e-7 has the floor
        // -7, so 15 + 7 = 22 decimals are written and the trailing zeros cut, giving 0.00000015.
        // Zero is printed without an exponent and so does not reach the logarithm.
        s = QString::number(v, 'f', 15 + std::max(0, -int(std::floor(std::log10(std::fabs(v))))));
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
    }
    s.replace(u'.', sep);
    return s;
}

} // namespace

// Setting an empty sink brings the message box of ShowMessage back.
void SetKVEditMessageSink(TKVEditMessageSink sink) { messageSink() = std::move(sink); }

// ---------------------------------------------------------------- TKVEdit

TKVEdit::TKVEdit(QWidget *parent) : QLineEdit(parent) {
    E_Color = palette().color(QPalette::Base);
    ApplyColors(E_Color, FE_Color);
    const QLocale loc;
    // The separators come from the default locale at construction; DoExit reads the decimal one
    // again for fields with a fixed precision.
    SDecimal = loc.decimalPoint().isEmpty() ? QChar(u'.') : loc.decimalPoint().at(0);
    sDate = separatorOf(loc.dateFormat(QLocale::ShortFormat), u'.');
    sTime = separatorOf(loc.timeFormat(QLocale::ShortFormat), u':');
    const QDateTime now = QDateTime::currentDateTime();
    ValDate = dateToDays(now.date());
    ValTime = ValDate + timeToDays(now.time());
    // Without tracking, Qt reports mouse moves only while a button is down, and the hint needs the
    // others.
    setMouseTracking(true);
    // textChanged also comes for text set in code, textEdited just for the user's edits. The
    // length limit hangs on the second, so setText is not cut.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    connect(this, &QLineEdit::textEdited, this, [this] { LimitUserText(); });
    if (auto *hc = GlobalHintController())
        hc->AddControl(this, [this](const QPoint &p) { return ShowFullTextHint(p); });
}

TKVEdit::~TKVEdit() {
    // The controller holds a callback that captures this field, so it must be taken out before the
    // field is gone. After the application's end there is no controller left to ask.
    if (auto *hc = GlobalHintController())
        hc->RemoveControl(this);
}

QString TKVEdit::TextRangeInteger() { return QStringLiteral("Range Max. : -2147483647 <-> 2147483647"); }
QString TKVEdit::TextRangeNumber() {
    return QStringLiteral("Range Max. :\r - Integer : -2147483647 <-> 2147483647\r - Float   : 5.0e-324 <-> 1.7e+308");
}
QString TKVEdit::TextDateIncorrect() { return QStringLiteral("Date incorrect"); }
QString TKVEdit::TextTimeIncorrect() { return QStringLiteral("Time incorrect"); }

void TKVEdit::ShowMessage(const QString &msg) {
    if (messageSink()) {
        messageSink()(msg);
        return;
    }
    // The message texts separate their lines with a carriage return, which the box needs as a line
    // feed.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString(msg).replace(u'\r', u'\n'),
                    QMessageBox::Ok);
    box.exec();
}

void TKVEdit::ApplyColors(const QColor &back, const QColor &fore) {
    QPalette p = palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Text, fore);
    setPalette(p);
}

void TKVEdit::SetColorOnFocus(const QColor &c) {
    // Only the background is replaced. The text colour is taken from the palette, because KeyPress
    // may have put the overwrite colour there.
    I_Color = c;
    if (hasFocus())
        ApplyColors(I_Color, palette().color(QPalette::Text));
}
void TKVEdit::SetColorOnNotFocus(const QColor &c) {
    E_Color = c;
    if (!hasFocus())
        ApplyColors(E_Color, palette().color(QPalette::Text));
}
void TKVEdit::SetFontColorOnFocus(const QColor &c) {
    FI_Color = c;
    if (hasFocus())
        ApplyColors(palette().color(QPalette::Base), FI_Color);
}
void TKVEdit::SetFontColorOnNotFocus(const QColor &c) {
    FE_Color = c;
    if (!hasFocus())
        ApplyColors(palette().color(QPalette::Base), FE_Color);
}

void TKVEdit::SetEditAlign(TEditAlign a) {
    // The padding to LongAlign is not done here but in DoExit, so a new alignment changes the text
    // itself at the next exit.
    if (a == TipoAlign)
        return;
    TipoAlign = a;
    // Only right and centre alignment change how the box draws its text.
    if (a == etAlignRight)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (a == etAlignCenter)
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int TKVEdit::MaxLength() const { return FMaxLength; }
// Kept apart from QLineEdit's own maxLength, which would cut text set in code too. Zero or less
// means no limit.
void TKVEdit::SetMaxLength(int n) { FMaxLength = std::max(0, n); }

// The limit holds for what the user types or pastes, never for text the
// program sets: a value set in code is never cut short.
bool TKVEdit::RoomForOneMore() const { return FMaxLength == 0 || text().size() - selectedText().size() < FMaxLength; }

void TKVEdit::LimitUserText() {
    // Pasted text does not pass the key filter and is cut here: with a limit of 5, "1234567"
    // becomes "12345".
    if (FMaxLength > 0 && text().size() > FMaxLength)
        ReplaceText(text().left(FMaxLength));
}

TInsertKeyStates TKVEdit::InsertKeyState() const { return insertToggled() ? iksOverWrite : iksInsert; }

void TKVEdit::SetInteger(qint32 v) {
    // A call that does not fit the field's type is ignored. Otherwise setText runs Change, so the
    // values follow the text.
    if (TipoEdit == etInteger)
        setText(QString::number(v));
}

void TKVEdit::SetFloat(double v) {
    if (TipoEdit == etFloat)
        setText(generalFloat(v, SDecimal));
}

void TKVEdit::SetPtrToData(QString *p) {
    // The field does not own the data: it must stay alive while bound, since DoExit writes through
    // the pointer. The pointer type has to suit TipoEdit, with double serving floats, dates and
    // times; another type or null is passed over on loading and storing.
    PtrToData = p;
    Update();
}
void TKVEdit::SetPtrToData(qint32 *p) {
    PtrToData = p;
    Update();
}
void TKVEdit::SetPtrToData(double *p) {
    PtrToData = p;
    Update();
}

void TKVEdit::Update() {
    switch (TipoEdit) {
    case etString:
        if (auto *p = std::get_if<QString *>(&PtrToData); p && *p)
            setText(**p);
        break;
    case etInteger:
        if (auto *p = std::get_if<qint32 *>(&PtrToData); p && *p)
            setText(QString::number(**p));
        break;
    case etFloat:
        if (auto *p = std::get_if<double *>(&PtrToData); p && *p)
            setText(generalFloat(**p, SDecimal));
        break;
    case etDate:
        if (auto *p = std::get_if<double *>(&PtrToData); p && *p) {
            // floor drops the time of day also for negative values: 2.75 gives day 2 and -0.5
            // gives day -1.
            const QDate d = kDayZero.addDays(qint64(std::floor(**p)));
            setText(d.toString(QStringLiteral("dd%1MM%1yyyy").arg(sDate)));
        }
        break;
    case etTime:
        if (auto *p = std::get_if<double *>(&PtrToData); p && *p) {
            // The fraction of 2.75 is 0.75, or 64800000 ms, shown as 18:00:00. Rounding can reach
            // a full day of 86400000 ms, which would be no valid time; the modulo turns it into
            // midnight.
            const double frac = **p - std::floor(**p);
            const QTime t = QTime::fromMSecsSinceStartOfDay(int(std::nearbyint(frac * kMsPerDay)) % int(kMsPerDay));
            setText(t.toString(QStringLiteral("hh%1mm%1ss").arg(sTime)));
        }
        break;
    }
    // This is QWidget's repaint request, not a call of Update itself.
    update();
}

QString TKVEdit::MoveMinusToFront(const QString &s) {
    // "12-3" becomes "-123". One minus is moved, so "1-2-3" gives "-12-3" and then fails to read
    // as a number.
    const int pos = s.indexOf(u'-');
    if (pos <= 0)
        return s;
    return QStringLiteral("-") + s.left(pos) + s.mid(pos + 1);
}

void TKVEdit::ReplaceText(const QString &t) {
    // The caret keeps its distance from the end of the text: in "12a3" with the caret at 3,
    // dropping the letter shortens the text by 1 and puts the caret at 2.
    const int pos = cursorPosition();
    const int shift = text().size() - t.size();
    setText(t); // runs the change handling for the new text at once
    setCursorPosition(std::clamp(pos - shift, 0, int(text().size())));
}

// ------------------------------------------------------------ key handling

bool TKVEdit::KeyPress(QChar &ch) {
    // True hands ch, perhaps changed, on to the edit box; false means the key is finished with.
    if (ch == KeyTab) {
        focusNextChild();
        return false;
    }
    if (ch.unicode() == 27) {
        // Escape brings back the text DoEnter saved. Through setText, Change sets the numeric
        // values to match it.
        setText(TextAtEnter);
        ch = QChar(kDroppedChar);
        return false;
    }
    // The Insert key just flips the shared state, so the colour follows at the next character
    // typed.
    ApplyColors(palette().color(QPalette::Base), InsertKeyState() == iksOverWrite ? FO_Color : FI_Color);

    const QString t = text();
    // A selection that starts at the first character lets every key through;
    // the change handling then removes what does not belong in a number.
    const bool filter = !hasSelectedText() || selectionStart() > 0;
    auto admitted = [&](bool withSeparators, bool withMinus) {
        const char16_t c = ch.unicode();
        // Backspace and Enter, codes 8 and 13, carry text as well and have to pass.
        if (c == 8 || c == 13 || c == 35 || c == 36 || c == 37 || c == 39 || isDigit(ch))
            return true;
        if (withMinus && c == u'-')
            return true;
        return withSeparators && (c == u',' || c == u'.');
    };
    switch (TipoEdit) {
    case etString:
        // Capitals are made at the start and after a character of FUpperList: with a space in the
        // list, typing "new york" gives "New York". The last character of the text decides, not
        // the one before the caret.
        if (FUpper && (t.isEmpty() || selectedText() == t || (!t.isEmpty() && FUpperList.contains(t.back()))))
            ch = ch.toUpper();
        break;
    case etInteger:
        if (filter) {
            // A minus needs a place of its own; a field without a limit gets 11 characters from
            // then on, while a limit already set is kept.
            if ((t.contains(u'-') || ch == u'-') && MaxLength() == 0)
                SetMaxLength(kIntegerMaxLengthWithSign);
            if (!admitted(false, true) || ch == u' ' || (ch == u'-' && t.contains(u'-')))
                ch = QChar(kDroppedChar);
        }
        break;
    case etFloat:
        if (filter) {
            // Either separator key gives the field's own: with SDecimal ",", typing "1." shows
            // "1,". A second separator is dropped, and so is a second minus.
            if (!admitted(true, true) || ch == u' ' || (ch == u'-' && t.contains(u'-')))
                ch = QChar(kDroppedChar);
            else if (ch == u',' || ch == u'.')
                ch = (t.contains(u',') || t.contains(u'.')) ? QChar(kDroppedChar) : SDecimal;
        }
        break;
    case etDate:
    case etTime:
        // Dates and times take no separators from the keyboard; CompleteDate and CompleteTime put
        // them in on exit.
        if (!admitted(false, false))
            ch = QChar(kDroppedChar);
        break;
    }
    return ch.unicode() != kDroppedChar && ch.unicode() != 0;
}

void TKVEdit::keyPressEvent(QKeyEvent *e) {
    // Typing ends a waiting or visible hint, which would otherwise show the old text.
    if (auto *hc = GlobalHintController(); hc && hc->Captive() == this)
        hc->ResetCaptive();
    // Shift, the keypad and AltGr only choose the character typed.
    const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::GroupSwitchModifier);
    if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        insertToggled() = !insertToggled();
        e->accept();
        return;
    }
    // Cursor keys, Delete and shortcuts such as Ctrl+V skip the filter, so pasted text is checked
    // afterwards by Change and LimitUserText.
    if (e->text().isEmpty() || mods != Qt::NoModifier || e->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QChar ch = e->text().at(0);
    const QChar typed = ch;
    if (!KeyPress(ch)) {
        if (typed.unicode() == 27)
            e->ignore(); // a dialog still closes with its cancel button
        else
            e->accept();
        return;
    }
    // Overwrite typing: the typed character replaces the one after the caret.
    if (ch.unicode() >= 32 && InsertKeyState() == iksOverWrite && !hasSelectedText() &&
        cursorPosition() < text().size())
        setSelection(cursorPosition(), 1);
    // This must follow the overwrite selection: in a full field of 5 characters the selected one
    // counts as free, 5 - 1 = 4, so overwriting still works at the limit.
    if (ch.unicode() >= 32 && !RoomForOneMore()) {
        e->accept();
        return;
    }
    if (ch == typed) {
        QLineEdit::keyPressEvent(e);
    } else {
        // A key event's text cannot be changed, so a new event carries the altered character. Its
        // accepted state is copied back for the original event's sender.
        QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(), e->count());
        QLineEdit::keyPressEvent(&changed);
        e->setAccepted(changed.isAccepted());
    }
}

// --------------------------------------------------------- change handling

void TKVEdit::Change() {
    auto fire = [this] {
        if (OnChange)
            OnChange();
    };
    const bool numeric = TipoEdit == etInteger || TipoEdit == etFloat;
    if (!numeric || text().isEmpty()) {
        fire();
        return;
    }
    // Pasted text can hold anything: "12ab3" is reduced to "123".
    QString filtered;
    for (QChar c : text())
        if (isDigit(c) || c == u'+' || c == u'-' || (TipoEdit == etFloat && (c == u',' || c == u'.')))
            filtered += c;
    // ReplaceText runs Change again, to its end, before it returns. The text must therefore be
    // read anew afterwards, and OnChange may fire more than once for one edit.
    if (filtered != text())
        ReplaceText(filtered);
    if (text().isEmpty()) {
        fire();
        return;
    }
    ValFloat = 0;
    ValInteger = 0;
    while (text().contains(u'+')) {
        QString t = text();
        t.remove(t.indexOf(u'+'), 1);
        ReplaceText(t);
    }
    // A lone minus is the start of a number: both values are 0 by now, and neither a message nor
    // OnChange follows.
    if (text() == QStringLiteral("-"))
        return;
    // The minus is moved just in the copy used for reading, so the text does not jump while the
    // user types; DoExit moves it in the field.
    TxtConvert = MoveMinusToFront(text());
    if (TipoEdit == etInteger) {
        qint32 iv = 0;
        long double fv = 0;
        // Reading as a float first separates text that is no number from a number out of range:
        // 3000000000 gets the integer message. The lower limit is -2147483647, so -2147483648 is
        // refused too.
        if (!readFloat(TxtConvert, SDecimal, ValTemp)) {
            ShowMessage(TextRangeNumber());
            ValInteger = 0;
            ValFloat = 0;
        } else if (ValTemp > kIntRangeMax || ValTemp < -kIntRangeMax) {
            ShowMessage(TextRangeInteger());
            ValInteger = 0;
        } else if (readInteger(TxtConvert, iv) && readFloat(TxtConvert + SDecimal + u'0', SDecimal, fv)) {
            ValInteger = iv;
            ValFloat = double(fv);
        } else {
            ShowMessage(TextRangeNumber());
            ValInteger = 0;
            ValFloat = 0;
        }
    } else {
        long double fv = 0;
        if (readFloat(TxtConvert, SDecimal, fv)) {
            ValFloat = double(fv);
            const double tr = std::trunc(ValFloat);
            // Cut towards zero and held to the 32-bit range: 2.9 gives 2, -2.9 gives -2 and 3e9
            // gives 2147483647. Converting a double outside the range would be undefined.
            ValInteger = tr > kIntRangeMax ? kIntRangeMax : tr < -kIntRangeMax - 1.0 ? -kIntRangeMax - 1 : qint32(tr);
        } else {
            ShowMessage(TextRangeNumber());
            ValInteger = 0;
            ValFloat = 0;
        }
    }
    fire();
}

// ------------------------------------------------------------ focus entry/exit

void TKVEdit::focusInEvent(QFocusEvent *e) {
    // Focus lifts a read-only state, and so does a mouse press.
    setReadOnly(false);
    QLineEdit::focusInEvent(e);
    // A window coming back to the front does not enter the field again.
    if (!fEntered) {
        // Set before DoEnter, so that a focus change made in OnEnter finds the field entered and
        // leaves it properly.
        fEntered = true;
        DoEnter();
    }
}

void TKVEdit::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // Another window or a popup taking the keyboard does not leave the field.
    if (fEntered && e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        // Cleared first, because DoExit can open a message box or run OnExit, and focus changes
        // from there must not leave the field twice.
        fEntered = false;
        DoExit();
    }
}

void TKVEdit::DoEnter() {
    // The float limit is a default for fields without one; dates and times below get their fixed
    // limit on each entry.
    if (TipoEdit == etFloat && MaxLength() == 0)
        SetMaxLength(kFloatMaxLength);
    ApplyColors(I_Color, FI_Color);
    // Taken before the bound data is loaded, so Escape returns to the text that stood here before
    // entry.
    TextAtEnter = text();
    if (FWidthOnFocus > 0) {
        // setFixedWidth overwrites both the minimum and the maximum width, so DoExit needs all
        // three values to undo it.
        iWidth = width();
        iMinWidth = minimumWidth();
        iMaxWidth = maximumWidth();
        setFixedWidth(FWidthOnFocus); // a layout gives the field this width too
    }
    // The program may have changed the bound variable since the last exit.
    if (!std::holds_alternative<std::monostate>(PtrToData))
        Update();
    if (TipoEdit == etDate)
        SetMaxLength(kDateMaxLength);
    else if (TipoEdit == etTime)
        SetMaxLength(FSeconds ? kTimeMaxLengthSeconds : kTimeMaxLength);
    if (OnEnter)
        OnEnter();
}

// The order matters: the text is brought to its final form first, and each setText lets Change
// renew the numbers. Then the bound data is stored, and OnExit runs last so that it finds both
// finished.
void TKVEdit::DoExit() {
    ApplyColors(E_Color, FE_Color);
    // A maximum width above 0 shows that DoEnter has saved the widths; without it there is nothing
    // to restore.
    if (FWidthOnFocus > 0 && iMaxWidth > 0) {
        setMinimumWidth(iMinWidth);
        setMaximumWidth(iMaxWidth);
        resize(iWidth, height());
    }

    if (TipoEdit == etString && !text().isEmpty()) {
        if (FUpper) {
            QString t = text();
            t[0] = t[0].toUpper();
            setText(t);
        }
        if (TipoAlign != etAlignNone && LongAlign > 0 && text().size() < LongAlign) {
            QString t = text();
            switch (TipoAlign) {
            case etAlignRight: t = t.rightJustified(LongAlign, u' '); break;
            case etAlignLeft: {
                int i = 0;
                // Leading spaces are dropped before padding at the right, so a text padded earlier
                // comes to the left edge.
                while (i < t.size() && t[i] == u' ')
                    ++i;
                t = t.mid(i).leftJustified(LongAlign, u' ');
                break;
            }
            case etAlignCenter: {
                // nearbyint rounds halves to the even number by default: "ab" in 5 places has 1.5
                // spare on each side, which gives 2 spaces before and 1 after.
                const int pad = int(std::nearbyint((LongAlign - t.size()) / 2.0));
                t = (QString(pad, u' ') + t).leftJustified(LongAlign, u' ');
                break;
            }
            default: break;
            }
            setText(t);
        }
    }
    const bool numeric = TipoEdit == etInteger || TipoEdit == etFloat;
    if (numeric && TipoAlign == etAlignValue && LongAlign > 0 && text().size() < LongAlign && TipoEdit == etInteger)
        setText(text().rightJustified(LongAlign, u'0'));
    // The minus is moved after the zero fill: "-5" filled to 4 places is "00-5" and becomes
    // "-005".
    if (numeric) {
        const QString moved = MoveMinusToFront(text());
        if (moved != text())
            setText(moved);
    }
    if (TipoEdit == etFloat && EPrecision > 0) {
        if (text().isEmpty())
            setText(QStringLiteral("0"));
        const QLocale loc;
        SDecimal = loc.decimalPoint().isEmpty() ? QChar(u'.') : loc.decimalPoint().at(0);
        QString t = text();
        const int sep = t.indexOf(SDecimal);
        // Decimals are cut, not rounded: with a precision of 2, "3" becomes "3.00", "3.1" becomes
        // "3.10" and "3.149" becomes "3.14". ValFloat follows the shortened text.
        if (sep < 0)
            t += SDecimal + QString(EPrecision, u'0');
        else
            t = t.left(sep + 1) + t.mid(sep + 1).left(EPrecision).leftJustified(EPrecision, u'0');
        if (t != text())
            setText(t);
    }
    // Filled after the decimals are fixed, so they count towards the width: "3.50" in 6 places
    // gives "003.50".
    if (TipoEdit == etFloat && TipoAlign == etAlignValue && LongAlign > 0 && text().size() < LongAlign)
        setText(text().rightJustified(LongAlign, u'0'));
    if (TipoEdit == etDate)
        CompleteDate();
    else if (TipoEdit == etTime)
        CompleteTime();

    switch (TipoEdit) {
    case etString:
        if (auto *p = std::get_if<QString *>(&PtrToData); p && *p)
            **p = text();
        break;
    case etInteger:
        if (auto *p = std::get_if<qint32 *>(&PtrToData); p && *p)
            **p = ValInteger;
        break;
    case etFloat:
        if (auto *p = std::get_if<double *>(&PtrToData); p && *p)
            **p = ValFloat;
        break;
    case etDate:
        if (auto *p = std::get_if<double *>(&PtrToData); p && *p)
            **p = ValDate;
        break;
    case etTime:
        if (auto *p = std::get_if<double *>(&PtrToData); p && *p)
            **p = ValTime;
        break;
    }
    if (auto *hc = GlobalHintController(); hc && hc->Captive() == this)
        hc->ResetCaptive();
    if (OnExit)
        OnExit();
}

// ------------------------------------------------------- date and time completion

QString TKVEdit::CompleteDateText(const QString &text, QChar sep, const QDate &today) {
    const QString M = today.toString(QStringLiteral("MM"));
    const QString Y = today.toString(QStringLiteral("yyyy"));
    // Separators in the input are ignored and the count of digits alone decides. The current day
    // is passed in, so the result depends on nothing but the arguments.
    const QString d = digitsOf(text);
    const QString s(sep);
    switch (d.size()) {
    case 0: return today.toString(QStringLiteral("dd%1MM%1yyyy").arg(sep));
    case 1: return u'0' + d + s + M + s + Y;
    case 2: return d + s + M + s + Y;
    // The third digit is taken as the month: "311" gives 31.01 of the current year.
    case 3: return d.left(2) + s + u'0' + d.mid(2, 1) + s + Y;
    case 4: return d.left(2) + s + d.mid(2, 2) + s + Y;
    // Missing leading digits of the year come from the current one: in 2030, "31127" gives
    // 31.12.2037.
    case 5: return d.left(2) + s + d.mid(2, 2) + s + Y.left(3) + d.mid(4, 1);
    // Two digits stay in the current century: "311299" gives 2099, not 1999.
    case 6: return d.left(2) + s + d.mid(2, 2) + s + Y.left(2) + d.mid(4, 2);
    case 7: return d.left(2) + s + d.mid(2, 2) + s + Y.left(1) + d.mid(4, 3);
    case 8:
    case 9:
    // Digits after the eighth are dropped. Eleven or more come back bare, and CompleteDate refuses
    // them for their length.
    case 10: return d.left(2) + s + d.mid(2, 2) + s + d.mid(4, 4);
    default: return d;
    }
}

// Missing minutes and seconds become zero; the current time is used just for an empty field. "7"
// gives 07:00 and "123" gives 12:03.
QString TKVEdit::CompleteTimeText(const QString &text, QChar sep, bool seconds, const QTime &now) {
    const QString d = digitsOf(text);
    const QString s(sep);
    const QString zz = QStringLiteral("00");
    switch (d.size()) {
    case 0: return now.toString(seconds ? QStringLiteral("hh%1mm%1ss").arg(sep) : QStringLiteral("hh%1mm").arg(sep));
    case 1: return seconds ? u'0' + d + s + zz + s + zz : u'0' + d + s + zz;
    case 2: return seconds ? d + s + zz + s + zz : d + s + zz;
    case 3: return seconds ? d.left(2) + s + u'0' + d.mid(2, 1) + s + zz : d.left(2) + s + u'0' + d.mid(2, 1);
    case 4: return seconds ? d.left(2) + s + d.mid(2, 2) + s + zz : d.left(2) + s + d.mid(2, 2);
    // Without seconds a fifth digit is dropped, while six or more come back bare and fail in
    // CompleteTime for want of a separator.
    case 5: return seconds ? d.left(2) + s + d.mid(2, 2) + s + u'0' + d.mid(4, 1) : d.left(2) + s + d.mid(2, 2);
    case 6:
    case 7:
    case 8: return seconds ? d.left(2) + s + d.mid(2, 2) + s + d.mid(4, 2) : d;
    default: return d;
    }
}

void TKVEdit::CompleteDate() {
    const QDate today = QDate::currentDate();
    const QString result = CompleteDateText(text(), sDate, today);
    // The parser also rejects days that do not exist, such as 31.02. Its one-letter day and month
    // accept short forms, so the length of 10 is tested as well.
    const QDate d = QDate::fromString(result, QStringLiteral("d%1M%1yyyy").arg(sDate));
    if (d.isValid() && result.size() == 10) {
        setText(result);
        ValDate = ValFloat = dateToDays(d);
        ValInteger = qint32(ValDate);
    } else {
        // The wrong text stays for the user to correct, while the values take the current day.
        ShowMessage(TextDateIncorrect());
        ValDate = ValFloat = dateToDays(today);
        ValInteger = qint32(ValDate);
    }
}

void TKVEdit::CompleteTime() {
    const QTime now = QTime::currentTime();
    const QString result = CompleteTimeText(text(), sTime, FSeconds, now);
    const QStringList parts = result.split(sTime);
    // A default QTime is invalid, so text with the wrong shape or with parts that are no numbers
    // reaches the error branch below, as does an hour of 25.
    QTime t;
    if ((parts.size() == 2 || parts.size() == 3) && result.size() == (parts.size() == 3 ? 8 : 5)) {
        bool okH = false, okM = false, okS = true;
        const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
        const int sec = parts.size() == 3 ? parts[2].toInt(&okS) : 0;
        if (okH && okM && okS)
            t = QTime(h, m, sec);
    }
    if (t.isValid()) {
        setText(result);
        ValTime = ValFloat = timeToDays(t);
    } else {
        ShowMessage(TextTimeIncorrect());
        const QString nowText = now.toString(QStringLiteral("hh%1mm%1ss").arg(sTime));
        // Unlike a wrong date, a wrong time is replaced by the current one. The first 5 characters
        // are hh:mm, and the value stored drops the milliseconds.
        setText(FSeconds ? nowText : nowText.left(5));
        ValTime = ValFloat = timeToDays(QTime(now.hour(), now.minute(), now.second()));
    }
}

// ------------------------------------------------------------------ hints

void TKVEdit::mouseMoveEvent(QMouseEvent *e) {
    // A field being edited gets no hint, nor does one under a drag or a held modifier key.
    if (FTextHint && e->buttons() == Qt::NoButton && e->modifiers() == Qt::NoModifier && !hasFocus())
        if (auto *hc = GlobalHintController())
            hc->CheckMouseMove(this);
    QLineEdit::mouseMoveEvent(e);
}

void TKVEdit::mousePressEvent(QMouseEvent *e) {
    setReadOnly(false);
    if (auto *hc = GlobalHintController(); hc && hc->Captive() == this)
        hc->ResetCaptive();
    QLineEdit::mousePressEvent(e);
}

void TKVEdit::leaveEvent(QEvent *e) {
    if (auto *hc = GlobalHintController(); hc && hc->Captive() == this)
        hc->ResetCaptive();
    QLineEdit::leaveEvent(e);
}

bool TKVEdit::ShowFullTextHint(const QPoint &) {
    auto *hc = GlobalHintController();
    if (!hc)
        return false;
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(text());
    const int border = hasFrame() ? kHintBorder3D : 0;
    // The frame takes 6 pixels: in a framed field 100 wide, a text of 95 gets a hint because it
    // exceeds 94. False makes the controller give up its wait.
    if (tw <= width() - border)
        return false;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QRect r(origin, QPoint(origin.x() + tw + kHintTextExtra, origin.y() + height() - 1));
    if (hasFrame())
        r.adjust(-1, -1, 0, 0);
    // The hint must draw in the font the text was measured with, or the rectangle would not fit
    // it.
    hc->setFont(font());
    hc->ShowText(text(), r);
    return true;
}

// ------------------------------------------------------------ THintController

namespace {
THintController *&controllerSlot() {
    static THintController *c = nullptr;
    return c;
}
bool &controllerGone() {
    static bool gone = false;
    return gone;
}
} // namespace

THintController *GlobalHintController() {
    // The flag stays set after the application's end, so a field destroyed later gets null instead
    // of making a new widget without an application.
    if (controllerGone() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (!controllerSlot()) {
        controllerSlot() = new THintController;
        // Post routines run while the application object is being destroyed; a plain static object
        // would be destroyed too late for a widget.
        qAddPostRoutine([] {
            controllerGone() = true;
            delete controllerSlot();
            controllerSlot() = nullptr;
        });
    }
    return controllerSlot();
}

THintController::THintController(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // Showing the hint must not take activation from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(p);
    setAutoFillBackground(true);
    connect(&Timer, &QTimer::timeout, this, [this] { TimerTick(); });
    // Gives the timer its interval and the state its idle values before the first mouse move.
    ResetCaptive();
}

THintController::~THintController() = default;

void THintController::AddControl(QWidget *control, THintProc proc) {
    // Controls and HintProcs belong together by index, so they have to grow and shrink in the same
    // step.
    Controls.emplace_back(control);
    HintProcs.push_back(std::move(proc));
}

void THintController::RemoveControl(QWidget *control) {
    // Done first, so that the timer does not come back for a control that is going away.
    if (Captive_ == control)
        ResetCaptive();
    for (size_t i = 0; i < Controls.size(); ++i) {
        if (Controls[i] == control) {
            Controls.erase(Controls.begin() + i);
            HintProcs.erase(HintProcs.begin() + i);
            return;
        }
    }
}

void THintController::CheckMouseMove(QWidget *sender) {
    if (sender != Captive_)
        ResetCaptive();
    // CurStatus_ is 0 when idle, 1 while waiting and 2 while the hint is shown. More moves over
    // the same field do not restart the wait.
    if (!Captive_) {
        Captive_ = sender;
        CurStatus_ = 1;
        Timer.start();
    }
}

void THintController::ResetCaptive() {
    Timer.stop();
    Timer.setInterval(HintDelay);
    Counter = 0;
    // The hint is hidden before the state is cleared, since the state tells whether it is up. A
    // call in the idle state does no harm.
    if (CurStatus_ == 2)
        hide();
    Captive_ = nullptr;
    CurStatus_ = 0;
}

void THintController::TimerTick() {
    if (CurStatus_ != 1)
        return;
    // The first tick just marks that the wait has begun; the second shows the hint.
    if (Counter > 0)
        ShowHintFor(Captive_);
    else
        Counter = 1;
}

void THintController::ShowHintFor(QWidget *control) {
    Counter = 0;
    for (size_t i = 0; i < Controls.size(); ++i) {
        if (Controls[i] == control) {
            // The callback decides whether a hint is needed. If it declines, or the control is not
            // registered, the reset below lets the next mouse move start a new wait.
            if (HintProcs[i] && HintProcs[i](QCursor::pos())) {
                CurStatus_ = 2;
                Timer.stop();
                return;
            }
            break;
        }
    }
    ResetCaptive();
}

void THintController::ShowText(const QString &text, const QRect &screenRect) {
    Text_ = text;
    // Placed before it is shown, so that it does not flash up at its old position.
    setGeometry(screenRect);
    show();
    raise();
    update();
}

void THintController::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, Text_);
    p.setBrush(Qt::NoBrush);
    // A rectangle drawn with a one-pixel pen reaches one pixel beyond its size, so it is made
    // smaller to keep the right and bottom lines visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The hint lies over its field, so the pointer reaching it closes it and uncovers the field for
// the mouse.
void THintController::enterEvent(QEnterEvent *) { ResetCaptive(); }
