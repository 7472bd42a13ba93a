#include "ui/templates/audience_preview_dialog.h"

#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");
const QColor kOrange(0xEF, 0x6C, 0x00);
constexpr int kHauteurLigne = 62;

} // namespace

void ModeleAudience::setRows(QList<AudienceRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ModeleAudience::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ModeleAudience::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const AudienceRow &r = rows_.at(index.row());
    if (role == Qt::DisplayRole)
        return r.label();
    if (role == Qt::ToolTipRole || role == Qt::UserRole)
        return AudiencePreviewDialog::details(r);
    return {};
}

void DelegueAudience::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    p->save();
    const QRect r = option.rect;
    // A thin line between rows.
    if (index.row() > 0) {
        p->setPen(c.divider);
        p->drawLine(r.left() + 48, r.top(), r.right(), r.top());
    }
    Icones::icone(QStringLiteral("business"), c.onSurfaceVariant).paint(p, QRect(r.left() + 8, r.top() + 16, 24, 24));
    const int x = r.left() + 48;
    const int largeur = r.width() - 56;
    QFont gras = option.font;
    gras.setWeight(QFont::DemiBold);
    p->setFont(gras);
    p->setPen(c.onSurface);
    const QString nom = QFontMetrics(gras).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, largeur);
    p->drawText(QRect(x, r.top() + 8, largeur, 20), Qt::AlignLeft | Qt::AlignVCenter, nom);
    QFont petit = option.font;
    petit.setPixelSize(12);
    p->setFont(petit);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(x, r.top() + 28, largeur, 32), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                index.data(Qt::UserRole).toString());
    p->restore();
}

QSize DelegueAudience::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {200, kHauteurLigne};
}

QString AudiencePreviewDialog::age(std::optional<int> days)
{
    if (!days)
        return QStringLiteral("date d'arrivée inconnue");
    if (*days == 0)
        return QStringLiteral("arrivé aujourd'hui");
    return QStringLiteral("arrivé il y a %1 j").arg(*days);
}

QString AudiencePreviewDialog::details(const AudienceRow &row)
{
    QStringList parts;
    if (!row.phone.isEmpty())
        parts.append(QLatin1Char('+') + row.phone);
    if (!row.email.isEmpty())
        parts.append(row.email);
    parts.append(age(row.days));
    return parts.join(QStringLiteral(" · "));
}

AudiencePreviewDialog::AudiencePreviewDialog(AudienceDemandee audience, QWidget *parent)
    : QDialog(parent), audience_(std::move(audience))
{
    const ThemeColors &c = KovraTheme::current();
    setObjectName(QStringLiteral("apercuDestinataires"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Aperçu des destinataires"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 14);
    colonne->setSpacing(8);

    titre_ = new QLabel;
    titre_->setObjectName(QStringLiteral("titreApercu"));
    titre_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    colonne->addWidget(titre_);

    auto *zone = new QWidget;
    zone->setFixedSize(460, 420);
    auto *z = new QVBoxLayout(zone);
    z->setContentsMargins(0, 0, 0, 0);
    z->setSpacing(4);
    sansDate_ = new QLabel;
    sansDate_->setObjectName(QStringLiteral("sansDate"));
    sansDate_->setWordWrap(true);
    sansDate_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
    z->addWidget(sansDate_);
    plafond_ = new QLabel(QStringLiteral("Aperçu limité aux 4 000 premières fiches lues."));
    plafond_->setObjectName(QStringLiteral("plafond"));
    plafond_->setWordWrap(true);
    plafond_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(kOrange)));
    z->addWidget(plafond_);

    pile_ = new QStackedLayout;
    attente_ = new QWidget;
    auto *a = new QVBoxLayout(attente_);
    a->addWidget(new IndicateurProgression(28), 0, Qt::AlignCenter);
    pile_->addWidget(attente_);
    erreur_ = new QLabel;
    erreur_->setObjectName(QStringLiteral("erreurApercu"));
    erreur_->setAlignment(Qt::AlignCenter);
    erreur_->setWordWrap(true);
    erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.error)));
    pile_->addWidget(erreur_);
    vide_ = new QLabel(QStringLiteral("Aucun destinataire ne correspond à ces filtres."));
    vide_->setObjectName(QStringLiteral("videApercu"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    pile_->addWidget(vide_);
    liste_ = new QListView;
    liste_->setObjectName(QStringLiteral("destinataires"));
    liste_->setModel(&modele_);
    liste_->setItemDelegate(new DelegueAudience(liste_));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->setUniformItemSizes(true);
    liste_->setStyleSheet(QStringLiteral("background: transparent;"));
    pile_->addWidget(liste_);
    z->addLayout(pile_, 1);
    colonne->addWidget(zone);

    auto *pagination = new QHBoxLayout;
    precedent_ = new QPushButton(Icones::icone(QStringLiteral("chevron_left")), QStringLiteral("Précédent"));
    precedent_->setObjectName(QStringLiteral("precedent"));
    precedent_->setProperty("kovraRole", QStringLiteral("text"));
    suivant_ = new QPushButton(QStringLiteral("Suivant"));
    suivant_->setObjectName(QStringLiteral("suivant"));
    suivant_->setIcon(Icones::icone(QStringLiteral("chevron_right")));
    suivant_->setLayoutDirection(Qt::RightToLeft);
    suivant_->setProperty("kovraRole", QStringLiteral("text"));
    textePage_ = new QLabel;
    textePage_->setObjectName(QStringLiteral("textePage"));
    textePage_->setAlignment(Qt::AlignCenter);
    pagination->addWidget(precedent_);
    pagination->addWidget(textePage_, 1);
    pagination->addWidget(suivant_);
    colonne->addLayout(pagination);
    auto *pied = new QHBoxLayout;
    pied->addStretch(1);
    auto *fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("fermerApercu"));
    fermer->setProperty("kovraRole", QStringLiteral("text"));
    pied->addWidget(fermer);
    colonne->addLayout(pied);

    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(precedent_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(charger(page_ - 1), kTag); });
    connect(suivant_, &QPushButton::clicked, this, [this] { async::fireAndForget(charger(page_ + 1), kTag); });
    actualiser();
}

