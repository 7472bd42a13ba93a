#include "ui/templates/templates_screen_liste.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/templates/templates_screen.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kVert(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRouge(0xE4, 0x32, 0x2B);
const QColor kJauneFonce(0x8E, 0x6E, 0x00);
const QColor kGris(0x9E, 0x9E, 0x9E);

constexpr int kMargeX = 16;
constexpr int kMargeXEtroite = 8;
constexpr int kBande = 4;
constexpr int kPaddingGauche = 14;
constexpr int kPaddingDroit = 14;
constexpr int kPaddingHaut = 10;
constexpr int kPaddingBas = 12;
constexpr int kHauteurTitre = 32;
constexpr int kBouton = 32;
constexpr int kHauteurPuce = 20;
constexpr int kEcartPuce = 6;

QFont police(const QFont &base, qreal pixels, QFont::Weight poids = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(qRound(pixels));
    f.setWeight(poids);
    return f;
}

QColor teinte(QColor c, qreal part)
{
    c.setAlphaF(part);
    return c;
}

// At most `max` lines of `texte` in `largeur`, the last one cut with an
// ellipsis when text remains.
QStringList lignes(const QString &texte, const QFont &f, int largeur, int max)
{
    QStringList out;
    if (texte.isEmpty() || largeur <= 0)
        return out;
    QTextLayout layout(texte, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> plages;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(largeur);
        plages.append({l.textStart(), l.textLength()});
    }
    layout.endLayout();
    const QFontMetrics fm(f);
    for (int i = 0; i < plages.size() && i < max; ++i) {
        const bool derniere = i == max - 1 && plages.size() > max;
        const QString morceau = derniere ? texte.mid(plages[i].first) : texte.mid(plages[i].first, plages[i].second);
        out.append(derniere ? fm.elidedText(morceau.simplified(), Qt::ElideRight, largeur) : morceau.trimmed());
    }
    return out;
}

const WhatsAppTemplate *modeleDe(const QModelIndex &index)
{
    const auto *m = qobject_cast<const ModeleListeTemplates *>(index.model());
    if (!m || index.row() < 0 || index.row() >= m->modeles().size())
        return nullptr;
    return &m->modeles().at(index.row());
}

int largeurVue(const QStyleOptionViewItem &option)
{
    if (const auto *vue = qobject_cast<const QAbstractItemView *>(option.widget))
        return vue->viewport()->width();
    return option.rect.width();
}

} // namespace

// ---- Texts and colours of a row ----

