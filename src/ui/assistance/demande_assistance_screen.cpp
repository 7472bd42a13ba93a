#include "ui/assistance/demande_assistance_screen.h"

#include "data/callable_client.h"
#include "models/house_workspace.h"
#include "theme/kovra_theme.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/navigateur.h"
#include "ui/common/section_formulaire.h"
#include "ui/common/typo.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

const AideEcran kAideAssistance{
    .titre = QStringLiteral("Contacter l'assistance"),
    .introduction = QStringLiteral("Votre demande part à l'équipe Kovra et devient aussitôt un ticket, suivi jusqu'à "
                                   "sa résolution."),
    .etapes = {{QStringLiteral("Choisir la nature"),
                QStringLiteral("« Assistance » pour un problème, « Commercial » pour un achat, un prix ou une "
                               "livraison, « Suggestion » pour une idée d'amélioration.")},
               {QStringLiteral("Écrire et envoyer"),
                QStringLiteral("Décrivez la situation dans « Votre demande », puis « Envoyer la demande ». Le numéro "
                               "du ticket s'affiche.")}},
    .casTitre = QStringLiteral("Exemple : un stock faux"),
    .cas = {QStringLiteral("« Mon stock affiche 0 alors que j'ai reçu 20 cartons ce matin » › Assistance › « Envoyer "
                           "la demande »."),
            QStringLiteral("Le ticket TK-2026-01520 s'ouvre ; un technicien vous rappelle.")},
    .bonASavoir = {QStringLiteral("Cinq demandes par jour au plus : au-delà, notre équipe vous recontacte déjà."),
                   QStringLiteral("Un double appui sur « Envoyer la demande » n'ouvre qu'un seul ticket.")},
};

namespace {

const QString kTag = QStringLiteral("ASSISTANCE");

struct Nature
{
    const char *valeur;
    const char *libelle;
    const char *icone;
};

constexpr Nature kNatures[] = {
    {"assistance", "Assistance", "build"},
    {"commercial", "Commercial", "local_mall"},
    {"suggestion", "Suggestion", "lightbulb_outline"},
};

QLabel *texte(const QString &t, qreal taille, int poids, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), taille, poids));
    return l;
}

ServicesAssistance completer(ServicesAssistance s)
{
    if (!s.appeler)
        s.appeler = [](const QString &nom, const QVariantMap &data) { return CallableClient().call(nom, data); };
    if (!s.espaceDesAppels)
        s.espaceDesAppels = [] { return QString(); };
    return s;
}

} // namespace

DemandeAssistanceScreen::DemandeAssistanceScreen(ServicesAssistance services, QWidget *parent)
    : QWidget(parent), services_(completer(std::move(services))), jeton_(nouveauJeton())
{
    setObjectName(QStringLiteral("demandeAssistance"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    bar_ = new KovraAppBar(QStringLiteral("Contacter l'assistance"), this);
    bar_->setActions({menuAide(kAideAssistance)});
    colonne->addWidget(bar_);
    pile_ = new QStackedWidget(this);
    pile_->addWidget(construireFormulaire());
    pile_->addWidget(construireConfirmation());
    colonne->addWidget(pile_, 1);
    appliquerCouleurs();
}

void DemandeAssistanceScreen::appliquerCouleurs()
{
    const ThemeColors &c = KovraTheme::current();
    segments_->setStyleSheet(
        QStringLiteral("QFrame#naturesDemande { border: 1px solid %1; border-radius: 10px; }"
                       "QFrame#naturesDemande QToolButton { border: none; padding: 8px 12px; border-radius: 9px; }"
                       "QFrame#naturesDemande QToolButton:checked { background-color: %2; color: %3;"
                       " font-weight: bold; }")
            .arg(KovraTheme::css(c.outline), KovraTheme::css(c.primaryContainer), KovraTheme::css(c.onPrimaryContainer)));
    indication_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
}

void DemandeAssistanceScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The style sheets are set on children: their changes do not come back here.
    if (event->type() == QEvent::PaletteChange && segments_)
        appliquerCouleurs();
}

QString DemandeAssistanceScreen::nouveauJeton()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch()) +
           QString::number(QRandomGenerator::system()->bounded(1u << 30));
}

