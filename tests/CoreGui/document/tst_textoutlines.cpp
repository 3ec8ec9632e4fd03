// The outlines of many texts laid out on several threads are those one
// thread lays out, under the preferences of the thread that asks; texts
// that read more than their own fields are left to their first use, and a
// stop leaves the texts not begun.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/TextOutlines.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/settings/AppPrefs.h"
#include "support/TextTestFonts.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
// 40 texts of different lengths, some bent, in one group.
std::unique_ptr<GroupShape> ManyTexts(bool weld)
{
    auto group = std::make_unique<GroupShape>();
    for (int i = 0; i < 40; ++i)
    {
        auto* text = new TextShape;
        text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
        text->H = 5.0f + float(i % 3);
        text->Ah = i % 3;
        text->Av = TextShape::AlignBottom;
        text->Weld = weld;
        if (i % 5 == 4)
        {
            text->Bend = true;
            text->BendPX = 30.0f;
            text->BendPY = 8.0f;
        }
        text->SetText(QStringLiteral("Kerf %1 cuts, welds & bends").arg(i).repeated(1 + i % 4));
        text->SetTransform(XForm::FromTranslation(Point2(0.0f, float(i) * 10.0f)));
        group->AddChild(text, false);
    }
    return group;
}

QString OutlineText(const PathShape& path)
{
    QString out;
    for (const PathVertex& v : path.verts.list)
        out += QStringLiteral("%1 %2 %3 %4 %5 %6;").arg(v.x).arg(v.y).arg(v.outX).arg(v.outY).arg(v.inX).arg(v.inY);
    for (const PathPrim& p : path.prims.list)
        out += QStringLiteral("%1 %2 %3;").arg(p.type).arg(p.start).arg(p.end);
    return out;
}
} // namespace

class TestTextOutlines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(TextTestFonts::Register(error), qPrintable(error));
    }

    void threadsLayOutWhatOneThreadDoes_data()
    {
        QTest::addColumn<bool>("weld");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("welded") << true << false;
        QTest::newRow("not welded") << false << false;
        // The threads read the asking thread's preferences, not the
        // program's (there are none here).
        QTest::newRow("welded, view mirrored in X") << true << true;
    }
    void threadsLayOutWhatOneThreadDoes()
    {
        QFETCH(bool, weld);
        QFETCH(bool, mirrored);
        AppPrefs prefs;
        prefs.DeviceMirrorX = mirrored;
        const ScopedThreadPrefs own(&prefs);
        std::unique_ptr<GroupShape> spread = ManyTexts(weld);
        std::unique_ptr<GroupShape> alone = ManyTexts(weld);
        LayOutTextOutlines(spread.get());
        QList<Shape*> a, b;
        for (Shape* child : spread->Children())
            a.append(child);
        for (Shape* child : alone->Children())
            b.append(child);
        QCOMPARE(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
        {
            auto* laid = static_cast<TextShape*>(a.at(i));
            auto* one = static_cast<TextShape*>(b.at(i));
            // Laid out already: reading it builds nothing.
            QVERIFY(!laid->TestDirty(Shape::OutlineStale));
            QVERIFY(one->TestDirty(Shape::OutlineStale));
            const QString expected = OutlineText(*one->GetPath());
            QVERIFY(!expected.isEmpty());
            QCOMPARE(OutlineText(*laid->GetPath()), expected);
            QCOMPARE(laid->GetBounds().x, one->GetBounds().x);
        }
    }

    void textsThatReadMoreWait()
    {
        std::unique_ptr<GroupShape> group = ManyTexts(false);
        auto* variable = static_cast<TextShape*>(group->FirstChild());
        variable->Eval = 3;
        LayOutTextOutlines(group.get());
        QVERIFY(variable->TestDirty(Shape::OutlineStale));
        QVERIFY(!static_cast<TextShape*>(group->LastChild())->TestDirty(Shape::OutlineStale));
    }

    void stopLeavesTheRest()
    {
        std::unique_ptr<GroupShape> group = ManyTexts(true);
        const std::atomic<bool> stop{true};
        LayOutTextOutlines(group.get(), &stop);
        for (Shape* child : group->Children())
            QVERIFY(child->TestDirty(Shape::OutlineStale));
    }
};

QTEST_MAIN(TestTextOutlines)
#include "tst_textoutlines.moc"
