#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class Core_Downloader;
class QDate;
class QUrl;
struct AppPrefs;

namespace Ui
{
class CheckForUpdatesDialog;
}

// The update check: downloads the version document from the release-file
// server, compares its version with the program's own and, when a newer
// version or a patch of this one exists, offers to hand the installer to the
// browser, with the release's change log. A manual check shows the dialog at
// once; an automatic one only when there is something to offer. Modeless,
// GUI thread.
class CheckForUpdatesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CheckForUpdatesDialog(QWidget* parent = nullptr);
    ~CheckForUpdatesDialog() override;

    void SetAutomatic(bool automatic) { m_automatic = automatic; }
    bool IsAutomatic() const { return m_automatic; }
    // The program's release time (seconds since 1970 UTC): a patch dated at
    // or after it is offered. The build's configure time unless set.
    void SetReleaseStamp(qint64 seconds) { m_releaseStamp = seconds; }
    qint64 ReleaseStamp() const { return m_releaseStamp; }

    // Automatic: starts at once, hidden. Manual: shows the dialog and starts
    // 250 ms later.
    void Run();

    const QString& DownloadUrl() const { return m_downloadUrl; }
    const QString& OfferText() const { return m_offerText; }

    // The version document's address on the release-file host.
    static QString VersionDocumentUrl();
    // The change log beside an installer: its folder + "CHANGELOG", on the
    // release host; empty when the address gives none.
    static QString ChangeLogUrl(const QString& downloadUrl);
    // The build's release time: its configure time, 0 when unknown.
    static qint64 BuildReleaseStamp();

    // Qt reads Markdown in time quadratic in the items of a list and in the
    // marks of a paragraph: what the dialog shows of a change log stays
    // within these. A longer line is cut with an ellipsis.
    static constexpr int MaxChangeLogLines = 50;
    static constexpr qsizetype MaxChangeLogBytes = 16384;
    static constexpr qsizetype MaxChangeLogLineBytes = 1000;
    static constexpr qsizetype MaxChangeLogParagraphBytes = 2048;
    // The Markdown the dialog shows of a change log (UTF-8): all of it when
    // it fits the bounds; else the newest entries (those before the first
    // heading that does not fit, or the lines that fit when the first entry
    // alone is too long), then a link to `fullUrl`; the link also follows
    // a change log with a line cut. Control characters are left out but
    // tabs and line ends, and every line ends with a line feed.
    static QString ChangeLogShown(const QByteArray& reply, const QString& fullUrl);
    // Shows the change log above the offer. Its images come from the text
    // itself or, over HTTPS, from the release host (at most
    // MaxChangeLogImages, fetched once shown); no other image is shown.
    void ShowChangeLog(const QByteArray& text, const QString& fullUrl);
    static constexpr int MaxChangeLogImages = 8;
    // An image address the dialog fetches: https on the release host.
    static bool IsReleaseHostImage(const QUrl& url);

public slots:
    void on_CheckForUpdatesDialog_accepted();
    void on_CheckForUpdatesDialog_rejected();
    void StartDownload();
    void download_complete();
    void changelog_complete();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FetchChangeLog();
    void ShowOffer();
    void ShowResult();
    // An outcome without offer: the status, only Ok; automatic checks finish
    // unseen.
    void Finish(const QString& status);

    std::unique_ptr<Ui::CheckForUpdatesDialog> ui;
    QString m_downloadUrl;
    bool m_automatic = false;
    std::unique_ptr<Core_Downloader> m_versionDownloader;
    std::unique_ptr<Core_Downloader> m_changeLogDownloader;
    std::vector<std::unique_ptr<Core_Downloader>> m_imageDownloaders;
    QString m_offerText;
    qint64 m_releaseStamp;
};

// Starts a check the way the main window does: the documentation index is
// downloaded again, then a dialog over `parent` runs; it deletes itself
// when finished.
CheckForUpdatesDialog* LaunchUpdateCheck(QWidget* parent, bool automatic);

// The daily rule of the automatic check: on, preferences read from a file
// this run, at least one device, and another date than the last check
// (which then becomes today; preferences that hold only the day of the year
// compare that). The check starts kAutoUpdateDelayMs later.
bool AutoUpdateCheckDue(AppPrefs& prefs, bool prefsFromDefaults, const QDate& today);
inline constexpr int kAutoUpdateDelayMs = 2000;