QString DemandeAssistanceScreen::indication(const QString &nature)
{
    if (nature == QLatin1String("suggestion"))
        return QStringLiteral("Une fonctionnalité à ajouter ou à améliorer.");
    if (nature == QLatin1String("commercial"))
        return QStringLiteral("Un achat, un prix, une livraison : nos conditions et nos offres.");
    return QStringLiteral("Un problème : stock, impression, connexion, synchronisation…");
}

QWidget *DemandeAssistanceScreen::construireFormulaire()
{
    auto *page = new FormulaireCentre;
    auto *corps = new QWidget;
    auto *v = new QVBoxLayout(corps);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    v->addWidget(texte(QStringLiteral("Nature de la demande"), 14, QFont::DemiBold, corps));
    auto *segments = new QFrame(corps);
    segments->setObjectName(QStringLiteral("naturesDemande"));
    const ThemeColors &c = KovraTheme::current();
    auto *ls = new QHBoxLayout(segments);
    ls->setContentsMargins(2, 2, 2, 2);
    ls->setSpacing(2);
    natures_ = new QButtonGroup(this);
    natures_->setExclusive(true);
    for (const Nature &n : kNatures) {
        auto *b = new QToolButton(segments);
        b->setObjectName(QStringLiteral("nature_") + QLatin1String(n.valeur));
        b->setText(QString::fromUtf8(n.libelle));
        b->setIcon(Icones::icone(QString::fromLatin1(n.icone)));
        b->setCheckable(true);
        b->setChecked(nature_ == QLatin1String(n.valeur));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumSize(0, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("nature", QString::fromLatin1(n.valeur));
        natures_->addButton(b);
        ls->addWidget(b);
    }
    connect(natures_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *b) { choisirNature(b->property("nature").toString()); });
    v->addWidget(segments);
    segments_ = segments;
    segments->installEventFilter(this);

    indication_ = texte(indication(nature_), 12.5, -1, corps);
    indication_->setObjectName(QStringLiteral("indicationNature"));
    v->addWidget(indication_);
    v->addSpacing(8);

    demande_ = new ChampTexteLong(QStringLiteral("Votre demande"),
                                  QStringLiteral("Exemple : mon stock affiche 0 alors que j'ai reçu 20 cartons ce matin."),
                                  5, 10, 2000, corps);
    demande_->setObjectName(QStringLiteral("texteDemande"));
    v->addWidget(demande_);
    v->addSpacing(6);

    envoyer_ = new QPushButton(Icones::icone(QStringLiteral("send"), c.onPrimary), QStringLiteral("Envoyer la demande"),
                               corps);
    envoyer_->setObjectName(QStringLiteral("envoyerDemande"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(46);
    envoyer_->setCursor(Qt::PointingHandCursor);
    connect(envoyer_, &QPushButton::clicked, this, &DemandeAssistanceScreen::envoyer);
    v->addWidget(envoyer_);
    progression_ = new QProgressBar(corps);
    progression_->setObjectName(QStringLiteral("progressionDemande"));
    progression_->setRange(0, 0);
    progression_->setTextVisible(false);
    progression_->setFixedHeight(3);
    progression_->hide();
    v->addWidget(progression_);

    const QString espace = services_.espaceDesAppels();
    if (!espace.isEmpty() && !house::isHouse(espace) && services_.appelerLeSupport) {
        v->addSpacing(12);
        const std::pair<bool, QString> appels[] = {
            {false, QStringLiteral("Appeler le support (par internet)")},
            {true, QStringLiteral("Appel vidéo au support")},
        };
        for (const auto &[video, libelle] : appels) {
            auto *b = new QPushButton(
                Icones::icone(video ? QStringLiteral("videocam") : QStringLiteral("call"), c.primary), libelle, corps);
            b->setObjectName(video ? QStringLiteral("appelVideoSupport") : QStringLiteral("appelSupport"));
            b->setProperty("kovraRole", QStringLiteral("outlined"));
            b->setMinimumHeight(42);
            b->setCursor(Qt::PointingHandCursor);
            connect(b, &QPushButton::clicked, this, [this, video] { services_.appelerLeSupport(video); });
            v->addWidget(b);
        }
    }
    page->ajouter(new SectionFormulaire(QStringLiteral("Votre demande à l'équipe Kovra"), QStringLiteral("support_agent"),
                                        {corps}, QStringLiteral("Un problème, un achat, une idée : votre demande devient "
                                                                "un ticket suivi")));
    return page;
}

QWidget *DemandeAssistanceScreen::construireConfirmation()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("confirmationDemande"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(24, 24, 24, 24);
    v->addStretch(1);
    auto *coche = new QLabel(page);
    coche->setPixmap(Icones::pixmap(QStringLiteral("check_circle"), 72, QColor(0x2E, 0x7D, 0x32), devicePixelRatioF()));
    coche->setAlignment(Qt::AlignCenter);
    v->addWidget(coche);
    v->addSpacing(12);
    auto *titre = texte(QStringLiteral("Demande envoyée"), 20, QFont::Bold, page);
    titre->setAlignment(Qt::AlignCenter);
    v->addWidget(titre);
    v->addSpacing(6);
    confirmation_ = texte({}, 14, -1, page);
    confirmation_->setObjectName(QStringLiteral("texteConfirmation"));
    confirmation_->setAlignment(Qt::AlignCenter);
    confirmation_->setMaximumWidth(520);
    v->addWidget(confirmation_, 0, Qt::AlignHCenter);
    v->addSpacing(20);
    auto *fermer = new QPushButton(QStringLiteral("Fermer"), page);
    fermer->setObjectName(QStringLiteral("fermerDemande"));
    fermer->setProperty("kovraRole", QStringLiteral("raised"));
    fermer->setMinimumSize(160, 44);
    fermer->setCursor(Qt::PointingHandCursor);
    connect(fermer, &QPushButton::clicked, this, [this] {
        Navigateur *n = Navigateur::de(this);
        if (n && n->pageCourante() == this)
            n->demanderRetour();
        else
            close();
    });
    v->addWidget(fermer, 0, Qt::AlignHCenter);
    v->addStretch(2);
    return page;
}

bool DemandeAssistanceScreen::eventFilter(QObject *watched, QEvent *event)
{
    // On a narrow window the three choices put their labels under their icons.
    if (watched == segments_ && event->type() == QEvent::Resize) {
        const auto style = segments_->width() < kLargeurLibellesACote ? Qt::ToolButtonTextUnderIcon
                                                                      : Qt::ToolButtonTextBesideIcon;
        for (QAbstractButton *b : natures_->buttons())
            static_cast<QToolButton *>(b)->setToolButtonStyle(style);
    }
    return QWidget::eventFilter(watched, event);
}

bool DemandeAssistanceScreen::confirmationAffichee() const { return pile_->currentIndex() == 1; }

void DemandeAssistanceScreen::choisirNature(const QString &nature)
{
    nature_ = nature;
    indication_->setText(indication(nature));
    for (QAbstractButton *b : natures_->buttons())
        if (b->property("nature").toString() == nature)
            b->setChecked(true);
}

void DemandeAssistanceScreen::envoyer()
{
    if (occupe_)
        return;
    const QString message = demande_->texte().trimmed();
    if (message.size() < 5) {
        async::fireAndForget(afficherErreurRacine(kTropCourt), kTag);
        return;
    }
    async::fireAndForget(executer(this, {{QStringLiteral("nature"), nature_},
                                         {QStringLiteral("message"), message},
                                         {QStringLiteral("tu"), jeton_}}),
                         kTag);
}

QCoro::Task<void> DemandeAssistanceScreen::executer(QPointer<DemandeAssistanceScreen> self, QVariantMap data)
{
    self->setOccupe(true);
    std::exception_ptr echec;
    try {
        auto appel = self->services_.appeler(QStringLiteral("ticketDemandeKovra"), data);
        const QVariantMap reponse = co_await std::move(appel);
        if (self) {
            const QVariant numero = reponse.value(QStringLiteral("numero"));
            self->numero_ = numero.isValid() && !numero.isNull() ? numero.toString() : QString();
            if (!self->numero_.isEmpty()) {
                self->confirmation_->setText(QStringLiteral("Votre ticket %1 est ouvert. Notre équipe vous recontacte "
                                                            "au plus vite.")
                                                 .arg(self->numero_));
                self->pile_->setCurrentIndex(1);
            }
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (self)
        self->setOccupe(false);
    if (echec) {
        auto dialogue = afficherErreurRacine(echec);
        co_await std::move(dialogue);
    }
}

void DemandeAssistanceScreen::setOccupe(bool occupe)
{
    occupe_ = occupe;
    envoyer_->setEnabled(!occupe);
    progression_->setVisible(occupe);
}

} // namespace kovra
