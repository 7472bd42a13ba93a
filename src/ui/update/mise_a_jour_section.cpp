#include "ui/update/mise_a_jour_section.h"

#include "ui/common/kovra_sheet.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/update/maj_widgets.h"
#include "utils/async.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kVert = QColor::fromRgb(0x388E3C);

QLabel *etiquette(QWidget *parent, qreal facteur = 1.0, bool gras = false)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(gras);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * facteur);
    l->setFont(f);
    return l;
}

QPushButton *bouton(const QString &texte, const char *role, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setProperty("kovraRole", role);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void colorer(QLabel *l, const QColor &couleur)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, couleur);
    l->setPalette(p);
}

QCoro::Task<void> verifierPour(QPointer<MiseAJourSection> section, AppUpdateService *service)
{
    const EtatMaj etat = co_await service->verifierManuel();
    if (section)
        section->finVerification(etat);
}

QCoro::Task<void> historiquePour(QPointer<MiseAJourSection> section, AppUpdateService *service)
{
    const QList<VersionDistante> versions = co_await service->historique();
    if (section)
        section->montrerHistorique(versions);
}

} // namespace

MiseAJourSection::MiseAJourSection(AppUpdateService &service, QWidget *parent) : QFrame(parent), service_(service)
{
    setObjectName(QStringLiteral("miseAJourSection"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(18, 16, 18, 14);
    colonne->setSpacing(10);

    auto *tete = new QHBoxLayout;
    tete->setSpacing(10);
    icone_ = new QLabel(this);
    auto *titre = etiquette(this, 1.15, true);
    titre->setText(QStringLiteral("Mise à jour de l'application"));
    tete->addWidget(icone_, 0, Qt::AlignVCenter);
    tete->addWidget(titre, 1);
    colonne->addLayout(tete);

    version_ = etiquette(this);
    ligneMagasin_ = etiquette(this, 0.92);
    colonne->addWidget(version_);
    colonne->addWidget(ligneMagasin_);

    auto *etat = new QHBoxLayout;
    etat->setSpacing(8);
    iconeEtat_ = new QLabel(this);
    anneau_ = new AnneauProgres(16, this);
    etatTexte_ = etiquette(this);
    etat->addWidget(iconeEtat_, 0, Qt::AlignTop);
    etat->addWidget(anneau_, 0, Qt::AlignTop);
    etat->addWidget(etatTexte_, 1);
    colonne->addLayout(etat);
    notes_ = etiquette(this, 0.92);
    colonne->addWidget(notes_);

    auto *boutons = new QWidget(this);
    auto *rangee = new RangeeBoutons(boutons);
    historique_ = bouton(QStringLiteral("Historique"), "text", boutons);
    verifier_ = bouton(QStringLiteral("Vérifier"), "outlined", boutons);
    magasin_ = bouton(QStringLiteral("Play Store"), "outlined", boutons);
    mettreAJour_ = bouton(QStringLiteral("Mettre à jour"), "raised", boutons);
    for (QPushButton *b : {historique_, verifier_, magasin_, mettreAJour_})
        rangee->addWidget(b);
    colonne->addWidget(boutons);

    pied_ = etiquette(this, 0.85);
    colonne->addWidget(pied_);

    connect(historique_, &QPushButton::clicked, this, &MiseAJourSection::voirHistorique);
    connect(verifier_, &QPushButton::clicked, this, &MiseAJourSection::verifier);
    connect(magasin_, &QPushButton::clicked, this, [this] { service_.ouvrirStore(); });
    connect(mettreAJour_, &QPushButton::clicked, this, &MiseAJourSection::mettreAJour);
    connect(&service_, &AppUpdateService::verificationChange, this, &MiseAJourSection::actualiser);

    paquet_ = service_.infoLocale();
    installeeParPlay_ = service_.installeeParPlay();
    estBuildPlay_ = service_.estBuildPlay();
    directePossible_ = service_.installationDirectePossible();
    distante_ = service_.derniereVersion();
    actualiser();
}

QString MiseAJourSection::formatDate(const QDateTime &date)
{
    return date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString MiseAJourSection::ligneVersion() const
{
    return version_->text();
}

QString MiseAJourSection::ligneEtat() const
{
    return etatTexte_->text();
}

QString MiseAJourSection::notes() const
{
    return notes_->isVisibleTo(this) ? notes_->text() : QString();
}

QString MiseAJourSection::pied() const
{
    return pied_->text();
}

void MiseAJourSection::actualiser()
{
    const ThemeColors &c = KovraTheme::current();
    const qreal ratio = devicePixelRatioF();
    icone_->setPixmap(Icones::pixmap(QStringLiteral("sync"), 24, c.primary, ratio));

    version_->setText(paquet_ ? QStringLiteral("Version installée : ") + paquet_->version + QStringLiteral(" (build ")
                                    + paquet_->buildNumber + QLatin1Char(')')
                              : QStringLiteral("Version installée : …"));
    ligneMagasin_->setVisible(estBuildPlay_);
    ligneMagasin_->setText(installeeParPlay_
                               ? QStringLiteral("Installée depuis Google Play : la mise à jour recommandée passe par le "
                                                "Play Store. La version hors Play Store exige de désinstaller Kovra "
                                                "d'abord.")
                               : QStringLiteral("Ce build passe par le Play Store pour ses mises à jour."));
    colorer(ligneMagasin_, c.onSurfaceVariant);

    anneau_->setVisible(occupe_);
    iconeEtat_->setVisible(!occupe_ && etat_ && *etat_ != EtatMaj::nonSupporte);
    QFont f = etatTexte_->font();
    f.setBold(false);
    colorer(etatTexte_, c.onSurface);
    notes_->setVisible(false);
    if (occupe_) {
        anneau_->setValeur(std::nullopt);
        etatTexte_->setText(QStringLiteral("Interrogation du serveur…"));
    } else if (!etat_) {
        etatTexte_->setText(QStringLiteral("Appuyez sur « Vérifier » pour interroger le serveur."));
        colorer(etatTexte_, c.onSurfaceVariant);
    } else {
        switch (*etat_) {
        case EtatMaj::aJour:
            iconeEtat_->setPixmap(Icones::pixmap(QStringLiteral("check_circle_outline"), 20, kVert, ratio));
            etatTexte_->setText(QStringLiteral("Votre application est à jour."));
            f.setBold(true);
            break;
        case EtatMaj::injoignable:
            iconeEtat_->setPixmap(Icones::pixmap(QStringLiteral("cloud_off"), 20, c.error, ratio));
            etatTexte_->setText(QStringLiteral("Serveur injoignable. Vérifiez la connexion internet et réessayez."));
            break;
        case EtatMaj::nonSupporte:
            etatTexte_->setText(QStringLiteral("La mise à jour automatique n'est pas disponible sur cette plateforme."));
            break;
        case EtatMaj::disponible: {
            iconeEtat_->setPixmap(Icones::pixmap(QStringLiteral("star_border"), 20, c.primary, ratio));
            QString ligne = QStringLiteral("Nouvelle version");
            if (distante_) {
                ligne += QLatin1Char(' ') + distante_->version + QStringLiteral(" (build ")
                         + QString::number(distante_->build) + QLatin1Char(')');
                const QString taille = distante_->tailleLisible();
                if (!taille.isEmpty())
                    ligne += QStringLiteral(" · ") + taille;
                if (!distante_->date.isEmpty())
                    ligne += QStringLiteral(" · ") + distante_->date;
                const QString notes = distante_->notes.trimmed();
                notes_->setText(notes);
                notes_->setVisible(!notes.isEmpty());
            }
            etatTexte_->setText(ligne);
            f.setBold(true);
            break;
        }
        }
    }
    etatTexte_->setFont(f);

    historique_->setIcon(Icones::icone(QStringLiteral("history"), c.primary));
    verifier_->setIcon(Icones::icone(QStringLiteral("refresh"), c.primary));
    verifier_->setEnabled(!occupe_);
    magasin_->setIcon(Icones::icone(QStringLiteral("shopping_bag"), c.primary));
    magasin_->setVisible(estBuildPlay_);
    mettreAJour_->setIcon(Icones::icone(QStringLiteral("file_download"), c.onPrimary));
    mettreAJour_->setText(!estBuildPlay_       ? QStringLiteral("Mettre à jour")
                          : directePossible_ ? QStringLiteral("Mettre à jour…")
                                             : QStringLiteral("Hors Play Store…"));
    mettreAJour_->setVisible(etat_ == EtatMaj::disponible);
    mettreAJour_->setEnabled(!occupe_);

    QString pied;
    if (const std::optional<QDateTime> &quand = service_.derniereVerification())
        pied = QStringLiteral("Dernière vérification : ") + formatDate(*quand) + QStringLiteral(" · ");
    pied_->setText(pied + QStringLiteral("contrôle automatique en arrière-plan toutes les 6 h avec internet."));
    colorer(pied_, c.onSurfaceVariant);
}

void MiseAJourSection::verifier()
{
    if (occupe_)
        return;
    occupe_ = true;
    actualiser();
    async::fireAndForget(verifierPour(QPointer<MiseAJourSection>(this), &service_), AppUpdateService::kTag);
}

void MiseAJourSection::finVerification(EtatMaj etat)
{
    occupe_ = false;
    etat_ = etat;
    distante_ = service_.derniereVersion();
    actualiser();
}

void MiseAJourSection::mettreAJour()
{
    if (!distante_)
        return;
    const QPointer<QObject> contexte(this);
    if (estBuildPlay_)
        async::fireAndForget(service_.installerHorsPlayEnConnaissance(*distante_, contexte), AppUpdateService::kTag);
    else
        async::fireAndForget(service_.telechargerEtInstaller(*distante_, contexte), AppUpdateService::kTag);
}

void MiseAJourSection::voirHistorique()
{
    async::fireAndForget(historiquePour(QPointer<MiseAJourSection>(this), &service_), AppUpdateService::kTag);
}

QWidget *MiseAJourSection::vueHistorique(const QList<VersionDistante> &versions, int buildInstalle, QWidget *parent)
{
    const ThemeColors &c = KovraTheme::current();
    auto *vue = new QWidget(parent);
    auto *colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(20, 0, 20, 16);
    colonne->setSpacing(0);
    if (versions.isEmpty()) {
        QLabel *vide = etiquette(vue);
        vide->setText(QStringLiteral("Aucune version publiée (ou serveur injoignable)."));
        colorer(vide, c.onSurfaceVariant);
        vide->setContentsMargins(0, 16, 0, 16);
        colonne->addWidget(vide);
        return vue;
    }
    bool premiere = true;
    for (const VersionDistante &v : versions) {
        if (!premiere) {
            auto *trait = new QFrame(vue);
            trait->setFrameShape(QFrame::HLine);
            trait->setFixedHeight(1);
            trait->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(KovraTheme::css(c.divider)));
            colonne->addWidget(trait);
        }
        premiere = false;
        auto *ligne = new QWidget(vue);
        ligne->setObjectName(QStringLiteral("versionHistorique"));
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(0, 10, 0, 10);
        rangee->setSpacing(14);
        auto *icone = new QLabel(ligne);
        const QString forme = v.build == buildInstalle ? QStringLiteral("check_circle_outline")
                               : v.build > buildInstalle ? QStringLiteral("star_border")
                                                         : QStringLiteral("history");
        icone->setPixmap(Icones::pixmap(forme, 22, v.build == buildInstalle ? kVert : c.onSurfaceVariant,
                                        vue->devicePixelRatioF()));
        rangee->addWidget(icone, 0, Qt::AlignTop);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        QString titre = v.version + QStringLiteral(" (build ") + QString::number(v.build) + QLatin1Char(')');
        if (v.canal == QLatin1String("beta"))
            titre += QStringLiteral(" · beta");
        if (v.build == buildInstalle)
            titre += QStringLiteral(" · installée");
        QLabel *haut = etiquette(ligne, 1.0, true);
        haut->setText(titre);
        textes->addWidget(haut);
        QStringList details;
        for (const QString &piece : {v.date, v.tailleLisible(), v.notes.trimmed()}) {
            if (!piece.isEmpty())
                details.append(piece);
        }
        if (!details.isEmpty()) {
            QLabel *bas = etiquette(ligne, 0.92);
            bas->setText(details.join(QStringLiteral(" · ")));
            colorer(bas, c.onSurfaceVariant);
            textes->addWidget(bas);
        }
        rangee->addLayout(textes, 1);
        colonne->addWidget(ligne);
    }
    return vue;
}

void MiseAJourSection::montrerHistorique(const QList<VersionDistante> &versions)
{
    const int installe = paquet_ ? AppUpdateService::buildDe(*paquet_) : 0;
    SheetOptions options;
    options.showDragHandle = true;
    KovraSheet *feuille = KovraSheet::ouvrir(
        this,
        [versions, installe](KovraSheet &) -> QWidget * {
            auto *contenu = new QWidget;
            contenu->setObjectName(QStringLiteral("historiqueVersions"));
            auto *colonne = new QVBoxLayout(contenu);
            colonne->setContentsMargins(0, 0, 0, 12);
            QLabel *titre = etiquette(contenu, 1.15, true);
            titre->setText(QStringLiteral("Historique des versions"));
            titre->setContentsMargins(20, 4, 20, 8);
            colonne->addWidget(titre);
            colonne->addWidget(vueHistorique(versions, installe, contenu), 1);
            return contenu;
        },
        options);
    if (feuille)
        Q_EMIT historiqueOuvert(feuille);
}

void MiseAJourSection::paintEvent(QPaintEvent *)
{
    peindreCarte(this);
}

void MiseAJourSection::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ApplicationPaletteChange)
        actualiser();
}

} // namespace kovra
