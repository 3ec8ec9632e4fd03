// The device box and the device list: records whose type has no driver stay
// in the list and its saved file but get no entry; entries carry their list
// index, so the box makes the right record current; the message after a
// device profile was imported is shown once.

#include "app/device/DeviceController.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"

#include "support/MainWindowFixture.h"
#include "support/Python.h"
#include "support/ScriptedBoxes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace
{
QJsonObject Device(const QString& name, const QString& type)
{
    QJsonObject device;
    device.insert(QStringLiteral("Name"), type);
    device.insert(QStringLiteral("DisplayName"), name);
    device.insert(QStringLiteral("Type"), QStringLiteral("None"));
    device.insert(QStringLiteral("Width"), 400.0);
    device.insert(QStringLiteral("Height"), 300.0);
    return device;
}

const QString kSteered = QString::fromLatin1(kSteeredTypeName);

bool WritePrefs(const QJsonArray& devices, int defaultDevice)
{
    QJsonObject prefs;
    prefs.insert(QStringLiteral("DeviceList"), devices);
    prefs.insert(QStringLiteral("DefaultDevice"), defaultDevice);
    QFile file(PrefsFilePath());
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(prefs).toJson()) > 0;
}

QStringList Entries(const QDeviceComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i) + "=" + box->itemData(i).toString());
    return entries;
}

QString CurrentName()
{
    return GetCurrentDevice() ? GetCurrentDevice()->displayName : QStringLiteral("<none>");
}
} // namespace

class TestDeviceBox : public QObject
{
    Q_OBJECT

private slots:
    void unknownTypesStayInTheList()
    {
        WindowSandbox sandbox;
        QVERIFY(WritePrefs(
            {Device("Ghost", "No Such Type"), Device("Bench", kSteered), Device("Second", kSteered)}, 2));
        auto window = std::make_unique<MainWindow>(nullptr, 0);
        QDeviceComboBox* box = window->ui->cbDeviceList;
        QCOMPARE(Entries(box), (QStringList{"Bench=1", "Second=2"}));
        // The default device, by its list index.
        QCOMPARE(CurrentName(), QStringLiteral("Second"));
        QCOMPARE(box->currentText(), QStringLiteral("Second"));
        box->setCurrentIndex(0);
        QCOMPARE(CurrentName(), QStringLiteral("Bench"));
        QCOMPARE(GetCurrentDevice(), GetAppPrefs()->DeviceList[1]);

        // Saved and read back by Python: all three records.
        QVERIFY(SavePreferencesWithBackup());
        QFile file(PrefsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral(
                               "import json,sys\nd=json.load(sys.stdin)\n"
                               "print(';'.join(x['DisplayName']+'/'+x['Name'] for x in d['DeviceList']))"),
                           file.readAll(), out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(),
                 QStringLiteral("Ghost/No Such Type;Bench/%1;Second/%1").arg(kSteered));

        // Read again: still three, the box still maps its entries.
        window.reset();
        window = std::make_unique<MainWindow>(nullptr, 0);
        QCOMPARE(GetAppPrefs()->DeviceList.size(), 3);
        QCOMPARE(GetAppPrefs()->DeviceList[0]->typeName, QStringLiteral("No Such Type"));
        box = window->ui->cbDeviceList;
        QCOMPARE(Entries(box), (QStringList{"Bench=1", "Second=2"}));
        box->setCurrentIndex(1);
        QCOMPARE(GetCurrentDevice(), GetAppPrefs()->DeviceList[2]);
    }

    // Preselection: the imported device, the current one, the default one,
    // else the last entry; a name given picks its entry, exactly.
    void preselection_data()
    {
        QTest::addColumn<int>("defaultDevice");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("current");
        QTest::newRow("default") << 1 << QString() << "Bench";
        QTest::newRow("default has no entry") << 0 << QString() << "Second";
        QTest::newRow("no default") << -1 << QString() << "Second";
        QTest::newRow("by name") << 1 << "Second"
                                 << "Second";
        QTest::newRow("name in other letter case") << 1 << "second"
                                                   << "Bench";
        QTest::newRow("unknown type by name") << 1 << "Ghost"
                                              << "Bench";
    }

