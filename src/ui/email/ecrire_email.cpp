#include "ui/email/ecrire_email.h"

#include "data/courrier_repositories.h"
#include "platform/plugins/external_links.h"
#include "services/marque_app.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/email/email_compose_screen.h"
#include "ui/flottantes/flottantes_communs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace kovra {

namespace {

enum Choix { depuisLEntreprise = 1, messagerieHabituelle = 2 };

std::optional<QString> espaceDeLaSession()
{
    TenantController *t = ContexteSession::instance().tenant();
    if (!t || !t->tenant() || !t->tenant()->modules().email())
        return std::nullopt;
    if (!ContexteSession::instance().auth() || !ContexteSession::instance().auth()->user())
        return std::nullopt;
    return t->tenant()->id();
}

QPushButton *choix(const QString &titre, const QString &sousTitre, const QString &nom)
{
    auto *b = new QPushButton;
    b->setObjectName(nom);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setMinimumHeight(64);
    auto *l = new QVBoxLayout(b);
    l->setContentsMargins(14, 8, 14, 8);
    l->setSpacing(2);
    auto *t = new QLabel(titre);
    QFont gras = t->font();
    gras.setWeight(QFont::DemiBold);
    t->setFont(gras);
    auto *s = new QLabel(sousTitre);
    s->setWordWrap(true);
    s->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel *x : {t, s}) {
        x->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(x);
    }
    b->setAccessibleName(titre);
    return b;
}

QWidget *feuilleChoix(KovraSheet &sheet, const QString &adresse)
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("feuilleEcrireEmail"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(6);
    auto *entete = new QHBoxLayout;
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("mail"), 24, kAccentFlottant, contenu->devicePixelRatioF()));
    auto *titre = new QLabel(QStringLiteral("Écrire à ") + adresse);
    titre->setObjectName(QStringLiteral("titreEcrireEmail"));
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPixelSize(15);
    titre->setFont(gras);
    titre->setWordWrap(true);
    entete->addWidget(icone);
    entete->addWidget(titre, 1);
    colonne->addLayout(entete);
    auto *entreprise = choix(QStringLiteral("Depuis ") + MarqueApp::instance().nom(),
                             QStringLiteral("Part de l'adresse de l'entreprise, s'attache à la fiche du client, et sa "
                                            "réponse revient dans la boîte partagée."),
                             QStringLiteral("choixEntreprise"));
    auto *personnelle = choix(QStringLiteral("Avec ma messagerie habituelle"),
                              QStringLiteral("Part de votre adresse personnelle. Aucune trace sur la fiche."),
                              QStringLiteral("choixMessagerie"));
    QObject::connect(entreprise, &QPushButton::clicked, &sheet, [&sheet] { sheet.fermer(int(depuisLEntreprise)); });
    QObject::connect(personnelle, &QPushButton::clicked, &sheet,
                     [&sheet] { sheet.fermer(int(messagerieHabituelle)); });
    colonne->addWidget(entreprise);
    colonne->addWidget(personnelle);
    return contenu;
}

// Made outside the coroutine: g++ 12 mishandles a lambda built inside one.
SheetBuilder constructeurChoix(QString adresse)
{
    return [adresse](KovraSheet &sheet) { return feuilleChoix(sheet, adresse); };
}

QCoro::Task<void> routeExterne(QString adresse, QString sujet)
{
    bool ouvert = false;
    try {
        ouvert = ExternalLinks::open(lienMailto(adresse, sujet));
    } catch (...) {
        ouvert = false;
    }
    if (!ouvert) {
        auto dialogue = afficherErreurRacine(QStringLiteral("aucune application de messagerie sur cet appareil"));
        co_await std::move(dialogue);
    }
}

} // namespace

QUrl lienMailto(const QString &adresse, const QString &sujet)
{
    QUrl lien;
    lien.setScheme(QStringLiteral("mailto"));
    lien.setPath(adresse);
    if (!sujet.isEmpty()) {
        // Every character outside the unreserved set is encoded, spaces as %20.
        lien.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(sujet)),
                      QUrl::StrictMode);
    }
    return lien;
}

QCoro::Task<void> ecrireEmail(QWidget *contexte, QString adresse, QString nomContact, QString conversationId,
                              QString sujet, OptionsEcrireEmail options)
{
    QPointer<QWidget> vue(contexte);
    adresse = adresse.trimmed();
    if (adresse.isEmpty())
        co_return;
    const std::optional<QString> espace = options.espaceAvecEmail ? options.espaceAvecEmail() : espaceDeLaSession();
    if (!espace) {
        auto externe = routeExterne(adresse, sujet);
        co_await std::move(externe);
        co_return;
    }
    auto feuille = showKovraSheet(contexte, constructeurChoix(adresse));
    const std::optional<QVariant> reponse = co_await std::move(feuille);
    if (!reponse)
        co_return;
    if (reponse->toInt() == messagerieHabituelle) {
        auto externe = routeExterne(adresse, sujet);
        co_await std::move(externe);
        co_return;
    }
    if (!vue)
        co_return;
    EmailComposeScreen::Ouverture o;
    o.to = adresse;
    o.subject = sujet;
    o.conversationId = conversationId;
    o.contactName = nomContact;
    EmailComposeScreen::open(vue.data(), std::make_shared<EmailInboxRepository>(*espace), std::move(o));
}

} // namespace kovra
