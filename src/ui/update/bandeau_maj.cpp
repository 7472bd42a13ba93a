#include "ui/update/bandeau_maj.h"

#include "ui/common/texte_limite.h"

#include "services/update/app_update_service.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/update/maj_widgets.h"
#include "utils/async.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra {

namespace {

constexpr int kIcone = 20;

QPushButton *bouton(const QString &texte, const char *role, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setProperty("kovraRole", role);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel *etiquette(QWidget *parent, bool retour = true)
{
    auto *l = new QLabel(parent);
    // Versions and notes come from the update site: never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(retour);
    return l;
}

void tailleDePolice(QWidget *w, qreal facteur, bool gras = false)
{
    QFont f = w->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * facteur);
    f.setBold(gras);
    w->setFont(f);
}

QString avecTaille(QString texte, const VersionDistante &v)
{
    const QString taille = v.tailleLisible();
    if (!taille.isEmpty())
        texte += QStringLiteral(" · ") + taille;
    return texte;
}

} // namespace

// ---------------------------------------------------------------------------
// The card

CarteMaj::CarteMaj(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("carteMaj"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *ombre = new QGraphicsDropShadowEffect(this);
    ombre->setBlurRadius(24);
    ombre->setOffset(0, 4);
    ombre->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(ombre);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(14, 12, 10, 10);
    colonne->setSpacing(6);

    auto *tete = new QHBoxLayout;
    tete->setSpacing(10);
    icone_ = new QLabel(this);
    icone_->setFixedSize(kIcone, kIcone);
    anneau_ = new AnneauProgres(18, this);
    titre_ = etiquette(this);
    tailleDePolice(titre_, 1.0, true);
    fermer_ = new QToolButton(this);
    fermer_->setAutoRaise(true);
    fermer_->setCursor(Qt::PointingHandCursor);
    fermer_->setIconSize(QSize(18, 18));
    tete->addWidget(icone_, 0, Qt::AlignTop);
    tete->addWidget(anneau_, 0, Qt::AlignTop);
    tete->addWidget(titre_, 1);
    tete->addWidget(fermer_, 0, Qt::AlignTop);
    colonne->addLayout(tete);

    notes_ = new TexteLimite(QString(), 2, this);
    requise_ = etiquette(this);
    requise_->setText(QStringLiteral("Mise à jour requise."));
    tailleDePolice(requise_, 1.0, true);
    ligneMagasin_ = etiquette(this);
    ligneMagasin_->setText(QStringLiteral(
        "Installée depuis le Play Store : mettez à jour depuis le Play Store (recommandé). Vos données sont conservées."));
    tailleDePolice(ligneMagasin_, 0.92);
    barre_ = new QProgressBar(this);
    barre_->setTextVisible(false);
    barre_->setFixedHeight(4);
    texte_ = etiquette(this);
    continuer_ = etiquette(this);
    continuer_->setText(QStringLiteral("Vous pouvez continuer à travailler."));
    tailleDePolice(continuer_, 0.85);
    for (QWidget *w : {static_cast<QWidget *>(notes_), static_cast<QWidget *>(requise_),
                       static_cast<QWidget *>(ligneMagasin_), static_cast<QWidget *>(barre_),
                       static_cast<QWidget *>(texte_), static_cast<QWidget *>(continuer_)})
        colonne->addWidget(w);

    boutons_ = new QWidget(this);
    auto *rangee = new QHBoxLayout(boutons_);
    rangee->setContentsMargins(0, 4, 0, 0);
    rangee->setSpacing(6);
    rangee->addStretch(1);
    plusTard_ = bouton(QStringLiteral("Plus tard"), "text", boutons_);
    horsMagasin_ = bouton(QStringLiteral("Hors Play Store"), "text", boutons_);
    magasin_ = bouton(QStringLiteral("Play Store"), "outlined", boutons_);
    mettreAJour_ = bouton(QStringLiteral("Mettre à jour"), "raised", boutons_);
    for (QPushButton *b : {plusTard_, horsMagasin_, magasin_, mettreAJour_})
        rangee->addWidget(b);
    colonne->addWidget(boutons_);

    connect(plusTard_, &QPushButton::clicked, this, &CarteMaj::plusTard);
    connect(mettreAJour_, &QPushButton::clicked, this, &CarteMaj::mettreAJourDemande);
    connect(horsMagasin_, &QPushButton::clicked, this, &CarteMaj::horsMagasinDemande);
    connect(magasin_, &QPushButton::clicked, this, &CarteMaj::magasinDemande);
    connect(fermer_, &QToolButton::clicked, this, &CarteMaj::fermerDemande);

    appliquerCouleurs();
    afficher(MajBandeau{});
}

QString CarteMaj::titre() const
{
    return titre_->text();
}

QString CarteMaj::texte() const
{
    return texte_->text();
}

void CarteMaj::afficher(const MajBandeau &bandeau)
{
    valeur_ = bandeau;
    const bool proposition = bandeau.phase == MajPhase::proposition;
    const bool telechargement = bandeau.phase == MajPhase::telechargement;
    const bool verification = bandeau.phase == MajPhase::verification;
    const bool info = bandeau.phase == MajPhase::info;
    const bool enCours = telechargement || verification;
    const QString version = bandeau.version ? bandeau.version->version : QString();

    icone_->setVisible(!enCours);
    anneau_->setVisible(enCours);
    if (enCours)
        anneau_->setValeur(bandeau.progression);
    const ThemeColors &c = KovraTheme::current();
    icone_->setPixmap(Icones::pixmap(info ? QStringLiteral("info_outline") : QStringLiteral("sync"), kIcone, c.primary,
                                     devicePixelRatioF()));

    if (proposition) {
        titre_->setText(bandeau.version ? avecTaille(QStringLiteral("Nouvelle version ") + version
                                                         + QStringLiteral(" disponible"),
                                                     *bandeau.version)
                                        : QStringLiteral("Nouvelle version disponible"));
    } else if (telechargement) {
        titre_->setText(QStringLiteral("Téléchargement de la version ") + version);
    } else if (verification) {
        titre_->setText(QStringLiteral("Vérification de la version ") + version + QStringLiteral("…"));
    } else {
        titre_->setText(bandeau.texte);
    }
    tailleDePolice(titre_, 1.0, !info);

    fermer_->setVisible(telechargement || info);
    fermer_->setToolTip(telechargement ? QStringLiteral("Annuler") : QStringLiteral("Fermer"));
    fermer_->setIcon(Icones::icone(QStringLiteral("close"), c.onSurfaceVariant));

    const QString notes = bandeau.version ? bandeau.version->notes.trimmed() : QString();
    notes_->setTexte(notes);
    notes_->setVisible(proposition && !notes.isEmpty());
    requise_->setVisible(proposition && bandeau.requise);
    ligneMagasin_->setVisible(proposition && bandeau.magasin);

    barre_->setVisible(enCours);
    if (bandeau.progression) {
        barre_->setRange(0, 1000);
        barre_->setValue(qRound(*bandeau.progression * 1000));
    } else {
        barre_->setRange(0, 0);
    }
    texte_->setText(bandeau.texte);
    texte_->setVisible(enCours && !bandeau.texte.isEmpty());
    continuer_->setVisible(enCours);

    boutons_->setVisible(proposition);
    horsMagasin_->setVisible(bandeau.magasin);
    magasin_->setVisible(bandeau.magasin);
    mettreAJour_->setVisible(!bandeau.magasin);
    mettreAJour_->setEnabled(bandeau.version.has_value());
    horsMagasin_->setEnabled(bandeau.version.has_value());
    mettreAJour_->setIcon(Icones::icone(QStringLiteral("file_download"), c.onPrimary));
    magasin_->setIcon(Icones::icone(QStringLiteral("shopping_bag"), c.primary));
    if (QLayout *l = layout())
        l->activate();
    adjustSize();
}

void CarteMaj::appliquerCouleurs()
{
    const ThemeColors &c = KovraTheme::current();
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c.onSurface);
    setPalette(p);
    QPalette erreur = requise_->palette();
    erreur.setColor(QPalette::WindowText, c.error);
    requise_->setPalette(erreur);
    for (QLabel *l : {ligneMagasin_, continuer_, texte_}) {
        QPalette discret = l->palette();
        discret.setColor(QPalette::WindowText, c.onSurfaceVariant);
        l->setPalette(discret);
    }
}

