// The window writes the preferences file when it hears that preferences
// changed (events 1003 and 1026), so a kill afterwards loses nothing: the
// value is on the disk once the events of that moment are handled, a burst
// of them makes one write (the file's previous content, kept beside it,
// is what came before the burst), and accepting the agreement reaches the
// disk that way.

#include "app/shell/EULAViewer.h"
#include "app/window/MainWindow.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"

#include "support/MainWindowFixture.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

namespace
{
// One member of a preferences file as the JSON reader sees it; empty when
// the file or the member is missing.
QString StoredText(const QString& path, const char* key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toString();
}

bool Send(MainWindow& window, int type)
{
    LaserEvent e(type);
    return QCoreApplication::sendEvent(&window, &e);
}
} // namespace

class TestPrefsSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterBuiltInResources(); }

    void changedPreferencesReachTheDisk_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("1003 display settings changed") << int(LaserEvent_DisplaySettingsChanged);
        QTest::newRow("1026 display preferences applied") << int(LaserEvent_DisplayPrefsApplied);
    }
    void changedPreferencesReachTheDisk()
    {
        QFETCH(int, type);
        SandboxedWindow w;
        const QString address = QStringLiteral("https://nest.example/%1").arg(type);
        GetAppPrefs()->NestingPageUrl = address;
        QVERIFY(Send(*w.window, type));
        QTRY_COMPARE(StoredText(PrefsFilePath(), "NestingPageUrl"), address);
    }

    // Two changes announced one after the other in one handler: one write,
    // with the last value; the file kept beside it is the one from before.
    void aBurstWritesOnce()
    {
        SandboxedWindow w;
        AppPrefs* prefs = GetAppPrefs();
        prefs->NestingPageUrl = QStringLiteral("https://before.example/");
        QVERIFY(SavePreferencesWithBackup());
        prefs->NestingPageUrl = QStringLiteral("https://first.example/");
        QVERIFY(Send(*w.window, LaserEvent_DisplaySettingsChanged));
        prefs->NestingPageUrl = QStringLiteral("https://second.example/");
        QVERIFY(Send(*w.window, LaserEvent_DisplayPrefsApplied));
        QVERIFY(Send(*w.window, LaserEvent_DisplaySettingsChanged));
        QTRY_COMPARE(StoredText(PrefsFilePath(), "NestingPageUrl"),
                     QStringLiteral("https://second.example/"));
        QCOMPARE(StoredText(PrefsFilePath() + QStringLiteral(".old"), "NestingPageUrl"),
                 QStringLiteral("https://before.example/"));
    }

    // Accept in the agreement viewer: its fingerprint (the Base64 of the
    // MD5 of the text as UTF-8) is in the file.
    void acceptedAgreementReachesTheDisk()
    {
        SandboxedWindow w;
        GetAppPrefs()->LastAcceptedEULA.clear();
        QFile text(QStringLiteral(":/res/EULA.html"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QString fingerprint = QString::fromLatin1(
            QCryptographicHash::hash(QString::fromUtf8(text.readAll()).toUtf8(), QCryptographicHash::Md5)
                .toBase64());
        QCOMPARE(fingerprint.size(), 24);

        EULAViewer viewer(w.window.get());
        QVERIFY(!viewer.IsAccepted());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QPushButton* accept = viewer.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QCOMPARE(accept->text(), QStringLiteral("Accept"));
        QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
        QCOMPARE(viewer.result(), int(QDialog::Accepted));
        QTRY_COMPARE(StoredText(PrefsFilePath(), "LastAcceptedEULA"), fingerprint);
    }
};

QTEST_MAIN(TestPrefsSave)
#include "tst_prefssave.moc"
