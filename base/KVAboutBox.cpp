/*
 * Builds a fixed-width about window and opens its two contact links. The constructor creates the
 * labels but leaves the product names and version empty for the caller to fill, while the icon is
 * looked up at each showing. A click on a link label reaches OpenWeb or OpenMail, which build the
 * full address and hand it to openUrl. There a function set through SetAboutUrlOpener takes the
 * place of the desktop's handler.
 */
#include "base/KVAboutBox.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 48;
constexpr int kBoxWidth = 420;

// The maker's contact block.
const char *const kCompany = "Kelvara Messtechnik GmbH";
const char *const kStreet = "Am Brunnenfeld 12";
const char *const kCity = "D-79100 Freiburg";
const char *const kWeb = "www.kelvara.example";
const char *const kMail = "support@kelvara.example";

// Holds the one shared opener, empty until set. The returned reference lets SetAboutUrlOpener
// write it and openUrl read it, and the local static is created on first use, so the order of
// static initialisation does not matter.
TAboutUrlOpener &urlOpener() {
    static TAboutUrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &url) {
    // A set opener decides alone: when it returns false, the desktop's handler is not tried.
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

QLabel *linkLabel(const QString &name, const QString &text, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::RichText);
    // The link target is a placeholder, since QLabel emits linkActivated here and the connected
    // methods use the real address. Escaping keeps characters such as & or < in the text from
    // being read as markup.
    l->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

// Passing an empty function brings back the desktop's handler.
void SetAboutUrlOpener(TAboutUrlOpener opener) { urlOpener() = std::move(opener); }

// The trailing space is needed because TKVAbout::Execute appends the product name directly.
QString TextAboutPrefix() { return LangText("Info über ", "About "); }

QString TAboutBox::WebAddress() { return QString::fromLatin1(kWeb); }
QString TAboutBox::MailAddress() { return QString::fromLatin1(kMail); }

TAboutBox::TAboutBox(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);

    IconImage = new QLabel(this);
    IconImage->setObjectName(QStringLiteral("IconImage"));
    IconImage->setFixedSize(kIconSize, kIconSize);
    IconImage->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    top->addWidget(IconImage, 0, Qt::AlignTop);
    top->addSpacing(12);

    auto *text = new QVBoxLayout;
    top->addLayout(text, 1);
    LabelProductMain = new QLabel(this);
    LabelProductMain->setObjectName(QStringLiteral("LabelProductMain"));
    QFont big = LabelProductMain->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    LabelProductMain->setFont(big);
    LabelProduct = new QLabel(this);
    LabelProduct->setObjectName(QStringLiteral("LabelProduct"));
    QFont bold = LabelProduct->font();
    bold.setBold(true);
    LabelProduct->setFont(bold);
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    text->addWidget(LabelProductMain);
    text->addWidget(LabelProduct);
    text->addWidget(LabelVersion);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    text->addSpacing(6);
    text->addWidget(line);
    text->addSpacing(6);

    for (const char *s : {kCompany, kStreet, kCity})
        text->addWidget(new QLabel(QString::fromUtf8(s), this));
    text->addSpacing(6);
    // The language is taken when the box is built; showEvent does not translate these labels
    // again.
    text->addWidget(new QLabel(LangText("Technische Unterstützung:", "Technical support:"), this));
    URL = linkLabel(QStringLiteral("URL"), WebAddress(), this);
    EMAIL = linkLabel(QStringLiteral("EMAIL"), MailAddress(), this);
    connect(URL, &QLabel::linkActivated, this, [this] { OpenWeb(); });
    connect(EMAIL, &QLabel::linkActivated, this, [this] { OpenMail(); });
    text->addWidget(URL);
    text->addWidget(EMAIL);
    text->addSpacing(6);
    auto *rights = new QLabel(LangText("© Kelvara Messtechnik GmbH. Alle Rechte vorbehalten.",
                                       "© Kelvara Messtechnik GmbH. All rights reserved."),
                              this);
    rights->setWordWrap(true);
    QFont small = rights->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    rights->setFont(small);
    text->addWidget(rights);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    // accept makes exec return Accepted, which TKVAbout::Execute reports as true; closing by the
    // title bar gives Rejected.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(BtnOK);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    // Only the width is fixed, so the height can follow the wrapped rights text.
    setFixedWidth(kBoxWidth);
}

// The web line opens in the desktop's browser: an address, never a command.
void TAboutBox::OpenWeb() { openUrl(QUrl(QStringLiteral("https://") + WebAddress())); }

void TAboutBox::OpenMail() { openUrl(QUrl(QStringLiteral("mailto:") + MailAddress())); }

void TAboutBox::showEvent(QShowEvent *e) {
    QIcon icon = QApplication::windowIcon();
    // An application without an icon of its own gets the style's computer icon.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    IconImage->setPixmap(icon.pixmap(kIconSize, kIconSize));
    QDialog::showEvent(e);
}
