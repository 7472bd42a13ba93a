#include "ui/conversation/fil/actions_message.h"

#include "ui/conversation/ecran/crochets_conversation.h"
#include "ui/conversation/forward_picker.h"

#include "platform/plugins/file_cache.h"
#include "platform/plugins/partage.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/common/sheet_header.h"
#include "utils/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("ACTIONS");

QString extensionDe(const std::optional<QString> &mime)
{
    static const QHash<QString, QString> extensions{
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},  {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("audio/mp4"), QStringLiteral("m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral("m4a")},   {QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
        {QStringLiteral("audio/ogg"), QStringLiteral("ogg")},   {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
    };
    return mime ? extensions.value(*mime, QStringLiteral("bin")) : QStringLiteral("bin");
}

void annoncer(const ContexteActionsMessage &c, const BarreMessage &barre)
{
    if (c.annoncer)
        c.annoncer(c.vue, barre);
    else
        MessagerAuPremierPlan::afficher(c.vue, barre);
}

bool ligneAffichee(const ContexteActionsMessage &c)
{
    return c.vue && (!c.ligneAffichee || c.ligneAffichee());
}

std::optional<QRect> ancreDe(const ContexteActionsMessage &c)
{
    return c.ancre ? c.ancre() : std::nullopt;
}

FileCache &cacheDe(const ContexteActionsMessage &c)
{
    return c.cache ? *c.cache : FileCache::instance();
}

QCoro::Task<void> erreurRacine(const ContexteActionsMessage &c, const QString &texte)
{
    if (c.erreurRacine)
        return c.erreurRacine(texte);
    return afficherErreurRacine(texte);
}

// One row of the sheet: icon, title and its optional subtitle.
QPushButton *ligne(const EntreeActionMessage &e, KovraSheet &sheet)
{
    const ThemeColors &couleurs = KovraTheme::current();
    auto *bouton = new QPushButton;
    bouton->setObjectName(QStringLiteral("action-") + e.cle);
    bouton->setAccessibleName(e.titre);
    bouton->setFlat(true);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setMinimumHeight(e.sousTitre.isEmpty() ? 48 : 60);
    bouton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(KovraTheme::css(couleurs.inputFill)));
    auto *rangee = new QHBoxLayout(bouton);
    rangee->setContentsMargins(16, 6, 16, 6);
    rangee->setSpacing(16);
    auto *icone = new QLabel(bouton);
    icone->setPixmap(Icones::pixmap(e.icone, 24, e.alerte ? couleurs.error : couleurs.onSurfaceVariant,
                                    bouton->devicePixelRatioF()));
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    rangee->addWidget(icone);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *titre = new QLabel(e.titre, bouton);
    titre->setAttribute(Qt::WA_TransparentForMouseEvents);
    titre->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(KovraTheme::css(couleurs.onSurface)));
    textes->addWidget(titre);
    if (!e.sousTitre.isEmpty()) {
        auto *sous = new QLabel(e.sousTitre, bouton);
        sous->setAttribute(Qt::WA_TransparentForMouseEvents);
        sous->setStyleSheet(
            QStringLiteral("font-size: 12px; color: %1;").arg(KovraTheme::css(couleurs.onSurfaceVariant)));
        textes->addWidget(sous);
    }
    rangee->addLayout(textes, 1);
    QObject::connect(bouton, &QPushButton::clicked, &sheet, [&sheet, cle = e.cle] { sheet.fermer(cle); });
    return bouton;
}

QCoro::Task<void> renvoyer(ContexteActionsMessage c, Message message)
{
    // Said through the messenger taken now, even when the thread has closed meanwhile.
    const QPointer<QWidget> vue = c.vue;
    bool echec = false;
    try {
        co_await c.renvoyer(message);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("renvoi impossible"), QString::fromUtf8(e.what()));
        echec = true;
    }
    if (echec) {
        co_await erreurRacine(c, QStringLiteral("Renvoi impossible pour l'instant."));
        co_return;
    }
    c.vue = vue;
    annoncer(c, BarreMessage::succes(QStringLiteral("Message renvoyé."), 2000));
}

