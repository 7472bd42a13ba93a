#include "ui/common/notre_equipe_vue.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/texte_limite.h"
#include "ui/common/typo.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

namespace {

constexpr int kEcart = 12;
constexpr int kMargeCote = 14;
constexpr int kMargeBas = 24;

QNetworkAccessManager &reseauPhotos()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// The square on top of a card: the picture cropped to cover it (a tap opens
// it), or the initials on light grey.
class PhotoCarre : public QAbstractButton
{
public:
    PhotoCarre(QString initiales, bool avecPhoto, QWidget *parent)
        : QAbstractButton(parent), initiales_(std::move(initiales))
    {
        setObjectName(QStringLiteral("photoMembre"));
        setCursor(avecPhoto ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(avecPhoto ? Qt::StrongFocus : Qt::NoFocus);
        setEnabled(avecPhoto);
    }

    void setImage(QPixmap image)
    {
        image_ = std::move(image);
        update();
    }
    void setTailleInitiales(double pixels) { tailleInitiales_ = pixels; }
    bool aImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!image_.isNull()) {
            const QSizeF source = image_.size() / image_.devicePixelRatio();
            const double echelle = std::max(width() / source.width(), height() / source.height());
            const QSizeF couvre = source * echelle;
            const QRectF cible((width() - couvre.width()) / 2, (height() - couvre.height()) / 2, couvre.width(),
                               couvre.height());
            p.drawPixmap(cible, image_, QRectF(QPointF(0, 0), image_.size()));
            return;
        }
        p.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(tailleInitiales_ * 0.75);
        p.setFont(f);
        p.setPen(QColor(0x9E, 0x9E, 0x9E));
        p.drawText(rect(), Qt::AlignCenter, initiales_);
    }

private:
    QString initiales_;
    QPixmap image_;
    double tailleInitiales_ = 26;
};

// One member's card: rounded corners, a slight shadow, the square picture,
// the name on two lines at most, the role and the town on one line each.
class CarteMembre : public QWidget
{
public:
    CarteMembre(const MembreEquipe &membre, QWidget *parent) : QWidget(parent), membre_(membre)
    {
        setObjectName(QStringLiteral("carteMembre"));
        setAccessibleName(membre.nom);
        photo_ = new PhotoCarre(membre.initiales(), !membre.photo.isEmpty(), this);
        if (!membre.photo.isEmpty())
            photo_->setAccessibleName(QStringLiteral("Voir la photo de ") + membre.nom);
        nom_ = new TexteLimite(membre.nom, 2, this);
        nom_->setObjectName(QStringLiteral("nomMembre"));
        nom_->setPoids(QFont::ExtraBold);
        nom_->setInterligne(1.2);
        if (!membre.poste.isEmpty()) {
            poste_ = new TexteLimite(membre.poste, 1, this);
            poste_->setObjectName(QStringLiteral("posteMembre"));
            poste_->setInterligne(1.3);
        }
        if (!membre.ville.isEmpty()) {
            ville_ = new TexteLimite(membre.ville, 1, this);
            ville_->setObjectName(QStringLiteral("villeMembre"));
            ville_->setInterligne(1.3);
        }
        const ThemeColors &theme = KovraTheme::current();
        nom_->setCouleur(theme.onSurface);
        for (TexteLimite *t : {poste_, ville_})
            if (t)
                t->setCouleur(theme.onSurfaceVariant);
    }

    PhotoCarre *photo() const { return photo_; }
    const MembreEquipe &membre() const { return membre_; }

