#include "ui/flottantes/couche_fenetres_email.h"

#include "ui/common/icones.h"
#include "ui/common/navigateur.h"
#include "ui/email/email_compose_screen.h"
#include "ui/flottantes/fenetres_discussion.h"
#include "ui/flottantes/fenetres_email.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra {

namespace {

constexpr int kMargeOmbre = 6;
constexpr int kEcartColonne = 10;
constexpr int kEcartBande = 8;
constexpr int kHauteurBande = 46;
const QColor kAmbre = QColor::fromRgb(0xFF, 0xA0, 0x00);

ServicesCompose &servicesCourants()
{
    static ServicesCompose services;
    return services;
}

QToolButton *boutonTitre(const QString &icone, const QString &infobulle, const QString &nom)
{
    auto *b = new QToolButton;
    b->setObjectName(nom);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(Icones::icone(icone, Qt::white));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(infobulle);
    b->setAccessibleName(infobulle);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 5px; }"
                                    "QToolButton:hover { background: rgba(255,255,255,0.18); }"));
    return b;
}

} // namespace

// ------------------------------------------------------------------ Bubble

BulleEmail::BulleEmail(const EcritureEmail &ecriture, bool depliee, bool dansBande, QWidget *parent)
    : BulleFlottante(dansBande ? kBande : kColonne, parent), cle_(ecriture.cle), initiale_(ecriture.initiale()),
      pieces_(!ecriture.attachments.isEmpty()), depliee_(depliee), dansBande_(dansBande)
{
    setObjectName(QStringLiteral("bulleEmail"));
    const int marge = dansBande ? 3 : kMargeOmbre;
    setFixedSize(diametre_ + 2 * marge, diametre_ + 2 * marge);
    const QString sujet = ecriture.subject.trimmed();
    setToolTip((sujet.isEmpty() ? QStringLiteral("Nouvel e-mail") : sujet) + QStringLiteral("\nAppui long : fermer"));
    setAccessibleName(sujet.isEmpty() ? QStringLiteral("Nouvel e-mail") : sujet);
}

void BulleEmail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = (width() - diametre_) / 2.0;
    const QRectF cercle(m, m, diametre_, diametre_);
    p.setPen(Qt::NoPen);
    if (!dansBande_) {
        for (int i = 4; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 14));
            p.drawEllipse(cercle.translated(0, 3).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
        }
    }
    p.setBrush(dansBande_ && !depliee_ ? QColor(255, 255, 255, 64) : QColor(Qt::white));
    p.setPen(QPen(kAccentFlottant, 2));
    p.drawEllipse(cercle.adjusted(1, 1, -1, -1));
    const qreal icone = 0.46 * diametre_;
    Icones::dessiner(p, QRectF(cercle.center() - QPointF(icone / 2, icone / 2), QSizeF(icone, icone)),
                     QStringLiteral("mail"), kAccentFlottant);
    if (!initiale_.isEmpty()) {
        const qreal d = 0.42 * diametre_;
        const QRectF disque(cercle.right() + 3 - d, cercle.bottom() + 3 - d, d, d);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(kAccentFlottant);
        p.drawEllipse(disque);
        QFont police = font();
        police.setBold(true);
        police.setPixelSize(std::max(1, int(0.22 * diametre_)));
        p.setFont(police);
        p.setPen(Qt::white);
        p.drawText(disque, Qt::AlignCenter, initiale_);
    }
    if (pieces_) {
        const QRectF point(cercle.right() + 1 - 12, cercle.top() - 1, 12, 12);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(kAmbre);
        p.drawEllipse(point);
    }
}

// ------------------------------------------------------------------ Window