    void preselection()
    {
        QFETCH(int, defaultDevice);
        QFETCH(QString, name);
        QFETCH(QString, current);
        WindowSandbox sandbox;
        QVERIFY(WritePrefs(
            {Device("Ghost", "No Such Type"), Device("Bench", kSteered), Device("Second", kSteered)},
            defaultDevice));
        auto window = std::make_unique<MainWindow>(nullptr, 0);
        // Rebuilt from nothing current.
        window->m_deviceSwitch->SetDevice(nullptr, QString(), false);
        window->deviceController().RebuildDeviceList(name);
        QCOMPARE(CurrentName(), current);
        // The current device is kept by a rebuild without a name.
        window->deviceController().RebuildDeviceList(QString());
        QCOMPARE(CurrentName(), current);
    }

    // A rebuild makes the chosen device current again: a new driver, also
    // when the choice did not change.
    void rebuildReconnects()
    {
        SandboxedWindow w;
        AddTestDevice(kSteered, QStringLiteral("Bench"));
        w.window->deviceController().RebuildDeviceList(QStringLiteral("Bench"));
        QVERIFY(dynamic_cast<SteeredDriver*>(GetCurrentProtocol()));
        const int made = SteeredDriver::made;
        w.window->deviceController().RebuildDeviceList(QStringLiteral("Bench"));
        QVERIFY(SteeredDriver::made > made);
        QCOMPARE(GetCurrentProtocol(), static_cast<Protocol*>(SteeredDriver::last));
        QCOMPARE(CurrentName(), QStringLiteral("Bench"));
    }

    void emptyListExplains()
    {
        SandboxedWindow w;
        w.window->deviceController().RebuildDeviceList(QString());
        QCOMPARE(w.window->ui->cbDeviceList->count(), 0);
        QCOMPARE(w.window->ui->cbDeviceList->toolTip(),
                 QStringLiteral("No active devices - click the Devices button to configure"));
        QVERIFY(!GetCurrentDevice());
        AddTestDevice(kSteered, QStringLiteral("Bench"));
        w.window->deviceController().RebuildDeviceList(QString());
        QCOMPARE(w.window->ui->cbDeviceList->toolTip(), QString());
    }

    // After an import: success with the first paragraph, or information
    // with the note when a counter was added; once.
    void importMessage_data()
    {
        QTest::addColumn<QString>("askedFor");
        QTest::addColumn<QString>("box");
        const QString first = QStringLiteral(
            "<p>The provided device profile has been imported as \"Bench (2)\" and is now activated.</p>");
        QTest::newRow("new name") << QString()
                                  << QStringLiteral("success | Device Profile Imported | ") + first;
        QTest::newRow("counter added")
            << "Bench"
            << QStringLiteral("information | Device Profile Imported | ") + first +
                   QStringLiteral(
                       "<p>Note: A counter has been appended to your device name because \"Bench\" "
                       "already exists. </p>");
    }

    void importMessage()
    {
        QFETCH(QString, askedFor);
        QFETCH(QString, box);
        SandboxedWindow w;
        AddTestDevice(kSteered, QStringLiteral("Bench"));
        DeviceRecord* imported = AddTestDevice(kSteered, QStringLiteral("Bench (2)"));
        imported->previousName = askedFor;
        w.window->deviceController().pendingDeviceImport = imported;
        ScriptedBoxes boxes;
        w.window->deviceController().RebuildDeviceList(QString());
        QCOMPARE(boxes.boxes, QStringList{box});
        QCOMPARE(GetCurrentDevice(), imported);
        QVERIFY(imported->previousName.isEmpty());
        QVERIFY(!w.window->deviceController().pendingDeviceImport);
        // The next rebuild (the import's own event) shows nothing.
        boxes.boxes.clear();
        LaserEvent::Send(LaserEvent_DeviceListChanged);
        QCOMPARE(boxes.boxes, QStringList());
    }
};

QTEST_MAIN(TestDeviceBox)
#include "tst_devicebox.moc"
