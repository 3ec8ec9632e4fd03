/*
 * Pins down how AppVersion turns text into numbers, orders two versions, describes the running
 * build and forms the address of the release data. Qt Test calls a slot once for each row added by
 * the slot of the same name ending in _data, and QFETCH picks up the columns by name and type, so
 * both sides must agree on them. Channels travel through the tables as plain ints from 0 for Dev
 * to 5 for Release. The slots share no state, so they can run in any order.
 */
#include "CoreGui/foundation/AppVersion.h"

#include <QtTest>

// Lets an AppVersion travel inside a QVariant, which the columns of compare_data() rely on. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(AppVersion)

namespace
{
// Fills the fields directly instead of going through the parser, so an ordering failure cannot
// come from parsing and a row can hold values such as a major of -1.
AppVersion Make(int major, int minor, int patch, int channel, double build)
{
    AppVersion v;
    v.major = major;
    v.minor = minor;
    v.patch = patch;
    v.channel = channel;
    v.build = build;
    v.valid = true;
    return v;
}
} // namespace

class TestAppVersion : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("channel");
        QTest::addColumn<double>("build");
        // The leading zero of the patch is dropped, so 03 reads as 3. With no channel or build in
        // the text, the result is Release (5) and build 0.
        QTest::newRow("this build") << "2.0.03" << 2 << 0 << 3 << 5 << 0.0;
        QTest::newRow("beta with build") << "1.9.10-Beta-2" << 1 << 9 << 10 << 3 << 2.0;
        // The build digits may follow the channel name directly: RC3 gives channel 4 and build 3.
        QTest::newRow("rc glued build") << "2.1.0-RC3" << 2 << 1 << 0 << 4 << 3.0;
        QTest::newRow("release named") << "2.1.0-Release" << 2 << 1 << 0 << 5 << 0.0;
        QTest::newRow("dev") << "3.0.0-Dev-15" << 3 << 0 << 0 << 0 << 15.0;
        QTest::newRow("nightly") << "3.0.0-Nightly" << 3 << 0 << 0 << 1 << 0.0;
        QTest::newRow("alpha") << "3.0.0-Alpha1" << 3 << 0 << 0 << 2 << 1.0;
        // No word boundary between the patch digits and the channel.
        QTest::newRow("no boundary") << "2.1.0RC3" << 0 << 0 << 0 << 5 << 0.0;
        // Channel names are case-sensitive.
        QTest::newRow("lower case channel") << "2.1.0-beta" << 2 << 1 << 0 << 5 << 0.0;
        // The dots match any character.
        QTest::newRow("underscores") << "2_0_3" << 2 << 0 << 3 << 5 << 0.0;
        // Text without a version leaves the three numbers at 0 and falls back to Release.
        QTest::newRow("no match") << "abc" << 0 << 0 << 0 << 5 << 0.0;
        QTest::newRow("empty") << "" << 0 << 0 << 0 << 5 << 0.0;
        // The match may start inside the text. 2.4.1-Beta is taken, and the later 3.0.0 supplies
        // neither numbers nor a build.
        QTest::newRow("first match in text") << "Kerfwerks 2.4.1-Beta 3.0.0" << 2 << 4 << 1 << 3 << 0.0;
        // Only a hyphen may stand between the numbers and the channel.
        QTest::newRow("space before channel") << "2.0.3 RC" << 2 << 0 << 3 << 5 << 0.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(int, channel);
        QFETCH(double, build);
        const AppVersion v(text);
        QCOMPARE(v.text, text);
        QCOMPARE(v.major, major);
        QCOMPARE(v.minor, minor);
        QCOMPARE(v.patch, patch);
        QCOMPARE(v.channel, channel);
        QCOMPARE(v.build, build);
        // Holds for every row, the unmatched and empty ones included, so valid does not tell
        // whether a version was found.
        QVERIFY(v.valid);
    }

    void channelMap()
    {
        const QMap<QString, int>& m = ReleaseChannelMap();
        // QMap returns its keys in ascending order, so this list is alphabetical and not in
        // channel order.
        QCOMPARE(m.keys(), (QStringList{"Alpha", "Beta", "Dev", "Nightly", "RC", "Release"}));
        QCOMPARE(m.value("Dev"), int(ReleaseChannel_Dev));
        QCOMPARE(m.value("Nightly"), 1);
        QCOMPARE(m.value("Alpha"), 2);
        QCOMPARE(m.value("Beta"), 3);
        QCOMPARE(m.value("RC"), 4);
        QCOMPARE(m.value("Release"), int(ReleaseChannel_Release));
    }

    void compare_data()
    {
        QTest::addColumn<AppVersion>("a");
        QTest::addColumn<AppVersion>("b");
        QTest::addColumn<int>("order"); // -1 a < b, 0 equal, 1 a > b
        QTest::newRow("beta before release") << Make(2, 0, 3, 3, 0) << Make(2, 0, 3, 5, 0) << -1;
        QTest::newRow("build 1 after build 0") << Make(2, 0, 3, 5, 1) << Make(2, 0, 3, 5, 0) << 1;
        QTest::newRow("equal") << Make(2, 0, 3, 5, 0) << Make(2, 0, 3, 5, 0) << 0;
        QTest::newRow("major wins over all") << Make(3, 0, 0, 0, 0) << Make(2, 9, 9, 5, 9) << 1;
        QTest::newRow("minor") << Make(2, 1, 0, 5, 0) << Make(2, 0, 9, 5, 0) << 1;
        // The patch decides before channel and build: a Release with build 9 still sorts below a
        // Dev of the next patch.
        QTest::newRow("patch") << Make(2, 0, 2, 5, 9) << Make(2, 0, 3, 0, 0) << -1;
        // Builds compare as numbers, so 2.5 is above 2.25.
        QTest::newRow("fractional build") << Make(1, 0, 0, 4, 2.5) << Make(1, 0, 0, 4, 2.25) << 1;
        QTest::newRow("signed fields") << Make(-1, 0, 0, 5, 0) << Make(0, 0, 0, 5, 0) << -1;
    }
    void compare()
    {
        QFETCH(AppVersion, a);
        QFETCH(AppVersion, b);
        QFETCH(int, order);
        QCOMPARE(a == b, order == 0);
        QCOMPARE(a < b, order < 0);
        QCOMPARE(a > b, order > 0);
        // The operands are swapped here, so < and > have to mirror each other.
        QCOMPARE(b<a, order> 0);
        QCOMPARE(b > a, order < 0);
    }

    void compareIgnoresTextAndValid()
    {
        AppVersion a(QStringLiteral("2.0.3"));
        // Parses to the same numbers as 2.0.3, since Release is also the default channel; only
        // text and valid differ.
        AppVersion b(QStringLiteral("2_0_03-Release"));
        b.valid = false;
        QVERIFY(a == b);
        QVERIFY(!(a < b) && !(a > b));
        QVERIFY(AppVersion("2.0.3-Beta") < AppVersion("2.0.3"));
        QVERIFY(AppVersion("2.0.3-Release-1") > AppVersion("2.0.3"));
    }

    void currentBuild()
    {
        QCOMPARE(AppVersion::VersionText(), QString("2.0.03"));
        QCOMPARE(AppVersion::ChannelName(), QString("Release"));
        QVERIFY(AppVersion::NameSuffix().isEmpty());
        const QString hash = AppVersion::BuildHash();
        // A build without a hash passes too; otherwise exactly seven lower-case hex digits are
        // required.
        QVERIFY2(hash.isEmpty() || QRegularExpression("^[0-9a-f]{7}$").match(hash).hasMatch(),
                 qPrintable(hash));

        const AppVersion v = AppVersion::Current();
        QCOMPARE(v.text, QString("2.0.03"));
        QCOMPARE(v.major, 2);
        QCOMPARE(v.minor, 0);
        QCOMPARE(v.patch, 3);
        QCOMPARE(v.channel, int(ReleaseChannel_Release));
        QCOMPARE(v.build, 0.0);
        QVERIFY(v.valid);
    }

    void releaseDataUrl_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "https://files.example.test"
                               << "https://files.example.test/Kerfwerks/cv_private/Release.json";
        // One slash joins endpoint and path, whether or not the endpoint already ends in one.
        QTest::newRow("trailing slash") << "https://files.example.test/"
                                        << "https://files.example.test/Kerfwerks/cv_private/Release.json";
        // Escapes in the endpoint are not argument markers.
        QTest::newRow("escaped endpoint")
            << "https://files.example.test/a%2Fb%1"
            << "https://files.example.test/a%2Fb%1/Kerfwerks/cv_private/Release.json";
    }
    void releaseDataUrl()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, url);
        QCOMPARE(AppVersion::ReleaseDataUrl(endpoint), url);
    }

    void defaultEndpointIsHttps()
    {
        const QUrl url(AppVersion::ReleaseDataUrl(AppVersion::DefaultReleaseEndpoint()));
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QString("https"));
        QVERIFY(url.path().endsWith("/Kerfwerks/cv_private/Release.json"));
    }
};

QTEST_GUILESS_MAIN(TestAppVersion)
#include "tst_appversion.moc"
