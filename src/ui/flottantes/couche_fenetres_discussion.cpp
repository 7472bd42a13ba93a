#include "ui/flottantes/couche_fenetres_discussion.h"

#include "state/chat_controller.h"
#include "ui/common/icones.h"
#include "ui/common/navigateur.h"
#include "ui/flottantes/contenu_discussion.h"
#include "ui/flottantes/fenetres_discussion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra {

namespace {

constexpr int kMargeOmbre = 6;
constexpr int kEcartColonne = 10;
constexpr int kEcartBande = 8;
constexpr int kHauteurBande = 46;

FabriqueContenuDiscussion &fabriqueCourante()
{
    static FabriqueContenuDiscussion fabrique;
    return fabrique;
}

QWidget *contenuParDefaut(ChatController &controleur, const Conversation &conversation)
{
    return new ContenuDiscussion(controleur, conversation);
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

BulleDiscussion::BulleDiscussion(const Conversation &conversation, bool depliee, int nonLus, bool dansBande,
                                 QWidget *parent)
    : BulleFlottante(dansBande ? kBande : kColonne, parent), id_(conversation.id),
      initiales_(conversation.initials()), depliee_(depliee), nonLus_(nonLus), dansBande_(dansBande)
{
    setObjectName(QStringLiteral("bulleDiscussion"));
    // Room for the badge over the top-right corner and, in the column, the shadow.
    const int marge = dansBande ? 3 : kMargeOmbre;
    setFixedSize(diametre_ + 2 * marge, diametre_ + 2 * marge);
    const QString nom = conversation.contactName.trimmed().isEmpty() ? conversation.phone : conversation.contactName;
    setToolTip(nom + QStringLiteral("\nAppui long : fermer"));
    setAccessibleName(nom);
}

QString BulleDiscussion::texteBadge(int nonLus)
{
    if (nonLus <= 0)
        return {};
    return nonLus > 99 ? QStringLiteral("99+") : QString::number(nonLus);
}

QString BulleDiscussion::badge() const
{
    return texteBadge(nonLus_);
}

void BulleDiscussion::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = (width() - diametre_) / 2.0;
    const QRectF cercle(m, m, diametre_, diametre_);
    if (!dansBande_) {
        // Shadow: black 26 %, 3 down, blurred 8.
        for (int i = 4; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 14));
            p.drawEllipse(cercle.translated(0, 3).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
        }
    }
    QColor fond = depliee_ ? QColor(Qt::white) : (dansBande_ ? QColor(255, 255, 255, 64) : kAccentFlottant);
    p.setBrush(fond);
    p.setPen(QPen(depliee_ ? kAccentFlottant : QColor(Qt::white), 2));
    p.drawEllipse(cercle.adjusted(1, 1, -1, -1));
    QFont police = font();
    police.setBold(true);
    police.setPixelSize(std::max(1, int(0.34 * diametre_)));
    p.setFont(police);
    p.setPen(depliee_ ? kAccentFlottant : QColor(Qt::white));
    p.drawText(cercle, Qt::AlignCenter, initiales_);

    const QString texte = badge();
    if (texte.isEmpty())
        return;
    QFont petite = font();
    petite.setBold(true);
    petite.setPixelSize(10);
    p.setFont(petite);
    const int largeur = std::max(18, QFontMetrics(petite).horizontalAdvance(texte) + 10);
    const QRectF pastille(cercle.right() + 3 - largeur, cercle.top() - 3, largeur, 18);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor::fromRgb(0x38, 0x8E, 0x3C));
    p.drawRoundedRect(pastille, 9, 9);
    p.setPen(Qt::white);
    p.drawText(pastille, Qt::AlignCenter, texte);
}

// ------------------------------------------------------------------ Window

