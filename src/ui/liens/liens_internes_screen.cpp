#include "ui/liens/liens_internes_screen.h"

#include "services/texte_erreur.h"
#include "theme/kovra_theme.h"
#include "platform/plugins/external_links.h"
#include "ui/common/icones.h"
#include "ui/common/in_app_browser.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/liens/fiche_lien.h"
#include "utils/async.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("LIENS");

QCoro::Task<void> chargerNoms(QPointer<LiensInternesScreen> ecran, LiensInternesRepository depot,
                              std::function<void(QList<CompteEspace>)> fin)
{
    try {
        QList<CompteEspace> comptes = co_await depot.comptes();
        if (ecran)
            fin(std::move(comptes));
    } catch (...) {
        // The access lines simply show no names.
    }
}

QCoro::Task<void> ouvrirFiche(QPointer<LiensInternesScreen> ecran, LiensInternesRepository depot,
                              std::function<void(QList<CompteEspace>)> fin)
{
    QList<CompteEspace> comptes;
    try {
        comptes = co_await depot.comptes();
    } catch (...) {
        // The form opens with "Aucun compte agent.".
    }
    if (ecran)
        fin(std::move(comptes));
}

QCoro::Task<void> effacer(QPointer<LiensInternesScreen> ecran, LiensInternesRepository depot, QString id,
                          std::function<void(QString)> echec)
{
    try {
        co_await depot.supprimer(std::move(id));
    } catch (...) {
        echec(texteErreur(std::current_exception()));
    }
}

QLabel *texteGris(const QString &t)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

} // namespace

LiensInternesScreen::LiensInternesScreen(Options options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), depot_(options_.tenantId)
{
    setObjectName(QStringLiteral("liensInternesScreen"));

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    barre_ = construireBarre();
    racine->addWidget(barre_);

    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    racine->addWidget(corps, 1);

    auto *attente = new QWidget;
    auto *attenteLayout = new QVBoxLayout(attente);
    auto *barreProgres = new QProgressBar;
    barreProgres->setRange(0, 0);
    barreProgres->setMaximumWidth(160);
    barreProgres->setTextVisible(false);
    attenteLayout->addStretch(1);
    attenteLayout->addWidget(barreProgres, 0, Qt::AlignCenter);
    attenteLayout->addStretch(1);
    pile_->addWidget(attente);

    erreur_ = new QLabel;
    erreur_->setObjectName(QStringLiteral("liensErreur"));
    erreur_->setAlignment(Qt::AlignCenter);
    erreur_->setWordWrap(true);
    erreur_->setMargin(24);
    pile_->addWidget(erreur_);

    vide_ = new QWidget;
    auto *videLayout = new QVBoxLayout(vide_);
    auto *icone = new QLabel(QStringLiteral("⛓"));
    icone->setAlignment(Qt::AlignCenter);
    QFont fi = icone->font();
    fi.setPointSizeF(fi.pointSizeF() * 3);
    icone->setFont(fi);
    auto *videTexte = texteGris(options_.admin ? QStringLiteral("Aucun lien pour le moment.") : QStringLiteral("Aucun lien."));
    videTexte->setObjectName(QStringLiteral("liensVides"));
    videTexte->setAlignment(Qt::AlignCenter);
    videLayout->addStretch(1);
    videLayout->addWidget(icone);
    videLayout->addWidget(videTexte);
    videLayout->addStretch(1);
    pile_->addWidget(vide_);

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    liste_ = new QWidget;
    cartes_ = new QVBoxLayout(liste_);
    cartes_->setContentsMargins(16, 16, 16, 88);
    cartes_->setSpacing(12);
    defilement->setWidget(liste_);
    pile_->addWidget(defilement);

    if (options_.admin) {
        nouveau_ = new QPushButton(QStringLiteral("+  Nouveau lien"), corps);
        nouveau_->setObjectName(QStringLiteral("nouveauLien"));
        nouveau_->setProperty("kovraRole", QStringLiteral("fab"));
        nouveau_->setMinimumHeight(48);
        connect(nouveau_, &QPushButton::clicked, this, [this] { fiche(std::nullopt); });
        nouveau_->raise();

        QPointer<LiensInternesScreen> moi(this);
        async::fireAndForget(chargerNoms(moi, depot_,
                                         [moi](QList<CompteEspace> comptes) {
                                             for (const CompteEspace &c : comptes)
                                                 moi->noms_.insert(c.uid, c.nom);
                                             moi->reconstruire();
                                         }),
                             kTag);
    }

    auto surListe = [this](QList<LienInterne> l) { this->surListe(std::move(l)); };
    auto surErreur = [this](const QString &e) { this->surErreur(e); };
    flux_ = options_.admin ? depot_.watchTous(surListe, surErreur) : depot_.watchMesLiens(options_.uid, surListe, surErreur);
}

LiensInternesScreen::~LiensInternesScreen() = default;

void LiensInternesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (nouveau_) {
        nouveau_->adjustSize();
        QWidget *corps = nouveau_->parentWidget();
        nouveau_->move(corps->width() - nouveau_->width() - 20, corps->height() - nouveau_->height() - 20);
    }
}

void LiensInternesScreen::surListe(QList<LienInterne> liens)
{
    liens_ = std::move(liens);
    recu_ = true;
    reconstruire();
}

void LiensInternesScreen::surErreur(const QString &erreur)
{
    erreur_->setText(QStringLiteral("Liens illisibles : ") + erreur);
    pile_->setCurrentWidget(erreur_);
}

QString LiensInternesScreen::ligneAcces(const LienInterne &lien) const
{
    if (lien.agents.isEmpty())
        return QStringLiteral("Administrateurs seulement");
    QString ligne = QStringLiteral("%1 personne%2").arg(lien.agents.size()).arg(lien.agents.size() >= 2 ? "s" : "");
    QStringList connus;
    for (const QString &uid : lien.agents)
        if (noms_.contains(uid))
            connus.append(noms_.value(uid));
    if (!connus.isEmpty())
        ligne += QStringLiteral(" : ") + connus.join(QStringLiteral(", "));
    return ligne;
}

QWidget *LiensInternesScreen::carte(const QString &id) const
{
    return liste_->findChild<QWidget *>(QStringLiteral("carteLien_") + id);
}

void LiensInternesScreen::reconstruire()
{
    if (!recu_ || pile_->currentWidget() == erreur_)
        return;
    while (QLayoutItem *item = cartes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (liens_.isEmpty()) {
        pile_->setCurrentWidget(vide_);
        return;
    }
    for (const LienInterne &l : std::as_const(liens_))
        cartes_->addWidget(construireCarte(l));
    cartes_->addStretch(1);
    pile_->setCurrentIndex(3);
}

QWidget *LiensInternesScreen::construireCarte(const LienInterne &lien)
{
    const ThemeColors &c = KovraTheme::current();
    auto *carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteLien_") + lien.id);
    carte->setStyleSheet(QStringLiteral("QFrame#carteLien_%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(lien.id, KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(16, 12, 12, 12);

    auto *tete = new QHBoxLayout;
    auto *titres = new QVBoxLayout;
    auto *titre = new QLabel(lien.titre);
    titre->setObjectName(QStringLiteral("titreLien"));
    titre->setWordWrap(true);
    QFont ft = titre->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.1);
    titre->setFont(ft);
    titres->addWidget(titre);
    if (const QString hote = lien.hote(); !hote.isEmpty()) {
        auto *h = texteGris(hote);
        h->setObjectName(QStringLiteral("hoteLien"));
        titres->addWidget(h);
    }
    tete->addLayout(titres, 1);
    if (options_.admin) {
        auto *modifier = new QToolButton;
        modifier->setObjectName(QStringLiteral("modifierLien"));
        modifier->setText(QStringLiteral("✎"));
        modifier->setToolTip(QStringLiteral("Modifier"));
        modifier->setAutoRaise(true);
        connect(modifier, &QToolButton::clicked, this, [this, lien] { fiche(lien); });
        auto *corbeille = new QToolButton;
        corbeille->setObjectName(QStringLiteral("supprimerLien"));
        corbeille->setText(QStringLiteral("🗑"));
        corbeille->setToolTip(QStringLiteral("Supprimer"));
        corbeille->setAutoRaise(true);
        connect(corbeille, &QToolButton::clicked, this, [this, lien] { supprimer(lien); });
        tete->addWidget(modifier, 0, Qt::AlignTop);
        tete->addWidget(corbeille, 0, Qt::AlignTop);
    }
    v->addLayout(tete);

    if (!lien.description.trimmed().isEmpty()) {
        auto *d = new QLabel(lien.description);
        d->setWordWrap(true);
        v->addWidget(d);
    }
    if (options_.admin) {
        auto *acces = texteGris(QStringLiteral("👥  ") + ligneAcces(lien));
        acces->setObjectName(QStringLiteral("accesLien"));
        v->addWidget(acces);
    }

    auto *boutons = new QHBoxLayout;
    auto *ouvrir = new QPushButton(lien.ouverture == LienInterne::kSysteme ? QStringLiteral("Ouvrir") : QStringLiteral("Ouvrir ici"));
    ouvrir->setObjectName(QStringLiteral("ouvrirLien"));
    ouvrir->setProperty("kovraRole", QStringLiteral("raised"));
    connect(ouvrir, &QPushButton::clicked, this, [this, lien] { this->ouvrir(lien); });
    auto *navigateur = new QPushButton(QStringLiteral("Navigateur"));
    navigateur->setObjectName(QStringLiteral("navigateurLien"));
    navigateur->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(navigateur, &QPushButton::clicked, this, [this, lien] { this->navigateur(lien); });
    auto *copier = new QToolButton;
    copier->setObjectName(QStringLiteral("copierLien"));
    copier->setText(QStringLiteral("⧉"));
    copier->setToolTip(QStringLiteral("Copier le lien"));
    copier->setAutoRaise(true);
    connect(copier, &QToolButton::clicked, this, [this, lien] { this->copier(lien); });
    boutons->addWidget(ouvrir);
    boutons->addWidget(navigateur);
    boutons->addStretch(1);
    boutons->addWidget(copier);
    v->addLayout(boutons);
    return carte;
}

void LiensInternesScreen::ouvrir(const LienInterne &lien)
{
    if (lien.ouverture == LienInterne::kSysteme)
        systeme(lien);
    else
        ouvrirIci(lien);
}

void LiensInternesScreen::navigateur(const LienInterne &lien)
{
    const QUrl url(lien.url, QUrl::StrictMode);
    bool ouvert = false;
    try {
        ouvert = url.isValid() && ExternalLinks::open(url);
    } catch (...) {
        ouvert = false;
    }
    if (!ouvert) {
        QApplication::clipboard()->setText(lien.url);
        message(QStringLiteral("Le navigateur n'a pas répondu. Le lien est copié."), 4000);
    }
}

void LiensInternesScreen::systeme(const LienInterne &lien)
{
    const QUrl url(lien.url, QUrl::StrictMode);
    bool ouvert = false;
    try {
        ouvert = url.isValid() && ExternalLinks::open(url);
    } catch (...) {
        ouvert = false;
    }
    if (!ouvert)
        navigateur(lien);
}

void LiensInternesScreen::copier(const LienInterne &lien)
{
    QApplication::clipboard()->setText(lien.url);
    message(QStringLiteral("Lien copié."), 4000);
}

void LiensInternesScreen::supprimer(const LienInterne &lien)
{
    QMessageBox confirmation(QMessageBox::NoIcon, QStringLiteral("Supprimer ce lien ?"),
                             QStringLiteral("« ") + lien.titre
                                 + QStringLiteral(" » disparaîtra pour toutes les personnes qui y ont accès."),
                             QMessageBox::NoButton, this);
    confirmation.setObjectName(QStringLiteral("confirmationSuppression"));
    confirmation.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton *oui = confirmation.addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    oui->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().error)));
    confirmation.exec();
    if (confirmation.clickedButton() != oui)
        return;
    QPointer<LiensInternesScreen> moi(this);
    async::fireAndForget(effacer(moi, depot_, lien.id,
                                 [moi](const QString &erreur) {
                                     QMessageBox::warning(moi ? moi.data() : nullptr, QStringLiteral("Suppression impossible"),
                                                          erreur);
                                 }),
                         kTag);
}

