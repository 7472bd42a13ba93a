#pragma once
// The pure rules of the composer: which quick reply a typed text expands
// into, which rows the "/" panel lists, the MIME types of picked files, the
// recording clock and the icon of a pending content. No widget, no I/O.
#include "models/quick_reply.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace kovra {

// The quick reply whose shortcut the whole text is (trimmed, lower case),
// among those whose expand flag is set; the first in list order.
std::optional<QuickReply> typingShortcutIn(const QList<QuickReply> &quickReplies, const QString &text);

// The "/" query of a text: the lower-case characters after a lone leading
// "/" (possibly empty); none when the text is not such a query.
std::optional<QString> requeteSlash(const QString &text);

// One row of the "/" panel.
using EntreeSlash = std::variant<SlashTemplate, QuickReply>;

// Templates first (only with the template right), then quick replies.
QList<EntreeSlash> entreesSlash(const QString &query, bool peutModele, const QList<SlashTemplate> &templates,
                                const QList<QuickReply> &quickReplies);

// The glyph name of a content's icon (buttons, list, then by media type; a
// lightning bolt without media).
QString iconeContenu(const AutoMessageContent &content);

// The type a file is sent with, from its name.
QString mimeForName(const QString &name);
// The type that chooses the size limit, from a path; none when unknown.
std::optional<QString> mimeDepuisChemin(const QString &path);

// The recording clock: minutes within the hour and seconds, two digits each.
QString horlogeEnregistrement(qint64 secondes);

// The 56 emoji of the panel, in order.
const QStringList &emojisComposer();

} // namespace kovra