QString TemplatesScreen::dateCourte(const QDateTime &date)
{
    static const char *const kMois[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                        "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    const QDate d = date.toLocalTime().date();
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(QString::fromUtf8(kMois[d.month() - 1])).arg(d.year(), 4, 10,
                                                                                                      QLatin1Char('0'));
}

int TemplatesScreen::boutonsDe(const WhatsAppTemplate &modele)
{
    for (const QVariantMap &c : modele.components) {
        if (c.value(QStringLiteral("type")).toString().toUpper() != QLatin1String("BUTTONS"))
            continue;
        const QVariant boutons = c.value(QStringLiteral("buttons"));
        return boutons.typeId() == QMetaType::QVariantList ? int(boutons.toList().size()) : 0;
    }
    return 0;
}

QString TemplatesScreen::libelleCategorie(const QString &category)
{
    const QString c = category.toUpper();
    if (c == QLatin1String("UTILITY"))
        return QStringLiteral("Utilité");
    if (c == QLatin1String("MARKETING"))
        return QStringLiteral("Marketing");
    if (c == QLatin1String("AUTHENTICATION"))
        return QStringLiteral("Authentification");
    return category;
}

QColor TemplatesScreen::teinteDeLEtat(const QString &status)
{
    const QString s = status.toUpper();
    if (s == QLatin1String("APPROVED"))
        return kVert;
    if (s == QLatin1String("PENDING") || s == QLatin1String("PENDING_DELETION"))
        return kOrange;
    if (s == QLatin1String("REJECTED"))
        return kRouge;
    if (s == QLatin1String("PAUSED"))
        return kJauneFonce;
    return kGris;
}

QString TemplatesScreen::libelleEtat(const QString &status)
{
    const QString s = status.toUpper();
    if (s == QLatin1String("APPROVED"))
        return QStringLiteral("Approuvé");
    if (s == QLatin1String("PENDING") || s == QLatin1String("PENDING_DELETION"))
        return QStringLiteral("En attente");
    if (s == QLatin1String("REJECTED"))
        return QStringLiteral("Refusé");
    if (s == QLatin1String("PAUSED"))
        return QStringLiteral("En pause");
    if (s == QLatin1String("DISABLED"))
        return QStringLiteral("Désactivé");
    return status;
}

QStringList TemplatesScreen::puces(const WhatsAppTemplate &modele, const QHash<QString, QDateTime> &creations)
{
    QStringList out{libelleCategorie(modele.category), modele.language.toUpper()};
    const int variables = modele.variableCount();
    if (variables > 0)
        out.append(QStringLiteral("%1 variable%2").arg(variables).arg(variables >= 2 ? QStringLiteral("s") : QString()));
    const int boutons = boutonsDe(modele);
    if (boutons > 0)
        out.append(QStringLiteral("%1 bouton%2").arg(boutons).arg(boutons >= 2 ? QStringLiteral("s") : QString()));
    const auto creation = creations.constFind(modele.name);
    if (creation != creations.constEnd())
        out.append(dateCourte(*creation));
    return out;
}

QString TemplatesScreen::corpsSurUneLigne(const QString &corps)
{
    static const QRegularExpression kSauts(QStringLiteral("[\\r\\n]+"));
    QString s = corps;
    return s.replace(kSauts, QStringLiteral(" "));
}

QList<WhatsAppTemplate> TemplatesScreen::filtrer(const QList<WhatsAppTemplate> &modeles, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return modeles;
    QList<WhatsAppTemplate> out;
    for (const WhatsAppTemplate &t : modeles)
        if (t.name.toLower().contains(q) || t.bodyText().toLower().contains(q))
            out.append(t);
    return out;
}

// ---- Badge and layout ----

QSize StatusBadge::taille(const QFont &f) const
{
    return {QFontMetrics(f).horizontalAdvance(TemplatesScreen::libelleEtat(status)) + 18, 22};
}

void StatusBadge::dessiner(QPainter &p, const QRect &zone, const QFont &f) const
{
    const QColor c = TemplatesScreen::teinteDeLEtat(status);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(teinte(c, 0.15));
    p.drawRoundedRect(QRectF(zone), zone.height() / 2.0, zone.height() / 2.0);
    p.setFont(f);
    p.setPen(KovraTheme::current().dark ? c.lighter(135) : c);
    p.drawText(zone, Qt::AlignCenter, TemplatesScreen::libelleEtat(status));
    p.restore();
}

DispositionTuile dispositionTuile(const WhatsAppTemplate &modele, const QHash<QString, QDateTime> &creations,
                                  const QRect &carte, const QFont &base)
{
    DispositionTuile d;
    d.carte = carte;
    const int x = carte.left() + kBande + kPaddingGauche;
    const int droite = carte.right() - kPaddingDroit;
    const int largeur = qMax(0, droite - x);
    int y = carte.top() + kPaddingHaut;

    d.actions = QRect(carte.right() - 6 - kBouton, y, kBouton, kHauteurTitre);
    const QFont fBadge = police(base, 11.5, QFont::DemiBold);
    const QSize tBadge = StatusBadge{modele.status}.taille(fBadge);
    d.badge = QRect(d.actions.left() - 4 - tBadge.width(), y + (kHauteurTitre - tBadge.height()) / 2, tBadge.width(),
                    tBadge.height());
    const QFont fNom = police(base, 15, QFont::Bold);
    d.nom = QRect(x, y, qMax(0, d.badge.left() - 8 - x), kHauteurTitre);
    d.nomAffiche = QFontMetrics(fNom).elidedText(modele.name, Qt::ElideRight, d.nom.width());
    y += kHauteurTitre;

    const QFont fCorps = police(base, 13);
    d.lignesCorps = lignes(TemplatesScreen::corpsSurUneLigne(modele.bodyText()), fCorps, largeur, 2);
    const int hLigne = QFontMetrics(fCorps).lineSpacing();
    d.corps = QRect(x, y, largeur, hLigne * int(d.lignesCorps.size()));
    y = d.corps.bottom() + 1 + 8;

    const QFont fPuce = police(base, 11.5);
    const QFontMetrics mp(fPuce);
    int px = x;
    int py = y;
    for (const QString &p : TemplatesScreen::puces(modele, creations)) {
        const int w = mp.horizontalAdvance(p) + 14;
        if (px > x && px + w > droite) {
            px = x;
            py += kHauteurPuce + kEcartPuce;
        }
        d.puces.append({QRect(px, py, w, kHauteurPuce), p});
        px += w + kEcartPuce;
    }
    y = py + kHauteurPuce;

    const QString raison = modele.rejectedReason.value_or(QString());
    if (modele.status.toUpper() == QLatin1String("REJECTED") && !raison.isEmpty()) {
        d.texteRefus = QStringLiteral("Refusé : ") + raison;
        const QFont fRefus = police(base, 12.5);
        const QRect mesure = QFontMetrics(fRefus).boundingRect(QRect(0, 0, qMax(1, largeur - 20), 10000),
                                                              Qt::TextWordWrap, d.texteRefus);
        d.refus = QRect(x, y + 10, largeur, mesure.height() + 14);
        y = d.refus.bottom() + 1;
    }
    d.hauteur = y + kPaddingBas - carte.top();
    d.bande = QRect(carte.left(), carte.top(), kBande, d.hauteur);
    d.carte.setHeight(d.hauteur);
    return d;
}

// ---- Model ----

int ModeleListeTemplates::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(modeles_.size());
}