void LiensInternesScreen::fiche(const std::optional<LienInterne> &lien)
{
    QPointer<LiensInternesScreen> moi(this);
    async::fireAndForget(
        ouvrirFiche(moi, depot_,
                    [moi, lien](QList<CompteEspace> comptes) {
                        auto *fenetre = new QDialog(moi);
                        fenetre->setObjectName(QStringLiteral("feuilleLien"));
                        fenetre->setWindowTitle(lien ? QStringLiteral("Modifier le lien") : QStringLiteral("Nouveau lien"));
                        fenetre->setAttribute(Qt::WA_DeleteOnClose);
                        fenetre->resize(520, 640);
                        auto *zone = new QScrollArea;
                        zone->setWidgetResizable(true);
                        zone->setFrameShape(QFrame::NoFrame);
                        auto *formulaire = new FicheLien(moi->depot_, lien, std::move(comptes), moi->options_.nom);
                        zone->setWidget(formulaire);
                        auto *v = new QVBoxLayout(fenetre);
                        v->addWidget(zone);
                        QObject::connect(formulaire, &FicheLien::enregistre, fenetre, &QDialog::accept);
                        fenetre->open();
                    }),
        kTag);
}

void LiensInternesScreen::message(const QString &texte, int ms)
{
    auto *bandeau = new QLabel(texte, this);
    bandeau->setObjectName(QStringLiteral("messageLiens"));
    bandeau->setStyleSheet(QStringLiteral("background: #323232; color: white; padding: 10px 16px; border-radius: 6px;"));
    bandeau->adjustSize();
    bandeau->move((width() - bandeau->width()) / 2, height() - bandeau->height() - 24);
    bandeau->show();
    bandeau->raise();
    QTimer::singleShot(ms, bandeau, &QObject::deleteLater);
}

QWidget *LiensInternesScreen::construireBarre()
{
    auto *barre = new KovraAppBar(QStringLiteral("Liens de l'entreprise"));
    barre->setRetour(options_.retour);
    return barre;
}

void LiensInternesScreen::ouvrirIci(const LienInterne &lien)
{
    async::fireAndForget(InAppBrowser::open(this, lien.titre, lien.url), kTag);
}

} // namespace kovra
