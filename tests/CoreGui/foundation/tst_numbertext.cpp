/*
 * Holds the number writers and readers to exact agreement with references: a slow search for the
 * fewest digits, Qt's own conversions, strtod and a plain decimal reader. Values that were read
 * are compared as bit patterns, so the sign of a zero counts. The bulk tests derive each input
 * from its index or a fixed seed, so the same inputs come up in each run. Their checks return an
 * empty string for success and a message otherwise, which lets worker threads run them while the
 * QtTest macros stay on the test's own thread.
 */
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/projectfile/ProjectXml.h"

#include <QByteArrayView>
#include <QRandomGenerator>
#include <QString>
#include <QtTest>

#include <cfloat>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The project writer's float text as it was first written, kept as the
// reference: every precision from 1 to 8 tried with a to_chars and a
// from_chars, then laid out like %.8g.
int ReferenceFloat8(float value, char* out)
{
    // The caller's buffer must hold 32 bytes: to_chars may fill 31, and the last is kept for the
    // terminator.
    char* const last = out + 31;
    auto finish = [out](std::to_chars_result r)
    {
        *r.ptr = '\0';
        return int(r.ptr - out);
    };
    // Infinities and NaN have no digits to search for, and NaN would never compare equal to what
    // was read back, so they go straight to to_chars.
    if (!std::isfinite(value))
        return finish(std::to_chars(out, last, value, std::chars_format::general, 8));
    int digits = 8;
    char scientific[32];
    int exponent = 0;
    // Precision p means p significant digits, hence p - 1 decimals in scientific form. For 0.1f
    // the first try, 1e-01, already reads back, so one digit is enough; a third needs all eight.
    for (int p = 1; p <= 8; ++p)
    {
        const auto r = std::to_chars(scientific, scientific + sizeof scientific - 1, value,
                                     std::chars_format::scientific, p - 1);
        *r.ptr = '\0';
        // from_chars leaves its target alone when the result is out of range, so the zero stands
        // for a miss. The largest float at four digits is 3.403e+38, which is too large for a
        // float; back stays 0 and the search goes on.
        float back = 0.0f;
        std::from_chars(scientific, r.ptr, back);
        const char* e = std::find(scientific, r.ptr, 'e');
        // The exponent comes from the rounded text, so a carry into the next power of ten is
        // already counted. atoi takes the sign and the leading zero, as in +08.
        exponent = e < r.ptr ? std::atoi(e + 1) : 0;
        // Some floats need nine digits to read back, so the eighth is accepted without a match.
        if (back == value || p == 8)
        {
            digits = p;
            break;
        }
    }
    // These are the bounds of %.8g: 1e-4 is still written as 0.0001 and 1e-5 as 1e-05, while 1e8
    // gets an exponent. They use 8 and not the digits found, or 50, with its one digit, would
    // become 5e+01.
    if (exponent < -4 || exponent >= 8)
        return finish(std::to_chars(out, last, value, std::chars_format::general, digits));
    // The decimals are what remains of the digits after the whole part: 25.4 has three digits and
    // exponent 1, so one decimal. For a million, one digit and exponent 6 give -6, which is raised
    // to 0.
    const auto r =
        std::to_chars(out, last, value, std::chars_format::fixed, std::max(0, digits - 1 - exponent));
    int n = finish(r);
    // Zeros are dropped only behind a decimal point; without this test 50 would shrink to 5.
    if (std::find(out, out + n, '.') < out + n)
    {
        while (n > 0 && out[n - 1] == '0')
            --n;
        if (n > 0 && out[n - 1] == '.')
            --n;
        out[n] = '\0';
    }
    return n;
}

