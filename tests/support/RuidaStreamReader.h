/*
 * Splits a job stream into commands by looking up how many argument bytes each opcode takes, and
 * follows the head through it. Read walks the bytes once; each complete command goes through
 * Apply, which updates the position and layer and files travel as cuts or moves, and is then kept
 * for Find. Malformed input is noted in a problem list while reading goes on where it can, so the
 * results gathered so far stay available after a failed read. The static value decoders serve both
 * Apply and callers that inspect a command's arguments.
 */
#pragma once

// Reads a plain Ruida job stream from the job command table alone: every
// command with the length of its arguments, the head position through the
// absolute and relative moves and cuts (micrometres), the cut segments, and
// the values of the commands tests look at. A byte that starts no known
// command, an argument byte with bit 7 set or a stream cut short is a
// problem. The model decides the two forms that differ: the C1 and C0
// power commands of the RDC658XG (model 11).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// The result fields are public and filled by Read. Lengths must be exact: one wrong count shifts
// the start of the commands after it, which then tend to show up as stray bytes or unknown
// commands.
class RuidaStreamReader
{
public:
    // Held in 64 bits, so adding relative steps to a 32-bit absolute position does not overflow.
    struct Point
    {
        qint64 x = 0;
        qint64 y = 0;
        bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    };
    // One travel from the position before the command to the one after it. A move to the same
    // place is kept too, as a segment of zero length.
    struct Segment
    {
        Point from;
        Point to;
        qint32 layer = -1; // the CA 02 layer in force
    };
    struct Command
    {
        // One byte for moves, cuts and other plain opcodes, two where a sub-code belongs to the
        // command.
        QByteArray code; // the opcode bytes
        QByteArray args;
        // Index of the first opcode byte in the stream given to Read.
        qsizetype offset = 0;
    };

    // The model is compared with 11 and nothing else, so other numbers all read alike.
    explicit RuidaStreamReader(qint32 model = 5) : m_model(model) {}

