/*
 * Fills the tabbed help form, whose About tab gets its HTML from AboutText when the dialog is
 * built, while SetPage only switches tabs.
 */
#include "app/shell/HelpDialog.h"

#include "ui_HelpDialog.h"

#include "app/shell/CheckForUpdatesDialog.h"

#include <QDateTime>
#include <QGuiApplication>

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::HelpDialog>())
{
    // The form's widgets exist only after setupUi, so it comes before any use of them.
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->textBrowser_3->setHtml(AboutText());
}

// Defined here because the unique_ptr needs the complete Ui::HelpDialog, which the header only
// declares.
HelpDialog::~HelpDialog() = default;

void HelpDialog::SetPage(Page page)
{
    // The enum values are used as tab indexes, so the form's tab order must match them.
    ui->tabWidget->setCurrentIndex(int(page));
}

QString HelpDialog::AboutText()
{
    // The stamp counts seconds from 1970 in UTC; 86400 would read "1970-01-02 @ 00:00:00".
    const QString built = QDateTime::fromSecsSinceEpoch(CheckForUpdatesDialog::BuildReleaseStamp(), Qt::UTC)
                              .toString(QStringLiteral("yyyy-MM-dd @ hh:mm:ss"));
    struct Credit
    {
        const char* name;
        const char* notice;
    };
    static const Credit credits[] = {
        {"Potrace", "bitmap tracing, copyright Peter Selinger, under the GNU General Public License"},
        {"OpenCV", "image processing and camera correction, under the Apache License 2.0"},
        {"zstd", "compression, copyright Meta Platforms, Inc. and affiliates, under the BSD licence"},
        {"OpenSSL", "secure network connections, under the Apache License 2.0"},
    };
    QString text = QStringLiteral("<p style=\"font-size:10pt\">");
    // Plain text is escaped before it joins the HTML, so a "<" or "&" shows as itself.
    text += QGuiApplication::applicationDisplayName().toHtmlEscaped();
    text += QStringLiteral("<br><br>");
    text += QStringLiteral("<b>") + tr("Built on: ") + QStringLiteral("</b>") + built + QStringLiteral(" UTC<br><br>");
    text += QStringLiteral("<br><br><br>");
    for (const Credit& c : credits)
        text += QStringLiteral("&#x2022; <b>%1</b> %2<br>")
                    .arg(QLatin1String(c.name), tr(c.notice).toHtmlEscaped());
    text += QStringLiteral("</p>");
    return text;
}