FenetreEmail::FenetreEmail(const EcritureEmail &ecriture, QWidget *parent) : CarteFlottante(parent), cle_(ecriture.cle)
{
    setObjectName(QStringLiteral("fenetreEmail"));
    setHauteurTitre(kHauteurTitre);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(kOmbre, kOmbre, kOmbre, kOmbre);
    colonne->setSpacing(0);

    auto *barre = new QWidget;
    barre->setObjectName(QStringLiteral("titreFenetreEmail"));
    barre->setFixedHeight(kHauteurTitre);
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(14, 0, 8, 0);
    ligne->setSpacing(10);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("mail"), 20, Qt::white, devicePixelRatioF()));
    ligne->addWidget(icone);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    titre_ = new QLabel;
    titre_->setObjectName(QStringLiteral("titreEmail"));
    QFont gras = titre_->font();
    gras.setBold(true);
    gras.setPixelSize(15);
    titre_->setFont(gras);
    titre_->setStyleSheet(QStringLiteral("color: white;"));
    titre_->setMinimumWidth(40);
    destinataires_ = new QLabel;
    destinataires_->setObjectName(QStringLiteral("destinatairesEmail"));
    QFont petite = destinataires_->font();
    petite.setPixelSize(11);
    destinataires_->setFont(petite);
    destinataires_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7);"));
    destinataires_->setMinimumWidth(40);
    textes->addWidget(titre_);
    textes->addWidget(destinataires_);
    ligne->addLayout(textes, 1);
    reduire_ = boutonTitre(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Réduire"),
                           QStringLiteral("boutonReduireEmail"));
    fermer_ = boutonTitre(QStringLiteral("close"), QStringLiteral("Fermer — le brouillon reste enregistré"),
                          QStringLiteral("boutonFermerEmail"));
    ligne->addWidget(reduire_);
    ligne->addWidget(fermer_);
    colonne->addWidget(barre);

    bande_ = new QScrollArea;
    bande_->setObjectName(QStringLiteral("bandeBullesEmail"));
    bande_->setFrameShape(QFrame::NoFrame);
    bande_->setFixedHeight(kHauteurBande);
    bande_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bande_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bande_->setStyleSheet(QStringLiteral("QScrollArea { background: rgba(228,50,43,0.85); }"
                                         "QScrollArea > QWidget > QWidget { background: transparent; }"));
    contenuBande_ = new QWidget;
    auto *rangee = new QHBoxLayout(contenuBande_);
    rangee->setContentsMargins(12, 0, 12, 0);
    rangee->setSpacing(kEcartBande - 6);
    rangee->addStretch(1);
    bande_->setWidget(contenuBande_);
    bande_->setWidgetResizable(true);
    bande_->hide();
    colonne->addWidget(bande_);

    composer_ = new EmailComposeScreen(ecriture, true, CoucheFenetresEmail::services());
    navigateur_ = new Navigateur(composer_);
    navigateur_->setObjectName(QStringLiteral("navigateurEmail"));
    colonne->addWidget(navigateur_, 1);
    FenetresEmail::instance().setNavigateur(cle_, navigateur_);

    connect(reduire_, &QToolButton::clicked, this, [] { FenetresEmail::instance().reduireActive(); });
    connect(fermer_, &QToolButton::clicked, this, [this] { FenetresEmail::instance().fermer(cle_); });
    actualiser(ecriture);
}

FenetreEmail::~FenetreEmail()
{
    FenetresEmail &f = FenetresEmail::instance();
    if (f.navigateurDe(cle_) == navigateur_)
        f.setNavigateur(cle_, nullptr);
}

QWidget *FenetreEmail::bande() const
{
    return bande_;
}

void FenetreEmail::actualiser(const EcritureEmail &e)
{
    titre_->setText(titre_->fontMetrics().elidedText(e.titre, Qt::ElideRight, std::max(60, titre_->width())));
    titre_->setToolTip(e.titre);
    const QString a = e.to.trimmed();
    destinataires_->setText(a.isEmpty() ? QString() : QStringLiteral("À : ") + a);
    destinataires_->setVisible(!a.isEmpty());
}

void FenetreEmail::setLarge(bool large)
{
    setCoinsBasArrondis(large);
}