    void mesurer(const GrilleEquipe &g)
    {
        nom_->setTaillePixels(g.tailleNom);
        if (poste_)
            poste_->setTaillePixels(g.taillePoste);
        if (ville_)
            ville_->setTaillePixels(g.tailleVille);
        photo_->setTailleInitiales(2.2 * g.tailleNom);
        placer();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placer(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &theme = KovraTheme::current();
        const QRectF carte = QRectF(rect()).adjusted(1, 0.5, -1, -2);
        // The slight elevation: a soft shadow under the card.
        for (int i = 2; i >= 1; --i) {
            QPainterPath ombre;
            ombre.addRoundedRect(carte.translated(0, i * 0.75), 14, 14);
            p.fillPath(ombre, QColor(0, 0, 0, theme.dark ? 40 : 14 * i));
        }
        QPainterPath forme;
        forme.addRoundedRect(carte, 14, 14);
        p.fillPath(forme, theme.dark ? theme.inputFill : theme.surface);
    }

private:
    void placer()
    {
        const int w = width() - 2;
        photo_->setGeometry(1, 1, w, w);
        // The picture's top corners follow the card's.
        QPainterPath masque;
        masque.addRoundedRect(QRectF(0, 0, w, w + 14), 14, 14);
        photo_->setMask(QRegion(masque.toFillPolygon().toPolygon()));
        int y = w + 8;
        const int largeurTexte = w - 20;
        nom_->setGeometry(11, y, largeurTexte, nom_->heightForWidth(largeurTexte));
        y += nom_->height();
        for (TexteLimite *t : {poste_, ville_}) {
            if (!t)
                continue;
            t->setGeometry(11, y, largeurTexte, t->heightForWidth(largeurTexte));
            y += t->height();
        }
    }

    MembreEquipe membre_;
    PhotoCarre *photo_ = nullptr;
    TexteLimite *nom_ = nullptr;
    TexteLimite *poste_ = nullptr;
    TexteLimite *ville_ = nullptr;
};

// The cards in rows, every card of the same height; its height follows
// its width.
class GrilleCartes : public QWidget
{
public:
    explicit GrilleCartes(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("grilleEquipe"));
        QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politique.setHeightForWidth(true);
        setSizePolicy(politique);
    }