QCoro::Task<void> transferer(ContexteActionsMessage c, Message message)
{
    if (!c.choisirDestinataire)
        co_return;
    const std::optional<Conversation> cible = co_await c.choisirDestinataire(c.vue);
    if (!cible || !ligneAffichee(c))
        co_return;
    bool echec = false;
    try {
        co_await c.transferer(cible->id, message);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("transfert impossible"), QString::fromUtf8(e.what()));
        echec = true;
    }
    if (!ligneAffichee(c))
        co_return;
    if (echec)
        annoncer(c, BarreMessage::erreur(QStringLiteral("Échec du transfert.")));
    else
        annoncer(c, BarreMessage::succes(QStringLiteral("Transféré à ") + cible->contactName + QStringLiteral(" ✅")));
}

QCoro::Task<void> enregistrer(ContexteActionsMessage c, Message message)
{
    if (!aUnFichier(message))
        co_return;
    const QPointer<QWidget> vue = c.vue;
    annoncer(c, BarreMessage::info(QStringLiteral("Préparation du fichier…"), 2000));
    bool echec = false;
    try {
        const QByteArray octets = co_await cacheDe(c).octets(QUrl(*message.mediaUrl));
        const ResultatRangement r = co_await rangerFichier(vue, octets, nomDeFichierSuggere(message));
        if (const std::optional<BarreMessage> barre = barreRangement(r))
            annoncer(c, *barre);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("enregistrement impossible"), QString::fromUtf8(e.what()));
        echec = true;
    }
    if (echec && ligneAffichee(c))
        annoncer(c, BarreMessage::erreur(QStringLiteral("Enregistrement impossible : fichier introuvable.")));
}

QCoro::Task<void> partager(ContexteActionsMessage c, Message message)
{
    const std::optional<QRect> ancre = ancreDe(c);
    const QString texte = texteCopiable(message);
    bool partage = false;
    try {
        if (aUnFichier(message)) {
            const QString chemin = co_await cacheDe(c).fichier(QUrl(*message.mediaUrl));
            partage = Partage::partager(
                {DemandePartage::Fichier{chemin, message.mimeType.value_or(QString()), nomDeFichierSuggere(message)},
                 texte, ancre});
        } else if (!texte.isEmpty()) {
            partage = Partage::partager({std::nullopt, texte, ancre});
        } else {
            co_return;
        }
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("partage impossible"), QString::fromUtf8(e.what()));
    }
    if (!partage && ligneAffichee(c))
        annoncer(c, BarreMessage::erreur(QStringLiteral("Partage indisponible sur cet appareil.")));
}

} // namespace

QString texteCopiable(const Message &m)
{
    if (m.text.trimmed().isEmpty() || m.type == MessageType::document)
        return m.caption.value_or(QString()).trimmed();
    return m.text.trimmed();
}

bool aUnFichier(const Message &m)
{
    return m.mediaUrl && !m.mediaUrl->isEmpty();
}

QString nomDeFichierSuggere(const Message &m)
{
    const QString texte = m.text.trimmed();
    if (!texte.isEmpty() && texte.contains(QLatin1Char('.')))
        return texte;
    QString prefixe;
    switch (m.type) {
    case MessageType::image:
        prefixe = QStringLiteral("photo");
        break;
    case MessageType::video:
        prefixe = QStringLiteral("video");
        break;
    case MessageType::audio:
        prefixe = QStringLiteral("audio");
        break;
    default:
        prefixe = QStringLiteral("fichier");
    }
    return prefixe + QLatin1Char('.') + extensionDe(m.mimeType);
}

QList<EntreeActionMessage> entreesActionsMessage(const Message &m)
{
    const bool fichier = aUnFichier(m);
    const bool texte = !texteCopiable(m).isEmpty();
    QList<EntreeActionMessage> entrees;
    if (m.direction == MessageDirection::outgoing && m.status == MessageStatus::failed)
        entrees.append({QStringLiteral("resend"), QStringLiteral("refresh"), QStringLiteral("Renvoyer"),
                        QStringLiteral("Le message part à nouveau, tel quel"), true});
    entrees.append({QStringLiteral("reply"), QStringLiteral("reply"), QStringLiteral("Répondre"), {}});
    if (texte)
        entrees.append({QStringLiteral("copy"), QStringLiteral("content_copy"), QStringLiteral("Copier le texte"), {}});
    entrees.append({QStringLiteral("forward"), QStringLiteral("forward"), QStringLiteral("Transférer"), {}});
    if (fichier)
        entrees.append({QStringLiteral("save"), QStringLiteral("download"), QStringLiteral("Enregistrer le fichier"),
                        QStringLiteral("Choisir où le ranger sur cet appareil")});
    if (fichier || texte)
        entrees.append({QStringLiteral("share"), QStringLiteral("share"),
                        fichier ? QStringLiteral("Partager le fichier") : QStringLiteral("Partager"),
                        {}});
    return entrees;
}