void CarteMaj::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The theme changed: colours are taken again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ApplicationPaletteChange) {
        appliquerCouleurs();
        if (valeur_)
            afficher(*valeur_);
    }
}

void CarteMaj::paintEvent(QPaintEvent *)
{
    peindreCarte(this);
}

void CarteMaj::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        prise_ = event->globalPosition().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
    QFrame::mousePressEvent(event);
}

void CarteMaj::mouseMoveEvent(QMouseEvent *event)
{
    if (prise_) {
        const QPoint ici = event->globalPosition().toPoint();
        const QPoint delta = ici - *prise_;
        prise_ = ici;
        if (!delta.isNull())
            Q_EMIT deplace(delta);
    }
    QFrame::mouseMoveEvent(event);
}

void CarteMaj::mouseReleaseEvent(QMouseEvent *event)
{
    prise_.reset();
    unsetCursor();
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// The host

BandeauMaj::BandeauMaj(QWidget *fenetre, AppUpdateService &service, QObject *parent)
    : QObject(parent), fenetre_(fenetre), service_(service)
{
    carte_ = new CarteMaj(fenetre);
    carte_->hide();
    fenetre->installEventFilter(this);

    connect(&service_, &AppUpdateService::bandeauChange, this, &BandeauMaj::suivre);
    connect(carte_, &CarteMaj::plusTard, this, [this] { service_.reporter(); });
    connect(carte_, &CarteMaj::mettreAJourDemande, this, [this] {
        const std::optional<MajBandeau> &b = service_.bandeau();
        if (b && b->version)
            async::fireAndForget(service_.telechargerEtInstaller(*b->version, QPointer<QObject>(carte_.data())),
                                 AppUpdateService::kTag);
    });
    connect(carte_, &CarteMaj::horsMagasinDemande, this, [this] {
        const std::optional<MajBandeau> &b = service_.bandeau();
        if (b && b->version)
            async::fireAndForget(
                service_.installerHorsPlayEnConnaissance(*b->version, QPointer<QObject>(carte_.data())),
                AppUpdateService::kTag);
    });
    connect(carte_, &CarteMaj::magasinDemande, this, [this] { service_.ouvrirStore(); });
    connect(carte_, &CarteMaj::fermerDemande, this, [this] {
        const std::optional<MajBandeau> &b = service_.bandeau();
        if (b && b->phase == MajPhase::telechargement)
            service_.annulerTelechargement();
        else
            service_.cacherBandeau();
    });
    connect(carte_, &CarteMaj::deplace, this, [this](QPoint delta) {
        if (!carte_ || !fenetre_)
            return;
        position_ = placement(fenetre_->size(), carte_->height(), carte_->pos() + delta).topLeft();
        placer();
    });
    suivre();
}

BandeauMaj::~BandeauMaj()
{
    if (fenetre_)
        fenetre_->removeEventFilter(this);
    delete carte_.data();
}

bool BandeauMaj::visible() const
{
    return carte_ && carte_->isVisible();
}

void BandeauMaj::suivre()
{
    if (!carte_)
        return;
    const std::optional<MajBandeau> &bandeau = service_.bandeau();
    if (!bandeau) {
        carte_->hide();
        // Shown again later, it starts from its usual place.
        position_.reset();
        return;
    }
    carte_->afficher(*bandeau);
    placer();
    carte_->show();
    carte_->raise();
}

void BandeauMaj::placer()
{
    if (!carte_ || !fenetre_)
        return;
    const int largeur = std::min(CarteMaj::kLargeurMax, fenetre_->width() - 16);
    carte_->setFixedWidth(std::max(1, largeur));
    const int hauteur = carte_->heightForWidth(largeur) > 0 ? carte_->heightForWidth(largeur)
                                                             : carte_->sizeHint().height();
    carte_->setGeometry(placement(fenetre_->size(), hauteur, position_));
    carte_->raise();
}

QRect BandeauMaj::placement(QSize ecran, int hauteurCarte, std::optional<QPoint> position)
{
    const int largeur = std::max(1, std::min(CarteMaj::kLargeurMax, ecran.width() - 16));
    QPoint coin = position ? *position : QPoint((ecran.width() - largeur) / 2, ecran.height() - kDepuisLeBas);
    coin.setX(std::clamp(coin.x(), kMarge, std::max(kMarge, ecran.width() - largeur - kMarge)));
    coin.setY(std::clamp(coin.y(), kMarge, std::max(kMarge, ecran.height() - kBasMin)));
    return QRect(coin, QSize(largeur, hauteurCarte));
}

bool BandeauMaj::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fenetre_) {
        if (event->type() == QEvent::Resize)
            placer();
        else if (event->type() == QEvent::ChildAdded && visible())
            // A screen added later must not cover the card.
            carte_->raise();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kovra
