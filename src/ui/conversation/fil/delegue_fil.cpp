#include "ui/conversation/fil/delegue_fil.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/utils/size_duration_format.h"
#include "ui/utils/time_format.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace kovra {

namespace {

constexpr int kMargeCote = 14;
constexpr int kMargeVerticale = 3;
constexpr int kPadH = 10;
constexpr int kPadV = 6;
constexpr int kHauteurPied = 16;
constexpr int kHauteurCitation = 44;
constexpr int kLargeurMedia = 240;

int hauteurMedia(MessageType t)
{
    switch (t) {
    case MessageType::image:
    case MessageType::video:
        return 150;
    case MessageType::audio:
    case MessageType::document:
        return 44;
    default:
        return 0;
    }
}

bool avecMedia(const Message &m)
{
    return hauteurMedia(m.type) > 0;
}

// The words shown in the bubble: the caption of a photo or video, the text otherwise.
QString texteAffiche(const Message &m)
{
    if (m.type == MessageType::image || m.type == MessageType::video || m.type == MessageType::document)
        return m.caption.value_or(QString()).trimmed();
    return m.text;
}

QString iconeStatut(MessageStatus s)
{
    switch (s) {
    case MessageStatus::queued:
    case MessageStatus::pending:
        return QStringLiteral("schedule");
    case MessageStatus::sent:
        return QStringLiteral("done");
    case MessageStatus::delivered:
    case MessageStatus::read:
        return QStringLiteral("done_all");
    case MessageStatus::failed:
        return QStringLiteral("error_outline");
    }
    return {};
}

} // namespace

DelegueFil::DelegueFil(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QFont DelegueFil::policeTexte() const
{
    QFont f = QApplication::font();
    f.setPixelSize(14);
    return f;
}

QFont DelegueFil::policePetite() const
{
    QFont f = QApplication::font();
    f.setPixelSize(11);
    return f;
}

DelegueFil::Geometrie DelegueFil::calculer(int largeurLigne, const ModeleFil &modele, const Message &m) const
{
    Geometrie g;
    const int largeurMax = std::max(120, std::min(kLargeurMaxBulle, int(largeurLigne * 0.75)) - 2 * kPadH);
    const QString texte = texteAffiche(m);
    const QFontMetrics fm(policeTexte());
    const QRect texteMesure = texte.isEmpty()
                                  ? QRect()
                                  : fm.boundingRect(QRect(0, 0, largeurMax, 100000),
                                                    Qt::TextWordWrap, texte);
    const bool citation = modele.citation(m).has_value();
    int largeur = std::max(texteMesure.width(), 64);
    if (avecMedia(m)) {
        // A document's name reads better on a wider tile than a photo needs.
        const int voulue = m.type == MessageType::document ? 320 : kLargeurMedia;
        largeur = std::max(largeur, std::min(voulue, largeurMax));
    }
    if (citation)
        largeur = std::max(largeur, std::min(220, largeurMax));
    int y = kPadV;
    if (citation) {
        g.citation = QRect(kPadH, y, largeur, kHauteurCitation);
        y += kHauteurCitation + 4;
    }
    if (avecMedia(m)) {
        g.media = QRect(kPadH, y, largeur, hauteurMedia(m.type));
        y += g.media.height() + 4;
    }
    if (!texte.isEmpty()) {
        g.texte = QRect(kPadH, y, largeur, texteMesure.height());
        y += texteMesure.height();
    }
    g.pied = QRect(kPadH, y, largeur, kHauteurPied);
    y += kHauteurPied + kPadV;
    g.bulle = QRect(0, 0, largeur + 2 * kPadH, y);
    return g;
}

DelegueFil::Geometrie DelegueFil::geometrie(const QRect &ligne, const ModeleFil &modele, const Message &m) const
{
    Geometrie g = calculer(ligne.width(), modele, m);
    const int x = m.isOutgoing() ? ligne.right() - kMargeCote - g.bulle.width() + 1 : ligne.left() + kMargeCote;
    const QPoint o(x, ligne.top() + kMargeVerticale);
    g.bulle.translate(o);
    g.citation.translate(o);
    g.media.translate(o);
    g.texte.translate(o);
    g.pied.translate(o);
    return g;
}

QSize DelegueFil::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *modele = qobject_cast<const ModeleFil *>(index.model());
    const int largeur = option.rect.width() > 0 ? option.rect.width() : 600;
    switch (modele->genre(index.row())) {
    case ModeleFil::Genre::chargement:
        return {largeur, kHauteurChargement};
    case ModeleFil::Genre::jour:
        return {largeur, kHauteurJour};
    case ModeleFil::Genre::message:
        break;
    }
    const Message &m = *modele->message(index.row());
    if (m.type == MessageType::system) {
        const QFontMetrics fm(policePetite());
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(100, largeur - 80), 100000), Qt::TextWordWrap, m.text);
        return {largeur, r.height() + 20};
    }
    const bool citation = modele->citation(m).has_value();
    Mesure &mesure = mesures_[m.id];
    if (mesure.largeurLigne != largeur || mesure.longueurTexte != texteAffiche(m).size() ||
        mesure.citation != citation) {
        mesure.largeurLigne = largeur;
        mesure.longueurTexte = texteAffiche(m).size();
        mesure.citation = citation;
        mesure.taille = QSize(largeur, calculer(largeur, *modele, m).bulle.height() + 2 * kMargeVerticale);
    }
    return mesure.taille;
}

