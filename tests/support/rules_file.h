#pragma once
// Reads a hosted service's rules file well enough to hold it beside the code
// that enforces the same rules: its version, whether its braces, brackets and
// parentheses close, its match blocks (full path, operations their allow
// statements name) and how a path pattern of the rules language matches a
// concrete path. Its conditions are not evaluated: the tests run their cases
// against the code and check here that each has its block.
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kovra::test::rules {

struct Block
{
    QString path;            // the full path: the enclosing blocks' paths, then its own
    QStringList operations;  // as the allow statements name them (read, get, list, write, create, update, delete)
    bool holdsMatches = false;
    int line = 0;
};

struct RulesFile
{
    QString version;
    QList<Block> blocks;
    QStringList faults; // each with its line
};

namespace detail {

inline bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace detail

// Parses the text of a rules file. Comments and strings are skipped wherever
// braces are counted.
inline RulesFile parse(const QString &text)
{
    enum class Frame { Service, Match, Other };
    struct Open
    {
        Frame frame;
        QChar closer;
        int block; // index in blocks for a Match
        int line;
    };
    RulesFile out;
    QList<Open> stack;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto fault = [&out, &line](const QString &what) {
        out.faults << QStringLiteral("ligne %1 : %2").arg(line).arg(what);
    };
    const auto skipSpace = [&] {
        while (i < n) {
            if (text.at(i) == QLatin1Char('\n')) {
                ++line;
                ++i;
            } else if (text.at(i).isSpace()) {
                ++i;
            } else if (text.mid(i, 2) == QLatin1String("//")) {
                while (i < n && text.at(i) != QLatin1Char('\n'))
                    ++i;
            } else if (text.mid(i, 2) == QLatin1String("/*")) {
                i += 2;
                while (i < n && text.mid(i, 2) != QLatin1String("*/")) {
                    if (text.at(i) == QLatin1Char('\n'))
                        ++line;
                    ++i;
                }
                i += 2;
            } else {
                return;
            }
        }
    };
    const auto word = [&]() -> QString {
        const qsizetype from = i;
        while (i < n && detail::isIdentChar(text.at(i)))
            ++i;
        return text.mid(from, i - from);
    };
    const auto currentPath = [&]() -> QString {
        for (qsizetype k = stack.size() - 1; k >= 0; --k)
            if (stack.at(k).frame == Frame::Match)
                return out.blocks.at(stack.at(k).block).path;
        return QString();
    };
    const auto insideMatch = [&] { return !stack.isEmpty() && stack.last().frame == Frame::Match; };

    // rules_version = '2';
    skipSpace();
    static const QRegularExpression versionLine(QStringLiteral("^rules_version\\s*=\\s*'([^']*)'\\s*;"));
    const auto v = versionLine.match(text.mid(i));
    if (v.hasMatch()) {
        out.version = v.captured(1);
        i += v.capturedLength(0);
    } else {
        fault(QStringLiteral("la première instruction doit être rules_version = '2';"));
    }

    Frame nextFrame = Frame::Other;
    int nextBlock = -1;
    while (true) {
        skipSpace();
        if (i >= n)
            break;
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n && text.at(i) != c) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
                else if (text.at(i) == QLatin1Char('\n')) {
                    fault(QStringLiteral("chaîne non fermée"));
                    ++line;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('{') || c == QLatin1Char('(') || c == QLatin1Char('[')) {
            const QChar closer = c == QLatin1Char('{') ? QLatin1Char('}') : c == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
            const Frame frame = c == QLatin1Char('{') ? nextFrame : Frame::Other;
            stack.append(Open{frame, closer, frame == Frame::Match ? nextBlock : -1, line});
            if (c == QLatin1Char('{')) {
                nextFrame = Frame::Other;
                nextBlock = -1;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('}') || c == QLatin1Char(')') || c == QLatin1Char(']')) {
            if (stack.isEmpty() || stack.last().closer != c)
                fault(QStringLiteral("« %1 » ne ferme rien").arg(c));
            else
                stack.removeLast();
            ++i;
            continue;
        }
        if (!detail::isIdentChar(c)) {
            ++i;
            continue;
        }
        const QString w = word();
        if (w == QLatin1String("service")) {
            nextFrame = Frame::Service;
        } else if (w == QLatin1String("match")) {
            skipSpace();
            const qsizetype from = i;
            while (i < n && !text.at(i).isSpace())
                ++i;
            const QString own = text.mid(from, i - from);
            skipSpace();
            if (i >= n || text.at(i) != QLatin1Char('{') || !own.startsWith(QLatin1Char('/'))) {
                fault(QStringLiteral("match sans chemin ni bloc"));
                continue;
            }
            if (!stack.isEmpty() && stack.last().frame == Frame::Match)
                out.blocks[stack.last().block].holdsMatches = true;
            else if (stack.isEmpty() || stack.last().frame != Frame::Service)
                fault(QStringLiteral("match hors d'un service ou d'un autre match"));
            out.blocks.append(Block{currentPath() + own, {}, false, line});
            nextFrame = Frame::Match;
            nextBlock = int(out.blocks.size() - 1);
        } else if (w == QLatin1String("allow")) {
            if (!insideMatch()) {
                fault(QStringLiteral("allow hors d'un match"));
                continue;
            }
            const qsizetype from = i;
            while (i < n && text.at(i) != QLatin1Char(':') && text.at(i) != QLatin1Char(';'))
                ++i;
            const QStringList ops = text.mid(from, i - from).split(QLatin1Char(','), Qt::SkipEmptyParts);
            static const QStringList known = {QStringLiteral("read"),   QStringLiteral("get"),
                                              QStringLiteral("list"),   QStringLiteral("write"),
                                              QStringLiteral("create"), QStringLiteral("update"),
                                              QStringLiteral("delete")};
            Block &block = out.blocks[stack.last().block];
            for (const QString &op : ops) {
                const QString o = op.trimmed();
                if (!known.contains(o))
                    fault(QStringLiteral("opération inconnue « %1 »").arg(o));
                block.operations << o;
            }
            if (ops.isEmpty())
                fault(QStringLiteral("allow sans opération"));
            if (i < n && text.at(i) == QLatin1Char(':')) {
                ++i;
                skipSpace();
                if (word() != QLatin1String("if"))
                    fault(QStringLiteral("allow … : doit être suivi de if"));
            }
        }
    }
    for (const Open &open : stack)
        out.faults << QStringLiteral("ligne %1 : « %2 » jamais fermé").arg(open.line).arg(open.closer);
    return out;
}

inline RulesFile read(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        RulesFile out;
        out.faults << QStringLiteral("%1 illisible : %2").arg(filePath, file.errorString());
        return out;
    }
    return parse(QString::fromUtf8(file.readAll()));
}

// "{t}" -> "{}", "{reste=**}" -> "{**}": two patterns are the same whatever
// their wildcards are called.
inline QString normalised(const QString &pattern)
{
    static const QRegularExpression rest(QStringLiteral("\\{[^}=]*=\\*\\*\\}"));
    static const QRegularExpression one(QStringLiteral("\\{[^}=*]*\\}"));
    QString s = pattern;
    s.replace(rest, QStringLiteral("{**}"));
    s.replace(one, QStringLiteral("{}"));
    return s;
}

// Whether the pattern of a match (version 2: "{x}" one segment, "{x=**}" as
// the last segment zero or more) matches a concrete path. A concrete segment
// written "{...}" stands for any document id: only a wildcard matches it.
inline bool matches(const QString &pattern, const QString &path)
{
    const QStringList p = normalised(pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList s = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < p.size(); ++k) {
        if (p.at(k) == QLatin1String("{**}"))
            return k == p.size() - 1;
        if (k >= s.size())
            return false;
        if (p.at(k) == QLatin1String("{}"))
            continue;
        if (p.at(k) != s.at(k))
            return false;
    }
    return p.size() == s.size();
}

// Whether the block's allow statements name the operation, or the kind that
// holds it (read: get and list; write: create, update and delete).
inline bool grants(const Block &block, const QString &operation)
{
    const QString kind = operation == QLatin1String("get") || operation == QLatin1String("list")
                             ? QStringLiteral("read")
                             : QStringLiteral("write");
    return block.operations.contains(operation) || block.operations.contains(kind);
}

// The path without the service's root ("/databases/{database}/documents").
inline QString below(const QString &root, const QString &path)
{
    return path.startsWith(root) ? path.mid(root.size()) : path;
}

} // namespace kovra::test::rules
