#include "models/quick_reply.h"

#include "models/map_fields.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kovra {

namespace {

QString texteOu(const QVariantMap &m, const QString &cle, const QString &defaut = {})
{
    const QVariant v = m.value(cle);
    return fields::isText(v) ? v.toString() : defaut;
}

qint64 entierOu(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v) || fields::isText(v))
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? qint64(d) : 0;
}

QStringList textes(const QVariantMap &m, const QString &cle)
{
    QStringList out;
    const QVariant v = m.value(cle);
    if (!fields::isList(v))
        return out;
    for (const QVariant &e : v.toList()) {
        if (fields::isText(e))
            out.append(e.toString());
        else if (fields::isMap(e))
            out.append(texteOu(e.toMap(), QStringLiteral("title")));
    }
    return out;
}

int nonVides(const QStringList &l)
{
    int n = 0;
    for (const QString &s : l)
        if (!s.trimmed().isEmpty())
            ++n;
    return n;
}

// Trimmed, blanks dropped, at most `garder`.
QStringList nettoyes(const QStringList &l, int garder)
{
    QStringList out;
    for (const QString &s : l) {
        if (out.size() == garder)
            break;
        const QString t = s.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

const QRegularExpression &motifVariable()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*(\\d+)\\s*\\}\\}"));
    return re;
}

} // namespace

AutoMessageContent AutoMessageContent::fromMap(const QVariantMap &m)
{
    AutoMessageContent c;
    c.text = texteOu(m, QStringLiteral("text"));
    c.mediaType = texteOu(m, QStringLiteral("mediaType"), QStringLiteral("none"));
    if (c.mediaType.isEmpty())
        c.mediaType = QStringLiteral("none");
    c.mediaUrl = texteOu(m, QStringLiteral("mediaUrl"));
    c.mimeType = texteOu(m, QStringLiteral("mimeType"));
    c.mediaSize = entierOu(m, QStringLiteral("mediaSize"));
    c.mediaDurationMs = entierOu(m, QStringLiteral("mediaDurationMs"));
    c.fileName = texteOu(m, QStringLiteral("fileName"));
    c.kind = texteOu(m, QStringLiteral("kind"), QStringLiteral("simple"));
    if (c.kind.isEmpty())
        c.kind = QStringLiteral("simple");
    c.buttons = textes(m, QStringLiteral("buttons"));
    c.listButtonLabel = texteOu(m, QStringLiteral("listButtonLabel"));
    c.listItems = textes(m, QStringLiteral("listItems"));
    return c;
}

QVariantMap AutoMessageContent::toMap() const
{
    const bool media = hasMedia();
    const QVariant nul;
    QVariantMap m;
    m.insert(QStringLiteral("text"), text.trimmed());
    m.insert(QStringLiteral("mediaType"), media ? mediaType : QStringLiteral("none"));
    m.insert(QStringLiteral("mediaUrl"), media ? QVariant(mediaUrl) : nul);
    m.insert(QStringLiteral("mimeType"), media ? QVariant(mimeType) : nul);
    m.insert(QStringLiteral("mediaSize"), media ? QVariant(mediaSize) : nul);
    m.insert(QStringLiteral("mediaDurationMs"), media ? QVariant(mediaDurationMs) : nul);
    m.insert(QStringLiteral("fileName"),
             media && mediaType == QLatin1String("document") ? QVariant(fileName) : nul);
    m.insert(QStringLiteral("kind"), kind);
    const bool boutons = kind == QLatin1String("buttons");
    const bool liste = kind == QLatin1String("list");
    m.insert(QStringLiteral("buttons"), QVariant(boutons ? nettoyes(buttons, 3) : QStringList()).toList());
    m.insert(QStringLiteral("listButtonLabel"), liste ? listButtonLabel.trimmed() : QString());
    m.insert(QStringLiteral("listItems"), QVariant(liste ? nettoyes(listItems, 10) : QStringList()).toList());
    return m;
}

bool AutoMessageContent::isValid() const
{
    const bool aDuTexte = !text.trimmed().isEmpty();
    if (kind == QLatin1String("buttons"))
        return aDuTexte && nonVides(buttons) > 0;
    if (kind == QLatin1String("list"))
        return aDuTexte && nonVides(listItems) > 0;
    return aDuTexte || hasMedia();
}

AutoMessageContent AutoMessageContent::copyWith(const QString &otherText) const
{
    AutoMessageContent c = *this;
    c.text = otherText;
    return c;
}

QString AutoMessageContent::preview() const
{
    QStringList parts;
    if (hasMedia()) {
        if (mediaType == QLatin1String("image"))
            parts.append(QStringLiteral("📷 Image"));
        else if (mediaType == QLatin1String("audio"))
            parts.append(QStringLiteral("🎤 Audio"));
        else if (mediaType == QLatin1String("video"))
            parts.append(QStringLiteral("🎬 Vidéo"));
        else
            parts.append(QStringLiteral("📄 Document"));
    }
    if (kind == QLatin1String("buttons"))
        parts.append(QStringLiteral("🔘 %1 bouton(s)").arg(nonVides(buttons)));
    else if (kind == QLatin1String("list"))
        parts.append(QStringLiteral("📋 %1 option(s)").arg(nonVides(listItems)));
    const QString t = text.trimmed();
    if (!t.isEmpty())
        parts.append(QStringLiteral("«") + t + QStringLiteral("»"));
    return parts.isEmpty() ? QStringLiteral("(vide)") : parts.join(QStringLiteral("  "));
}