QVariant ModeleListeTemplates::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= modeles_.size())
        return {};
    const WhatsAppTemplate &t = modeles_.at(index.row());
    if (role == Qt::DisplayRole)
        return t.name;
    if (role == Qt::AccessibleTextRole)
        return QString(t.name + QStringLiteral(", ") + TemplatesScreen::libelleEtat(t.status));
    return {};
}

void ModeleListeTemplates::setModeles(QList<WhatsAppTemplate> modeles, QHash<QString, QDateTime> creations)
{
    beginResetModel();
    modeles_ = std::move(modeles);
    creations_ = std::move(creations);
    endResetModel();
}

// ---- Delegate ----

QRect DelegueTuileModele::rectCarte(const QRect &rangee)
{
    const int marge = rangee.width() < 480 ? kMargeXEtroite : kMargeX;
    const int largeur = qMin(kLargeurMax, rangee.width() - 2 * marge);
    const int gauche = rangee.left() + qMax(marge, (rangee.width() - largeur) / 2);
    return QRect(gauche, rangee.top() + kEcart / 2, qMax(0, largeur), qMax(0, rangee.height() - kEcart));
}

QSize DelegueTuileModele::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const WhatsAppTemplate *t = modeleDe(index);
    const int largeur = largeurVue(option);
    if (!t)
        return QSize(largeur, 0);
    const auto *m = static_cast<const ModeleListeTemplates *>(index.model());
    const QRect carte = rectCarte(QRect(0, 0, largeur, 1000));
    return QSize(largeur, dispositionTuile(*t, m->creations(), carte, option.font).hauteur + kEcart);
}

void DelegueTuileModele::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const WhatsAppTemplate *t = modeleDe(index);
    if (!t)
        return;
    const auto *m = static_cast<const ModeleListeTemplates *>(index.model());
    const ThemeColors &th = KovraTheme::current();
    const DispositionTuile d = dispositionTuile(*t, m->creations(), rectCarte(option.rect), option.font);
    const QColor etat = TemplatesScreen::teinteDeLEtat(t->status);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    QPainterPath fond;
    fond.addRoundedRect(QRectF(d.carte).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(fond, (option.state & QStyle::State_MouseOver) ? (th.dark ? th.inputFill : th.background) : th.surface);
    p->save();
    p->setClipPath(fond);
    p->fillRect(d.bande, etat);
    p->restore();
    p->setPen(QPen(th.divider, 1.0));
    p->setBrush(Qt::NoBrush);
    p->drawPath(fond);

    p->setFont(police(option.font, 15, QFont::Bold));
    p->setPen(th.onSurface);
    p->drawText(d.nom, Qt::AlignLeft | Qt::AlignVCenter, d.nomAffiche);
    StatusBadge{t->status}.dessiner(*p, d.badge, police(option.font, 11.5, QFont::DemiBold));
    Icones::dessiner(*p, QRectF(d.actions).adjusted(6, 6, -6, -6), QStringLiteral("more_vert"), th.onSurfaceVariant);

    const QFont fCorps = police(option.font, 13);
    const int hLigne = QFontMetrics(fCorps).lineSpacing();
    p->setFont(fCorps);
    p->setPen(th.onSurfaceVariant);
    for (int i = 0; i < d.lignesCorps.size(); ++i)
        p->drawText(QRect(d.corps.left(), d.corps.top() + i * hLigne, d.corps.width(), hLigne),
                    Qt::AlignLeft | Qt::AlignVCenter, d.lignesCorps.at(i));

    p->setFont(police(option.font, 11.5));
    for (const auto &[zone, texte] : d.puces) {
        p->setPen(Qt::NoPen);
        p->setBrush(teinte(th.onSurfaceVariant, 0.09));
        p->drawRoundedRect(QRectF(zone), 8, 8);
        p->setPen(th.onSurfaceVariant);
        p->drawText(zone, Qt::AlignCenter, texte);
    }

    if (!d.refus.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(teinte(etat, 0.10));
        p->drawRoundedRect(QRectF(d.refus), 8, 8);
        p->setFont(police(option.font, 12.5));
        p->setPen(th.dark ? etat.lighter(135) : etat);
        p->drawText(d.refus.adjusted(10, 7, -10, -7), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, d.texteRefus);
    }
    p->restore();
}

