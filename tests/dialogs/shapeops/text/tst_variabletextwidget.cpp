// The variable-text panel on the document's settings: the counter buttons
// (wrap-around both ways, an Increment of 0 from a file), the CSV file's
// errors with their messages and the remembered folder, Test held and
// released, and Bake as one step or none.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/FileDialog.h"

#include "support/DocumentFixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Stands in for the message boxes while it lives: it registers itself as the sink, keeps each box
// as "title|text" and answers at once, so no modal box can halt the test. The destructor sets the
// sink to null, not to an earlier one, so two of these must not overlap.
struct Boxes : MessageBoxSink
{
    QStringList shown;
    Boxes() { SetMessageBoxSink(this); }
    ~Boxes() override { SetMessageBoxSink(nullptr); }
    bool Message(const QString& title, const QString& text, AlertPicture, bool, bool, QWidget*) override
    {
        shown.append(title + '|' + text);
        return true;
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture, bool, QWidget*) override
    {
        shown.append(title + '|' + text);
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&, int,
               AlertPicture, QWidget*) override
    {
        shown.append(title + '|' + text);
        return 0;
    }
};

// The settings are one shared object that the panel and the tests both reach, so whatever a test
// writes here stays until Reset.
VariableTextSettings& Settings()
{
    return GetVariableTextSettings();
}
} // namespace

class TestVariableTextWidget : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;