void FenetreEmail::setBande(const QList<EcritureEmail> &fenetres, const QString &active, bool visible)
{
    bande_->setVisible(visible);
    if (!visible)
        return;
    QString cle = active;
    for (const EcritureEmail &e : fenetres)
        cle += QLatin1Char('|') + e.cle + e.initiale() + (e.attachments.isEmpty() ? QString() : QStringLiteral("+"));
    if (cle == cleBande_)
        return;
    cleBande_ = cle;
    for (BulleEmail *b : contenuBande_->findChildren<BulleEmail *>())
        delete b;
    auto *rangee = static_cast<QHBoxLayout *>(contenuBande_->layout());
    int i = 0;
    for (const EcritureEmail &e : fenetres) {
        auto *b = new BulleEmail(e, e.cle == active, true);
        const QString k = e.cle;
        connect(b, &BulleFlottante::appuye, b, [k] {
            FenetresEmail &f = FenetresEmail::instance();
            if (f.active() == k)
                f.reduireActive();
            else
                f.deplier(k);
        });
        connect(b, &BulleFlottante::appuiLong, b, [k] { FenetresEmail::instance().fermer(k); });
        rangee->insertWidget(i++, b, 0, Qt::AlignVCenter);
    }
}

void FenetreEmail::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FenetresEmail::instance().retour();
        return;
    }
    CarteFlottante::keyPressEvent(event);
}

// ------------------------------------------------------------------ Layer

CoucheFenetresEmail::CoucheFenetresEmail(QWidget *hote, FenetresEmail &fenetres, FenetresDiscussion &discussions)
    : CoucheFlottante(hote, kRang), fenetres_(fenetres), discussions_(discussions)
{
    setObjectName(QStringLiteral("coucheFenetresEmail"));
    voile_ = new VoileFlottant(this);
    voile_->hide();
    connect(voile_, &VoileFlottant::touche, this, [this] { fenetres_.reduireActive(); });
    colonne_ = new QWidget(this);
    colonne_->setObjectName(QStringLiteral("colonneBullesEmail"));
    connect(&fenetres_, &FenetresEmail::changed, this, &CoucheFenetresEmail::suivre);
    // The chat windows decide where the e-mail ones stand.
    connect(&discussions_, &FenetresDiscussion::changed, this, [this] { replacer(); });
    suivre();
}

CoucheFenetresEmail::~CoucheFenetresEmail() = default;

void CoucheFenetresEmail::setServices(ServicesCompose services)
{
    servicesCourants() = std::move(services);
}

const ServicesCompose &CoucheFenetresEmail::services()
{
    return servicesCourants();
}

FenetreEmail *CoucheFenetresEmail::fenetre(const QString &cle) const
{
    return vues_.value(cle).data();
}

QList<BulleEmail *> CoucheFenetresEmail::bullesColonne() const
{
    QList<BulleEmail *> out = colonne_->findChildren<BulleEmail *>(Qt::FindDirectChildrenOnly);
    std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return out;
}

int CoucheFenetresEmail::distanceDroite(int largeurEcran, bool discussionDepliee)
{
    const int d = discussionDepliee ? 84 + 412 : 84;
    return largeurEcran - d - 12 < kLargeurZone ? 84 : d;
}