    void ajouter(CarteMembre *carte) { cartes_.append(carte); }
    const QList<CarteMembre *> &cartes() const { return cartes_; }
    const GrilleEquipe &mesures() const { return mesures_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override
    {
        if (cartes_.isEmpty())
            return 0;
        const GrilleEquipe g = grilleEquipe(largeur);
        const int rangees = int((cartes_.size() + g.colonnes - 1) / g.colonnes);
        return int(std::ceil(rangees * g.hauteurCarte + (rangees - 1) * kEcart)) + kMargeBas;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        mesures_ = grilleEquipe(event->size().width());
        const int largeur = int(std::floor(mesures_.largeurCarte));
        const int hauteur = int(std::ceil(mesures_.hauteurCarte));
        for (qsizetype i = 0; i < cartes_.size(); ++i) {
            const int colonne = int(i % mesures_.colonnes);
            const int rangee = int(i / mesures_.colonnes);
            const int x = kMargeCote + int(std::round(colonne * (mesures_.largeurCarte + kEcart)));
            const int y = int(std::round(rangee * (mesures_.hauteurCarte + kEcart)));
            cartes_[i]->setGeometry(x, y, largeur, hauteur);
            cartes_[i]->mesurer(mesures_);
        }
    }

private:
    QList<CarteMembre *> cartes_;
    GrilleEquipe mesures_;
};

void voirPhotoParDefaut(QWidget *contexte, const QString &adresse)
{
    // The picture alone in a window of its own, scaled to fit.
    auto *fenetre = new QDialog(contexte ? contexte->window() : nullptr);
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    fenetre->setWindowTitle(QStringLiteral("Photo"));
    fenetre->resize(720, 720);
    auto *colonne = new QVBoxLayout(fenetre);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *image = new QLabel(QStringLiteral("Chargement…"), fenetre);
    image->setAlignment(Qt::AlignCenter);
    image->setStyleSheet(QStringLiteral("background: black; color: white;"));
    colonne->addWidget(image);
    QNetworkReply *reponse = reseauPhotos().get(QNetworkRequest(QUrl(adresse)));
    QObject::connect(reponse, &QNetworkReply::finished, image, [reponse, image] {
        QPixmap p;
        if (reponse->error() == QNetworkReply::NoError && p.loadFromData(reponse->readAll()))
            image->setPixmap(p.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            image->setText(QStringLiteral("Impossible d'afficher la photo."));
        reponse->deleteLater();
    });
    fenetre->show();
}

} // namespace

GrilleEquipe grilleEquipe(double w)
{
    GrilleEquipe g;
    g.colonnes = w < 340 ? 1 : w < 600 ? 2 : w < 900 ? 3 : w < 1400 ? 4 : 6;
    g.largeurCarte = std::clamp((w - 28 - (g.colonnes - 1) * 12.0) / g.colonnes, 100.0, 600.0);
    g.tailleNom = std::clamp(0.075 * g.largeurCarte, 12.0, 19.0);
    g.taillePoste = std::clamp(0.86 * g.tailleNom, 11.0, 16.0);
    g.tailleVille = std::clamp(0.8 * g.tailleNom, 10.5, 15.0);
    g.hauteurCarte = g.largeurCarte + (g.tailleNom * 1.25 * 2 + 8 + g.taillePoste * 1.35 + g.tailleVille * 1.35 + 8);
    return g;
}

NotreEquipeVue::NotreEquipeVue(QString tenantId, QColor accent, QWidget *parent)
    : NotreEquipeVue(std::move(tenantId), std::move(accent), Options{}, parent)
{
}

NotreEquipeVue::NotreEquipeVue(QString tenantId, QColor accent, Options options, QWidget *parent)
    : QWidget(parent), tenantId_(std::move(tenantId)), accent_(std::move(accent)), options_(std::move(options))
{
    setObjectName(QStringLiteral("notreEquipeVue"));
    pile_ = new QStackedLayout(this);

    chargement_ = new QWidget(this);
    auto *centre = new QVBoxLayout(chargement_);
    centre->addStretch(1);
    centre->addWidget(new IndicateurProgression(32, chargement_), 0, Qt::AlignCenter);
    centre->addStretch(1);
    pile_->addWidget(chargement_);

    echec_ = new QWidget(this);
    auto *colonneEchec = new QVBoxLayout(echec_);
    colonneEchec->addStretch(1);
    texteEchec_ = new QLabel(echec_);
    texteEchec_->setObjectName(QStringLiteral("texteEchecEquipe"));
    texteEchec_->setWordWrap(true);
    texteEchec_->setAlignment(Qt::AlignCenter);
    QPalette pal = texteEchec_->palette();
    pal.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
    texteEchec_->setPalette(pal);
    colonneEchec->addWidget(texteEchec_);
    reessayer_ = new QPushButton(Icones::icone(QStringLiteral("refresh"), KovraTheme::current().primary), QStringLiteral("Réessayer"),
                                 echec_);
    reessayer_->setObjectName(QStringLiteral("reessayerEquipe"));
    reessayer_->setProperty("kovraRole", QStringLiteral("text"));
    connect(reessayer_, &QPushButton::clicked, this, &NotreEquipeVue::recharger);
    colonneEchec->addWidget(reessayer_, 0, Qt::AlignCenter);
    colonneEchec->addStretch(1);
    pile_->addWidget(echec_);

    defile_ = new QScrollArea(this);
    defile_->setFrameShape(QFrame::NoFrame);
    defile_->setWidgetResizable(true);
    defile_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    defile_->viewport()->setAutoFillBackground(false);
    pile_->addWidget(defile_);
    pile_->setCurrentWidget(chargement_);
}

NotreEquipeVue::~NotreEquipeVue() = default;

void NotreEquipeVue::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (etat_ == Etat::Attente)
        recharger();
}

void NotreEquipeVue::recharger()
{
    definirEtat(Etat::Chargement);
    async::fireAndForget(lire(++generation_), QStringLiteral("EQUIPE"));
}

