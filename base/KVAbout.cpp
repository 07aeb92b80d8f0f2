/*
 * Fills a new TAboutBox with the names and version, lets OnBoxReady adjust it, then runs it
 * modally; the box is destroyed when Execute returns.
 */
#include "base/KVAbout.h"

#include "base/KVAboutBox.h"

#include <QApplication>
#include <QLabel>

#include <memory>

bool TKVAbout::Execute() {
    auto box = std::make_unique<TAboutBox>();
    const QString product = ProductName.isEmpty() ? QApplication::applicationDisplayName() : ProductName;
    box->LabelProductMain->setText(ProductMain);
    box->LabelProduct->setText(product);
    box->LabelVersion->setText(Version);
    box->setWindowTitle(TextAboutPrefix() + ProductMain + QStringLiteral(" ") + product);
    if (OnBoxReady)
        OnBoxReady(box.get());
    return box->exec() == QDialog::Accepted;
}