void DelegueFil::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *modele = qobject_cast<const ModeleFil *>(index.model());
    const ThemeColors &c = KovraTheme::current();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const ModeleFil::Genre genre = modele->genre(index.row());
    if (genre == ModeleFil::Genre::chargement) {
        QPen pen(KovraTheme::kProgress, 2);
        p->setPen(pen);
        p->drawArc(QRectF(r.center().x() - 9, r.top() + 14, 18, 18), 0, 270 * 16);
        p->restore();
        return;
    }
    if (genre == ModeleFil::Genre::jour) {
        p->setFont(policePetite());
        const QString libelle = modele->libelleJour(index.row());
        const int l = QFontMetrics(p->font()).horizontalAdvance(libelle) + 24;
        const QRectF pastille(r.center().x() - l / 2.0, r.top() + 8, l, 22);
        p->setPen(Qt::NoPen);
        p->setBrush(c.dark ? c.inputFill : c.surface);
        p->drawRoundedRect(pastille, 11, 11);
        p->setPen(c.onSurfaceVariant);
        p->drawText(pastille, Qt::AlignCenter, libelle);
        p->restore();
        return;
    }
    const Message &m = *modele->message(index.row());
    const bool surligne = modele->surligne() == m.id;
    if (surligne)
        p->fillRect(r, QColor(255, 193, 7, c.dark ? 60 : 70));
    if (m.type == MessageType::system) {
        p->setFont(policePetite());
        p->setPen(c.onSurfaceVariant);
        p->drawText(r.adjusted(40, 10, -40, -10), Qt::AlignCenter | Qt::TextWordWrap, m.text);
        p->restore();
        return;
    }
    const Geometrie g = geometrie(r, *modele, m);
    const bool sortant = m.isOutgoing();
    const QColor fond = sortant ? (c.dark ? c.primaryContainer.darker(130) : c.primaryContainer)
                                : (c.dark ? c.inputFill : c.surface);
    const QColor encre = sortant ? (c.dark ? QColor(Qt::white) : c.onPrimaryContainer) : c.onSurface;
    p->setPen(Qt::NoPen);
    p->setBrush(fond);
    p->drawRoundedRect(g.bulle, 12, 12);

    if (const std::optional<ModeleFil::Citation> cit = modele->citation(m)) {
        p->setBrush(fond.darker(c.dark ? 80 : 108));
        p->drawRoundedRect(g.citation, 6, 6);
        p->fillRect(QRect(g.citation.left(), g.citation.top(), 4, g.citation.height()),
                    cit->deMoi ? c.primary : QColor(0x1E88E5));
        p->setFont(policePetite());
        QFont gras = p->font();
        gras.setBold(true);
        p->setFont(gras);
        p->setPen(cit->deMoi ? c.primary : QColor(0x1E88E5));
        const QRect zone = g.citation.adjusted(10, 4, -6, -4);
        p->drawText(zone, Qt::AlignLeft | Qt::AlignTop, cit->deMoi ? QStringLiteral("Vous") : QStringLiteral("Client"));
        p->setFont(policePetite());
        p->setPen(encre);
        const QString resume = QFontMetrics(p->font()).elidedText(cit->texte.simplified(), Qt::ElideRight, zone.width());
        p->drawText(zone, Qt::AlignLeft | Qt::AlignBottom, resume);
    }
    if (!g.media.isNull()) {
        p->setPen(Qt::NoPen);
        p->setBrush(fond.darker(c.dark ? 70 : 112));
        p->drawRoundedRect(g.media, 8, 8);
        QString icone, libelle;
        switch (m.type) {
        case MessageType::image:
            icone = QStringLiteral("image");
            break;
        case MessageType::video:
            icone = QStringLiteral("play_circle");
            break;
        case MessageType::audio:
            icone = QStringLiteral("mic");
            libelle = QStringLiteral("Message vocal  ") + formatDurationMs(m.mediaDurationMs);
            break;
        default:
            icone = QStringLiteral("description");
            libelle = m.text.isEmpty() ? QStringLiteral("Document") : m.text;
            if (m.mediaSize)
                libelle += QStringLiteral(" · ") + formatBytes(m.mediaSize);
        }
        if (libelle.isEmpty()) {
            Icones::dessiner(*p, QRectF(g.media.center().x() - 24, g.media.center().y() - 24, 48, 48), icone,
                             c.onSurfaceVariant);
        } else {
            Icones::dessiner(*p, QRectF(g.media.left() + 8, g.media.center().y() - 12, 24, 24), icone, encre);
            p->setPen(encre);
            p->setFont(policeTexte());
            const QRect zone = g.media.adjusted(40, 0, -8, 0);
            p->drawText(zone, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(p->font()).elidedText(libelle, Qt::ElideMiddle, zone.width()));
        }
    }
    if (!g.texte.isNull()) {
        p->setPen(encre);
        p->setFont(policeTexte());
        p->drawText(g.texte, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, texteAffiche(m));
    }
    p->setFont(policePetite());
    QColor discret = encre;
    discret.setAlphaF(0.6);
    p->setPen(discret);
    QRect pied = g.pied;
    if (sortant) {
        const QString ic = iconeStatut(m.status);
        const QColor couleurStatut = m.status == MessageStatus::read     ? QColor(0x34, 0xB7, 0xF1)
                                     : m.status == MessageStatus::failed ? c.error
                                                                         : discret;
        Icones::dessiner(*p, QRectF(pied.right() - 15, pied.top() + 1, 14, 14), ic, couleurStatut);
        pied.setRight(pied.right() - 18);
    }
    p->drawText(pied, Qt::AlignRight | Qt::AlignVCenter, TimeFormat::hm(m.timestamp));
    p->restore();
}

} // namespace kovra
