#pragma once

// An independent reader of G-code text for the tests, written from the
// G-code rules (not from the program's writers): it follows the motion mode
// (G0/G1, modal), the distance mode (G90/G91) and the units (G20/G21), and
// integrates X, Y, Z and A words into machine positions in millimetres.
// Comments (";" to the end of the line, "( ... )") are skipped. Lines whose
// G code takes axis words as data (G4, G10, G28, G92) do not move.

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

struct GCodeWord
{
    char letter = 0;
    std::optional<double> value;
    QList<double> extra; // further values after ':' (power clusters)
};

struct GCodeMove
{
    bool rapid = false;
    double fromX = 0.0, fromY = 0.0;
    double x = 0.0, y = 0.0, z = 0.0, a = 0.0;
    double feed = 0.0;     // last F word, in units per minute as written
    QList<double> s;       // S values of the line (more than one: a cluster)
    double sInForce = 0.0; // spindle value in force after the line
    int line = 0;          // 1-based
};

class GCodeReader
{
public:
    double x = 0.0, y = 0.0, z = 0.0, a = 0.0;
    bool relative = false;
    bool inches = false;
    int motion = -1;
    double feed = 0.0;
    double s = 0.0;
    QList<GCodeMove> moves;
    QStringList problems; // text the reader could not parse
    int lines = 0;

    void Read(const QByteArray& text)
    {
        const QList<QByteArray> all = text.split('\n');
        for (qsizetype i = 0; i < all.size(); ++i)
        {
            // A final newline leaves an empty piece that is no line.
            if (i + 1 == all.size() && all[i].isEmpty())
                break;
            ++lines;
            ReadLine(all[i]);
        }
    }

    static QList<GCodeWord> Words(const QByteArray& raw, QStringList* problems = nullptr)
    {
        QList<GCodeWord> words;
        QByteArray line = StripComments(raw);
        qsizetype i = 0;
        auto skipSpace = [&]()
        {
            while (i < line.size() && std::isspace(uchar(line[i])))
                ++i;
        };
        while (true)
        {
            skipSpace();
            if (i >= line.size())
                break;
            const char c = line[i];
            if (!std::isalpha(uchar(c)))
            {
                if (problems)
                    problems->append(QString::fromLatin1(raw));
                break;
            }
            GCodeWord w;
            w.letter = char(std::toupper(uchar(c)));
            ++i;
            auto number = [&]() -> std::optional<double>
            {
                const qsizetype start = i;
                if (i < line.size() && (line[i] == '-' || line[i] == '+'))
                    ++i;
                bool digits = false;
                while (i < line.size() && (std::isdigit(uchar(line[i])) || line[i] == '.'))
                {
                    digits = digits || std::isdigit(uchar(line[i]));
                    ++i;
                }
                if (!digits)
                {
                    i = start;
                    return std::nullopt;
                }
                return std::strtod(line.mid(start, i - start).constData(), nullptr);
            };
            w.value = number();
            while (w.value && i < line.size() && line[i] == ':')
            {
                ++i;
                const std::optional<double> more = number();
                if (!more)
                    break;
                w.extra.append(*more);
            }
            words.append(w);
        }
        return words;
    }

private:
    static QByteArray StripComments(const QByteArray& raw)
    {
        QByteArray out;
        bool paren = false;
        for (char c : raw)
        {
            if (paren)
            {
                paren = c != ')';
                continue;
            }
            if (c == ';')
                break;
            if (c == '(')
            {
                paren = true;
                continue;
            }
            if (c != '\r')
                out.append(c);
        }
        return out;
    }

    void ReadLine(const QByteArray& raw)
    {
        const QList<GCodeWord> words = Words(raw, &problems);
        bool dataLine = false;
        std::optional<double> nx, ny, nz, na;
        QList<double> sValues;
        for (const GCodeWord& w : words)
        {
            if (w.letter == 'G' && w.value)
            {
                const double g = *w.value;
                if (g == 0.0 || g == 1.0)
                    motion = int(g);
                else if (g == 90.0)
                    relative = false;
                else if (g == 91.0)
                    relative = true;
                else if (g == 20.0)
                    inches = true;
                else if (g == 21.0)
                    inches = false;
                else if (g == 4.0 || g == 10.0 || g == 92.0 || std::floor(g) == 28.0)
                    dataLine = true;
            }
            else if (w.letter == 'X' && w.value)
                nx = w.value;
            else if (w.letter == 'Y' && w.value)
                ny = w.value;
            else if (w.letter == 'Z' && w.value)
                nz = w.value;
            else if (w.letter == 'A' && w.value)
                na = w.value;
            else if (w.letter == 'F' && w.value)
                feed = *w.value;
            else if (w.letter == 'S' && w.value)
            {
                sValues.append(*w.value);
                sValues.append(w.extra);
                s = *w.value;
            }
        }
        if (dataLine || (!nx && !ny && !nz && !na))
            return;
        const double unit = inches ? 25.4 : 1.0;
        GCodeMove m;
        m.fromX = x;
        m.fromY = y;
        auto apply = [&](double& axis, const std::optional<double>& v, double scale)
        {
            if (v)
                axis = relative ? axis + *v * scale : *v * scale;
        };
        apply(x, nx, unit);
        apply(y, ny, unit);
        apply(z, nz, unit);
        apply(a, na, 1.0); // rotary units are not lengths
        m.rapid = motion == 0;
        m.x = x;
        m.y = y;
        m.z = z;
        m.a = a;
        m.feed = feed;
        m.s = sValues;
        m.sInForce = s;
        m.line = lines;
        moves.append(m);
    }
};

// The bytes a sender puts on the wire for a job's text: every line but the
// comments, trimmed, with its newline.
inline qint64 SentBytes(const QByteArray& text)
{
    qint64 bytes = 0;
    for (const QByteArray& line : text.split('\n'))
    {
        const QByteArray sent = line.trimmed();
        if (!sent.isEmpty() && !sent.startsWith(';'))
            bytes += sent.size() + 1;
    }
    return bytes;
}