void NotreEquipeVue::definirEtat(Etat etat)
{
    etat_ = etat;
    switch (etat) {
    case Etat::Attente:
    case Etat::Chargement: pile_->setCurrentWidget(chargement_); break;
    case Etat::Echec: pile_->setCurrentWidget(echec_); break;
    case Etat::Affichee: pile_->setCurrentWidget(defile_); break;
    }
}

QCoro::Task<void> NotreEquipeVue::lire(quint64 generation)
{
    QPointer<NotreEquipeVue> self = this;
    std::function<QCoro::Task<EquipePubliee>(QString)> lecture = options_.lire;
    if (!lecture)
        lecture = [](QString tenantId) { return EquipeRepository().lire(std::move(tenantId)); };
    std::optional<EquipePubliee> equipe;
    bool nonPubliee = false;
    try {
        equipe = co_await lecture(tenantId_);
    } catch (const EquipeIndisponible &e) {
        nonPubliee = e.genre() == EquipeIndisponible::Genre::NonPubliee;
        log::failure(QStringLiteral("EQUIPE"), QStringLiteral("lecture de l'équipe"), e.detail());
    } catch (const std::exception &e) {
        log::failure(QStringLiteral("EQUIPE"), QStringLiteral("lecture de l'équipe"), QString::fromUtf8(e.what()));
    }
    if (!self || self->generation_ != generation)
        co_return;
    if (equipe)
        self->afficher(*equipe);
    else
        self->echouer(nonPubliee);
}

void NotreEquipeVue::echouer(bool nonPubliee)
{
    texteEchec_->setText(nonPubliee ? kTexteNonPubliee : kTexteEchec);
    definirEtat(Etat::Echec);
}