    // True when no problem was found, which includes an empty stream. The lists are cleared first,
    // but `position` and `layer` carry over from an earlier call on the same reader.
    bool Read(const QByteArray& s)
    {
        commands.clear();
        cuts.clear();
        moves.clear();
        problems.clear();
        qsizetype i = 0;
        // True until the first CA 22 command; it decides the length of C1 commands.
        bool layerTable = true;
        while (i < s.size())
        {
            const quint8 op = quint8(s[i]);
            // Opcodes have bit 7 set and argument bytes do not, so a byte without it here belongs
            // to no command. Skipping just that byte lets the reader pick up again at the next
            // opcode.
            if (!(op & 0x80))
            {
                problems.append(
                    QStringLiteral("stray byte %1 at %2").arg(op, 2, 16, QLatin1Char('0')).arg(i));
                ++i;
                continue;
            }
            // Reads as 0 at the end of the stream, which avoids an access past it. A lone E7 there
            // looks like E7 00, but its two opcode bytes no longer fit and it is reported as cut
            // short.
            const quint8 sub = i + 1 < s.size() ? quint8(s[i + 1]) : 0;
            int codeLength = 1;
            // Stays -1 for a command the table does not know. Otherwise it counts the bytes after
            // the opcode bytes.
            int args = -1;
            switch (op)
            {
            case 0x88:
            case 0xA8:
                args = 10;
                break;
            case 0x89:
            case 0xA9:
                args = 4;
                break;
            case 0x8A:
            case 0x8B:
            case 0xAA:
            case 0xAB:
                args = 2;
                break;
            case 0xC7:
            case 0xC2:
            case 0xC3:
                args = 2;
                break;
            case 0xC0:
                // Direct power; the RDC658XG names the laser in a sub-code.
                if (m_model == 11)
                {
                    // Both forms have two argument bytes, but here the sub-code makes the command
                    // four bytes long instead of three.
                    codeLength = 2;
                    args = 2;
                }
                else
                {
                    args = 2;
                }
                break;
            case 0xF0:
            case 0xEB:
            case 0xD7:
                args = 0;
                break;
            case 0x80:
                codeLength = 2;
                args = (sub == 0x03 || sub == 0x0B || sub == 0x04 || sub == 0x0C) ? 5 : -1;
                break;
            // Whatever byte follows counts as the sub-code, so no D8 pair is reported as unknown.
            case 0xD8:
                codeLength = 2;
                args = 0;
                break;
            case 0xE6:
                codeLength = 2;
                args = sub == 0x01 ? 0 : -1;
                break;
            case 0xEA:
                codeLength = 2;
                args = sub == 0x00 ? 0 : -1;
                break;
            case 0xE5:
                codeLength = 2;
                args = sub == 0x05 ? 5 : -1;
                break;
            case 0xDA:
                codeLength = 2;
                args = sub == 0x01 ? 12 : -1; // address, two values
                break;
            case 0xF1:
                codeLength = 2;
                args = sub == 0x03 ? 10 : (sub <= 0x04 ? 1 : -1);
                break;
            case 0xF2:
                codeLength = 2;
                args = FormF2(sub);
                break;
            case 0xE7:
                codeLength = 2;
                args = FormE7(sub);
                break;
            case 0xC9:
                codeLength = 2;
                args = sub == 0x04 ? 6 : (sub == 0x02 || sub == 0x03) ? 5 : sub == 0x06 ? 6 : -1;
                break;
            case 0xC6:
                codeLength = 2;
                args = FormC6(sub);
                break;
            case 0xC1:
                codeLength = 2;
                // C1 carries three argument bytes up to the first CA 22 and two after it, whatever
                // the model.
                args = layerTable ? 3 : 2;
                break;
            case 0xCA:
                codeLength = 2;
                args = sub == 0x06                                   ? 6
                       : sub == 0x41                                 ? 2
                       : sub == 0x30                                 ? 2
                       : (sub <= 0x03 || sub == 0x22 || sub == 0x10) ? 1
                                                                     : -1;
                break;
            default:
                args = -1;
                break;
            }
            if (args < 0)
            {
                problems.append(QStringLiteral("unknown command %1 %2 at %3")
                                    .arg(op, 2, 16, QLatin1Char('0'))
                                    .arg(sub, 2, 16, QLatin1Char('0'))
                                    .arg(i));
                // Only the opcode is skipped, so one unknown command can leave several problems:
                // E6 02 gives an unknown command at 0 and a stray byte at 1.
                ++i;
                continue;
            }
            // A command that ends exactly at the end of the stream still fits. One that does not
            // ends the reading and is neither applied nor recorded.
            if (i + codeLength + args > s.size())
            {
                problems.append(QStringLiteral("command at %1 cut short").arg(i));
                break;
            }
            Command c{s.mid(i, codeLength), s.mid(i + codeLength, args), i};
            for (char b : std::as_const(c.args))
            {
                // Each bad byte is reported with the offset of its command, not its own. The
                // command is still applied, as the decoders mask bit 7 away.
                if (quint8(b) & 0x80)
                    problems.append(QStringLiteral("argument byte with bit 7 at %1").arg(i));
            }
            // Takes effect from the next command on; CA 22 itself has one argument byte either
            // way.
            if (op == 0xCA && sub == 0x22)
                layerTable = false;
            Apply(c);
            commands.append(c);
            i += codeLength + args;
        }
        return problems.isEmpty();
    }

    // Joins five 7-bit groups, highest first. The top three of the 35 bits fall out of the 32-bit
    // value, which is then read as signed: 00 00 00 07 68 is 7 * 128 + 104 = 1000, and five bytes
    // of 7F give -1. The caller makes sure that five bytes exist from `at` on.
    static qint64 Value35(const QByteArray& b, int at)
    {
        quint32 v = 0;
        for (int k = 0; k < 5; ++k)
            v = (v << 7) | (quint8(b[at + k]) & 0x7F);
        return qint32(v);
    }
    // Two 7-bit groups with bit 13 as the sign, so the range is -8192 to 8191: 00 64 is 100, and
    // 7F 1C is 16284 - 16384 = -100.
    static qint64 Signed14(const QByteArray& b, int at)
    {
        const int v = ((quint8(b[at]) & 0x7F) << 7) | (quint8(b[at + 1]) & 0x7F);
        return (v & 0x2000) ? v - 0x4000 : v;
    }
    // The same two groups without a sign, 0 to 16383: 7F 1C is 16284 here.
    static qint64 Value14(const QByteArray& b, int at)
    {
        return ((quint8(b[at]) & 0x7F) << 7) | (quint8(b[at + 1]) & 0x7F);
    }

