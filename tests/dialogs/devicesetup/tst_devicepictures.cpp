// The pictures of the device types and connection kinds: every registered
// type and kind names the drawing of its family, each drawing loads through
// the icon loading of the tool bars and looks as rsvg-convert draws it, and
// the new device wizard shows the pictures in its headers and lists, never
// the form's placeholder word.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"
#include "dialogs/devicesetup/NewDeviceWizardForm.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QWizard>
#include <QtTest>

#include <cmath>

namespace
{
// Every device type and the drawing of its family: the G-code gantry, the
// DSP gantry, the galvo head, one per vendor family, and the no-machine
// picture of the "None" connection.
const QList<QPair<QString, QString>> kTypePictures{
    {"No Machine", "connection-none"},
    {"CanCam", "device-cancam"},
    {"Custom GCode", "device-gcode"},
    {"Gerbil-STM", "device-gcode"},
    {"GRBL", "device-gcode"},
    {"GRBL-LPC", "device-gcode"},
    {"GRBL-M3 (1.1e or earlier)", "device-gcode"},
    {"LinuxCNC", "device-gcode"},
    {"Marlin", "device-gcode"},
    {"Smoothieware", "device-gcode"},
    {"SnapMaker", "device-snapmaker"},
    {"BSLFiber", "device-galvo"},
    {"Tessivo 2", "device-tessivo"},
    {"Corvane 1 A3", "device-corvane"},
    {"Corvane 1 A4", "device-corvane"},
    {"Corvane 2 / Core", "device-corvane"},
    {"Corvane Pro", "device-corvane"},
    {"FabKit", "device-fabkit"},
    {"iLaser", "device-ilaser"},
    {"JCZFiber", "device-galvo"},
    {"Ruida", "device-dsp"},
    {"TopWisdom", "device-dsp"},
    {"Trocen-AWC", "device-dsp"},
    {"xTool", "device-xtool"},
};

// Every connection kind and its drawing: USB and serial lines, the wired
// network, the Wi-Fi bridge, no machine.
const QList<QPair<qint32, QString>> kKindPictures{
    {ConnectionType_Serial, "connection-usb"},  {ConnectionType_CDM, "connection-usb"},
    {ConnectionType_LibUSB, "connection-usb"},  {ConnectionType_UDP, "connection-network"},
    {ConnectionType_TCP, "connection-network"}, {ConnectionType_HTTP, "connection-network"},
    {ConnectionType_TCP_Relay, "connection-wifi"}, {ConnectionType_None, "connection-none"},
};

QString PicturePath(const QString& name)
{
    return QStringLiteral(":/res/icons/%1.svg").arg(name);
}

QImage Scaled32(const QString& path)
{
    return QPixmap(path)
        .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

QImage Shown(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The header labels of the wizard's page `id`.
QList<QLabel*> HeaderLabels(NewDeviceWizardForm* f, int id)
{
    switch (id)
    {
    case NewDeviceWizard::Page_Connection:
        return {f->lblIcon};
    case NewDeviceWizard::Page_Address:
        return {f->lblIcon_2};
    case NewDeviceWizard::Page_Summary:
        return {f->lblIcon_3, f->lblConnIcon_3};
    default:
        return {};
    }
}

bool Select(QListWidget* list, const QString& data)
{
    for (int i = 0; i < list->count(); ++i)
    {
        if (list->item(i)->data(Qt::UserRole).toString() == data)
        {
            list->setCurrentRow(i);
            list->item(i)->setSelected(true);
            return true;
        }
    }
    return false;
}
} // namespace

class TestDevicePictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterBuiltInResources();
        ProtocolDescriptor::RegisterDeviceTypes();
        ConnectionRegistry::RegisterKinds();
        GetAppGlobals().designUnits.SetUnits(0);
    }

    // A type or kind added later without a picture row fails here.
    void everyTypeAndKindHasARow()
    {
        QStringList types;
        for (ProtocolDescriptor* d = ProtocolDescriptor::First(); d; d = d->Next())
            types.append(d->name);
        QStringList rows;
        for (const auto& row : kTypePictures)
            rows.append(row.first);
        QCOMPARE(types, rows);
        QCOMPARE(ConnectionRegistry::Kinds().size(), kKindPictures.size());
    }