void CoucheFenetresEmail::suivre()
{
    const QList<EcritureEmail> liste = fenetres_.fenetresDuCompte();
    QSet<QString> gardees;
    for (const EcritureEmail &e : liste) {
        gardees.insert(e.cle);
        FenetreEmail *v = vues_.value(e.cle);
        if (!v) {
            v = new FenetreEmail(e, this);
            v->hide();
            vues_.insert(e.cle, v);
        } else {
            v->actualiser(e);
        }
    }
    // Windows closed, pushed out or of another account: their composers go
    // (and save their draft when their account is still the current one).
    for (auto it = vues_.begin(); it != vues_.end();) {
        if (!gardees.contains(it.key())) {
            delete it.value().data();
            it = vues_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = vues_.cbegin(); it != vues_.cend(); ++it) {
        FenetreEmail *v = it.value();
        const bool montree = fenetres_.active() == it.key();
        if (montree && !v->isVisible()) {
            v->show();
            v->raise();
            if (QLineEdit *a = v->composer()->champA(); a->text().trimmed().isEmpty())
                a->setFocus();
            else
                v->composer()->champCorps()->setFocus();
        } else if (!montree) {
            v->hide();
        }
    }
    actualiserBulles();
    replacerMaintenant();
}

void CoucheFenetresEmail::actualiserBulles()
{
    QList<EcritureEmail> liste = fenetres_.fenetresDuCompte();
    QString cle = fenetres_.active().value_or(QString());
    for (const EcritureEmail &e : liste)
        cle += QLatin1Char('|') + e.cle + e.initiale() + e.subject + (e.attachments.isEmpty() ? QString() : QStringLiteral("+"));
    if (cle == cleBulles_)
        return;
    cleBulles_ = cle;
    for (BulleEmail *b : colonne_->findChildren<BulleEmail *>(Qt::FindDirectChildrenOnly))
        delete b;
    std::reverse(liste.begin(), liste.end());
    int y = 0;
    for (const EcritureEmail &e : liste) {
        auto *b = new BulleEmail(e, fenetres_.active() == e.cle, false, colonne_);
        b->move(0, y);
        b->show();
        const QString k = e.cle;
        connect(b, &BulleFlottante::appuye, this, [this, k] {
            if (fenetres_.active() == k)
                fenetres_.reduireActive();
            else
                fenetres_.deplier(k);
        });
        connect(b, &BulleFlottante::appuiLong, this, [this, k] { fenetres_.fermer(k); });
        y += BulleEmail::kColonne + kEcartColonne;
    }
    colonne_->setFixedSize(BulleEmail::kColonne + 2 * kMargeOmbre, std::max(0, y - kEcartColonne) + 2 * kMargeOmbre);
}

QRegion CoucheFenetresEmail::placer()
{
    const QList<EcritureEmail> liste = fenetres_.fenetresDuCompte();
    if (liste.isEmpty())
        return {};
    const bool chatActif = discussions_.controleur() != nullptr;
    const int n = chatActif ? int(discussions_.ouvertes().size()) : 0;
    const bool chatDeplie = chatActif && discussions_.deplie();
    FenetreEmail *active = fenetres_.active() ? vues_.value(*fenetres_.active()).data() : nullptr;
    const QSize ecran = size();
    const int o = CarteFlottante::kOmbre;
    QRegion zone;
    if (large()) {
        voile_->hide();
        if (active) {
            const int hauteur = std::clamp(ecran.height() - 90, 360, 620);
            const int droite = distanceDroite(ecran.width(), chatDeplie);
            active->setLarge(true);
            active->setBande({}, {}, false);
            active->setGeometry(QRect(ecran.width() - droite - kLargeurZone, ecran.height() - 12 - hauteur,
                                      kLargeurZone, hauteur)
                                    .adjusted(-o, -o, o, o));
            zone += active->geometry();
        }
        colonne_->move(ecran.width() - 14 - BulleEmail::kColonne - kMargeOmbre,
                       ecran.height() - 16 - kPasDiscussion * n - colonne_->height() + kMargeOmbre);
        colonne_->show();
        colonne_->raise();
        zone += colonne_->geometry();
    } else if (active) {
        voile_->setGeometry(rect());
        voile_->show();
        voile_->raise();
        active->setLarge(false);
        active->setBande(liste, *fenetres_.active(), liste.size() >= 2);
        active->setGeometry(QRect(0, 34, ecran.width(), ecran.height() - 34).adjusted(-o, -o, o, o));
        active->raise();
        colonne_->hide();
        zone += rect();
    } else {
        voile_->hide();
        colonne_->setVisible(!chatDeplie);
        colonne_->move(ecran.width() - 12 - BulleEmail::kColonne - kMargeOmbre,
                       ecran.height() - 86 - kPasDiscussion * n - colonne_->height() + kMargeOmbre);
        if (!chatDeplie)
            zone += colonne_->geometry();
    }
    return zone;
}

CoucheFenetresEmail *installerFenetresEmail(QWidget *fenetre)
{
    return new CoucheFenetresEmail(fenetre, FenetresEmail::instance(), FenetresDiscussion::instance());
}

} // namespace kovra
