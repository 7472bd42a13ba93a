#include "ui/contacts/liste_contacts.h"

#include "theme/kovra_theme.h"
#include "ui/common/forms/avatar_photo.h"
#include "ui/common/icones.h"

#include <QPainter>

namespace kovra {

namespace {

const QColor kVert = QColor::fromRgb(0xFF388E3Cu);
const QColor kRouge = QColor::fromRgb(0xFFE4322Bu);
const QString kTiret = QStringLiteral("—");

const ModeleContacts *modeleDe(const QModelIndex &index)
{
    return qobject_cast<const ModeleContacts *>(index.model());
}

QColor gris(const ThemeColors &th)
{
    return th.onSurfaceVariant;
}

QString nomAffiche(const Conversation &c)
{
    return c.contactName.trimmed().isEmpty() ? c.id : c.contactName;
}

QString ligneEntreprise(const Conversation &c)
{
    const QString entreprise = c.voravoda.entreprise.trimmed();
    if (entreprise.isEmpty())
        return {};
    const QString secteur = c.voravoda.secteur.trimmed();
    return secteur.isEmpty() ? entreprise : entreprise + QStringLiteral(" · ") + secteur;
}

bool avecEtape(const Conversation &c)
{
    return c.stage && !c.stage->trimmed().isEmpty();
}

void survol(QPainter *p, const QStyleOptionViewItem &option, const ThemeColors &th)
{
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(option.rect, th.dark ? QColor(0x20, 0x26, 0x2B) : QColor(0xF5, 0xF6, 0xF7));
}

} // namespace

// ---------------------------------------------------------------- Model

void ModeleContacts::setContacts(QList<Conversation> contacts)
{
    beginResetModel();
    contacts_ = std::move(contacts);
    endResetModel();
}

void ModeleContacts::setPied(bool pied)
{
    if (pied == pied_)
        return;
    beginResetModel();
    pied_ = pied;
    endResetModel();
}

void ModeleContacts::setEtapesGagnees(QSet<QString> etapes)
{
    gagnees_ = std::move(etapes);
    if (!contacts_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(contacts_.size()) - 1, NombreColonnes - 1));
}

void ModeleContacts::setModifiable(bool modifiable)
{
    modifiable_ = modifiable;
}

int ModeleContacts::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(contacts_.size()) + (pied_ ? 1 : 0);
}

int ModeleContacts::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NombreColonnes;
}

QString ModeleContacts::texteCellule(const Conversation &c, int colonne)
{
    switch (colonne) {
    case Nom:
        return nomAffiche(c);
    case Entreprise:
        return c.voravoda.entreprise.trimmed().isEmpty() ? kTiret : c.voravoda.entreprise;
    case WhatsApp:
        return QStringLiteral("+") + c.phone;
    case Telephone:
        return c.voravoda.telAppel.trimmed().isEmpty() ? kTiret : c.voravoda.telAppel;
    case Etape:
        return avecEtape(c) ? *c.stage : kTiret;
    default:
        return {};
    }
}

QColor ModeleContacts::couleurEtape(const QString &etape, const QSet<QString> &gagnees)
{
    return gagnees.contains(etape) ? kVert : kRouge;
}

QVariant ModeleContacts::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > contacts_.size())
        return {};
    const bool pied = index.row() == contacts_.size();
    if (role == PiedRole)
        return pied;
    if (pied)
        return {};
    const Conversation &c = contacts_.at(index.row());
    switch (role) {
    case IdRole:
        return c.id;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (index.column() == Action)
            return modifiable_ ? QStringLiteral("Modifier la fiche") : kTiret;
        return texteCellule(c, index.column());
    case Qt::ToolTipRole:
        if (index.column() == Action && modifiable_)
            return QStringLiteral("Modifier la fiche");
        return {};
    default:
        return {};
    }
}

QVariant ModeleContacts::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const kTitres[] = {"Nom", "Entreprise", "WhatsApp", "Téléphone", "Étape de vente", ""};
    return section >= 0 && section < NombreColonnes ? QString::fromUtf8(kTitres[section]) : QVariant();
}

// ---------------------------------------------------------------- Painting helpers

int dessinerPuceEtape(QPainter &p, const QFont &base, const QString &etape, const QColor &couleur, int x, int centreY,
                      int largeurMax)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QFontMetrics fm = p.fontMetrics();
    // A little more than the text's advance: the painted run is not
    // always the rounded advance, and a chip must not cut a short name.
    const int largeur = std::min(largeurMax, fm.horizontalAdvance(etape) + 20);
    if (largeur <= 20)
        return 0;
    QColor fond = couleur;
    fond.setAlphaF(0.12f);
    const QRectF zone(x, centreY - 10, largeur, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawRoundedRect(zone, 10, 10);
    p.setPen(KovraTheme::current().dark ? couleur.lighter(140) : couleur);
    p.drawText(zone.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextDontClip,
               fm.elidedText(etape, Qt::ElideRight, largeur - 14));
    return largeur;
}

void dessinerInitiales(QPainter &p, const QRectF &cercle, const QString &initiales, const QString &nom,
                       const QFont &base)
{
    p.setPen(Qt::NoPen);
    p.setBrush(AvatarPhoto::couleur(nom));
    p.drawEllipse(cercle);
    QFont f = base;
    f.setPixelSize(std::max(10, int(cercle.height() * 0.38)));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(cercle, Qt::AlignCenter, initiales);
}

