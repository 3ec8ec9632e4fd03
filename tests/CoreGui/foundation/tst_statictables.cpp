/*
 * Checks the constant tables of StaticTables against fixed counts, spot values and rules that must
 * hold between entries. The list tests walk every entry, so a bad addition fails with the entry's
 * own text. The style sheet is tried on real widgets instead, with Qt's messages captured while
 * they are drawn.
 */
#include "CoreGui/foundation/StaticTables.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class TestStaticTables : public QObject
{
    Q_OBJECT

private slots:
    void macPrefixes()
    {
        const auto& prefixes = StaticTables::NetworkModuleMacPrefixes;
        QCOMPARE(int(prefixes.size()), 55);
        QCOMPARE(QString(prefixes.front()), QStringLiteral("10:51:2c"));
        QCOMPARE(QString(prefixes.back()), QStringLiteral("fc:f5:c4"));

        const QRegularExpression form(QStringLiteral("^[0-9a-f]{1,2}:[0-9a-f]{1,2}:[0-9a-f]{1,2}$"));
        // Serves twice: it catches duplicates while it fills, and is then the lookup for the
        // stripped spellings.
        QSet<QString> all;
        for (const char* p : prefixes)
        {
            QVERIFY2(form.match(QString(p)).hasMatch(), p);
            QVERIFY2(!all.contains(QString(p)), p);
            all.insert(QString(p));
        }
        // Address tables print a byte with or without its leading zero:
        // every prefix that has one is listed without it as well.
        for (const QString& p : std::as_const(all))
        {
            // All leading zeros go at once, so "0a:0b:1c" asks for "a:b:1c" and not for "a:0b:1c".
            // The size test keeps a lone "0" as it is.
            QStringList bytes = p.split(u':');
            bool stripped = false;
            for (QString& b : bytes)
                if (b.size() == 2 && b.startsWith(u'0'))
                {
                    b = b.mid(1);
                    stripped = true;
                }
            if (stripped)
                QVERIFY2(all.contains(bytes.join(u':')), qPrintable(p));
        }
    }

    void cutTypeNames()
    {
        QStringList names;
        for (const char* n : StaticTables::CutTypeNames)
            names.append(QString(n));
        QCOMPARE(names, (QStringList{"", "Cut", "Scan", "Offset", "Scan+Cut", "Image", "Tool"}));
        // A type number reads the entry one further on: 0 gives entry 1 and 5 gives entry 6, the
        // last. Numbers outside that range must give an empty string.
        QCOMPARE(StaticTables::CutTypeName(0), QStringLiteral("Cut"));
        QCOMPARE(StaticTables::CutTypeName(5), QStringLiteral("Tool"));
        QCOMPARE(StaticTables::CutTypeName(6), QString());
        QCOMPARE(StaticTables::CutTypeName(-1), QString());
    }

    void styleSheetIsAccepted()
    {
        const QString& sheet = StaticTables::SwitchStyleSheet();

        // Qt reports a sheet it cannot parse as a warning, not as a return value, so the capture
        // has to be there before the sheet is set.
        MessageCapture capture(false);
        qApp->setStyleSheet(sheet);
        QMainWindow window;
        auto* dock = new QDockWidget(QStringLiteral("Dock"), &window);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        auto* box = new QGroupBox(QStringLiteral("Group"));
        box->setCheckable(true);
        auto* check = new QCheckBox(QStringLiteral("Switch"), box);
        check->setChecked(true);
        dock->setWidget(box);
        window.ensurePolished();
        window.grab();
        // A second grab draws the switch in its disabled state as well.
        check->setEnabled(false);
        check->grab();
        // Taken off before the checks, since a failing check returns at once and would leave the
        // sheet on for later tests.
        qApp->setStyleSheet(QString());

        QStringList problems;
        for (const CapturedMessage& m : capture.Messages())
            if (m.type != QtDebugMsg)
                problems.append(m.text);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QCOMPARE(sheet.size(), 1240);
    }

    void fiberTypeCodesArePermutation()
    {
        const auto& codes = StaticTables::GalvoFiberTypeCodes();
        QSet<qint32> targets;
        for (const auto& [from, to] : codes)
            targets.insert(to);
        QCOMPARE(int(codes.size()), 14);
        // Two keys sharing a target would leave fewer than 14 in the set, so equal sizes prove the
        // mapping one to one.
        QCOMPARE(int(targets.size()), 14);
        QCOMPARE(codes.at(2), 0);
        QCOMPARE(codes.at(7), 1);
        QCOMPARE(StaticTables::GalvoLaserTypeCodes().at(3), 1);
        QCOMPARE(StaticTables::GalvoFiberTypeFlags().at(3), true);
        QCOMPARE(StaticTables::GalvoFiberTypeFlags().at(4), false);
    }
};

QTEST_MAIN(TestStaticTables)
#include "tst_statictables.moc"
