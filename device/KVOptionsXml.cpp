/*
 * Keeps iTOCSection as decimal text in an XML tree, OPTIONS over APPLICATION over TOCSection, and
 * reads it back by the same names. Both directions build or load the tree in the caller's parser,
 * so its earlier content can be lost.
 */
#include "device/KVOptionsXml.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVXMLParser.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {
constexpr const char *kRootName = "OPTIONS";
constexpr const char *kApplicationName = "APPLICATION";
constexpr const char *kTOCSectionName = "TOCSection";
} // namespace

// An empty path returns before the parser is touched; exceptions from the parser pass through to
// the caller.
void TOptionsXml::SaveToXml(TKVXMLParser &aXML, const QString &aPath) const {
    if (aPath.isEmpty())
        return;
    aXML.Clear();
    TXMLItem *root = aXML.GetRoot();
    root->SetName(QString::fromLatin1(kRootName));
    TXMLItem *app = root->New();
    app->SetName(QString::fromLatin1(kApplicationName));
    TXMLItem *toc = app->New();
    toc->SetName(QString::fromLatin1(kTOCSectionName));
    toc->SetText(QString::number(iTOCSection));
    aXML.SaveToFile(aPath);
}

// The result reports load errors only: a missing or malformed value sets the defaults yet returns
// true, and an empty path leaves the options unchanged.
bool TOptionsXml::ReadFromXML(TKVXMLParser &aXML, const QString &aPath, QString *aError) {
    aXML.Clear();
    QString error;
    if (!aPath.isEmpty()) {
        QString text;
        try {
            aXML.LoadFromFile(aPath);
            const TXMLItem *root = aXML.GetRoot();
            const int a = root->IndexOfName(QString::fromLatin1(kApplicationName));
            const TXMLItem *app = a >= 0 ? root->GetSubItems(a) : nullptr;
            const int t = app ? app->IndexOfName(QString::fromLatin1(kTOCSectionName)) : -1;
            if (t >= 0)
                text = app->GetSubItems(t)->Text();
        } catch (const EKVFileError &e) {
            error = e.Message;
        } catch (const EKVXMLParserError &e) {
            error = e.Message;
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        static const QRegularExpression kDecimal(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        // ok stays false unless the text is all digits with an optional sign and fits an int: " 42
        // " gives 42, while "4x" and "99999999999" end in SetDefaults.
        const int v = kDecimal.match(text.trimmed()).hasMatch() ? text.trimmed().toInt(&ok) : 0;
        if (ok)
            iTOCSection = v;
        else
            SetDefaults();
    }
    aXML.Clear();
    if (aError)
        *aError = error;
    return error.isEmpty();
}
