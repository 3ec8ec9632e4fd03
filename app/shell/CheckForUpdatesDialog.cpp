#include "app/shell/CheckForUpdatesDialog.h"

#include "ui_CheckForUpdatesDialog.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/Core_Downloader.h"
#include "CoreGui/services/ServiceAddresses.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/RestrictedTextBrowser.h"

#include <QByteArrayView>
#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace
{
// The build option that takes "fallback_file" in place of "file"; off.
constexpr bool kUseFallbackDownload = false;
} // namespace

CheckForUpdatesDialog::CheckForUpdatesDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CheckForUpdatesDialog>()),
      m_versionDownloader(std::make_unique<Core_Downloader>()), m_releaseStamp(BuildReleaseStamp())
{
    ui->setupUi(this);
    ui->txtChangeLog->hide();
}

CheckForUpdatesDialog::~CheckForUpdatesDialog() = default;

qint64 CheckForUpdatesDialog::BuildReleaseStamp()
{
    const QDateTime built = AppVersion::BuildTime();
    return built.isValid() ? built.toSecsSinceEpoch() : 0;
}

QString CheckForUpdatesDialog::VersionDocumentUrl()
{
    return AppVersion::ReleaseDataUrl(QStringLiteral("https://") + GetServiceAddresses().releaseFileHost);
}

QString CheckForUpdatesDialog::ChangeLogUrl(const QString& downloadUrl)
{
    if (!downloadUrl.startsWith(QLatin1String("http")))
        return QString();
    const qsizetype slash = downloadUrl.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    QString url = downloadUrl.left(slash + 1) + QStringLiteral("CHANGELOG");
    const ServiceAddresses& hosts = GetServiceAddresses();
    if (!hosts.releaseFileHost.isEmpty())
        url.replace(QLatin1Char('/') + hosts.releaseFileHost, QLatin1Char('/') + hosts.releaseHost);
    return url;
}

void CheckForUpdatesDialog::Run()
{
    if (m_automatic)
    {
        StartDownload();
        return;
    }
    show();
    QTimer::singleShot(250, this, &CheckForUpdatesDialog::StartDownload);
}

void CheckForUpdatesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    resize(sizeHint());
}

void CheckForUpdatesDialog::on_CheckForUpdatesDialog_accepted()
{
    if (m_downloadUrl.isEmpty())
        return;
    // Only a web address goes to the browser: the document comes from outside.
    const QUrl url(m_downloadUrl, QUrl::TolerantMode);
    if (!IsWebUrl(url))
    {
        qDebug() << "Download address not opened:" << m_downloadUrl;
        return;
    }
    QDesktopServices::openUrl(url);
    ShowInfoMessage(tr("Check version"), tr("The download will be handled by your browser. Please quit %1 and run "
                                            "the installer when the download completes.")
                                             .arg(QStringLiteral("Kerfwerks")));
}

void CheckForUpdatesDialog::on_CheckForUpdatesDialog_rejected() {}

void CheckForUpdatesDialog::StartDownload()
{
    connect(m_versionDownloader.get(), &Core_Downloader::complete, this, &CheckForUpdatesDialog::download_complete,
            Qt::UniqueConnection);
    m_versionDownloader->Download(VersionDocumentUrl());
}

void CheckForUpdatesDialog::Finish(const QString& status)
{
    ui->lblStatus->setText(status);
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    // An automatic check was never shown: it ends unseen, and its owner
    // releases it.
    if (m_automatic)
        accept();
}

void CheckForUpdatesDialog::download_complete()
{
    m_offerText.clear();
    if (!m_versionDownloader->Success())
    {
        Finish(tr("A network error occurred: ") + m_versionDownloader->ErrorText());
        return;
    }
    const QByteArray& body = m_versionDownloader->Buffer();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qDebug() << error.errorString();
        qDebug() << body;
        m_downloadUrl.clear();
        Finish(tr("Error parsing version data:") + QStringLiteral("\n\n") + error.errorString());
        return;
    }

    const QJsonValue win64 = doc.object().value(QLatin1String("win64"));
    const QJsonValue ver = win64.toObject().value(QLatin1String("ver"));
    QJsonValue file = win64.toObject().value(QLatin1String("file"));
    if (!win64.isObject() || !ver.isString() || !file.isString())
    {
        // An incomplete document changes nothing for the user.
        if (m_automatic)
            accept();
        return;
    }
    const QJsonValue fallback = win64.toObject().value(QLatin1String("fallback_file"));
    if (kUseFallbackDownload && fallback.isString())
        file = fallback;
    const QJsonValue dateValue = win64.toObject().value(QLatin1String("date"));
    const double date = dateValue.isDouble() ? dateValue.toDouble() : 0.0;

    const AppVersion offered(ver.toString());
    const AppVersion own = AppVersion::Current();
    if (!offered.valid)
    {
        Finish(tr("Error parsing current version data."));
        return;
    }
    const bool newer = offered > own;
    const bool patch = offered == own && date >= double(m_releaseStamp);
    if (!newer && !patch)
    {
        m_downloadUrl.clear();
        Finish(tr("Your version is up to date.") + QStringLiteral(" (%1)").arg(own.text));
        return;
    }
    m_downloadUrl = file.toString();
    m_offerText = newer ? tr("A newer version (%1) is available - would you like to download it?").arg(ver.toString())
                        : tr("A critical patch update for your version (%1) is available").arg(ver.toString()) +
                              QLatin1Char('\n') + tr("Would you like to download it?");
    FetchChangeLog();
}