ContexteActionsMessage ContexteActionsMessage::depuis(ChatController &controleur, QWidget *vue)
{
    ContexteActionsMessage c;
    c.vue = vue;
    QPointer<ChatController> ctrl(&controleur);
    c.renvoyer = [ctrl](Message m) -> QCoro::Task<void> {
        if (!ctrl)
            throw std::runtime_error("conversation fermée");
        return ctrl->resend(std::move(m));
    };
    c.transferer = [ctrl](QString id, Message m) -> QCoro::Task<void> {
        if (!ctrl)
            throw std::runtime_error("conversation fermée");
        return ctrl->forwardMessage(std::move(id), std::move(m));
    };
    if (const auto &choix = CrochetsConversation::application().choisirDestinataire)
        c.choisirDestinataire = choix;
    else
        c.choisirDestinataire = [ctrl](QWidget *vue) -> QCoro::Task<std::optional<Conversation>> {
            if (!ctrl)
                return choisirDestinataireProvisoire(vue);
            return ForwardPicker::choisir(vue, *ctrl);
        };
    return c;
}

QCoro::Task<void> executerActionMessage(ContexteActionsMessage contexte, Message message, QString cle)
{
    if (cle == QStringLiteral("resend"))
        return renvoyer(std::move(contexte), std::move(message));
    if (cle == QStringLiteral("forward"))
        return transferer(std::move(contexte), std::move(message));
    if (cle == QStringLiteral("save"))
        return enregistrer(std::move(contexte), std::move(message));
    if (cle == QStringLiteral("share"))
        return partager(std::move(contexte), std::move(message));
    if (cle == QStringLiteral("reply")) {
        if (contexte.repondre)
            contexte.repondre();
    } else if (cle == QStringLiteral("copy")) {
        QGuiApplication::clipboard()->setText(texteCopiable(message));
        if (ligneAffichee(contexte))
            annoncer(contexte, BarreMessage::succes(QStringLiteral("Texte copié ✅")));
    }
    return []() -> QCoro::Task<void> { co_return; }();
}

QCoro::Task<void> afficherActionsMessage(ContexteActionsMessage contexte, Message message)
{
    const QList<EntreeActionMessage> entrees = entreesActionsMessage(message);
    SheetOptions options;
    options.useSafeArea = true;
    // The builder is a named value: g++ 12 destroys a lambda temporary of a
    // co_await expression twice.
    const SheetBuilder construire = [entrees](KovraSheet &sheet) {
        auto *contenu = new QWidget;
        auto *colonne = new QVBoxLayout(contenu);
        colonne->setContentsMargins(8, 16, 8, 12);
        colonne->setSpacing(0);
        for (const EntreeActionMessage &e : entrees)
            colonne->addWidget(ligne(e, sheet));
        return contenu;
    };
    QCoro::Task<std::optional<QVariant>> feuille = showKovraSheet(contexte.vue, construire, options);
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix || !ligneAffichee(contexte))
        co_return;
    co_await executerActionMessage(std::move(contexte), std::move(message), choix->toString());
}

QCoro::Task<std::optional<Conversation>> choisirDestinataireProvisoire(QWidget *vue)
{
    const SheetBuilder construire = [](KovraSheet &) {
        auto *contenu = new QWidget;
        auto *colonne = new QVBoxLayout(contenu);
        colonne->addWidget(new SheetHeader(QStringLiteral("Transférer à…")));
        auto *note = new QLabel(QStringLiteral("Le choix de la conversation de destination arrive avec une prochaine "
                                               "version. En attendant, copiez le texte ou enregistrez le fichier "
                                               "puis envoyez-le depuis la conversation voulue."));
        note->setObjectName(QStringLiteral("transfert-a-venir"));
        note->setWordWrap(true);
        note->setContentsMargins(20, 8, 20, 20);
        colonne->addWidget(note);
        return contenu;
    };
    QCoro::Task<std::optional<QVariant>> feuille = showKovraSheet(vue, construire);
    co_await std::move(feuille);
    co_return std::nullopt;
}

} // namespace kovra