// The compact-text number reader as it was first written, kept as the
// reference.
double ReferenceParseDecimal(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // The sign stays out of the span given to from_chars, which does not accept a leading plus. A
    // second sign, as in --1, leaves no digits and the result is 0.
    const char* start = p;
    qsizetype digits = 0;
    while (p < end && *p >= '0' && *p <= '9')
    {
        ++p;
        ++digits;
    }
    if (p < end && *p == '.')
    {
        ++p;
        while (p < end && *p >= '0' && *p <= '9')
        {
            ++p;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers and a
    // lone point is not.
    if (digits == 0)
        return 0.0;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        // The exponent is looked at through q, and p moves only once a digit is found. "1e+"
        // therefore reads as 1, with the rest left over.
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q < end && *q >= '0' && *q <= '9')
        {
            while (q < end && *q >= '0' && *q <= '9')
                ++q;
            p = q;
        }
    }
    double value = 0.0;
    // A value beyond the double range, such as 1e400, gives 0 here. This return comes before the
    // sign is applied, so -1e400 gives plain 0, not -0.
    if (std::from_chars(start, p, value, std::chars_format::general).ec != std::errc())
        return 0.0;
    // Negating at the end keeps the sign of a zero: "-0" gives -0.0.
    return negative ? -value : value;
}

// One value's bits, so that NaN equals NaN and 0 differs from -0.
template <typename T> auto Bits(T v)
{
    // All NaNs collapse to one pattern, whatever their sign or payload, so a comparison can't tell
    // nan from -nan. Everything else keeps its exact bits.
    if constexpr (sizeof(T) == 4)
        return std::isnan(v) ? 0x7fc00000u : std::bit_cast<quint32>(v);
    else
        return std::isnan(v) ? 0x7ff8000000000000ull : std::bit_cast<quint64>(v);
}

// The floats a writer meets at edges: zeros, the smallest and largest
// values, every power of ten with its neighbours, and values of exactly 8
// significant digits.
std::vector<float> EdgeFloats()
{
    std::vector<float> v = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::epsilon(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN()};
    for (int e = -45; e <= 38; ++e)
    {
        const float p = std::pow(10.0f, float(e));
        // At the top exponents the scaled products overflow to infinity in float arithmetic, which
        // simply adds more infinities to the list.
        for (float x : {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity()),
                        9.9999999f * p, 9.99999f * p, 0.5f * p, 1.5f * p, 12345678.0f * p / 1e7f,
                        99999999.0f * p / 1e7f})
        {
            v.push_back(x);
            v.push_back(-x);
        }
    }
    // Counting up the bit pattern from 0 steps through multiples of the smallest denormal.
    for (quint32 bits = 0; bits < 20000; ++bits)
        v.push_back(std::bit_cast<float>(bits)); // denormals
    return v;
}

// Runs `check(i)` for i in [0, count) on several threads; the first failure
// message, empty when every check passed.
template <typename F> QString ParallelCheck(qint64 count, F check)
{
    // hardware_concurrency may return 0 when the number is unknown; the clamp then leaves one
    // worker, so the checks still run.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::mutex lock;
    QString failure;
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                // Worker t takes every threads-th index: with 8 workers, number 3 checks 3, 11, 19
                // and so on, so no index is shared or left out. The relaxed flag is only a hint to
                // stop early; the message itself is guarded by the mutex. The check runs on
                // several threads at once and must not change shared state.
                for (qint64 i = t; i < count && !failed.load(std::memory_order_relaxed); i += threads)
                {
                    QString message = check(i);
                    if (!message.isEmpty())
                    {
                        const std::lock_guard guard(lock);
                        // The message kept is that of the first worker to get the lock, which need
                        // not be the lowest failing index.
                        if (failure.isEmpty())
                            failure = message;
                        failed = true;
                    }
                }
            });
    // The workers hold references to the locals above, so all must end before the function
    // returns; joining also makes the message readable without the lock.
    for (std::thread& w : workers)
        w.join();
    return failure;
}

// Random texts of the characters numbers are made of, with the words and
// white space Qt's readers know.
quint64 Mix(quint64 i);