QuickReply QuickReply::fromMap(const QString &id, const QVariantMap &m)
{
    QuickReply q;
    q.id = id;
    q.shortcut = texteOu(m, QStringLiteral("shortcut"));
    q.content = AutoMessageContent::fromMap(m);
    q.expand = fields::isTrue(m.value(QStringLiteral("expand")));
    q.demoPublique = fields::optionalBool(m.value(QStringLiteral("demoPublique")));
    const QVariant secteur = m.value(QStringLiteral("demoSecteur"));
    q.demoSecteur = fields::isNull(secteur) ? QString() : fields::textForm(secteur);
    return q;
}

bool QuickReply::estVideo() const
{
    return content.mediaType == QLatin1String("video") && content.hasMedia();
}

bool QuickReply::estDemoPublique() const
{
    if (!estVideo())
        return false;
    return demoPublique.value_or(shortcut.toLower().startsWith(QLatin1String("demo_")));
}

QString QuickReply::secteurAffiche() const
{
    const QString saisi = demoSecteur.trimmed();
    return saisi.isEmpty() ? secteurDeDemo(shortcut) : saisi;
}

QString secteurDeDemo(const QString &shortcut)
{
    static const QHash<QString, QString> secteurs{
        {QStringLiteral("commerce"), QStringLiteral("Commerce")},
        {QStringLiteral("boulangerie"), QStringLiteral("Boulangerie")},
        {QStringLiteral("restaurant"), QStringLiteral("Restaurant et bar")},
        {QStringLiteral("ecole"), QStringLiteral("École")},
        {QStringLiteral("sante"), QStringLiteral("Santé")},
        {QStringLiteral("hotel"), QStringLiteral("Hôtel")},
        {QStringLiteral("salon"), QStringLiteral("Salon de beauté")},
        {QStringLiteral("pressing"), QStringLiteral("Pressing")},
        {QStringLiteral("change"), QStringLiteral("Bureau de change")},
        {QStringLiteral("epargne"), QStringLiteral("Épargne et crédit")},
        {QStringLiteral("epargne_carte"), QStringLiteral("Épargne à la carte")},
        {QStringLiteral("ong"), QStringLiteral("ONG et associations")},
        {QStringLiteral("transport"), QStringLiteral("Transport")},
        {QStringLiteral("location"), QStringLiteral("Location")},
        {QStringLiteral("parking"), QStringLiteral("Parking")},
        {QStringLiteral("sport"), QStringLiteral("Salle de sport")},
        {QStringLiteral("taxes"), QStringLiteral("Collecte de taxes")},
        {QStringLiteral("abonnement"), QStringLiteral("Services au mois")},
    };
    static const QRegularExpression soulignes(QStringLiteral("_+"));
    QString cle = shortcut.trimmed().toLower();
    qsizetype debut = 0;
    while (debut < cle.size() && cle.at(debut) == QLatin1Char('/'))
        ++debut;
    cle = cle.mid(debut);
    if (cle.startsWith(QLatin1String("demo_")))
        cle = cle.mid(5);
    if (const auto it = secteurs.constFind(cle); it != secteurs.constEnd())
        return *it;
    const QString libelle = QString(cle).replace(soulignes, QStringLiteral(" ")).trimmed();
    if (libelle.isEmpty())
        return {};
    return libelle.left(1).toUpper() + libelle.mid(1);
}

int compterVariables(const QString &body)
{
    QSet<QString> vus;
    auto it = motifVariable().globalMatch(body);
    while (it.hasNext())
        vus.insert(it.next().captured(0));
    return int(vus.size());
}

QString remplirVariables(const QString &texte, const QStringList &valeurs)
{
    if (valeurs.isEmpty())
        return texte;
    QString out;
    qsizetype depuis = 0;
    auto it = motifVariable().globalMatch(texte);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += texte.mid(depuis, m.capturedStart() - depuis);
        const int n = m.captured(1).toInt();
        out += (n >= 1 && n <= valeurs.size()) ? valeurs.at(n - 1) : m.captured(0);
        depuis = m.capturedEnd();
    }
    out += texte.mid(depuis);
    return out;
}

std::optional<SlashTemplate> SlashTemplate::depuisModele(const WhatsAppTemplate &modele,
                                                         std::optional<QString> shortcut)
{
    if (!modele.approuve())
        return std::nullopt;
    SlashTemplate t;
    t.name = modele.name;
    t.language = modele.language;
    t.shortcut = std::move(shortcut);
    t.body = modele.bodyText();
    t.header = modele.headerText();
    t.footer = modele.footerText();
    t.buttons = modele.buttonLabels();
    t.variableCount = modele.variableCount();
    return t;
}

std::optional<SlashTemplate> SlashTemplate::depuisModele(const QVariantMap &modele, std::optional<QString> shortcut)
{
    try {
        return depuisModele(WhatsAppTemplate::fromMap(modele), std::move(shortcut));
    } catch (const RecordTypeError &) {
        return std::nullopt;
    }
}

} // namespace kovra
