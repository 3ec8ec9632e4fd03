// The agreement at the first start, in a real window: accepted with the
// keyboard, it is on the disk while the program still runs, so a kill
// (kill -9) right after loses nothing: the next start asks no more and goes
// on to its next start-up check, the offer of a restore file planted for it.

#include "support/Python.h"
#include "support/WindowTesting.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace
{
constexpr int kTimeoutMs = 60000;

// A window of `program` titled with one of `names`, waited for while the
// program runs; which one in `seen`.
std::optional<ShownWindow> WaitForTitled(const QProcess& program, const QStringList& names, QString& seen)
{
    std::optional<ShownWindow> found;
    PollUntil(
        [&]
        {
            found = ShownTitled(program.processId(), names, &seen);
            return found.has_value() || program.state() != QProcess::Running;
        },
        kTimeoutMs);
    return found;
}

// The fingerprint of the agreement the program carries, by Python: the
// Base64 of the MD5 of its text as UTF-8.
bool AgreementFingerprint(QString& fingerprint, QString& error)
{
    RegisterBuiltInResources();
    QFile text(QStringLiteral(":/res/EULA.html"));
    if (!text.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("no agreement text");
        return false;
    }
    QByteArray out;
    if (!RunPython(QStringLiteral("import sys,hashlib,base64\n"
                                  "t=sys.stdin.buffer.read().decode('utf-8','replace').encode('utf-8')\n"
                                  "print(base64.b64encode(hashlib.md5(t).digest()).decode())"),
                   text.readAll(), out, error))
        return false;
    fingerprint = QString::fromUtf8(out).trimmed();
    return fingerprint.size() == 24;
}

// "LastAcceptedEULA" of the preferences file, by Python's json; empty when
// the file or the value is missing.
QString StoredFingerprint(const QString& prefsFile)
{
    QFile file(prefsFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray out;
    QString error;
    if (!RunPython(QStringLiteral("import json,sys\nprint(json.load(sys.stdin).get('LastAcceptedEULA',''))"),
                   file.readAll(), out, error))
        return QString();
    return QString::fromUtf8(out).trimmed();
}
} // namespace

class TestAgreementWindow : public QObject
{
    Q_OBJECT

private slots:
    void acceptedAgreementSurvivesAKill()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        QString fingerprint;
        QString error;
        QVERIFY2(AgreementFingerprint(fingerprint, error), qPrintable(error));
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        const QString prefsFile = prefsDir + QStringLiteral("/prefs.ini");
        // One device without a link, nothing accepted yet, no update check.
        {
            QJsonObject device{{"Name", "GRBL"},
                               {"DisplayName", "Bench GRBL"},
                               {"Type", "None"},
                               {"Width", 400.0},
                               {"Height", 300.0}};
            const QJsonObject prefs{
                {"DeviceList", QJsonArray{device}}, {"DefaultDevice", 0}, {"AutoCheckForUpdates", false}};
            QVERIFY(QDir().mkpath(prefsDir));
            QFile file(prefsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QJsonDocument(prefs).toJson()) > 0);
        }
        const QStringList arguments{QStringLiteral("--prefsdir"), prefsDir};
        const QString agreement = QStringLiteral("End User License Agreement");

        QProcess first;
        QVERIFY(StartProgram(first, home.Environment(), arguments));
        auto firstGuard = qScopeGuard([&] { KillIfRunning(first); });
        QString seen;
        const std::optional<ShownWindow> viewer = WaitForTitled(first, {agreement}, seen);
        QVERIFY2(viewer, "the agreement was not asked");
        QVERIFY(KeepScreenshot(home.dir.filePath(QStringLiteral("asked.png")),
                               QStringLiteral("agreement_asked.png")));
        // The text has the focus; Return goes to the dialog's default,
        // Accept.
        QVERIFY(PressKeys(viewer->id, {QStringLiteral("Return")}));
        QVERIFY2(PollUntil([&] { return !ShownTitled(first.processId(), {agreement}); }, 20000),
                 "the agreement stayed open");
        // On the disk while the program runs on; killed then either way, so
        // the next start shows what the user would meet.
        const bool onDisk = PollUntil([&] { return StoredFingerprint(prefsFile) == fingerprint; }, 20000);
        const QString stored = StoredFingerprint(prefsFile);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(KeepScreenshot(home.dir.filePath(QStringLiteral("accepted.png")),
                               QStringLiteral("agreement_accepted.png")));
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        // A document the next start offers to restore: the start-up check
        // after the agreement's.
        const QString copy = home.dir.filePath(QStringLiteral("copy.kwrk"));
        {
            QFile project(copy);
            QVERIFY(project.open(QIODevice::WriteOnly));
            QVERIFY(project.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"0\">\n"
                                  "</KerfwerksProject>\n") > 0);
            QFile restore(prefsDir + QStringLiteral("/restore.kw"));
            QVERIFY(restore.open(QIODevice::WriteOnly));
            QVERIFY(restore.write("<untitled>\n" + copy.toUtf8() + "\n") > 0);
        }

        QProcess second;
        QVERIFY(StartProgram(second, home.Environment(), arguments));
        auto secondGuard = qScopeGuard([&] { KillIfRunning(second); });
        const std::optional<ShownWindow> next =
            WaitForTitled(second, {agreement, QStringLiteral("Restore File Found")}, seen);
        QVERIFY(KeepScreenshot(home.dir.filePath(QStringLiteral("restart.png")),
                               QStringLiteral("agreement_restart.png")));
        QVERIFY2(next, "neither the agreement nor the restore offer came");
        QCOMPARE(seen, QStringLiteral("Restore File Found"));
        QVERIFY2(onDisk, qPrintable(QStringLiteral("stored before the kill: \"%1\"").arg(stored)));
        // No, then Exit: the program ends by itself.
        QVERIFY(PressKeys(next->id, {QStringLiteral("n")}));
        QVERIFY2(PollUntil(
                     [&] { return !ShownTitled(second.processId(), {QStringLiteral("Restore File Found")}); },
                     20000),
                 "the restore offer stayed open");
        const std::optional<ShownWindow> main = MainWindowOf(second.processId());
        QVERIFY(main);
        QVERIFY(PressKeys(main->id, {QStringLiteral("ctrl+q")}));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAgreementWindow)
#include "tst_agreementwindow.moc"
