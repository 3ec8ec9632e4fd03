// The bar-code panel on a bar code of a document: the type list, what a
// type switch does to editors, pages and options, the character counter
// and the cut at the limit, the escaped error and evaluated texts, Cancel
// and OK on the shape and the remembered settings, an unknown type, the
// Wi-Fi and contact contents (checked against zbarimg reading the QR
// symbols rasterised from the shape's outline), and a shape an undo took
// out of the document.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BarCodeTypes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/shapeops/text/BarCodeWidget.h"
#include "formats/svg/SVGTranslator.h"

#include "support/ClickAreas.h"
#include "support/DocumentFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSlider>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// The outline filled black on white at `pxPerMm` with a quiet zone.
QImage RasteriseOutline(PathShape* outline, float pxPerMm, float margin)
{
    const Rect2 box = outline->GetBounds();
    const XForm world = outline->transform;
    // The margin is added on both sides: a box 30 wide with margin 5 at 10 pixels per unit gives
    // (30 + 10) * 10 = 400 pixels. Rounding up keeps the last partial pixel inside the image.
    const int w = int(std::ceil((box.width + 2 * margin) * pxPerMm));
    const int h = int(std::ceil((box.height + 2 * margin) * pxPerMm));
    // Turns y to grow downwards and moves the bounds' top left corner to (margin, margin): with
    // margin 5 at 10 pixels per unit it lands at (50, 50).
    auto toImage = [&](const Point2& local)
    {
        const Point2 p = world.Map(local);
        return QPointF((p.x - box.x + margin) * pxPerMm, (box.Top() + margin - p.y) * pxPerMm);
    };
    QPainterPath path;
    // Consecutive primitives sharing a vertex form one contour; a gap in the vertex numbers starts
    // the next. The -1 forces a start at the first primitive.
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < outline->PrimCount(); ++i)
    {
        const PathPrim& prim = outline->Prim(i);
        if (prim.start != previousEnd)
            path.moveTo(toImage(outline->Vertex(prim.start).Pos()));
        path.lineTo(toImage(outline->Vertex(prim.end).Pos()));
        previousEnd = prim.end;
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Without a pen the dark areas keep their exact size; an outline stroke would widen them at
    // the cost of the gaps a reader measures.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    return image;
}

// zbarimg's reading of the shape's symbol, raw bytes.
QByteArray ReadBack(BarCodeShape* code)
{
    // The directory and the picture in it are deleted when the function returns, after zbarimg has
    // finished.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    // Failures come back as text in brackets, so the caller's comparison fails and shows the
    // reason.
    if (!RasteriseOutline(code->GetPath(), 10.0f, 5.0f).save(file))
        return "(not saved)";
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        return "(zbarimg missing: run tools/install-deps.sh)";
    QProcess process;
    // --raw leaves out the symbol type zbarimg otherwise puts before the data, and -Sbinary keeps
    // it from converting the text, so the bytes can be compared with the shape's content.
    process.start(zbar, {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), file});
    process.waitForFinished(60000);
    QByteArray out = process.readAllStandardOutput();
    // At most one line break is taken off, so that content ending in a line break of its own is
    // not stripped further.
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// Returns null when no child has both this name and this type; qrToEan uses that to check that a
// control is gone.
template <typename T> T* Child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QString::fromLatin1(name));
}

// A document with one bar code and the panel opened on it. The members are destroyed in reverse
// order, so the panel goes before the document whose shape it edits.
struct Panel
{
    DocumentFixture doc;
    // Owned by the document, except in the test that removes the shape and takes it over.
    BarCodeShape* code = nullptr;
    std::unique_ptr<BarCodeWidget> widget;

