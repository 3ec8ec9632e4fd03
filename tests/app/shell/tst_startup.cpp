#include "app/shell/CommandLine.h"
#include "app/shell/KWApplication.h"
#include "app/shell/Splash.h"
#include "app/window/RunApplication.h"

#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/SystemIntegration.h"
#include "CoreGui/settings/PrefsFiles.h"

#include "support/Python.h"

#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Stands in for the document window and turns each call into one string, the path followed by the
// three flags as 1 or 0, so that a single list comparison checks both the arguments and the number
// of calls.
class RecordingWindow : public DocumentHooks
{
public:
    QStringList calls;
    void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) override
    {
        calls.append(
            QStringLiteral("%1 %2 %3 %4").arg(path).arg(remember).arg(showNotes).arg(noDevicePrompt));
    }
};

// The pixel's alpha is dropped: the name has the form #rrggbb, so opacity has to be checked
// separately.
QString Rgb(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y)).name();
}
} // namespace

// QtTest runs the slots in the order they are declared, within one process. Process-wide state set
// by a slot, such as the image allocation limit, stays in force for the slots after it.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void fileArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a file") << QStringList{"k", "a.kwrk"} << "a.kwrk";
        QTest::newRow("file then -d") << QStringList{"k", "a.kwrk", "-d"} << "a.kwrk";
        // The option takes the next argument as its value, so "X" must not be mistaken for the
        // file to open.
        QTest::newRow("--prefsdir value is no file") << QStringList{"k", "--prefsdir", "X"} << "";
        QTest::newRow("--devname value is no file")
            << QStringList{"k", "f.kwrk", "--devname", "Laser"} << "f.kwrk";
        QTest::newRow("the last of two") << QStringList{"k", "a.kwrk", "b.svg"} << "b.svg";
        QTest::newRow("--forcenew anywhere")
            << QStringList{"k", "--forcenew", "a.kwrk", "--forcenew"} << "a.kwrk";
        // With no argument after it the option has no value to take; the scan must stop at the end
        // of the list and keep the file found earlier.
        QTest::newRow("trailing --prefsdir") << QStringList{"k", "a.kwrk", "--prefsdir"} << "a.kwrk";
        QTest::newRow("the program is no file") << QStringList{"k"} << "";
    }

    void fileArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // A null and an empty QString compare equal, so the rows that expect "" accept either form
        // of "no file".
        QCOMPARE(FileArgument(arguments), expected);
    }

    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("debug");
        QTest::addColumn<bool>("forceNew");
        QTest::newRow("none") << QStringList{"k", "a.kwrk"} << 0 << false;
        // The result is a count, not a flag: "-d" at positions 1 and 3 gives 2, and the "x"
        // between them changes nothing.
        QTest::newRow("two -d") << QStringList{"k", "-d", "x", "-d"} << 2 << false;
        QTest::newRow("--forcenew last") << QStringList{"k", "a.kwrk", "--forcenew"} << 0 << true;
        QTest::newRow("the program name is not scanned") << QStringList{"-d"} << 0 << false;
    }

    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, debug);
        QFETCH(bool, forceNew);
        const StartupSwitches s = ScanStartupSwitches(arguments);
        QCOMPARE(s.debugLogRequests, debug);
        QCOMPARE(s.forceNew, forceNew);
    }

    void fileOpenEvent()
    {
        QFileOpenEvent early(QStringLiteral("/tmp/early.kwrk"));
        // Taken, though nothing can open it yet.
        QVERIFY(QCoreApplication::sendEvent(qApp, &early));
        // The early event was sent before this window was set, and its path must not turn up here
        // later: the list compared below holds the second path alone.
        RecordingWindow window;
        SetDocumentHooks(&window);
        QFileOpenEvent open(QStringLiteral("/tmp/é.kwrk"));
        QVERIFY(QCoreApplication::sendEvent(qApp, &open));
        // The window lives on this function's stack, so the hooks are cleared before it goes, and
        // ahead of the comparisons below, which leave the function when they fail.
        SetDocumentHooks(nullptr);
        QCOMPARE(window.calls, QStringList{QStringLiteral("/tmp/é.kwrk 1 1 0")});
        // The class name comes from the meta-object, so this holds only while the application
        // class has its own Q_OBJECT; it confirms that the events above went to that class and not
        // to a plain QApplication.
        QCOMPARE(qApp->metaObject()->className(), "KWApplication");
    }

    void splashSizes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("corner");
        QTest::newRow("dark over the window colour") << true << 1.0 << "#1e1e1e";
        QTest::newRow("light on white") << false << 1.0 << "#ffffff";
        QTest::newRow("dark at ratio 2") << true << 2.0 << "#1e1e1e";
    }

    void splashSizes()
    {
        QFETCH(bool, dark);
        QFETCH(double, ratio);
        QFETCH(QString, corner);
        // The same window colour is passed in both modes. The dark splash shows it in its corners,
        // while the light one must ignore it and stay white.
        const QPixmap splash = BuildSplashPixmap(dark, QColor(0x1E, 0x1E, 0x1E), QString(), ratio);
        QCOMPARE(splash.deviceIndependentSize().toSize(), QSize(820, 462));
        // The pixmap grows with the ratio while its logical size stays put: at ratio 2 it has 1640
        // x 924 pixels and still measures 820 x 462.
        QCOMPARE(splash.size(), QSize(qRound(820 * ratio), qRound(462 * ratio)));
        const QImage image = splash.toImage();
        // The platform chooses the pixmap's format, so an alpha channel is allowed as long as the
        // corner is fully opaque.
        QVERIFY(!image.hasAlphaChannel() || qAlpha(image.pixel(5, 5)) == 255);
        QCOMPARE(Rgb(image, 5, 5), corner);
        QCOMPARE(Rgb(image, image.width() - 5, image.height() - 5), corner);
    }

    void partnerArea()
    {
        // A source of bands: the row a pixel came from is readable from its colour.
        QPixmap source(1640, 924);
        {
            source.fill(Qt::black);
            // The braces end this painter before the pixmap is handed to DrawPartnerArea, since a
            // paint device takes one active painter at a time.
            QPainter p(&source);
            p.fillRect(QRect(300, 350, 830, 20), QColor(0, 200, 0));
            p.fillRect(QRect(300, 250, 830, 20), QColor(200, 0, 0));
        }
        QPixmap logo(100, 300);
        logo.fill(QColor(0, 0, 250));
        DrawPartnerArea(source, logo, true, QColor(50, 60, 70));
        const QImage out = source.toImage();
        // The area from y 236 moved up by 100 within itself: the band at
        // 350 is now at 250, the one at 250 left the area.
        QCOMPARE(Rgb(out, 400, 255), QStringLiteral("#00c800"));
        QCOMPARE(Rgb(out, 400, 355), QStringLiteral("#000000"));
        // Moved up by 100, the band from 250 would land at 150, above the area's top edge at 236,
        // so it has to be clipped and not painted there.
        QCOMPARE(Rgb(out, 400, 155), QStringLiteral("#000000"));
        // Outside the scrolled area nothing moved.
        QCOMPARE(Rgb(out, 200, 255), QStringLiteral("#000000"));
        QCOMPARE(Rgb(out, 1200, 355), QStringLiteral("#000000"));
        // The uncovered band takes the background, the rule is white.
        QCOMPARE(Rgb(out, 350, 420), QStringLiteral("#323c46"));
        QCOMPARE(Rgb(out, 700, 475), QStringLiteral("#ffffff"));
        // The rule covers neither x 499 nor x 941: both pixels show the background 50, 60, 70,
        // which is #323c46.
        QCOMPARE(Rgb(out, 499, 475), QStringLiteral("#323c46"));
        QCOMPARE(Rgb(out, 941, 475), QStringLiteral("#323c46"));
        // The logo: 180 high, trunc(100 * 180 / 300) = 60 wide, from x 690, y 512.
        QCOMPARE(Rgb(out, 690, 512), QStringLiteral("#0000fa"));
        // The logo's last pixel: 690 + 60 - 1 = 749 across and 512 + 180 - 1 = 691 down. The three
        // checks after it sit one pixel outside the left, right and bottom edges.
        QCOMPARE(Rgb(out, 749, 691), QStringLiteral("#0000fa"));
        QCOMPARE(Rgb(out, 689, 600), QStringLiteral("#000000"));
        QCOMPARE(Rgb(out, 750, 600), QStringLiteral("#000000"));
        QCOMPARE(Rgb(out, 720, 692), QStringLiteral("#000000"));

        // No logo, no partner area.
        QPixmap untouched(1640, 924);
        untouched.fill(Qt::black);
        // White is passed as the background on a black pixmap, so clearing the band by mistake
        // would show at the pixel read next.
        DrawPartnerArea(untouched, QPixmap(), false, Qt::white);
        QCOMPARE(Rgb(untouched.toImage(), 350, 420), QStringLiteral("#000000"));
    }

    void primeFontDatabase()
    {
        const QStringList before = QFontDatabase::families();
        QVERIFY(PrimeFontDatabase());
        // Added and removed again: the font lists are as they were.
        QCOMPARE(QFontDatabase::families(), before);
        // The comparison above would also hold if the name stood in both lists, so the earlier
        // list is searched for it as well.
        QVERIFY(!before.contains(QStringLiteral("KerfwerksGarbage")));
    }

    void partnerBrand()
    {
        // This build names no partner.
        QCOMPARE(PartnerBrandName(), QString());
        QCOMPARE(PartnerBrandNames().size(), 5);
    }

    void imageAllocationLimit()
    {
        SetImageAllocationLimit();
        // Qt counts this limit in megabytes. At one byte a pixel the 60000 x 60000 image already
        // needs about 3,433 of them, while the 16500 x 16500 one needs about 1,039 even at four
        // bytes a pixel.
        QCOMPARE(QImageReader::allocationLimit(), 2048);

        QTemporaryDir dir;
        // PNG files from an independent writer: a small one declaring
        // 60000 x 60000 (3.6 GB), and a real grey one of 16500 x 16500
        // (272 MB, over Qt's default limit of 256 MB).
        const QString script =
            QStringLiteral("import struct,zlib,sys\n"
                           "def chunk(t,d): return "
                           "struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
                           "def png(path,w,h,rows):\n"
                           "  ihdr=struct.pack('>IIBBBBB',w,h,8,0,0,0,0)\n"
                           "  z=zlib.compressobj(9)\n"
                           "  data=b''\n"
                           "  line=b'\\x00'+b'\\x80'*w\n"
                           "  for i in range(rows): data+=z.compress(line)\n"
                           "  data+=z.flush()\n"
                           "  "
                           "open(path,'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',ihdr)+chunk(b'IDAT'"
                           ",data)+chunk(b'IEND',b''))\n"
                           "png(sys.argv[1] if len(sys.argv)>1 else '%1/huge.png',60000,60000,1)\n"
                           "png('%1/large.png',16500,16500,16500)\n")
                .arg(dir.path());
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(script, QByteArray(), out, error), qPrintable(error));

        QImageReader huge(dir.filePath(QStringLiteral("huge.png")));
        // The size comes from the PNG header alone, so it can be read although the pixels are
        // refused in the next step.
        QCOMPARE(huge.size(), QSize(60000, 60000));
        QVERIFY(huge.read().isNull());

        QImageReader large(dir.filePath(QStringLiteral("large.png")));
        const QImage image = large.read();
        QVERIFY2(!image.isNull(), qPrintable(large.errorString()));
        QCOMPARE(image.size(), QSize(16500, 16500));
        // The bottom right pixel is the last one decoded, so its grey value shows that the image
        // was read to the end.
        QCOMPARE(qGray(image.pixel(16499, 16499)), 0x80);
    }
};

int main(int argc, char* argv[])
{
    // The application is built by hand because QTEST_MAIN would create a plain QApplication. It
    // has to exist before the first slot runs and outlive the test object, hence the order of
    // these two lines.
    KWApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
