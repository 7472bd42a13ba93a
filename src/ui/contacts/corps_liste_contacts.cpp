#include "ui/contacts/corps_liste_contacts.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

QLabel *texteCentre(const QString &nom, const QString &role)
{
    auto *l = new QLabel;
    l->setObjectName(nom);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setProperty("kovraRole", role);
    return l;
}

} // namespace

CorpsListeContacts::CorpsListeContacts(QWidget *liste, const QString &titreErreur, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *ligneCompte = new QHBoxLayout;
    ligneCompte->setContentsMargins(16, 0, 16, 6);
    ligneCompte->setSpacing(8);
    compte_ = new QLabel;
    compte_->setObjectName(QStringLiteral("ligneCompte"));
    compte_->setProperty("kovraRole", QStringLiteral("emptyText"));
    ligneCompte->addWidget(compte_);
    anneauCompte_ = new IndicateurProgression(14);
    ligneCompte->addWidget(anneauCompte_);
    ligneCompte->addStretch(1);
    col->addLayout(ligneCompte);

    auto *corps = new QWidget;
    pages_ = new QStackedLayout(corps);
    pages_->addWidget(IndicateurProgression::pageAttente(32));
    pages_->addWidget(liste);
    vide_ = texteCentre(QStringLiteral("listeVide"), QStringLiteral("emptyText"));
    pages_->addWidget(vide_);

    auto *pageErreur = new QWidget;
    pageErreur->setObjectName(QStringLiteral("vueErreur"));
    auto *colErreur = new QVBoxLayout(pageErreur);
    colErreur->setContentsMargins(32, 0, 32, 0);
    colErreur->addStretch(1);
    auto *nuage = new QLabel;
    nuage->setAlignment(Qt::AlignCenter);
    nuage->setPixmap(Icones::pixmap(QStringLiteral("cloud_off"), 48, KovraTheme::current().onSurfaceVariant,
                                    devicePixelRatioF()));
    colErreur->addWidget(nuage);
    auto *titre = texteCentre(QStringLiteral("titreErreur"), QStringLiteral("emptyTitle"));
    titre->setText(titreErreur);
    colErreur->addWidget(titre);
    texteErreur_ = texteCentre(QStringLiteral("texteErreur"), QStringLiteral("emptyText"));
    colErreur->addWidget(texteErreur_);
    reessayer_ = new QPushButton(Icones::icone(QStringLiteral("refresh")), QStringLiteral("Réessayer"));
    reessayer_->setObjectName(QStringLiteral("reessayer"));
    reessayer_->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(reessayer_, &QPushButton::clicked, this, &CorpsListeContacts::reessayer);
    colErreur->addWidget(reessayer_, 0, Qt::AlignHCenter);
    colErreur->addStretch(1);
    pages_->addWidget(pageErreur);
    col->addWidget(corps, 1);
}

CorpsListeContacts::Page CorpsListeContacts::pageDe(const Etat &e)
{
    if (e.rienCharge)
        return Page::chargement;
    if (e.erreur && e.sansDonnees)
        return Page::erreur;
    return e.afficheeVide ? Page::vide : Page::liste;
}

void CorpsListeContacts::afficher(const Etat &e)
{
    const Page page = pageDe(e);
    // The count line says nothing useful over the error view.
    compte_->setVisible(!e.rienCharge && !(e.erreur && e.sansDonnees));
    compte_->setText(e.ligneCompte);
    anneauCompte_->setVisible(!e.rienCharge && e.enCours);
    vide_->setText(e.messageVide);
    texteErreur_->setText(e.erreur.value_or(QString()));
    pages_->setCurrentIndex(int(page));
}

CorpsListeContacts::Page CorpsListeContacts::page() const
{
    return Page(pages_->currentIndex());
}

QString CorpsListeContacts::etat() const
{
    switch (page()) {
    case Page::chargement:
        return QStringLiteral("chargement");
    case Page::liste:
        return QStringLiteral("liste");
    case Page::vide:
        return QStringLiteral("vide");
    case Page::erreur:
        break;
    }
    return QStringLiteral("erreur");
}

void CorpsListeContacts::poserAnneauDePied(QAbstractItemView *vue, const QModelIndex &pied)
{
    if (vue->indexWidget(pied))
        return;
    auto *anneau = new QWidget;
    auto *l = new QHBoxLayout(anneau);
    l->setContentsMargins(0, 8, 0, 8);
    l->addWidget(new IndicateurProgression(22), 0, Qt::AlignCenter);
    vue->setIndexWidget(pied, anneau);
}

bool CorpsListeContacts::presDeLaFin(const QAbstractItemView *vue, int marge)
{
    const QScrollBar *barre = vue->verticalScrollBar();
    return barre->value() >= barre->maximum() - marge;
}

QPushButton *CorpsListeContacts::boutonAjout(const QString &texte, const QString &nom, QWidget *ecran)
{
    auto *b = new QPushButton(Icones::icone(QStringLiteral("person_add"), Qt::white), texte, ecran);
    b->setObjectName(nom);
    b->setProperty("kovraRole", QStringLiteral("fab"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    b->setIconSize(QSize(20, 20));
    return b;
}

void CorpsListeContacts::placerBoutonAjout(QPushButton *bouton, QSize minimum)
{
    if (!bouton || !bouton->parentWidget())
        return;
    const QWidget *ecran = bouton->parentWidget();
    const QSize s = bouton->sizeHint().expandedTo(minimum);
    bouton->setGeometry(ecran->width() - s.width() - 20, ecran->height() - s.height() - 20, s.width(), s.height());
    bouton->raise();
}

} // namespace kovra