QString AudiencePreviewDialog::titre() const
{
    return titre_->text();
}

QString AudiencePreviewDialog::textePage() const
{
    return textePage_->text();
}

QString AudiencePreviewDialog::vue() const
{
    if (chargement_)
        return QStringLiteral("chargement");
    if (!texteErreur_.isEmpty())
        return QStringLiteral("erreur");
    return modele_.rowCount() == 0 ? QStringLiteral("vide") : QStringLiteral("liste");
}

void AudiencePreviewDialog::actualiser()
{
    const QString titre = chargement_ && total_ == 0 ? QStringLiteral("Aperçu des destinataires")
                                                     : QStringLiteral("%1 destinataire(s)").arg(total_);
    titre_->setText(titre);
    setWindowTitle(titre);
    sansDate_->setText(QStringLiteral("%1 fiche(s) sans date d'arrivée : exclues.").arg(noDate_));
    sansDate_->setVisible(noDate_ > 0);
    plafond_->setVisible(capped_);
    erreur_->setText(texteErreur_);
    const QString v = vue();
    pile_->setCurrentWidget(v == QLatin1String("chargement") ? attente_
                            : v == QLatin1String("erreur")   ? static_cast<QWidget *>(erreur_)
                            : v == QLatin1String("vide")     ? static_cast<QWidget *>(vide_)
                                                             : static_cast<QWidget *>(liste_));
    textePage_->setText(QStringLiteral("Page %1 sur %2").arg(page_ + 1).arg(pages_));
    precedent_->setEnabled(!chargement_ && page_ >= 1);
    suivant_->setEnabled(!chargement_ && page_ < pages_ - 1);
}

QCoro::Task<void> AudiencePreviewDialog::charger(int page)
{
    if (enCours_)
        co_return;
    enCours_ = true;
    chargement_ = true;
    texteErreur_.clear();
    actualiser();
    QPointer<AudiencePreviewDialog> self(this);
    const AudienceDemandee a = audience_;
    std::optional<AudiencePage> reponse;
    std::exception_ptr echec;
    try {
        auto lecture = TemplateRepository().previewAudience(a.all, a.channel, a.city, a.maxDaysOld, a.minDaysOld,
                                                            page, a.stages);
        reponse = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    enCours_ = false;
    chargement_ = false;
    if (reponse) {
        modele_.setRows(reponse->rows);
        page_ = reponse->page;
        pages_ = reponse->pages;
        total_ = reponse->total;
        noDate_ = reponse->noDate;
        capped_ = reponse->capped;
    } else {
        try {
            std::rethrow_exception(echec);
        } catch (const TemplateException &e) {
            texteErreur_ = e.message();
        } catch (...) {
            texteErreur_ = messageErreur(std::current_exception());
        }
    }
    actualiser();
}

AudiencePreviewDialog *AudiencePreviewDialog::ouvrir(QWidget *contexte, AudienceDemandee audience)
{
    if (!contexte || !contexte->window())
        return nullptr;
    auto *d = new AudiencePreviewDialog(std::move(audience), contexte->window());
    d->open();
    d->raise();
    d->activateWindow();
    async::fireAndForget(d->charger(0), kTag);
    return d;
}

QCoro::Task<void> AudiencePreviewDialog::show(QPointer<QWidget> contexte, bool all, QString channel,
                                              std::optional<QString> city, std::optional<int> maxDaysOld,
                                              std::optional<int> minDaysOld, std::optional<QStringList> stages)
{
    AudienceDemandee a{all, std::move(channel), std::move(city), maxDaysOld, minDaysOld, std::move(stages)};
    QPointer<QDialog> d = ouvrir(contexte, std::move(a));
    if (!d)
        co_return;
    auto attente = attendreFermeture(d);
    co_await std::move(attente);
}

} // namespace kovra
