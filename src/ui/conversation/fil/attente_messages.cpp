#include "ui/conversation/fil/attente_messages.h"

#include "services/firestore_health.h"
#include "services/network_service.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/utils/time_format.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kPrefixeVous = QStringLiteral("Vous : ");

QLabel *texteCentre(const QString &texte, QWidget *parent, int taille = 14)
{
    auto *l = new QLabel(texte, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;")
                         .arg(taille)
                         .arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

} // namespace

AttenteMessages::AttenteMessages(QWidget *parent, DependancesAttente dependances)
    : QWidget(parent)
    , dependances_(std::move(dependances))
{
    pile_ = new QStackedLayout(this);

    pages_[int(Vue::aucunMessage)] = texteCentre(QStringLiteral("Aucun message."), this);

    auto *dernier = new QWidget(this);
    auto *colonne = new QVBoxLayout(dernier);
    colonne->setContentsMargins(16, 12, 16, 16);
    auto *haut = new QHBoxLayout;
    haut->addStretch();
    haut->addWidget(new IndicateurProgression(12, dernier));
    haut->addWidget(texteCentre(QStringLiteral("Historique en cours de chargement — voici le dernier message"),
                                dernier, 12));
    haut->addStretch();
    colonne->addLayout(haut);
    colonne->addStretch();
    ligneBulle_ = new QWidget(dernier);
    auto *ligne = new QHBoxLayout(ligneBulle_);
    ligne->setContentsMargins(0, 0, 0, 0);
    auto *bulle = new QWidget(ligneBulle_);
    bulle->setObjectName(QStringLiteral("bulle-apercu"));
    bulle->setMaximumWidth(320);
    auto *dansBulle = new QVBoxLayout(bulle);
    dansBulle->setContentsMargins(10, 6, 10, 6);
    bulle_ = new QLabel(bulle);
    bulle_->setWordWrap(true);
    heure_ = new QLabel(bulle);
    heure_->setAlignment(Qt::AlignRight);
    dansBulle->addWidget(bulle_);
    dansBulle->addWidget(heure_);
    ligne->addWidget(bulle);
    colonne->addWidget(ligneBulle_);
    pages_[int(Vue::dernierMessage)] = dernier;

    auto *chargement = new QWidget(this);
    auto *c2 = new QVBoxLayout(chargement);
    c2->addStretch();
    c2->addWidget(new IndicateurProgression(28, chargement), 0, Qt::AlignCenter);
    c2->addSpacing(12);
    c2->addWidget(texteCentre(QStringLiteral("Chargement de la conversation…"), chargement));
    c2->addStretch();
    pages_[int(Vue::chargement)] = chargement;

    auto *horsLigne = new QWidget(this);
    auto *c3 = new QVBoxLayout(horsLigne);
    c3->setContentsMargins(32, 16, 32, 16);
    c3->addStretch();
    auto *icone = new QLabel(horsLigne);
    icone->setPixmap(Icones::pixmap(QStringLiteral("cloud_off"), 48, KovraTheme::current().onSurfaceVariant,
                                    devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    c3->addWidget(icone);
    auto *titre = texteCentre(QStringLiteral("Les messages ne sont pas encore arrivés"), horsLigne, 16);
    titre->setStyleSheet(titre->styleSheet() + QStringLiteral("font-weight: bold;"));
    c3->addWidget(titre);
    c3->addWidget(texteCentre(
        QStringLiteral("Le serveur ne répond pas. Si votre téléphone se dit connecté, c'est le réseau qui bloque : "
                       "essayez les données mobiles plutôt qu'un partage de connexion."),
        horsLigne, 13));
    auto *reessayer = new QPushButton(Icones::icone(QStringLiteral("refresh")), QStringLiteral("Réessayer"), horsLigne);
    reessayer->setObjectName(QStringLiteral("reessayer"));
    connect(reessayer, &QPushButton::clicked, this, &AttenteMessages::reessayer);
    c3->addSpacing(8);
    c3->addWidget(reessayer, 0, Qt::AlignCenter);
    c3->addStretch();
    pages_[int(Vue::horsLigne)] = horsLigne;

    for (QWidget *page : pages_)
        pile_->addWidget(page);

    attente_ = new QTimer(this);
    attente_->setSingleShot(true);
    connect(attente_, &QTimer::timeout, this, [this] {
        expire_ = true;
        actualiser();
    });
    armer();
}

void AttenteMessages::armer()
{
    expire_ = false;
    attente_->start(dependances_.attenteMs);
}

void AttenteMessages::setEtat(const EtatAttenteMessages &etat)
{
    etat_ = etat;
    actualiser();
}

QString AttenteMessages::apercu() const
{
    QString texte = etat_.lastMessagePreview;
    if (etat_.lastFromMe && texte.startsWith(kPrefixeVous))
        texte.remove(0, kPrefixeVous.size());
    return texte;
}

void AttenteMessages::reessayer()
{
    armer();
    actualiser();
    if (dependances_.relancerReseau)
        dependances_.relancerReseau();
    else
        async::fireAndForget(NetworkService::instance().recycle(true), QStringLiteral("RESEAU"));
}

void AttenteMessages::actualiser()
{
    const bool injoignable =
        dependances_.injoignable ? dependances_.injoignable() : FirestoreHealth::instance().injoignable();
    if (etat_.messagesLoaded)
        vue_ = Vue::aucunMessage;
    else if (!etat_.lastMessagePreview.trimmed().isEmpty())
        vue_ = Vue::dernierMessage;
    else if (!injoignable && !expire_)
        vue_ = Vue::chargement;
    else
        vue_ = Vue::horsLigne;

    if (vue_ == Vue::dernierMessage) {
        const ThemeColors &c = KovraTheme::current();
        const bool moi = etat_.lastFromMe;
        const QColor fond = moi ? (c.dark ? c.primaryContainer.darker(130) : c.primaryContainer)
                                : (c.dark ? c.inputFill : c.surface);
        const QColor encre = moi ? (c.dark ? QColor(Qt::white) : c.onPrimaryContainer) : c.onSurface;
        bulle_->parentWidget()->setStyleSheet(QStringLiteral("#bulle-apercu { background: %1; border-radius: 12px; }"
                                                             "QLabel { color: %2; }")
                                                  .arg(KovraTheme::css(fond), KovraTheme::css(encre)));
        bulle_->setText(apercu());
        // A wrapped label measures its height at its width: give it the width of its text.
        bulle_->setMinimumWidth(std::min(296, bulle_->fontMetrics().horizontalAdvance(apercu()) + 4));
        const bool heure = etat_.lastMessageTime.isValid() && etat_.lastMessageTime.toMSecsSinceEpoch() > 0;
        heure_->setVisible(heure);
        heure_->setText(heure ? TimeFormat::hm(etat_.lastMessageTime) : QString());
        auto *ligne = static_cast<QHBoxLayout *>(ligneBulle_->layout());
        ligne->setAlignment(bulle_->parentWidget(), moi ? Qt::AlignRight : Qt::AlignLeft);
    }
    pile_->setCurrentWidget(pages_[int(vue_)]);
}

} // namespace kovra