void NotreEquipeVue::afficher(const EquipePubliee &equipe)
{
    const ThemeColors &theme = KovraTheme::current();
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuEquipe"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 14, 0, 0);
    colonne->setSpacing(14);

    // The notice box: tinted with the accent, a thick accent border on its left.
    auto *avis = new QFrame(contenu);
    avis->setObjectName(QStringLiteral("avisSecurite"));
    QColor teinte = accent_;
    teinte.setAlphaF(0.07f);
    avis->setStyleSheet(QStringLiteral("QFrame#avisSecurite { background-color: %1; border-left: 4px solid %2;"
                                       " border-radius: 10px; }")
                            .arg(KovraTheme::css(teinte), KovraTheme::css(accent_)));
    auto *colonneAvis = new QVBoxLayout(avis);
    colonneAvis->setContentsMargins(16, 12, 14, 10);
    colonneAvis->setSpacing(6);
    auto *titre = new QLabel(QStringLiteral("Avis de sécurité"), avis);
    titre->setObjectName(QStringLiteral("titreAvis"));
    titre->setFont(policeDeTaille(titre->font(), 15, QFont::ExtraBold));
    colonneAvis->addWidget(titre);
    auto *texteAvis = new QLabel(avis);
    texteAvis->setObjectName(QStringLiteral("texteAvis"));
    texteAvis->setWordWrap(true);
    texteAvis->setTextFormat(Qt::RichText);
    texteAvis->setText(QStringLiteral("<p style=\"line-height:145%\">%1</p>")
                           .arg(equipe.avis.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    texteAvis->setProperty("texteBrut", equipe.avis);
    texteAvis->setFont(policeDeTaille(texteAvis->font(), 13));
    colonneAvis->addWidget(texteAvis);
    appeler_ = nullptr;
    if (!equipe.telephone.isEmpty()) {
        appeler_ = new QPushButton(Icones::icone(QStringLiteral("phone"), accent_), QString(), avis);
        appeler_->setObjectName(QStringLiteral("appelerEquipe"));
        appeler_->setCursor(Qt::PointingHandCursor);
        appeler_->setAccessibleName(QStringLiteral("Appeler le ") + equipe.telephone);
        appeler_->setFlat(true);
        auto *libelle = new QLabel(QStringLiteral("Appeler le <b>%1</b>").arg(equipe.telephone.toHtmlEscaped()),
                                   appeler_);
        libelle->setObjectName(QStringLiteral("libelleAppeler"));
        libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
        libelle->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(accent_)));
        auto *ligneBouton = new QHBoxLayout(appeler_);
        ligneBouton->setContentsMargins(30, 4, 8, 4);
        ligneBouton->addWidget(libelle);
        appeler_->setMinimumWidth(libelle->sizeHint().width() + 42);
        appeler_->setMinimumHeight(libelle->sizeHint().height() + 10);
        appeler_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 8px; border: none;"
                                               " border-radius: 8px; background: transparent; }"
                                               "QPushButton:hover { background-color: %1; }")
                                    .arg(KovraTheme::css(teinte)));
        const QUrl adresse(QStringLiteral("tel:") + QString(equipe.telephone).remove(QLatin1Char(' ')));
        connect(appeler_, &QPushButton::clicked, this, [this, adresse] {
            if (options_.ouvrirAdresse)
                options_.ouvrirAdresse(adresse);
            else
                QDesktopServices::openUrl(adresse);
        });
        colonneAvis->addWidget(appeler_, 0, Qt::AlignLeft);
    }
    auto *cadreAvis = new QHBoxLayout;
    cadreAvis->setContentsMargins(kMargeCote, 0, kMargeCote, 0);
    cadreAvis->addWidget(avis);
    colonne->addLayout(cadreAvis);

    grille_ = nullptr;
    if (equipe.membres.isEmpty()) {
        auto *vide = new QLabel(kTexteVide, contenu);
        vide->setObjectName(QStringLiteral("equipeVide"));
        vide->setAlignment(Qt::AlignCenter);
        vide->setWordWrap(true);
        QPalette pal = vide->palette();
        pal.setColor(QPalette::WindowText, theme.onSurfaceVariant);
        vide->setPalette(pal);
        colonne->addSpacing(24);
        colonne->addWidget(vide);
    } else {
        auto *grille = new GrilleCartes(contenu);
        for (const MembreEquipe &m : equipe.membres) {
            auto *carte = new CarteMembre(m, grille);
            grille->ajouter(carte);
            if (m.photo.isEmpty())
                continue;
            const QString adresse = m.photo;
            connect(carte->photo(), &QAbstractButton::clicked, this, [this, adresse] {
                if (options_.voirPhoto)
                    options_.voirPhoto(this, adresse);
                else
                    voirPhotoParDefaut(this, adresse);
            });
            QPointer<PhotoCarre> photo = carte->photo();
            QNetworkReply *reponse = reseauPhotos().get(QNetworkRequest(QUrl(adresse)));
            connect(reponse, &QNetworkReply::finished, carte, [reponse, photo] {
                QPixmap image;
                if (photo && reponse->error() == QNetworkReply::NoError && image.loadFromData(reponse->readAll()))
                    photo->setImage(image);
                reponse->deleteLater();
            });
        }
        grille_ = grille;
        colonne->addWidget(grille);
    }
    colonne->addStretch(1);
    defile_->setWidget(contenu);
    definirEtat(Etat::Affichee);
}

QString NotreEquipeVue::texteEchec() const
{
    return texteEchec_->text();
}

QList<QWidget *> NotreEquipeVue::cartes() const
{
    QList<QWidget *> l;
    if (auto *g = static_cast<GrilleCartes *>(grille_))
        for (CarteMembre *c : g->cartes())
            l.append(c);
    return l;
}

const GrilleEquipe &NotreEquipeVue::mesures() const
{
    static const GrilleEquipe vide;
    return grille_ ? static_cast<GrilleCartes *>(grille_)->mesures() : vide;
}

} // namespace kovra
