#pragma once
// The about box: product names, version and the maker's contact lines. The
// web and e-mail lines open through the desktop's handlers.

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

// Opens a web or mail address; the desktop's handler unless replaced.
using TAboutUrlOpener = std::function<bool(const QUrl &)>;
void SetAboutUrlOpener(TAboutUrlOpener opener);

QString TextAboutPrefix();

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget *owner = nullptr);

    QLabel *LabelProductMain;
    QLabel *LabelProduct;
    QLabel *LabelVersion;
    QLabel *IconImage;
    QLabel *URL;
    QLabel *EMAIL;
    QPushButton *BtnOK;

    // What the web and e-mail lines show.
    static QString WebAddress();
    static QString MailAddress();

    void OpenWeb();
    void OpenMail();

protected:
    void showEvent(QShowEvent *e) override;
};
