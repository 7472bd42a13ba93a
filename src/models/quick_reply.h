#pragma once
// The workspace's saved replies as the composer reaches them through a
// shortcut, and the approved WhatsApp templates as the composer lists them.
//
// `AutoMessageContent` is the rich content a quick reply carries (text,
// media by address, buttons or list); `QuickReply` is one document of
// tenants/<t>/quickReplies, which a video reply may also offer as a public
// demonstration labelled with a business sector; `SlashTemplate` is an
// approved template reduced to what the composer sends. Pure records: no I/O.
#include "models/whatsapp_template.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct AutoMessageContent
{
    QString text;
    QString mediaType = QStringLiteral("none"); // image, audio, video, document or none
    QString mediaUrl;
    QString mimeType;
    qint64 mediaSize = 0;
    qint64 mediaDurationMs = 0;
    QString fileName;
    QString kind = QStringLiteral("simple"); // simple, buttons or list
    QStringList buttons;
    QString listButtonLabel;
    QStringList listItems;

    // Reads the content's own keys of a stored map; a key of the wrong kind
    // reads as missing (a quick reply is never dropped for one bad field).
    static AutoMessageContent fromMap(const QVariantMap &m);
    // The stored form: the text trimmed; the media fields null without
    // media (the file name also for anything but a document); the buttons
    // (3 at most) and the items (10 at most) trimmed, blanks dropped, and
    // empty unless the kind uses them; the menu label only for a list.
    QVariantMap toMap() const;

    bool hasMedia() const { return mediaType != QLatin1String("none") && !mediaUrl.isEmpty(); }
    bool isSimple() const { return kind == QLatin1String("simple"); }
    bool isValid() const;
    AutoMessageContent copyWith(const QString &otherText) const;
    // One line: the media kind, the buttons or options counted, the text
    // between « and »; "(vide)" when nothing.
    QString preview() const;
};

struct QuickReply
{
    QString id;
    QString shortcut;
    AutoMessageContent content;
    bool expand = false;
    std::optional<bool> demoPublique;
    QString demoSecteur;

    static QuickReply fromMap(const QString &id, const QVariantMap &m);

    // Only fills the composer's field; any other reply also leaves its
    // content pending.
    bool isPlainText() const { return content.isSimple() && !content.hasMedia(); }
    QString preview() const { return content.preview(); }

    // A video that can be played (media type "video" with an address).
    bool estVideo() const;
    // Only a video: the stored flag when there is one, else whether the
    // shortcut starts with "demo_".
    bool estDemoPublique() const;
    // The typed sector label, else the one the shortcut names.
    QString secteurAffiche() const;
};

// The business sector a demonstration shortcut names: "/demo_boulangerie"
// gives "Boulangerie" (a known sector's own label), "demo_cafe__du_coin"
// gives "Cafe du coin" (underscores as spaces, first letter upper case),
// "demo_" alone gives "".
QString secteurDeDemo(const QString &shortcut);

struct SlashTemplate
{
    QString name;
    QString language;
    int variableCount = 0;
    QString body;
    std::optional<QString> shortcut;
    std::optional<QString> header;
    std::optional<QString> footer;
    QStringList buttons;

    // From a template as the "listTemplates" function gives it ("name",
    // "language", "status", "components"); none unless its status, in upper
    // case, is "APPROVED".
    static std::optional<SlashTemplate> depuisModele(const QVariantMap &modele, std::optional<QString> shortcut);
    static std::optional<SlashTemplate> depuisModele(const WhatsAppTemplate &modele, std::optional<QString> shortcut);
};

// The number of distinct placeholders of a body ("{{1}}", "{{ 2 }}"...),
// compared as written: "{{1}}" and "{{ 1 }}" count twice.
int compterVariables(const QString &body);
// Replaces "{{1}}", "{{2}}"... (spaces allowed inside) by the values in
// order; the text unchanged when no values are given.
QString remplirVariables(const QString &texte, const QStringList &valeurs);

} // namespace kovra