QByteArray RandomNumberText(quint64 seed)
{
    // Pieces of several characters make words and edge exponents likely: "1e" followed by "309" is
    // already past the double range.
    static const char* const pieces[] = {"0",  "1",  "5",  "9",   "00",  ".",   "+",   "-",   "e",       "E",
                                         " ",  "\t", "\n", "inf", "INF", "nan", "NaN", "iNf", "in",      "na",
                                         "e+", "e-", "38", "39",  "308", "309", "324", "46",  "45",      "x",
                                         ",",  "1e", "\v", "\f",  "\r",  "f",   "d",   "_",   "Infinity"};
    QByteArray text;
    quint64 bits = Mix(seed);
    const int n = 1 + int(bits % 7);
    for (int i = 0; i < n; ++i)
    {
        // Each pick mixes the previous bits again, so the whole text follows from the seed alone.
        // There are 1 to 7 pieces, so the text is never empty.
        bits = Mix(bits);
        text += pieces[bits % std::size(pieces)];
    }
    return text;
}

// A well-mixed 64-bit number for index i (splitmix64): cheap enough to
// give each of ten million checks its own.
quint64 Mix(quint64 i)
{
    // Shifts, xors and multiplications alone would map 0 to 0; the added constant prevents that
    // for index 0. Overflow wraps, as the type is unsigned, and no state is kept, so threads can
    // call this freely.
    quint64 z = i + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

QString Describe(const QByteArray& text)
{
    // Percent encoding makes white space and control characters visible in a failure message: a
    // tab shows as %09.
    return QString::fromLatin1(text.toPercentEncoding());
}
} // namespace

