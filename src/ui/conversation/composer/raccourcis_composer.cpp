#include "ui/conversation/composer/raccourcis_composer.h"

#include <QHash>
#include <QRegularExpression>

namespace kovra {

std::optional<QuickReply> typingShortcutIn(const QList<QuickReply> &quickReplies, const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return std::nullopt;
    for (const QuickReply &q : quickReplies)
        if (q.expand && q.shortcut.trimmed().toLower() == t)
            return q;
    return std::nullopt;
}

std::optional<QString> requeteSlash(const QString &text)
{
    static const QRegularExpression motif(QStringLiteral("^/([a-z0-9_]*)$"));
    const QRegularExpressionMatch m = motif.match(text.trimmed().toLower());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

QList<EntreeSlash> entreesSlash(const QString &query, bool peutModele, const QList<SlashTemplate> &templates,
                                const QList<QuickReply> &quickReplies)
{
    QList<EntreeSlash> out;
    if (peutModele)
        for (const SlashTemplate &t : templates)
            if (query.isEmpty() || t.shortcut.value_or(QString()).startsWith(query) ||
                t.name.toLower().contains(query))
                out.append(t);
    for (const QuickReply &q : quickReplies)
        if (query.isEmpty() || q.shortcut.startsWith(query))
            out.append(q);
    return out;
}

QString iconeContenu(const AutoMessageContent &content)
{
    if (content.kind == QLatin1String("buttons"))
        return QStringLiteral("smart_button");
    if (content.kind == QLatin1String("list"))
        return QStringLiteral("list");
    if (content.mediaType == QLatin1String("image"))
        return QStringLiteral("image");
    if (content.mediaType == QLatin1String("audio"))
        return QStringLiteral("mic");
    if (content.mediaType == QLatin1String("video"))
        return QStringLiteral("videocam");
    if (content.mediaType == QLatin1String("document"))
        return QStringLiteral("description");
    return QStringLiteral("bolt");
}

namespace {

QString extension(const QString &texte)
{
    const qsizetype point = texte.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : texte.mid(point + 1).toLower();
}

} // namespace

QString mimeForName(const QString &name)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    return table.value(extension(name), QStringLiteral("application/octet-stream"));
}

std::optional<QString> mimeDepuisChemin(const QString &path)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},   {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},    {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},    {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("m4v"), QStringLiteral("video/mp4")},    {QStringLiteral("3gp"), QStringLiteral("video/3gpp")},
        {QStringLiteral("3gpp"), QStringLiteral("video/3gpp")},  {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},   {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("aac"), QStringLiteral("audio/mp4")},    {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("opus"), QStringLiteral("audio/ogg")},   {QStringLiteral("wav"), QStringLiteral("audio/wav")},
    };
    const auto it = table.constFind(extension(path));
    return it == table.cend() ? std::nullopt : std::optional<QString>(*it);
}

QString horlogeEnregistrement(qint64 secondes)
{
    const qint64 s = qMax<qint64>(0, secondes);
    return QStringLiteral("%1:%2").arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

const QStringList &emojisComposer()
{
    static const QStringList liste = QString::fromUtf8(
                                         "🙂 😊 😁 😀 😃 😄 🤝 👍 🙏 👌 👏 💪 ✅ ❌ ⚠️ ❗ 📞 📱 💬 📩 📎 📷 🎥 🎤 💰 💵 💳 🧾 "
                                         "🛒 📦 🚚 🏬 📍 🗓️ ⏰ ⌛ 🔁 🔎 📝 📊 😉 😍 🥰 😅 😂 🤔 😐 😔 ❤️ 🔥 ⭐ 🎉 🎁 ☀️ 🌙 💡")
                                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return liste;
}

} // namespace kovra
