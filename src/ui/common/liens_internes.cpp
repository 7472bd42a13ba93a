#include "ui/common/liens_internes.h"

#include "utils/app_config.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace kovra {

namespace {

LiensReconnus &enVigueur()
{
    static LiensReconnus reconnus = LiensReconnus::application();
    return reconnus;
}

const QString kPonctuationFinale = QStringLiteral(".,;:!?");

} // namespace

LiensReconnus LiensReconnus::application()
{
    LiensReconnus r;
    for (const QString &d : qEnvironmentVariable("KOVRA_MAKER_DOMAINS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        r.domaines.append(d.trimmed().toLower());
    r.projectId = BackendConfig::load().projectId.trimmed().toLower();
    return r;
}

const LiensReconnus &liensReconnus()
{
    return enVigueur();
}

void setLiensReconnus(const LiensReconnus &reconnus)
{
    enVigueur() = reconnus;
}

bool lienInterne(const QString &url, const LiensReconnus &r)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != QLatin1String("https"))
        return false;
    const QString hote = u.host().toLower();
    if (hote.isEmpty())
        return false;
    for (const QString &d : r.domaines)
        if (!d.isEmpty() && (hote == d || hote.endsWith(QLatin1Char('.') + d)))
            return true;
    if (r.projectId.isEmpty())
        return false;
    if (hote.endsWith(QLatin1Char('-') + r.projectId + QStringLiteral(".cloudfunctions.net")))
        return true;
    if (hote == r.projectId + QStringLiteral(".web.app") || hote == r.projectId + QStringLiteral(".firebaseapp.com"))
        return true;
    return hote == QLatin1String("firebasestorage.googleapis.com")
           && u.path().startsWith(QStringLiteral("/v0/b/") + r.projectId);
}

QList<MorceauTexte> decouperLiens(const QString &texte, const LiensReconnus &reconnus)
{
    static const QRegularExpression motif(QStringLiteral("https?://[^\\s<>()\"]+"));
    QList<MorceauTexte> morceaux;
    qsizetype reprise = 0;
    auto it = motif.globalMatch(texte);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString candidat = m.captured();
        while (!candidat.isEmpty() && kPonctuationFinale.contains(candidat.back()))
            candidat.chop(1);
        if (!lienInterne(candidat, reconnus))
            continue;
        if (m.capturedStart() > reprise)
            morceaux.append({texte.mid(reprise, m.capturedStart() - reprise), false});
        morceaux.append({candidat, true});
        reprise = m.capturedStart() + candidat.size();
    }
    if (reprise < texte.size())
        morceaux.append({texte.mid(reprise), false});
    return morceaux;
}

TexteAvecLiensInternes::TexteAvecLiensInternes(const QString &texte, double taillePx, double interligne,
                                               QWidget *parent)
    : QLabel(parent), taillePx_(taillePx), interligne_(interligne)
{
    setObjectName(QStringLiteral("texteAvecLiensInternes"));
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(this, &QLabel::linkActivated, this, [this](const QString &url) {
        QDesktopServices::openUrl(QUrl(url));
        Q_EMIT lienOuvert(url);
    });
    setTexte(texte);
}

void TexteAvecLiensInternes::setTexte(const QString &texte)
{
    texte_ = texte;
    reconstruire();
}

void TexteAvecLiensInternes::reconstruire()
{
    QString html = QStringLiteral("<div style=\"font-size:%1px; line-height:%2%; white-space:pre-wrap;\">")
                       .arg(taillePx_)
                       .arg(qRound(interligne_ * 100));
    const QString couleur = palette().color(QPalette::Link).name();
    for (const MorceauTexte &m : decouperLiens(texte_)) {
        const QString echappe = m.texte.toHtmlEscaped();
        if (m.lien)
            html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline;\">%3</a>")
                        .arg(m.texte.toHtmlEscaped(), couleur, echappe);
        else
            html += echappe;
    }
    html += QStringLiteral("</div>");
    setText(html);
}

} // namespace kovra