    // The default type 58 is the QR code, which newQrCode checks by name.
    explicit Panel(qint32 type = 58, const QByteArray& content = QByteArray())
    {
        code = doc.Add(new BarCodeShape);
        code->SetSize(Point2(30, 30));
        code->SetBarCodeType(type);
        code->Content = content;
        // Content is a plain member, so the shape has to be told that what it built from the old
        // value is out of date.
        code->InvalidateContent();
        widget = std::make_unique<BarCodeWidget>();
        // The shape is set before the panel is shown, since showing loads the matching page. The
        // panel has to be shown at all because isVisible() is false for children of a hidden
        // window.
        widget->SetShape(code);
        widget->show();
    }
    QComboBox* types() { return Child<QComboBox>(*widget, "cmbBarcodeType"); }
    void SelectType(const QString& name)
    {
        // Choosing by name keeps the tests independent of the list's order. A name that is not in
        // the list gives index -1, which clears the choice.
        types()->setCurrentIndex(types()->findText(name));
    }
    QTabWidget* tabs() { return Child<QTabWidget>(*widget, "twTabs"); }
};
} // namespace

class TestBarCodeWidget : public QObject
{
    Q_OBJECT

    AppPrefs m_prefs;

private slots:
    void initTestCase()
    {
        // Done once before the first panel, so that all the tests run with the importer and the
        // same preferences object in place.
        SVGTranslator::InstallBarCodeImporter();
        SetAppPrefs(&m_prefs);
    }
    // The preferences are a member of this test object, so the pointer to them is withdrawn before
    // the object goes away.
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    void typeList()
    {
        BarCodeWidget widget;
        auto* types = Child<QComboBox>(widget, "cmbBarcodeType");
        QCOMPARE(types->count(), int(BarCodeTypes().size()));
        QCOMPARE(types->itemText(0), QStringLiteral("2 of 5"));
        QCOMPARE(types->itemText(types->count() - 1), QStringLiteral("VIN"));
        QStringList names;
        for (int i = 0; i < types->count(); ++i)
        {
            names.append(types->itemText(i));
            // The item's data is the type's key in BarCodeTypes(). The rows are sorted by name, so
            // a row number cannot serve as a type.
            QCOMPARE(BarCodeTypes().value(types->itemData(i).toInt()).name, types->itemText(i));
        }
        QStringList sorted = names;
        // QString's own order compares code units, which puts digits before letters: "2 of 5"
        // comes first.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QCOMPARE(widget.windowTitle(), QStringLiteral("Bar Code Properties"));
        QVERIFY(!(widget.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(Child<QTabWidget>(widget, "twTabs")->count(), 3);
    }

    void newQrCode()
    {
        Panel p;
        QCOMPARE(p.types()->currentText(), QStringLiteral("QR Code"));
        QCOMPARE(Child<QLabel>(*p.widget, "opt1Value")->text(), QStringLiteral("Low"));
        // Hidden here and shown for EAN in the next test, so the check box depends on the type.
        QVERIFY(!Child<QCheckBox>(*p.widget, "cbShowText")->isVisible());
        QVERIFY(p.tabs()->isTabEnabled(1));
        QVERIFY(p.tabs()->isTabEnabled(2));
        QVERIFY(Child<QPlainTextEdit>(*p.widget, "teContent")->isVisible());
        // Empty content encodes as one space: no error line.
        QVERIFY(!Child<QLabel>(*p.widget, "lblError")->isVisible());
    }

    // A switch from a QR code, with its text editor and extra pages, to a type with a single input
    // line. The panel, its settings and the shape all have to follow.
    void qrToEan()
    {
        Panel p;
        p.SelectType(QStringLiteral("EAN"));
        QVERIFY(Child<QLineEdit>(*p.widget, "teLine")->isVisible());
        QVERIFY(!Child<QPlainTextEdit>(*p.widget, "teContent")->isVisible());
        QVERIFY(!p.tabs()->isTabEnabled(1));
        QVERIFY(!p.tabs()->isTabEnabled(2));
        QVERIFY(Child<QCheckBox>(*p.widget, "cbShowText")->isVisible());
        // The option controls are looked up by name and type: after the switch there must be no
        // slider for option 1.
        QVERIFY(!Child<QSlider>(*p.widget, "opt1Slider"));
        auto* spacing = Child<QSlider>(*p.widget, "opt2Slider");
        QVERIFY(spacing);
        // The slider stands at 7 while the stored option is 0. Building the control must therefore
        // not write its position into the settings; only moving it does, as the 9 below shows.
        QCOMPARE(spacing->value(), 7);
        QCOMPARE(Child<QLabel>(*p.widget, "opt2Label")->text(), QStringLiteral("<b>Extra Data Spacing</b>"));
        QCOMPARE(p.widget->symbol.option2, 0);
        QCOMPARE(p.widget->symbol.option1, -1);
        QCOMPARE(p.code->Option_2, 0);
        QCOMPARE(p.code->BarCodeType, 13);
        spacing->setValue(9);
        QCOMPARE(p.code->Option_2, 9);
        QCOMPARE(Child<QLabel>(*p.widget, "opt2Value")->text(), QStringLiteral("9"));
    }

    void dataMatrixForceSquare()
    {
        Panel p;
        p.SelectType(QStringLiteral("DataMatrix"));
        // The check box stands for two numbers: 100 when checked, which choosing the type sets,
        // and 0 when cleared.
        QCOMPARE(p.widget->symbol.option3, 100);
        auto* square = Child<QCheckBox>(*p.widget, "opt3Check");
        QVERIFY(square);
        QCOMPARE(square->text(), QStringLiteral("Force Square"));
        QVERIFY(square->isChecked());
        // A mouse click rather than setChecked(), so the box must also be reachable where it is
        // drawn.
        ClickInside(square);
        QCOMPARE(p.widget->symbol.option3, 0);
        QCOMPARE(p.code->Option_3, 0);
    }

    void gs1FallsBack()
    {
        Panel p;
        auto* mode = Child<QComboBox>(*p.widget, "cbInputMode");
        auto* control = Child<QCheckBox>(*p.widget, "cbProcessControlChars");
        // Input mode 2 disables the control character box. When a type without that mode is
        // chosen, the mode goes back to 0 and the box is enabled again.
        mode->setCurrentIndex(2);
        QVERIFY(!control->isEnabled());
        QCOMPARE(p.code->InputMode, 2);
        p.SelectType(QStringLiteral("PDF417"));
        QCOMPARE(mode->currentIndex(), 0);
        QCOMPARE(mode->currentText(), QStringLiteral("Data"));
        QVERIFY(control->isEnabled());
        QCOMPARE(p.widget->symbol.inputMode, 0);
        auto* model = qobject_cast<QStandardItemModel*>(mode->model());
        // The entry is disabled and not removed, so the indexes of the modes stay the same for all
        // types.
        QVERIFY(!model->item(2)->isEnabled());
        QCOMPARE(Child<QLabel>(*p.widget, "opt1Value")->text(), QStringLiteral("Auto"));
    }

    void characterLimit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QByteArray>("stored");
        // The + binds tighter than <<, so the two pieces form one text of 22 characters. With a
        // limit of 17 the counter shows -5, and the first 17 are stored.
        QTest::newRow("five over") << "1M8GDM9AXKP04299912" + QStringLiteral("345") << "-5 / 17"
                                   << QByteArray("1M8GDM9AXKP042999");
        QTest::newRow("exact") << "1M8GDM9AXKP042999" << "0 / 17" << QByteArray("1M8GDM9AXKP042999");
        // 18 characters, one of two bytes: the cut keeps whole characters.
        QTest::newRow("two-byte character") << QStringLiteral("ABCDEFGHIJKLMNOP\u00e9Q") << "-1 / 17"
                                            << QByteArray("ABCDEFGHIJKLMNOP");
    }
    // The counter counts characters while the cut counts bytes. In the last row 18 characters give
    // -1, and the 16 letters before the accented one take 16 bytes; its two bytes would make 18,
    // so it is dropped whole and 16 bytes are stored.
    void characterLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, counter);
        QFETCH(QByteArray, stored);
        Panel p;
        p.SelectType(QStringLiteral("VIN"));
        auto* line = Child<QLineEdit>(*p.widget, "teLine");
        line->setText(typed);
        auto* label = Child<QLabel>(*p.widget, "lCharactersRemaining");
        QCOMPARE(label->text(), counter);
        // The counter turns dark red as soon as it is negative; at exactly 0 it keeps the normal
        // text colour.
        const QColor expected = counter.startsWith('-') ? QColor(140, 0, 0) : p.widget->palette().color(QPalette::WindowText);
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), expected);
        QCOMPARE(p.code->Content, stored);
        QCOMPARE(p.widget->content, stored);
        // The editor keeps the whole text although the stored content is cut, so the user can see
        // and shorten what is too long.
        QCOMPARE(line->text(), typed);
    }

    void escapedLabels()
    {
        // Markup characters become entities, and a control character is shown as its two-digit hex
        // code in red: 30 is \x1e.
        QCOMPARE(BarCodeWidget::EvaluatedHtml(QStringLiteral("A<B>") + QChar(30)),
                 QStringLiteral("A&lt;B&gt;<font color='red'>\\x1e</font>"));
        // Neighbouring control characters share one font element, here 29 and 9 as \x1d\x09. The
        // line break is the exception and passes through unchanged.
        QCOMPARE(BarCodeWidget::EvaluatedHtml(QStringLiteral("a&b") + QChar(29) + QChar(9) + QStringLiteral("c\n")),
                 QStringLiteral("a&amp;b<font color='red'>\\x1d\\x09</font>c\n"));
        Panel p;
        Child<QPlainTextEdit>(*p.widget, "teContent")->setPlainText(QStringLiteral("A<B>") + QChar(30));
        QCOMPARE(Child<QLabel>(*p.widget, "lblEvaluatedText")->text(),
                 QStringLiteral("A&lt;B&gt;<font color='red'>\\x1e</font>"));
        // An error of the library that quotes the input is escaped too.
        p.SelectType(QStringLiteral("EAN"));
        // EAN does not accept letters or angle brackets, so this input produces an error message.
        Child<QLineEdit>(*p.widget, "teLine")->setText(QStringLiteral("<b>x"));
        auto* error = Child<QLabel>(*p.widget, "lblError");
        // Checked first because the comparison below builds its expected text from errorText and
        // would accept an empty message.
        QVERIFY(!p.code->errorText.isEmpty());
        QCOMPARE(error->text(), QStringLiteral("<font color='red'>Error: %1</font>").arg(p.code->errorText.toHtmlEscaped()));
    }

    void cancelRestoresExactly()
    {
        Panel p(58, "HELLO");
        p.code->Option_1 = 3;
        // The option was changed behind the panel's back, so the shape is set again to make 3 part
        // of the state that Cancel goes back to.
        p.widget->SetShape(p.code);
        const BarCodeSymbolSettings before = BarCodeSymbolSettings::Of(p.code);
        p.SelectType(QStringLiteral("DataMatrix"));
        Child<QPlainTextEdit>(*p.widget, "teContent")->setPlainText(QStringLiteral("OTHER"));
        Child<QComboBox>(*p.widget, "cbEvalType")->setCurrentIndex(3);
        Child<QSpinBox>(*p.widget, "sbVariableOffset")->setValue(12);
        // The edits reach the shape while the panel is still open, so Cancel has to undo them and
        // cannot simply skip applying them.
        QCOMPARE(p.code->BarCodeType, 71);
        QCOMPARE(p.code->VariableOffset, 12);
        m_prefs.LastBarCode_CodeType = 58;
        p.widget->reject();
        QCOMPARE(p.code->Content, QByteArray("HELLO"));
        QVERIFY(BarCodeSymbolSettings::Of(p.code) == before);
        QCOMPARE(p.code->VariableTextEval, 0);
        QCOMPARE(p.code->VariableOffset, 0);
        QCOMPARE(m_prefs.LastBarCode_CodeType, 58);
        // The panel still counts as changed after Cancel, although the shape is back to its old
        // state.
        QVERIFY(p.widget->IsChanged());
    }

    void okWritesTheRememberedSettings()
    {
        Panel p(58, "HELLO");
        QVERIFY(!p.widget->IsChanged());
        // The type, option and input mode start at values that differ from those expected after
        // OK, so a setting that accept() failed to write would show.
        m_prefs.LastBarCode_CodeType = 1;
        m_prefs.LastBarCode_ShowText = true;
        m_prefs.LastBarCode_Opt1 = 77;
        m_prefs.LastBarCode_InputMode = 5;
        p.widget->accept();
        QVERIFY(!p.widget->IsChanged());
        QCOMPARE(m_prefs.LastBarCode_CodeType, 58);
        QCOMPARE(m_prefs.LastBarCode_Opt1, p.code->Option_1);
        QCOMPARE(m_prefs.LastBarCode_ShowText, p.code->ShowText);
        QCOMPARE(m_prefs.LastBarCode_InputMode, 0);

        // Only the input mode changed: a change all the same.
        Panel q(58, "HELLO");
        // Content and type stay the same here, which proves that the input mode alone is enough
        // for IsChanged().
        Child<QComboBox>(*q.widget, "cbInputMode")->setCurrentIndex(1);
        q.widget->accept();
        QVERIFY(q.widget->IsChanged());
        QCOMPARE(q.code->InputMode, 0); // back until the close callback applies it
        // After OK the panel's own symbol holds the new settings while the shape has its old ones
        // again, so whoever applies the result must read it from the panel.
        QCOMPARE(q.widget->symbol.inputMode, 1);
        QCOMPARE(m_prefs.LastBarCode_InputMode, 1);
    }

    void unknownTypeIsKept()
    {
        Panel p(58, "KEEP");
        // No list entry has the type 300, so it is written straight to the shape rather than
        // chosen in the panel.
        p.code->BarCodeType = 300;
        p.code->Option_1 = 4;
        // The first panel is destroyed before the second is made, so two panels never edit the
        // same shape.
        p.widget.reset();
        p.widget = std::make_unique<BarCodeWidget>();
        p.widget->SetShape(p.code);
        p.widget->show();
        QCOMPARE(p.types()->currentText(), QStringLiteral("Unknown type 300"));
        QVERIFY(p.widget->UnknownType());
        // With an unknown type the edits below must not reach the shape: neither the new text nor
        // the check box may alter its content, type or option.
        Child<QPlainTextEdit>(*p.widget, "teContent")->setPlainText(QStringLiteral("CHANGED"));
        Child<QCheckBox>(*p.widget, "cbShowText")->setChecked(!p.code->ShowText);
        QCOMPARE(p.code->BarCodeType, 300);
        QCOMPARE(p.code->Option_1, 4);
        QCOMPARE(p.code->Content, QByteArray("KEEP"));
        p.widget->accept();
        QCOMPARE(p.code->BarCodeType, 300);
        QCOMPARE(p.code->Content, QByteArray("KEEP"));
        // The panel's own result keeps the old values too, so a caller applying it after OK
        // changes nothing.
        QCOMPARE(p.widget->content, QByteArray("KEEP"));
        QCOMPARE(p.widget->symbol.type, 300);
        QCOMPARE(p.widget->symbol.option1, 4);
    }

    void shapeLeavingTheDocumentClosesThePanel()
    {
        Panel p(58, "HELLO");
        // The spy is connected before the shape is removed, so no signal can be missed.
        QSignalSpy finished(p.widget.get(), &QDialog::finished);
        p.doc.project->RemoveShape(p.code, true);
        // Once removed, the shape no longer belongs to the document; this pointer keeps it alive
        // for the last check and deletes it when the test ends.
        std::unique_ptr<BarCodeShape> owned(p.code); // as an undo step holds it
        // wait() looks for a signal emitted from now on, so the panel has to close from the event
        // loop and not within RemoveShape().
        QVERIFY(finished.wait(3000));
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(owned->Content, QByteArray("HELLO"));
    }

    void wifiContents_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("auth");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QByteArray>("content");
        // The number column is the row of the authentication list: 0 gives WPA, 1 gives WEP and 2
        // gives nopass, where the password is left out even if one was typed.
        QTest::newRow("wpa") << "N1" << "pw" << 0 << false << QByteArray("WIFI:S:N1;P:pw;T:WPA;;");
        QTest::newRow("hidden") << "N1" << "pw" << 0 << true << QByteArray("WIFI:S:N1;P:pw;T:WPA;H:true;;");
        QTest::newRow("none") << "N1" << "pw" << 2 << false << QByteArray("WIFI:S:N1;T:nopass;;");
        QTest::newRow("wep") << "N1" << "pw" << 1 << false << QByteArray("WIFI:S:N1;P:pw;T:WEP;;");
        QTest::newRow("empty ssid") << "" << "pw" << 0 << false << QByteArray("WIFI:S:;P:pw;T:WPA;;");
        // A backslash goes before each semicolon, colon, quote, comma and backslash, because these
        // structure the text. The password p:"x\,y therefore becomes p\:\"x\\\,y.
        QTest::newRow("specials escaped") << "a;b" << "p:\"x\\,y" << 0 << false
                                          << QByteArray("WIFI:S:a\\;b;P:p\\:\\\"x\\\\\\,y;T:WPA;;");
        // With neither a name nor a password nothing is composed, and the earlier content stays.
        // The "empty ssid" row shows that a password alone is enough to compose.
        QTest::newRow("both empty") << "" << "" << 0 << false << QByteArray("BEFORE");
    }
    void wifiContents()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(int, auth);
        QFETCH(bool, hidden);
        QFETCH(QByteArray, content);
        Panel p(58, "BEFORE");
        Child<QLineEdit>(*p.widget, "leSSID")->setText(ssid);
        Child<QLineEdit>(*p.widget, "lePassword")->setText(password);
        Child<QComboBox>(*p.widget, "cbAuthType")->setCurrentIndex(auth);
        Child<QCheckBox>(*p.widget, "cbHidden")->setChecked(hidden);
        p.widget->ComposeWifi();
        QCOMPARE(p.code->Content, content);
        QCOMPARE(p.widget->content, content);
        if (content == "BEFORE")
            return;
        // The symbol is read by a separate program from the drawn outline, so encoding, geometry
        // and escaping are checked together.
        QCOMPARE(ReadBack(p.code), content);

        // Parsed back into an emptied page.
        Child<QLineEdit>(*p.widget, "leSSID")->setText(QStringLiteral("junk"));
        Child<QLineEdit>(*p.widget, "lePassword")->clear();
        // The fields were changed by code just before, yet parsing must still find the original
        // name. Setting the fields from code must therefore not rewrite the content.
        QVERIFY(p.widget->ParseWifi());
        QCOMPARE(Child<QLineEdit>(*p.widget, "leSSID")->text(), ssid);
        QCOMPARE(Child<QComboBox>(*p.widget, "cbAuthType")->currentIndex(), auth);
        QCOMPARE(Child<QCheckBox>(*p.widget, "cbHidden")->isChecked(), hidden);
        // Without authentication the content carries no password, so there is nothing to bring
        // back.
        if (auth != 2)
            QCOMPARE(Child<QLineEdit>(*p.widget, "lePassword")->text(), password);
        QCOMPARE(p.code->Content, content); // parsing never recomposes
    }

    void wifiParsing()
    {
        // The fields come in another order than the panel writes them, and both the type WPA2 and
        // an upper-case TRUE are variants it does not write itself.
        Panel p(58, "WIFI:T:WPA2;S:net;H:TRUE;;");
        auto* hidden = Child<QCheckBox>(*p.widget, "cbHidden");
        // Loaded on show: the Wi-Fi page opens.
        QCOMPARE(p.tabs()->currentIndex(), 1);
        QCOMPARE(Child<QComboBox>(*p.widget, "cbAuthType")->currentIndex(), 0);
        QCOMPARE(Child<QLineEdit>(*p.widget, "leSSID")->text(), QStringLiteral("net"));
        // WPA2 is shown as the WPA entry, but the upper-case TRUE does not check the box.
        QVERIFY(!hidden->isChecked());
        hidden->setChecked(true);
        p.widget->content = "WIFI:S:x;;";
        QVERIFY(p.widget->ParseWifi());
        QVERIFY(hidden->isChecked()); // no H: keeps it
        p.widget->content = "plain text";
        // Text that is not a Wi-Fi content returns false and resets the page, unlike a Wi-Fi
        // content that merely lacks a field, which leaves that field as it was.
        QVERIFY(!p.widget->ParseWifi());
        QCOMPARE(Child<QLineEdit>(*p.widget, "leSSID")->text(), QString());
        QVERIFY(!hidden->isChecked());
    }

    void contactContents_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QByteArray>("content");
        // The last name comes first and the comma stays even if it is empty, so "N:,Ann" keeps Ann
        // in the first name's place. Empty phone and e-mail fields are left out.
        QTest::newRow("first name only") << "Ann" << "" << "" << "" << QByteArray("MECARD:N:,Ann;;");
        QTest::newRow("name and phone") << "Ann" << "Lee" << "123" << "" << QByteArray("MECARD:N:Lee,Ann;TEL:123;;");
        // The comma inside the last name is escaped; otherwise "Lee, Jr,Ann" would be split after
        // Lee.
        QTest::newRow("comma in a name") << "Ann" << "Lee, Jr" << "" << "a@b.c"
                                         << QByteArray("MECARD:N:Lee\\, Jr,Ann;EMAIL:a@b.c;;");
    }
    void contactContents()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QByteArray, content);
        Panel p;
        Child<QLineEdit>(*p.widget, "leFirstName")->setText(first);
        Child<QLineEdit>(*p.widget, "leLastName")->setText(last);
        Child<QLineEdit>(*p.widget, "lePhone")->setText(phone);
        Child<QLineEdit>(*p.widget, "leEmail")->setText(email);
        p.widget->ComposeContact();
        QCOMPARE(p.code->Content, content);
        QCOMPARE(ReadBack(p.code), content);
        // Emptying the fields makes sure that the texts found after parsing come from the content
        // and are not left over from typing.
        for (const char* name : {"leFirstName", "leLastName", "lePhone", "leEmail"})
            Child<QLineEdit>(*p.widget, name)->clear();
        QVERIFY(p.widget->ParseContact());
        QCOMPARE(Child<QLineEdit>(*p.widget, "leFirstName")->text(), first);
        QCOMPARE(Child<QLineEdit>(*p.widget, "leLastName")->text(), last);
        QCOMPARE(Child<QLineEdit>(*p.widget, "lePhone")->text(), phone);
    }

    void contactParsingKeepsMissingFields()
    {
        Panel p;
        Child<QLineEdit>(*p.widget, "leFirstName")->setText(QStringLiteral("Ann"));
        // "N:Lee" has no comma and so says nothing about the first name, which keeps its earlier
        // text.
        p.widget->content = "MECARD:N:Lee;;";
        QVERIFY(p.widget->ParseContact());
        QCOMPARE(Child<QLineEdit>(*p.widget, "leLastName")->text(), QStringLiteral("Lee"));
        QCOMPARE(Child<QLineEdit>(*p.widget, "leFirstName")->text(), QStringLiteral("Ann"));
        // Clicking the tab on plain content empties the page and keeps the content.
        p.widget->content = "plain";
        // The slot is called directly, with the index of the contact page, in place of a real
        // click on the tab.
        p.widget->on_twTabs_tabBarClicked(2);
        QCOMPARE(Child<QLineEdit>(*p.widget, "leFirstName")->text(), QString());
        QCOMPARE(p.widget->content, QByteArray("plain"));
    }
};

QTEST_MAIN(TestBarCodeWidget)
#include "tst_barcodewidget.moc"
