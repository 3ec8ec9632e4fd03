// The status line's label: a text longer than the label is drawn cut in the
// middle, its start and end kept, and shown whole as the tooltip; it never
// makes the window that holds it wider, while a short text is drawn whole
// with no tooltip of its own.

#include "widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolTip>
#include <QtTest>

class TestElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void longTextKeepsItsEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a saved file's name")
            << QStringLiteral("Project file saved as %1END.").arg(QString(244, QLatin1Char('n')));
        QTest::newRow("a path over two lines")
            << QStringLiteral("START /home/user/%1\n/last/part.kwrk2").arg(QString(300, QLatin1Char('x')));
    }

    // In a status bar of a window 600 wide, the window stays 600 wide; the
    // drawn text is shorter than the label, starts as the text starts and
    // ends as it ends, with the ellipsis between; the tooltip is the text.
    void longTextKeepsItsEnds()
    {
        QFETCH(QString, text);
        QMainWindow window;
        auto* label = new ElidedLabel(&window);
        window.statusBar()->addWidget(label, 6);
        window.setCentralWidget(new QWidget(&window));
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int minimumBefore = window.minimumSizeHint().width();
        label->setText(text);
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), 600);
        QCOMPARE(window.minimumSizeHint().width(), minimumBefore);
        QVERIFY(label->width() < 600);

        const QString shown = label->ShownText();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(),
                 qPrintable(shown));
        const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString head = shown.section(QChar(0x2026), 0, 0);
        const QString tail = shown.section(QChar(0x2026), 1);
        QVERIFY2(head.size() >= 4 && flat.startsWith(head), qPrintable(head));
        QVERIFY2(tail.size() >= 4 && flat.endsWith(tail), qPrintable(tail));

        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(label, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
    }

    // A text that fits is drawn whole, and hovering it shows nothing.
    void shortTextIsWhole()
    {
        QWidget holder;
        auto* layout = new QHBoxLayout(&holder);
        auto* label = new ElidedLabel(&holder);
        layout->addWidget(label);
        holder.resize(600, 40);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        label->setText(QStringLiteral("Ready"));
        QCoreApplication::processEvents();
        QCOMPARE(label->ShownText(), QStringLiteral("Ready"));
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(label, &help);
        QVERIFY(!QToolTip::isVisible());
    }
};

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