// ---------------------------------------------------------------- Table

QRect DelegueTableContacts::zoneCrayon(const QRect &cellule)
{
    return QRect(cellule.left() + 8, cellule.center().y() - 16, 32, 32);
}

QSize DelegueTableContacts::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kHauteurLigne);
}

void DelegueTableContacts::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ModeleContacts *m = modeleDe(index);
    if (!m || index.row() >= m->contacts().size())
        return;
    const Conversation &c = m->contacts().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    survol(p, option, th);
    QFont f = option.font;
    f.setPixelSize(14);
    const int col = index.column();
    if (col == ModeleContacts::Nom) {
        const QString nom = nomAffiche(c);
        dessinerInitiales(*p, QRectF(r.left() + 12, r.center().y() - 13, 26, 26), c.initials(), nom, option.font);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(th.onSurface);
        const QRect texte(r.left() + 46, r.top(), r.width() - 52, r.height());
        p->drawText(texte, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(nom, Qt::ElideRight, std::max(0, texte.width())));
    } else if (col == ModeleContacts::Etape && avecEtape(c)) {
        dessinerPuceEtape(*p, option.font, *c.stage, ModeleContacts::couleurEtape(*c.stage, m->etapesGagnees()),
                          r.left() + 12, r.center().y(), r.width() - 24);
    } else if (col == ModeleContacts::Action && m->modifiable()) {
        Icones::dessiner(*p, QRectF(zoneCrayon(r)).adjusted(6, 6, -6, -6), QStringLiteral("edit"), th.onSurfaceVariant);
    } else {
        p->setFont(f);
        const QString texte = ModeleContacts::texteCellule(c, col);
        p->setPen(texte == kTiret || col == ModeleContacts::Action ? gris(th) : th.onSurface);
        const QRect zone = r.adjusted(12, 0, -8, 0);
        p->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(col == ModeleContacts::Action ? kTiret : texte, Qt::ElideRight,
                                                std::max(0, zone.width())));
    }
    p->setPen(th.divider);
    p->drawLine(QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()));
    p->restore();
}

// ---------------------------------------------------------------- Cards

int DelegueCarteContact::hauteur(const Conversation &c)
{
    const bool entreprise = !c.voravoda.entreprise.trimmed().isEmpty();
    return std::max(68, 12 + 21 + (entreprise ? 19 : 0) + 19 + (avecEtape(c) ? 26 : 0) + 10);
}

QRect DelegueCarteContact::zoneCrayon(const QRect &carte)
{
    return QRect(carte.right() - 48, carte.center().y() - 20, 40, 40);
}

QRect DelegueCarteContact::zoneHistorique(const QRect &carte, bool modifiable)
{
    return zoneCrayon(carte).translated(modifiable ? -42 : 0, 0);
}

QSize DelegueCarteContact::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ModeleContacts *m = modeleDe(index);
    if (!m || index.row() >= m->contacts().size())
        return QSize(option.rect.width(), 56);
    return QSize(option.rect.width(), hauteur(m->contacts().at(index.row())));
}

void DelegueCarteContact::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ModeleContacts *m = modeleDe(index);
    if (!m || index.row() >= m->contacts().size())
        return;
    const Conversation &c = m->contacts().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    survol(p, option, th);
    const QString nom = nomAffiche(c);
    dessinerInitiales(*p, QRectF(r.left() + 16, r.center().y() - 22, 44, 44), c.initials(), nom, option.font);

    const QRect historique = zoneHistorique(r, m->modifiable());
    Icones::dessiner(*p, QRectF(historique).adjusted(10, 10, -10, -10), QStringLiteral("receipt_long"),
                     th.onSurfaceVariant);
    if (m->modifiable())
        Icones::dessiner(*p, QRectF(zoneCrayon(r)).adjusted(10, 10, -10, -10), QStringLiteral("edit"),
                         th.onSurfaceVariant);

    const int gauche = r.left() + 76;
    const int largeur = std::max(0, historique.left() - 8 - gauche);
    const QString entreprise = ligneEntreprise(c);
    const bool etape = avecEtape(c);
    const int lignes = 2 + (entreprise.isEmpty() ? 0 : 1);
    int y = r.center().y() - (lignes * 19 + (etape ? 24 : 0)) / 2;

    QFont f = option.font;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(th.onSurface);
    p->drawText(QRect(gauche, y, largeur, 20), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(nom, Qt::ElideRight, largeur));
    y += 21;
    f.setWeight(QFont::Normal);
    if (!entreprise.isEmpty()) {
        f.setPixelSize(13);
        p->setFont(f);
        p->setPen(th.onSurface);
        p->drawText(QRect(gauche, y, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(entreprise, Qt::ElideRight, largeur));
        y += 19;
    }
    f.setPixelSize(12);
    p->setFont(f);
    p->setPen(gris(th));
    p->drawText(QRect(gauche, y, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(QStringLiteral("+") + c.phone, Qt::ElideRight, largeur));
    y += 19;
    if (etape)
        dessinerPuceEtape(*p, option.font, *c.stage, ModeleContacts::couleurEtape(*c.stage, m->etapesGagnees()),
                          gauche, y + 12, largeur);

    if (index.row() + 1 < m->contacts().size()) {
        p->setPen(th.divider);
        p->drawLine(QPoint(r.left() + 16, r.bottom()), QPoint(r.right() - 16, r.bottom()));
    }
    p->restore();
}

} // namespace kovra