void CheckForUpdatesDialog::FetchChangeLog()
{
    const QString url = ChangeLogUrl(m_downloadUrl);
    if (url.isEmpty())
    {
        ShowOffer();
        return;
    }
    m_changeLogDownloader = std::make_unique<Core_Downloader>();
    connect(m_changeLogDownloader.get(), &Core_Downloader::complete, this, &CheckForUpdatesDialog::changelog_complete,
            Qt::UniqueConnection);
    m_changeLogDownloader->Download(url);
}

namespace
{
// A line's text after up to three spaces of indent.
QByteArrayView Unindented(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < 3 && i < line.size() && line.at(i) == ' ')
        ++i;
    return line.sliced(i);
}

// A list item's first line: a bullet or a number with "." or ")", then a
// space or the line's end.
bool StartsListItem(QByteArrayView line)
{
    qsizetype i = 0;
    if (!line.isEmpty() && (line.at(0) == '-' || line.at(0) == '*' || line.at(0) == '+'))
        i = 1;
    else
    {
        while (i < line.size() && i < 9 && line.at(i) >= '0' && line.at(i) <= '9')
            ++i;
        if (i == 0 || i >= line.size() || (line.at(i) != '.' && line.at(i) != ')'))
            return false;
        ++i;
    }
    return i == line.size() || line.at(i) == ' ' || line.at(i) == '\t';
}

// The text without control characters but tabs, line feeds and carriage
// returns (which end lines): C0 codes, DEL and the C1 codes U+0080 to U+009F.
// Qt's layout of a line takes time quadratic in some of them (NUL bytes).
QByteArray WithoutControls(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
    {
        const uchar c = uchar(text.at(i));
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            continue;
        if (c == 0xC2 && i + 1 < size && uchar(text.at(i + 1)) >= 0x80 && uchar(text.at(i + 1)) <= 0x9F)
        {
            ++i;
            continue;
        }
        out.append(char(c));
    }
    return out;
}

// The last whole UTF-8 character before `at` ends there or earlier.
qsizetype CharacterStart(QByteArrayView text, qsizetype at)
{
    while (at > 0 && at < text.size() && (uchar(text.at(at)) & 0xC0) == 0x80)
        --at;
    return at;
}
} // namespace