// A slot with a _data function runs once for each of its rows. The slots share no members, and
// those that call strtod set the locale themselves, so each can be run alone.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void shortestLayout_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // The forms of the project file: %g with the fewest digits that
        // read back, at most 8.
        QTest::newRow("zero") << 0.0f << "0";
        QTest::newRow("negative zero") << -0.0f << "-0";
        QTest::newRow("one tenth") << 0.1f << "0.1";
        QTest::newRow("inch") << 25.4f << "25.4";
        QTest::newRow("fifty") << 50.0f << "50";
        QTest::newRow("million") << 1e6f << "1000000";
        QTest::newRow("below 1e-4") << 1e-5f << "1e-05";
        QTest::newRow("1e-4 is plain") << 1e-4f << "0.0001";
        QTest::newRow("8 digits plain") << 12345678.0f << "12345678";
        QTest::newRow("1e8 has an exponent") << 1e8f << "1e+08";
        QTest::newRow("9 digits cut to 8") << 123456792.0f << "1.2345679e+08";
        QTest::newRow("third") << (1.0f / 3.0f) << "0.33333334";
        QTest::newRow("negative") << -2.5f << "-2.5";
        QTest::newRow("largest") << std::numeric_limits<float>::max() << "3.4028235e+38";
        // The value is about 1.4e-45, but the single digit 1 already reads back to it, as no other
        // float is nearer.
        QTest::newRow("smallest denormal") << std::numeric_limits<float>::denorm_min() << "1e-45";
        // Seven digits, 8.892386e+07, read back to this float, yet the plain layout has no
        // decimals to drop and writes the whole number in full.
        QTest::newRow("whole number wider than its digits") << 88923856.0f << "88923856";
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << "inf";
        QTest::newRow("negative infinity") << -std::numeric_limits<float>::infinity() << "-inf";
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << "nan";
    }
    void shortestLayout()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        char out[NumberText::Capacity];
        const int n = NumberText::WriteShortest(value, 8, out);
        QCOMPARE(QString::fromLatin1(out, n), text);
        // The returned length leaves out the terminator, which must still be there.
        QCOMPARE(int(std::strlen(out)), n);
    }

    // Ten million floats written byte for byte as the first writer wrote
    // them: the edges, random bit patterns over the whole range, and values
    // of a drawing (a few decimals, some millimetres to metres).
    void shortestMatchesFirstWriter()
    {
        const std::vector<float> edges = EdgeFloats();
        const qint64 total = 10'000'000;
        const QString failure =
            ParallelCheck(total,
                          [&edges](qint64 i)
                          {
                              float value;
                              // The edges come first, one per index, and only the indices after
                              // them give generated values.
                              if (i < qint64(edges.size()))
                                  value = edges[size_t(i)];
                              else
                              {
                                  const quint64 m = Mix(quint64(i));
                                  const quint32 r = quint32(m);
                                  // Even indices take the low 32 bits as a float, so NaN and
                                  // infinity can come up. Odd ones take a whole number from
                                  // -1000000 to 1000000 and divide it by a power of ten from 1 to
                                  // 1000000: 254 over 10 gives 25.4. The power comes from the high
                                  // half of m, apart from the bits used for the number.
                                  if (i % 2 == 0)
                                      value = std::bit_cast<float>(r);
                                  else
                                      value = float(int(r % 2000001) - 1000000) /
                                              float(std::pow(10.0, double((m >> 32) % 7)));
                              }
                              char expected[32];
                              char actual[NumberText::Capacity];
                              const int ne = ReferenceFloat8(value, expected);
                              const int na = NumberText::WriteShortest(value, 8, actual);
                              // The lengths are compared first, so memcmp looks only at bytes both
                              // writers produced.
                              if (ne == na && std::memcmp(expected, actual, size_t(na)) == 0)
                                  return QString();
                              return QStringLiteral("bits %1: expected %2, got %3")
                                  .arg(std::bit_cast<quint32>(value), 8, 16, QLatin1Char('0'))
                                  .arg(QString::fromLatin1(expected, ne), QString::fromLatin1(actual, na));
                          });
        // The verdict is given here because QVERIFY2 leaves its function with a plain return,
        // which does not fit a lambda that returns a QString.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Option records write 6 rounded digits as QString::number did.
    void roundedMatchesQt()
    {
        const std::vector<float> edges = EdgeFloats();
        const QString failure =
            ParallelCheck(1'000'000,
                          [&edges](qint64 i)
                          {
                              // With the xor, Mix receives other inputs than in the ten million
                              // checks above, so the generated values form a different series.
                              const quint32 r = quint32(Mix(quint64(i) ^ 0x5a5a5a5aull));
                              // The decimals here are thousandths between -100 and 100: 25400
                              // becomes 25.4.
                              const float value = i < qint64(edges.size()) ? edges[size_t(i)]
                                                  : i % 2 == 0             ? std::bit_cast<float>(r)
                                                               : float(int(r % 200001) - 100000) / 1000.0f;
                              // Both sides get the float widened to double, which is exact, so a
                              // difference can only come from the writing.
                              const QString expected = QString::number(double(value), 'g', 6);
                              char out[NumberText::Capacity];
                              const QString actual =
                                  QString::fromLatin1(out, NumberText::WriteRounded(double(value), 6, out));
                              return expected == actual ? QString()
                                                        : QStringLiteral("%1: expected %2, got %3")
                                                              .arg(double(value), 0, 'g', 9)
                                                              .arg(expected, actual);
                          });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Texts from the readers' tests and the fuzz seeds: each reader takes
    // them exactly as the Qt call it replaces.
    void readersMatchQt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint32>("seed"); // not 0: that many random decimals from it instead
        // Several texts sit in pairs around a limit. 3.4028235e38 still rounds to the largest
        // float and 3.4028236e38 lies beyond it; 7e-46 is just under half the smallest float
        // denormal and 8e-46 just over. The text also serves as the row's name.
        for (const char* t :
             {"0",
              "-0",
              "+0",
              "1",
              "25.4",
              "-12.5",
              "+.5",
              ".5",
              "5.",
              "1e38",
              "-1e38",
              "1e39",
              "3.4028235e38",
              "3.4028236e38",
              "1e-45",
              "1e-46",
              "7e-46",
              "8e-46",
              "1e-310",
              "2e-324",
              "1e308",
              "1e309",
              "1e400",
              "1e-400",
              "0e999999",
              "999999999",
              "1e",
              "1e+",
              "e5",
              "1E5",
              "1e05",
              "1e+05",
              "1.5e-3",
              "1..2",
              "1.2.3",
              "1e5e3",
              "1e5.5",
              "--1",
              "+-1",
              "-",
              "+",
              ".",
              "",
              " ",
              "  -1.5e-3\n",
              "\t12",
              "12 ",
              "1,5",
              "1,000",
              "0x10",
              "00012",
              "nan",
              "NaN",
              "NAN",
              "+nan",
              "-nan",
              "inf",
              "INF",
              "Inf",
              "+inf",
              "-inf",
              "infinity",
              "nan(ind)",
              "12px",
              "50%",
              "1.25mm",
              "0.0000000000000000000000000000000000000000000000000000000000000000001e60",
              "123456789012345678901234567890",
              "179769313486231570000000000000000000000000000000000000000000000"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "00"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "00"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"})
            QTest::newRow(t) << QByteArray(t);
        // In UTF-8 this space is two bytes, so the byte reader meets other input than the two
        // string readers.
        QTest::newRow("non-ASCII space") << QString(QChar(0x00a0) + QStringLiteral("12")).toUtf8();
        QTest::newRow("non-ASCII digit") << QString(QChar(0x0661)).toUtf8();
        // The literal is split because "\03" would be a single octal escape. The size is given
        // because a QByteArray made from the pointer alone would end at the NUL.
        QTest::newRow("embedded NUL") << QByteArray("12\0"
                                                    "3",
                                                    4);
    }
    void readersMatchQt()
    {
        QFETCH(QByteArray, text);
        const QString s = QString::fromUtf8(text);
        bool okQt = false, okOurs = false;
        const float fQt = QStringView(s).toFloat(&okQt);
        const float fOurs = NumberText::QtFloat(s, &okOurs);
        QCOMPARE(okOurs, okQt);
        // The value is compared even when ok is false, so what a reader returns for a bad text
        // must match Qt too.
        QCOMPARE(Bits(fOurs), Bits(fQt));
        const double dQt = QStringView(s).toDouble(&okQt);
        const double dOurs = NumberText::QtDouble(QStringView(s), &okOurs);
        QCOMPARE(okOurs, okQt);
        QCOMPARE(Bits(dOurs), Bits(dQt));
        const double bQt = QByteArrayView(text).toDouble(&okQt);
        const double bOurs = NumberText::QtDouble(QByteArrayView(text), &okOurs);
        QCOMPARE(okOurs, okQt);
        QCOMPARE(Bits(bOurs), Bits(bQt));
    }

    // Random texts of number characters, words and white space.
    void randomTextsMatchQt()
    {
        const QString failure =
            ParallelCheck(300'000,
                          [](qint64 i) -> QString
                          {
                              const QByteArray text = RandomNumberText(quint64(i));
                              // All the pieces are ASCII, so the string and the bytes hold the
                              // same characters and one text serves all three readers.
                              const QString s = QString::fromLatin1(text);
                              bool okQt = false, okOurs = false;
                              const float fQt = QStringView(s).toFloat(&okQt);
                              const float fOurs = NumberText::QtFloat(s, &okOurs);
                              if (okQt != okOurs || Bits(fQt) != Bits(fOurs))
                                  return QStringLiteral("toFloat of %1").arg(Describe(text));
                              const double dQt = QStringView(s).toDouble(&okQt);
                              const double dOurs = NumberText::QtDouble(QStringView(s), &okOurs);
                              if (okQt != okOurs || Bits(dQt) != Bits(dOurs))
                                  return QStringLiteral("toDouble of %1").arg(Describe(text));
                              const double bQt = QByteArrayView(text).toDouble(&okQt);
                              const double bOurs = NumberText::QtDouble(QByteArrayView(text), &okOurs);
                              if (okQt != okOurs || Bits(bQt) != Bits(bOurs))
                                  return QStringLiteral("byte toDouble of %1").arg(Describe(text));
                              return QString();
                          });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The G-code reader took a run of number characters only when strtod
    // read all of it, in the C locale; the compact-text reader took the
    // leading decimal of its token.
    void decimalMatchesStrtodAndFirstReader()
    {
        // strtod takes its decimal point from the locale; under one with a comma it would stop at
        // the point in 25.4.
        std::setlocale(LC_NUMERIC, "C");
        QRandomGenerator rng(31);
        // Without x, n or i in the alphabet, the hexadecimal numbers, inf and nan that strtod also
        // knows can't come up.
        static const char alphabet[] = "0123456789.+-eE ";
        for (int i = 0; i < 200'000; ++i)
        {
            char text[24];
            const int n = 1 + int(rng.bounded(12));
            // The - 1 leaves out the literal's own terminator, which would otherwise cut some
            // texts short.
            for (int k = 0; k < n; ++k)
                text[k] = alphabet[rng.bounded(quint32(sizeof alphabet - 1))];
            text[n] = '\0';
            const QByteArray shown(text, n);

            const double first = ReferenceParseDecimal(text, text + n);
            QCOMPARE(Bits(ParseDecimal(text, text + n)), Bits(first));

            // ParseDecimal has been checked by now, so only the strtod half is skipped. strtod
            // passes over leading white space and would count " 1" as read to its end.
            if (std::strpbrk(text, " E"))
                continue; // the G-code run has neither
            char* end = nullptr;
            const double c = std::strtod(text, &end);
            // When strtod finds no number it sets end to the start, and as the text has at least
            // one character, whole is then false.
            const bool whole = end == text + n;
            double ours = 0.0;
            // The test is against NoNumber, not for Ok, because a number outside the double range
            // is still a number and its value is compared as well.
            const bool read =
                NumberText::ReadDecimal(text, text + n, ours) != NumberText::ReadStatus::NoNumber;
            QVERIFY2(read == whole, shown.constData());
            if (whole)
                QVERIFY2(Bits(ours) == Bits(c), shown.constData());
        }
        for (const char* t : {"1e400", "-1e400", "1e-400", "-1e-400", "2.5e-324", "1.e5", "+.5e-3"})
        {
            char* end = nullptr;
            const double c = std::strtod(t, &end);
            double ours = 0.0;
            QVERIFY(NumberText::ReadDecimal(t, t + std::strlen(t), ours) != NumberText::ReadStatus::NoNumber);
            QVERIFY2(Bits(ours) == Bits(c), t);
        }
    }

    // Well-formed decimals of up to 20 digits, points anywhere, leading
    // zeros and exponents near the edges of exact reading: each read as
    // strtod reads it, and the prefix reader takes as much as the scanner.
    void wellFormedDecimalsMatchStrtod_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint32>("seed"); // not 0: that many random decimals from it instead
        // The first pair is 2^53 and the next whole number, which a double can't hold and which
        // rounds back to 2^53. 1e22 is the last power of ten a double holds exactly, 1e23 the
        // first it doesn't.
        for (const char* t :
             {"9007199254740992", "9007199254740993", "-9007199254740993e-3", "1e22", "1e23", "3e-22", "3e-23",
              "123456789012345678e-22", "1234567890123456789", "12345678901234567890", "0.0000000000000000000000001",
              "00000000000000000000000012.5", "99999999999999999999", "-0", "-0.0e5", "5.", ".5", "+.5e-3", "1e",
              "1e+", "1e-", "12e-22x", "4.9e-324", "1.7976931348623157e308", "8.0000005", "0.30000001192092896",
              "1e0000000000000000000000000000000000000022", "0e999999999"})
            QTest::newRow(t) << QByteArray(t) << 0u;
        // Rows of random decimals, a few thousand each.
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::addRow("random %u", seed) << QByteArray() << seed;
    }
    void wellFormedDecimalsMatchStrtod()
    {
        QFETCH(QByteArray, text);
        QFETCH(quint32, seed);
        std::setlocale(LC_NUMERIC, "C");
        auto check = [](const QByteArray& t) -> QString
        {
            const char* begin = t.constData();
            const char* end = begin + t.size();
            char* stop = nullptr;
            const double c = std::strtod(begin, &stop);
            const qsizetype scanned = NumberText::ScanDecimal(begin, end);
            double ours = 0.0;
            const NumberText::ReadStatus whole = NumberText::ReadDecimal(begin, end, ours);
            // The whole reader may succeed only when the scanner covers the full text. For
            // "12e-22x" the scanner takes 6 of 7 characters, so the whole reader has to refuse
            // while the prefix reader takes 6.
            if ((whole != NumberText::ReadStatus::NoNumber) != (scanned == t.size()))
                return QStringLiteral("whole reading of %1").arg(QString::fromLatin1(t));
            double prefix = 0.0;
            NumberText::ReadStatus status = NumberText::ReadStatus::NoNumber;
            if (NumberText::ReadDecimalPrefix(begin, end, prefix, status) != scanned)
                return QStringLiteral("prefix length of %1").arg(QString::fromLatin1(t));
            // strtod reads "1e" as 1 as the scanner does; beyond the double
            // range the readers give their own answers.
            if (scanned > 0 && stop == begin + scanned && std::isfinite(c) && (c == 0.0 || std::fabs(c) >= DBL_MIN))
            {
                if (status != NumberText::ReadStatus::Ok || Bits(prefix) != Bits(c))
                    return QStringLiteral("value of %1").arg(QString::fromLatin1(t));
                // The whole reader's value counts only when it had to accept the text; otherwise
                // just the prefix is compared.
                if (scanned == t.size() && Bits(ours) != Bits(c))
                    return QStringLiteral("whole value of %1").arg(QString::fromLatin1(t));
            }
            if (Bits(ParseDecimal(begin, end)) != Bits(ReferenceParseDecimal(begin, end)))
                return QStringLiteral("compact reading of %1").arg(QString::fromLatin1(t));
            return QString();
        };
        if (seed == 0)
        {
            const QString failure = check(text);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        // Each row seeds its own generator, so a failing row gives the same texts when it is run
        // alone.
        QRandomGenerator rng(seed);
        for (int i = 0; i < 5000; ++i)
        {
            QByteArray t;
            if (rng.bounded(3) == 0)
                t += rng.bounded(2) ? '-' : '+';
            const int leading = rng.bounded(4) == 0 ? int(rng.bounded(6)) : 0;
            t += QByteArray(leading, '0');
            const int digits = 1 + int(rng.bounded(20));
            // The range is -1 to digits. Neither end matches a k in the loop, so both give a text
            // without a point, while 0 puts the point first, as in .5.
            const int point = int(rng.bounded(quint32(digits + 2))) - 1; // -1: none
            for (int k = 0; k < digits; ++k)
            {
                if (k == point)
                    t += '.';
                t += char('0' + rng.bounded(10));
            }
            if (rng.bounded(2))
            {
                t += rng.bounded(2) ? 'e' : 'E';
                if (rng.bounded(2))
                    t += rng.bounded(2) ? '-' : '+';
                // Exponents stay at 44 or below either way, so with at most 20 digits a value that
                // isn't zero lies roughly between 1e-64 and 1e64. That is well inside the normal
                // range, so the range condition in the check does not exclude it.
                t += QByteArray::number(rng.bounded(45));
            }
            const QString failure = check(t);
            // A failure ends this row only; rows with other seeds still run.
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