    // Commands whose opcode bytes start with `code`.
    QList<Command> Find(const QByteArray& code) const
    {
        // The prefix may reach into the arguments: CA 02 03 finds the selections of layer 3, while
        // CA alone finds all CA commands. Copies come back in stream order, and an empty prefix
        // matches every command.
        QList<Command> found;
        for (const Command& c : commands)
            if (c.code.startsWith(code) || (c.code + c.args).startsWith(code))
                found.append(c);
        return found;
    }

    QList<Command> commands;
    QList<Segment> cuts;
    QList<Segment> moves;
    QStringList problems;
    // Starts at 0, 0 and holds the end of the last move or cut applied.
    Point position;
    // -1 until the first CA 02 command.
    qint32 layer = -1;

private:
    // Argument bytes after E7 and its sub-code, or -1 for an unknown sub-code, which Read reports.
    // FormF2 and FormC6 work the same way.
    static int FormE7(quint8 sub)
    {
        switch (sub)
        {
        case 0x00:
            return 0;
        case 0x06:
        case 0x03:
        case 0x07:
        case 0x50:
        case 0x51:
        case 0x13:
        case 0x17:
        case 0x23:
        case 0x37:
            return 10;
        case 0x09:
            return 5;
        case 0x38:
        case 0x05:
        case 0x60:
        case 0x24:
            return 1;
        case 0x04:
        case 0x08:
            return 14;
        case 0x52:
        case 0x53:
        case 0x61:
        case 0x62:
            return 11;
        case 0x54:
        case 0x55:
            return 6;
        case 0x11:
            // The long blocks need their full length here; otherwise their contents would be
            // scanned as commands.
            return 1008;
        case 0x12:
            return 860;
        default:
            return -1;
        }
    }
    static int FormF2(quint8 sub)
    {
        switch (sub)
        {
        case 0x00:
        case 0x01:
        case 0x07:
            return 1;
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x06:
            return 10;
        case 0x05:
            return 14;
        default:
            return -1;
        }
    }
    static int FormC6(quint8 sub)
    {
        switch (sub)
        {
        case 0x31:
        case 0x32:
        case 0x41:
        case 0x42:
            return 3;
        case 0x60:
            return 7;
        case 0x01:
        case 0x02:
        case 0x21:
        case 0x22:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x50:
        case 0x51:
            return 2;
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
            return 5;
        default:
            return -1;
        }
    }

    // Read passes only complete commands, so the argument bytes the decoders index here exist.
    void Apply(const Command& c)
    {
        const quint8 op = quint8(c.code[0]);
        Point to = position;
        bool cut = false;
        bool travel = true;
        switch (op)
        {
        case 0x88:
        case 0xA8:
            to = {Value35(c.args, 0), Value35(c.args, 5)};
            break;
        case 0x89:
        case 0xA9:
            // From 1000, 2000 the arguments 00 64 7F 1C lead to 1100, 1900.
            to = {position.x + Signed14(c.args, 0), position.y + Signed14(c.args, 2)};
            break;
        case 0x8A:
        case 0xAA:
            // Single-axis forms change one coordinate; the other keeps its value from the copy of
            // `position`.
            to.x = position.x + Signed14(c.args, 0);
            break;
        case 0x8B:
        case 0xAB:
            to.y = position.y + Signed14(c.args, 0);
            break;
        default:
            travel = false;
            break;
        }
        // The opcode test comes first because one-byte commands have no code[1].
        if (op == 0xCA && quint8(c.code[1]) == 0x02)
            layer = quint8(c.args[0]);
        if (!travel)
            return;
        // Only the eight travel opcodes get this far: 88 to 8B are moves, A8 to AB cuts.
        cut = op >= 0xA8;
        (cut ? cuts : moves).append({position, to, layer});
        // Set after the segment is stored, since the segment starts at the old position and the
        // next relative step counts from the new one.
        position = to;
    }

    qint32 m_model;
};