QString CheckForUpdatesDialog::ChangeLogShown(const QByteArray& reply, const QString& fullUrl)
{
    static const QByteArray ellipsis = QStringLiteral("\u2026").toUtf8();
    const QByteArray text = WithoutControls(reply);
    const qsizetype size = text.size();
    QByteArray shown;
    qsizetype position = 0;
    int lines = 0;
    qsizetype lastHeading = -1; // where in `shown`
    qsizetype paragraph = 0;
    bool contentSeen = false;
    bool inFence = false;
    bool over = false;
    bool lineCut = false;
    while (position < size)
    {
        // A line ends at a line feed, a carriage return or the pair of both,
        // as Markdown reads it.
        qsizetype end = position;
        while (end < size && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        qsizetype next = end < size ? end + 1 : size;
        if (end < size && text.at(end) == '\r' && next < size && text.at(next) == '\n')
            ++next;
        QByteArrayView body = QByteArrayView(text).sliced(position, end - position);
        // Every line ends as Markdown reads it, with a line feed.
        const QByteArrayView ending = next > end ? QByteArrayView("\n") : QByteArrayView();
        // A long line is cut between characters, with an ellipsis.
        const bool cut = body.size() > MaxChangeLogLineBytes;
        if (cut)
            body = body.first(CharacterStart(body, MaxChangeLogLineBytes));
        const qsizetype length = body.size() + (cut ? ellipsis.size() : 0) + ending.size();
        const QByteArrayView line = Unindented(body);
        const bool blank = line.trimmed().isEmpty();
        const bool fence = line.startsWith("```") || line.startsWith("~~~");
        // Entries begin at headings (a "#" inside fenced code is none); a
        // cut there keeps at least one entry's text.
        const bool heading = !inFence && line.startsWith('#');
        // Qt's Markdown reader takes time quadratic in the marks of one
        // paragraph; code is taken as it is.
        const bool newBlock = blank || heading || fence || StartsListItem(line);
        const qsizetype paragraphBytes = blank ? 0 : (newBlock ? length : paragraph + length);
        if (lines + 1 > MaxChangeLogLines || shown.size() + length > MaxChangeLogBytes ||
            (!inFence && !fence && paragraphBytes > MaxChangeLogParagraphBytes))
        {
            over = true;
            break;
        }
        ++lines;
        if (heading && contentSeen)
            lastHeading = shown.size();
        else if (!heading && !blank)
            contentSeen = true;
        if (fence)
            inFence = !inFence;
        paragraph = heading || fence ? 0 : paragraphBytes;
        lineCut = lineCut || cut;
        shown.append(body.data(), body.size());
        if (cut)
            shown.append(ellipsis);
        shown.append(ending.data(), ending.size());
        position = next;
    }
    if (!over && !lineCut)
        return QString::fromUtf8(shown);
    // Every line fits the bounds alone, so something is always kept.
    qsizetype kept = shown.size();
    if (over && lastHeading > 0)
    {
        kept = lastHeading;
        inFence = false;
    }
    QString result = QString::fromUtf8(shown.constData(), kept);
    if (inFence)
        result += QStringLiteral("\n```\n");
    if (!fullUrl.isEmpty())
    {
        // Encoded, and without brackets that would end the link early.
        QByteArray address = QUrl(fullUrl, QUrl::TolerantMode).toEncoded();
        address.replace('(', "%28").replace(')', "%29");
        result += QStringLiteral("\n\n[%1](%2)\n").arg(tr("Full change log"), QString::fromLatin1(address));
    }
    return result;
}

void CheckForUpdatesDialog::ShowChangeLog(const QByteArray& text, const QString& fullUrl)
{
    ui->txtChangeLog->ShowMarkdown(ChangeLogShown(text, fullUrl));
    ui->txtChangeLog->show();
    m_imageDownloaders.clear();
    QPointer<QTextDocument> document = ui->txtChangeLog->document();
    for (const QUrl& name : ui->txtChangeLog->ImageNames())
    {
        if (!IsReleaseHostImage(name) || int(m_imageDownloaders.size()) >= MaxChangeLogImages)
            continue;
        auto downloader = std::make_unique<Core_Downloader>();
        Core_Downloader* d = downloader.get();
        connect(
            d, &Core_Downloader::complete, this,
            [d, document, name]
            {
                if (!document || !d->Success())
                    return;
                const QImage image = RestrictedTextBrowser::DecodeImage(d->Buffer());
                if (image.isNull())
                    return;
                document->addResource(QTextDocument::ImageResource, name, image);
                document->markContentsDirty(0, document->characterCount());
            });
        m_imageDownloaders.push_back(std::move(downloader));
        d->Download(name.toString());
    }
}

bool CheckForUpdatesDialog::IsReleaseHostImage(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return false;
    // The release host as the addresses name it: a host, with a port when
    // not the default.
    const QUrl release(QStringLiteral("https://") + GetServiceAddresses().releaseHost);
    return release.isValid() && url.host().compare(release.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == release.port(443);
}

void CheckForUpdatesDialog::changelog_complete()
{
    if (m_changeLogDownloader && m_changeLogDownloader->Success())
        ShowChangeLog(m_changeLogDownloader->Buffer(), ChangeLogUrl(m_downloadUrl));
    ShowOffer();
}

void CheckForUpdatesDialog::ShowOffer()
{
    ui->lblStatus->setText(m_offerText);
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    ShowResult();
}

void CheckForUpdatesDialog::ShowResult()
{
    if (m_automatic)
        show();
    resize(sizeHint());
}

CheckForUpdatesDialog* LaunchUpdateCheck(QWidget* parent, bool automatic)
{
    GetCoreDocs().Update();
    auto* dialog = new CheckForUpdatesDialog(parent);
    dialog->SetAutomatic(automatic);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->Run();
    return dialog;
}

bool AutoUpdateCheckDue(AppPrefs& prefs, bool prefsFromDefaults, const QDate& today)
{
    if (!prefs.AutoCheckForUpdates || prefsFromDefaults || prefs.DeviceList.isEmpty())
        return false;
    // The date decides: the day of the year alone would match a year later.
    // Preferences from before the date was kept have only the day.
    const int day = today.dayOfYear();
    const QString date = today.toString(Qt::ISODate);
    if (prefs.LastUpdateCheckDate.isEmpty() ? day == prefs.LastUpdateCheck : prefs.LastUpdateCheckDate == date)
        return false;
    prefs.LastUpdateCheck = day;
    prefs.LastUpdateCheckDate = date;
    return true;
}