FenetreDiscussion::FenetreDiscussion(ChatController &controleur, const Conversation &conversation,
                                     const FabriqueContenuDiscussion &fabrique, QWidget *parent)
    : CarteFlottante(parent), id_(conversation.id)
{
    setObjectName(QStringLiteral("fenetreDiscussion"));
    setHauteurTitre(kHauteurTitre);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(kOmbre, kOmbre, kOmbre, kOmbre);
    colonne->setSpacing(0);

    auto *barre = new QWidget;
    barre->setObjectName(QStringLiteral("titreFenetre"));
    barre->setFixedHeight(kHauteurTitre);
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(16, 0, 8, 0);
    ligne->setSpacing(4);
    titre_ = new QLabel(QStringLiteral("Discussion"));
    titre_->setObjectName(QStringLiteral("titreDiscussion"));
    QFont police = titre_->font();
    police.setWeight(QFont::DemiBold);
    police.setPixelSize(16);
    titre_->setFont(police);
    titre_->setStyleSheet(QStringLiteral("color: white;"));
    ligne->addWidget(titre_, 1);

    bande_ = new QScrollArea;
    bande_->setObjectName(QStringLiteral("bandeBulles"));
    bande_->setFrameShape(QFrame::NoFrame);
    bande_->setFixedHeight(kHauteurBande);
    bande_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bande_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bande_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    contenuBande_ = new QWidget;
    auto *rangee = new QHBoxLayout(contenuBande_);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(kEcartBande - 6);
    rangee->addStretch(1);
    bande_->setWidget(contenuBande_);
    bande_->setWidgetResizable(true);
    bande_->hide();
    ligne->addWidget(bande_, 1);

    reduire_ = boutonTitre(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Réduire"),
                           QStringLiteral("boutonReduire"));
    fermer_ = boutonTitre(QStringLiteral("close"), QStringLiteral("Fermer"), QStringLiteral("boutonFermer"));
    ligne->addWidget(reduire_);
    ligne->addWidget(fermer_);
    colonne->addWidget(barre);

    premiere_ = fabrique ? fabrique(controleur, conversation) : contenuParDefaut(controleur, conversation);
    navigateur_ = new Navigateur(premiere_);
    navigateur_->setObjectName(QStringLiteral("navigateurFenetre"));
    colonne->addWidget(navigateur_, 1);
    FenetresDiscussion::instance().setNavigateur(id_, navigateur_);

    connect(reduire_, &QToolButton::clicked, this, [] { FenetresDiscussion::instance().reduire(); });
    connect(fermer_, &QToolButton::clicked, this, [this] { FenetresDiscussion::instance().fermer(id_); });
}

FenetreDiscussion::~FenetreDiscussion()
{
    FenetresDiscussion &f = FenetresDiscussion::instance();
    if (f.navigateurDe(id_) == navigateur_)
        f.setNavigateur(id_, nullptr);
}

void FenetreDiscussion::setLarge(bool large)
{
    if (largeConnu_ && large == large_)
        return;
    largeConnu_ = true;
    large_ = large;
    setCoinsBasArrondis(large);
    titre_->setVisible(large);
    bande_->setVisible(!large);
    if (!large)
        actualiserBande();
}

QList<BulleDiscussion *> FenetreDiscussion::bulles() const
{
    return contenuBande_->findChildren<BulleDiscussion *>();
}

void FenetreDiscussion::actualiserBande()
{
    if (large_)
        return;
    auto *rangee = static_cast<QHBoxLayout *>(contenuBande_->layout());
    for (BulleDiscussion *b : bulles())
        delete b;
    FenetresDiscussion &f = FenetresDiscussion::instance();
    int i = 0;
    for (const Conversation &c : f.ouvertes()) {
        auto *b = new BulleDiscussion(c, f.actif() == c.id, f.nonLus(c.id), true);
        const QString id = c.id;
        connect(b, &BulleFlottante::appuye, b, [id] {
            FenetresDiscussion &m = FenetresDiscussion::instance();
            if (m.actif() == id)
                m.reduire();
            else
                m.deplier(id);
        });
        connect(b, &BulleFlottante::appuiLong, b, [id] { FenetresDiscussion::instance().fermer(id); });
        rangee->insertWidget(i++, b, 0, Qt::AlignVCenter);
    }
}

void FenetreDiscussion::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FenetresDiscussion::instance().retour();
        return;
    }
    CarteFlottante::keyPressEvent(event);
}

// ------------------------------------------------------------------ Layer

CoucheFenetresDiscussion::CoucheFenetresDiscussion(QWidget *hote, FenetresDiscussion &fenetres)
    : CoucheFlottante(hote, kRang), fenetres_(fenetres)
{
    setObjectName(QStringLiteral("coucheFenetresDiscussion"));
    voile_ = new VoileFlottant(this);
    voile_->hide();
    connect(voile_, &VoileFlottant::touche, this, [this] { fenetres_.reduire(); });
    colonne_ = new QWidget(this);
    colonne_->setObjectName(QStringLiteral("colonneBulles"));
    connect(&fenetres_, &FenetresDiscussion::changed, this, &CoucheFenetresDiscussion::suivre);
    connect(&fenetres_, &FenetresDiscussion::controleurChange, this, [this] {
        actualiserBulles();
        if (fenetre_)
            fenetre_->actualiserBande();
    });
    suivre();
}

CoucheFenetresDiscussion::~CoucheFenetresDiscussion() = default;

void CoucheFenetresDiscussion::setFabriqueContenu(FabriqueContenuDiscussion fabrique)
{
    fabriqueCourante() = std::move(fabrique);
}

QList<BulleDiscussion *> CoucheFenetresDiscussion::bullesColonne() const
{
    QList<BulleDiscussion *> out = colonne_->findChildren<BulleDiscussion *>(Qt::FindDirectChildrenOnly);
    std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return out;
}

QRect CoucheFenetresDiscussion::placementLarge(QSize ecran)
{
    const int hauteur = std::clamp(ecran.height() - 90, 360, 620);
    return QRect(ecran.width() - 84 - kLargeurFenetre, ecran.height() - 12 - hauteur, kLargeurFenetre, hauteur);
}