    void namesTheFamilyPicture_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("picture");
        for (const auto& row : kTypePictures)
        {
            const ProtocolDescriptor* d = ProtocolDescriptor::FindByName(row.first);
            QTest::newRow(qPrintable(row.first)) << (d ? d->icon : QString()) << PicturePath(row.second);
        }
        for (const auto& row : kKindPictures)
        {
            const ConnectionKind* kind = ConnectionRegistry::FindKind(row.first);
            QTest::newRow(qPrintable(QStringLiteral("kind %1").arg(row.first)))
                << (kind ? kind->icon : QString()) << PicturePath(row.second);
        }
    }
    void namesTheFamilyPicture()
    {
        QFETCH(QString, icon);
        QFETCH(QString, picture);
        QCOMPARE(icon, picture);
        QVERIFY(!QIcon(icon).pixmap(48, 48).isNull());
    }

    // The drawing as Qt loads it for the tool bars against the same file
    // drawn by rsvg-convert: a file Qt reads only in part looks different.
    void drawsAsAnIndependentRendererDrawsIt_data()
    {
        QTest::addColumn<QString>("path");
        QStringList seen;
        for (const auto& row : kTypePictures)
            seen.append(row.second);
        for (const auto& row : kKindPictures)
            seen.append(row.second);
        seen.removeDuplicates();
        for (const QString& name : std::as_const(seen))
            QTest::newRow(qPrintable(name)) << PicturePath(name);
    }
    void drawsAsAnIndependentRendererDrawsIt()
    {
        QFETCH(QString, path);
        QFile resource(path);
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svg = dir.filePath(QStringLiteral("picture.svg"));
        const QString png = dir.filePath(QStringLiteral("picture.png"));
        {
            QFile out(svg);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(resource.readAll());
        }
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), svg});
        QVERIFY(lint.waitForFinished(30000));
        QCOMPARE(lint.exitCode(), 0);
        QProcess rsvg;
        rsvg.start(QStringLiteral("rsvg-convert"),
                   {QStringLiteral("-w"), QStringLiteral("64"), QStringLiteral("-h"), QStringLiteral("64"),
                    QStringLiteral("-o"), png, svg});
        QVERIFY(rsvg.waitForFinished(30000));
        QCOMPARE(rsvg.exitCode(), 0);
        const QImage reference = QImage(png).convertToFormat(QImage::Format_ARGB32);
        const QImage loaded = QIcon(path).pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(loaded.size(), QSize(64, 64));
        QCOMPARE(reference.size(), QSize(64, 64));
        // Anti-aliased edges differ a little between renderers; the shapes
        // do not. Mean difference per channel, and no region far off.
        double total = 0.0;
        int far = 0;
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                const QRgb a = loaded.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
                total += d / 4.0;
                if (d > 160)
                    ++far;
            }
        }
        const double mean = total / (64.0 * 64.0);
        QVERIFY2(mean < 4.0, qPrintable(QString::number(mean)));
        QVERIFY2(far < 40, qPrintable(QString::number(far)));
    }

    // Walks the wizard for every device type and every connection kind the
    // type offers: each header and summary picture is its family's drawing,
    // each list row has a picture, and no label keeps a placeholder text.
    void wizardShowsPictures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("picture");
        for (const auto& row : kTypePictures)
            QTest::newRow(qPrintable(row.first)) << row.first << PicturePath(row.second);
    }
    void wizardShowsPictures()
    {
        QFETCH(QString, type);
        QFETCH(QString, picture);
        const ProtocolDescriptor* d = ProtocolDescriptor::FindByName(type);
        QVERIFY(d);
        QHash<qint32, QString> kindPictures;
        for (const auto& row : kKindPictures)
            kindPictures.insert(row.first, PicturePath(row.second));

        for (qsizetype k = 0; k < d->connectionKinds.size(); ++k)
        {
            const qint32 kind = d->connectionKinds[k];
            NewDeviceWizard wizard;
            wizard.skipConfigImport = true;
            wizard.show();
            NewDeviceWizardForm* f = wizard.Form();
            QVERIFY(Select(f->lwDevices, type));
            for (int i = 0; i < f->lwDevices->count(); ++i)
                QVERIFY(!f->lwDevices->item(i)->icon().isNull());
            int guard = 0;
            bool sawSummary = false;
            while (guard++ < 12)
            {
                const int id = wizard.currentId();
                if (id == NewDeviceWizard::Page_Connection)
                {
                    QCOMPARE(f->lw_Comms->count(), d->connectionKinds.size());
                    for (int i = 0; i < f->lw_Comms->count(); ++i)
                        QVERIFY(!f->lw_Comms->item(i)->icon().isNull());
                    QVERIFY(Select(f->lw_Comms, QString::number(kind)));
                }
                for (QLabel* label : HeaderLabels(f, id))
                {
                    QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName() + ": " + label->text()));
                    const QString expected = label == f->lblConnIcon_3 ? kindPictures.value(kind) : picture;
                    QVERIFY2(Shown(label) == Scaled32(expected), qPrintable(label->objectName()));
                }
                if (id == NewDeviceWizard::Page_Summary)
                {
                    sawSummary = true;
                    break;
                }
                // The name page wants a name and a size before Finish.
                if (id == NewDeviceWizard::Page_Name)
                {
                    f->leDevName->setText(QStringLiteral("Bench"));
                    f->sbSizeX->setValue(300);
                    f->sbSizeY->setValue(200);
                }
                const int before = id;
                wizard.next();
                if (wizard.currentId() == before)
                    break;
            }
            QVERIFY2(sawSummary, qPrintable(QStringLiteral("stopped on page %1").arg(wizard.currentId())));
        }
    }
};

QTEST_MAIN(TestDevicePictures)
#include "tst_devicepictures.moc"