private slots:
    void initTestCase() { SetAppPrefs(&m_prefs); }
    void cleanupTestCase()
    {
        // m_prefs is a member of this object, so the global pointer to it is taken back before the
        // object goes.
        SetAppPrefs(nullptr);
        Settings().Reset();
    }
    // QtTest runs init before every test function and every data row, so no row starts with the
    // counter or the CSV rows of the one before.
    void init() { Settings().Reset(); }

    void counter_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("increment");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        // 10 + 3 = 13 lies past the end of 10, so the counter starts over at 1.
        QTest::newRow("next wraps to start") << 1 << 10 << 3 << 10 << "pbNext" << 1;
        QTest::newRow("previous to the last reached") << 1 << 10 << 3 << 1 << "pbPrev" << 7;
        QTest::newRow("previous by one to end") << 1 << 10 << 1 << 1 << "pbPrev" << 10;
        QTest::newRow("previous inside") << 1 << 10 << 3 << 8 << "pbPrev" << 5;
        QTest::newRow("next inside") << 1 << 10 << 3 << 4 << "pbNext" << 7;
        // Reset goes to the start value, 3, whatever the increment and the current value are.
        QTest::newRow("reset") << 3 << 10 << 2 << 9 << "pbReset" << 3;
        // A project file may hold 0; the stored value is kept.
        QTest::newRow("increment 0 previous") << 1 << 10 << 0 << 1 << "pbPrev" << 10;
        // With 0 stored the buttons step by one: 4 goes to 5 here, and in the row above 1 goes
        // back round to 10.
        QTest::newRow("increment 0 next") << 1 << 10 << 0 << 4 << "pbNext" << 5;
    }
    void counter()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, increment);
        QFETCH(int, current);
        QFETCH(QString, button);
        QFETCH(int, expected);
        // Declared before the panel, so the document outlives it when the locals are destroyed in
        // reverse order.
        DocumentFixture doc;
        Settings().Start = start;
        Settings().End = end;
        Settings().Increment = increment;
        Settings().Current = current;
        VariableTextWidget panel;
        panel.show();
        // The settings were filled directly, so the boxes take their values here, before the
        // click.
        panel.UpdateFromState();
        QTest::mouseClick(panel.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(Settings().Current, expected);
        QCOMPARE(panel.findChild<QSpinBox*>("sbCurrent")->value(), expected);
        // The increment box has a minimum of 1, so it cannot show a stored 0. If filling the box
        // wrote its value back, the 0 from the file would turn into 1 here.
        QCOMPARE(Settings().Increment, increment);
        // Texts that show the counter change with it, so a click has to be announced as a change
        // of shapes too.
        QVERIFY(doc.events.types.contains(int(LaserEvent_ShapesChanged)));
        // Showing the value wrote nothing back.
        QCOMPARE(Settings().Start, start);
    }

    // Only the spin boxes are touched here: setValue alone must carry the numbers into the
    // settings, with no further call to apply them.
    void boxesWriteThrough()
    {
        DocumentFixture doc;
        VariableTextWidget panel;
        panel.show();
        panel.findChild<QSpinBox*>("sbStart")->setValue(4);
        panel.findChild<QSpinBox*>("sbEnd")->setValue(40);
        QCOMPARE(Settings().Start, 4);
        QCOMPARE(Settings().End, 40);
        QCOMPARE(panel.findChild<QSpinBox*>("sbIncrement")->minimum(), 1);
    }

    // Each message is written as Boxes records it, title and text joined by '|'; an empty message
    // means that no box may appear.
    void csvFiles_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: missing
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("good") << QByteArray("a,b\nc,d\ne,f\n") << QString() << true;
        QTest::newRow("other field count")
            << QByteArray("a,b\nc,d\n\ne,f,g\nh,i\n")
            << QStringLiteral("Bad CSV formatting|The CSV file had an error on line 4") << false;
        QTest::newRow("quoted break before the bad record")
            << QByteArray("a,\"b\nb\"\nc,d,e\n")
            << QStringLiteral("Bad CSV formatting|The CSV file had an error on line 3") << false;
        QTest::newRow("missing") << QByteArray()
                                 << QStringLiteral("CSV file not found|The CSV file was not found, or could not be opened")
                                 << false;
    }
    void csvFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(bool, loaded);
        DocumentFixture doc;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/names.csv"));
        // The folder is made for every row, so in the "missing" row it is only the file that is
        // not there.
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        if (!file.isEmpty())
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        // These differ from the 0 and 2 that the good file leads to, so the checks below can tell
        // a failed load that left the range alone from one that touched it.
        Settings().Start = 2;
        Settings().End = 30;
        Settings().Current = 5;
        VariableTextWidget panel;
        panel.show();
        panel.UpdateFromState();
        Boxes boxes;
        QStringList captions;
        // Takes the place of the file dialog: it notes what was asked for, hands over the path and
        // returns true, as if the user had accepted.
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int&)
            {
                captions.append(request.caption + '|' + request.filters.join(';') + '|' + request.folder);
                files = {path};
                return true;
            });
        // A folder that matches nothing else in the test, so finding it in the request proves that
        // the dialog opens at the remembered place.
        m_prefs.LastCSVPath = QStringLiteral("/nowhere");
        QTest::mouseClick(panel.findChild<QPushButton*>("pbBrowse"), Qt::LeftButton);
        // The runner holds references to local variables, so it is removed as soon as the click is
        // done.
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(captions, QStringList{"Open CSV file|CSV files (*.csv *.txt)|/nowhere"});
        // The folder is remembered in every row, even when the file is missing or badly formatted.
        QCOMPARE(m_prefs.LastCSVPath, dir.filePath("sub"));
        QCOMPARE(boxes.shown, message.isEmpty() ? QStringList() : QStringList{message});
        if (loaded)
        {
            // Three records give the range 0 to 2, the indexes of the first and the last row.
            QCOMPARE(Settings().rows.size(), 3);
            QCOMPARE(Settings().Start, 0);
            QCOMPARE(Settings().End, 2);
            QCOMPARE(panel.findChild<QSpinBox*>("sbEnd")->value(), 2);
            QCOMPARE(panel.findChild<QLabel*>("lblFilename")->text(), QStringLiteral("names.csv"));
        }
        else
        {
            QCOMPARE(Settings().Start, 2);
            QCOMPARE(Settings().End, 30);
            QCOMPARE(Settings().Current, 5);
            QCOMPARE(panel.findChild<QSpinBox*>("sbEnd")->value(), 30);
        }
        // Clear is tried after failed loads as well as after the good one, and must leave the same
        // empty state.
        QTest::mouseClick(panel.findChild<QPushButton*>("pbClear"), Qt::LeftButton);
        QVERIFY(Settings().fileName.isEmpty());
        QVERIFY(Settings().rows.isEmpty());
        QCOMPARE(panel.findChild<QLabel*>("lblFilename")->text(), QString());
    }

    void testShowsEvaluatedTexts()
    {
        DocumentFixture doc;
        auto* text = doc.Add(new TextShape);
        text->Eval = VariableText::SerialNumber;
        text->SetText(QStringLiteral("SN-ddd"));
        Settings().Current = 42;
        VariableTextWidget panel;
        panel.show();
        auto* test = panel.findChild<QPushButton*>("pbTest");
        // Press and release are sent separately, as the evaluation lasts only while the button is
        // down; a click would be over before anything could be checked.
        QTest::mousePress(test, Qt::LeftButton);
        QVERIFY(EvaluateVariableText);
        // The whole run "ddd" gives way to the number, and 42 is not padded to three digits.
        QCOMPARE(text->EvaluatedText(), QStringLiteral("SN-42"));
        QTest::mouseRelease(test, Qt::LeftButton);
        QVERIFY(!EvaluateVariableText);
        QCOMPARE(text->EvaluatedText(), QStringLiteral("SN-ddd"));
    }

    void bake()
    {
        DocumentFixture doc;
        auto* plain = doc.Add(new TextShape);
        plain->SetText(QStringLiteral("plain"));
        VariableTextWidget panel;
        panel.show();
        auto* bakeButton = panel.findChild<QPushButton*>("pbBake");
        QTest::mouseClick(bakeButton, Qt::LeftButton);
        // A plain text has nothing to bake, so the click must not leave an empty step on the undo
        // stack.
        QVERIFY(doc.Stack()->GetUndoNames().isEmpty());

        auto* serial = doc.Add(new TextShape);
        serial->Eval = VariableText::SerialNumber;
        serial->SetText(QStringLiteral("N d"));
        auto* code = doc.Add(new BarCodeShape);
        code->Content = "ID-ddd";
        code->SetVariableTextEval(VariableText::SerialNumber);
        Settings().Current = 7;
        QTest::mouseClick(bakeButton, Qt::LeftButton);
        // Two shapes are baked, the text and the bar code, yet there is a single undo step for
        // both.
        QCOMPARE(doc.Stack()->GetUndoNames(), QStringList{QStringLiteral("Bake Variable Text")});
        QCOMPARE(serial->Str, QStringLiteral("N 7"));
        // The mode is cleared along with the text being replaced, so the baked 7 no longer follows
        // the counter.
        QCOMPARE(serial->Eval, 0);
        QCOMPARE(code->Content, QByteArray("ID-7"));
        QCOMPARE(plain->Str, QStringLiteral("plain"));
        // The one undo has to bring back both the pattern and the mode; with the text alone, "N d"
        // would stay a plain text.
        doc.Stack()->Undo();
        QCOMPARE(serial->Str, QStringLiteral("N d"));
        QCOMPARE(serial->Eval, int(VariableText::SerialNumber));
    }
};

QTEST_MAIN(TestVariableTextWidget)
#include "tst_variabletextwidget.moc"