void CoucheFenetresDiscussion::suivre()
{
    ChatController *controleur = fenetres_.controleur();
    const bool deplie = controleur && fenetres_.deplie();
    // The window may be closed by one of its own buttons, whose click is
    // still running: it goes once the event is over.
    const auto retirerFenetre = [this] {
        if (!fenetre_)
            return;
        fenetre_->hide();
        fenetre_->deleteLater();
        fenetre_ = nullptr;
    };
    if (!deplie) {
        retirerFenetre();
    } else if (!fenetre_ || fenetre_->conversationId() != *fenetres_.actif()) {
        retirerFenetre();
        const std::optional<Conversation> c = fenetres_.conversationDe(*fenetres_.actif());
        fenetre_ = new FenetreDiscussion(*controleur, *c, fabriqueCourante(), this);
        fenetre_->setLarge(large());
        fenetre_->show();
        // Ready to type at once.
        if (auto *champ = fenetre_->premierePage()->findChild<QPlainTextEdit *>())
            champ->setFocus();
        else
            fenetre_->setFocus();
    } else {
        fenetre_->actualiserBande();
    }
    actualiserBulles();
    replacerMaintenant();
}

void CoucheFenetresDiscussion::brancher(BulleDiscussion *bulle)
{
    const QString id = bulle->conversationId();
    connect(bulle, &BulleFlottante::appuye, this, [this, id] {
        if (fenetres_.actif() == id && fenetres_.deplie())
            fenetres_.reduire();
        else
            fenetres_.deplier(id);
    });
    connect(bulle, &BulleFlottante::appuiLong, this, [this, id] { fenetres_.fermer(id); });
}

void CoucheFenetresDiscussion::actualiserBulles()
{
    // Rebuilt only when what they show changed (unread counts change often
    // for other conversations).
    QString cle = fenetres_.actif().value_or(QString());
    QList<Conversation> liste = fenetres_.ouvertes();
    for (const Conversation &c : liste)
        cle += QLatin1Char('|') + c.id + QLatin1Char(':') + c.initials() + QLatin1Char(':') +
               QString::number(fenetres_.nonLus(c.id));
    if (cle == cleBulles_)
        return;
    cleBulles_ = cle;
    for (BulleDiscussion *b : colonne_->findChildren<BulleDiscussion *>(Qt::FindDirectChildrenOnly))
        delete b;
    // Newest at the top.
    std::reverse(liste.begin(), liste.end());
    int y = 0;
    for (const Conversation &c : liste) {
        auto *b = new BulleDiscussion(c, fenetres_.actif() == c.id, fenetres_.nonLus(c.id), false, colonne_);
        b->move(0, y);
        b->show();
        brancher(b);
        y += BulleDiscussion::kColonne + kEcartColonne;
    }
    colonne_->setFixedSize(BulleDiscussion::kColonne + 2 * kMargeOmbre,
                           std::max(0, y - kEcartColonne) + 2 * kMargeOmbre);
    if (fenetre_)
        fenetre_->actualiserBande();
    replacer();
}

QRegion CoucheFenetresDiscussion::placer()
{
    if (!fenetres_.controleur() || fenetres_.ouvertes().isEmpty())
        return {};
    const QSize ecran = size();
    const bool large = this->large();
    const bool deplie = fenetre_ && fenetres_.deplie();
    QRegion zone;
    const int o = CarteFlottante::kOmbre;
    if (large) {
        voile_->hide();
        if (deplie) {
            fenetre_->setLarge(true);
            fenetre_->setGeometry(placementLarge(ecran).adjusted(-o, -o, o, o));
            zone += fenetre_->geometry();
        }
        colonne_->move(ecran.width() - 14 - BulleDiscussion::kColonne - kMargeOmbre,
                       ecran.height() - 16 - colonne_->height() + kMargeOmbre);
        colonne_->show();
        zone += colonne_->geometry();
    } else if (deplie) {
        voile_->setGeometry(rect());
        voile_->show();
        voile_->raise();
        fenetre_->setLarge(false);
        fenetre_->setGeometry(QRect(0, 34, ecran.width(), ecran.height() - 34).adjusted(-o, -o, o, o));
        fenetre_->raise();
        colonne_->hide();
        zone += rect();
    } else {
        voile_->hide();
        colonne_->move(ecran.width() - 12 - BulleDiscussion::kColonne - kMargeOmbre,
                       ecran.height() - 86 - colonne_->height() + kMargeOmbre);
        colonne_->show();
        zone += colonne_->geometry();
    }
    return zone;
}

CoucheFenetresDiscussion *installerFenetresDiscussion(QWidget *fenetre)
{
    return new CoucheFenetresDiscussion(fenetre, FenetresDiscussion::instance());
}

} // namespace kovra