bool DelegueTuileModele::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const WhatsAppTemplate *t = modeleDe(index);
    if (t && event->type() == QEvent::ToolTip) {
        const auto *m = static_cast<const ModeleListeTemplates *>(index.model());
        const DispositionTuile d = dispositionTuile(*t, m->creations(), rectCarte(option.rect), option.font);
        if (d.actions.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Actions"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- View ----

ListeTemplates::ListeTemplates(QWidget *parent) : QListView(parent)
{
    modele_ = new ModeleListeTemplates(this);
    setModel(modele_);
    setItemDelegate(new DelegueTuileModele(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void ListeTemplates::remplacer(QList<WhatsAppTemplate> modeles, QHash<QString, QDateTime> creations)
{
    const int position = verticalScrollBar()->value();
    modele_->setModeles(std::move(modeles), std::move(creations));
    verticalScrollBar()->setValue(position);
}

DispositionTuile ListeTemplates::dispositionDe(int row) const
{
    const QModelIndex index = modele_->index(row);
    if (!index.isValid())
        return {};
    return dispositionTuile(modele_->modeles().at(row), modele_->creations(),
                            DelegueTuileModele::rectCarte(visualRect(index)), font());
}

void ListeTemplates::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const DispositionTuile d = dispositionDe(index.row());
    const WhatsAppTemplate modele = modele_->modeles().at(index.row());
    if (d.actions.contains(pos))
        Q_EMIT actionsDemandees(modele, viewport()->mapToGlobal(d.actions.bottomLeft()));
    else if (d.carte.contains(pos))
        Q_EMIT tuileTouchee(modele);
}

void ListeTemplates::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    doItemsLayout();
}

// ---- Error state ----

ErrorState::ErrorState(QString message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), onRetry_(std::move(onRetry))
{
    setObjectName(QStringLiteral("errorState"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(12);
    v->addStretch(1);
    auto *icone = new QLabel;
    icone->setObjectName(QStringLiteral("iconeErreur"));
    icone->setPixmap(Icones::pixmap(QStringLiteral("error_outline"), 48, kRouge, devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    v->addWidget(icone);
    message_ = new QLabel(message);
    message_->setObjectName(QStringLiteral("messageErreur"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setMaximumWidth(560);
    // Centred by stretches: an aligned wrapped label would keep its one-line width.
    auto *rangee = new QHBoxLayout;
    rangee->addStretch(1);
    rangee->addWidget(message_, 100);
    rangee->addStretch(1);
    v->addLayout(rangee);
    reessayer_ = new QPushButton(Icones::icone(QStringLiteral("refresh")), QStringLiteral("Réessayer"));
    reessayer_->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer_->setProperty("kovraRole", QStringLiteral("outlined"));
    reessayer_->setCursor(Qt::PointingHandCursor);
    connect(reessayer_, &QPushButton::clicked, this, [this] {
        if (onRetry_)
            onRetry_();
    });
    v->addWidget(reessayer_, 0, Qt::AlignHCenter);
    v->addStretch(1);
}

void ErrorState::setMessage(const QString &message)
{
    message_->setText(message);
}

QString ErrorState::message() const
{
    return message_->text();
}

} // namespace kovra
