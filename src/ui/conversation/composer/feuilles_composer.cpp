#include "ui/conversation/composer/feuilles_composer.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "platform/plugins/audio/enregistreur_vocal.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "ui/conversation/composer/ligne_composer.h"
#include "utils/horloge.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kovra {

namespace {

// One tappable row of a menu sheet: icon, title, optional subtitle.
QPushButton *ligneMenu(const QString &icone, const QString &titre, const QString &sousTitre, QWidget *parent)
{
    const ThemeColors &c = KovraTheme::current();
    auto *b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; } "
                                    "QPushButton:hover { background: %1; }")
                         .arg(c.inputFill.name()));
    auto *ligne = new QHBoxLayout(b);
    ligne->setContentsMargins(20, 8, 20, 8);
    ligne->setSpacing(16);
    auto *ic = new QLabel(b);
    ic->setPixmap(Icones::pixmap(icone, 24, c.primary, b->devicePixelRatioF()));
    ic->setFixedSize(24, 24);
    ic->setAttribute(Qt::WA_TransparentForMouseEvents);
    ligne->addWidget(ic);
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    auto *t = new QLabel(titre, b);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(t);
    if (!sousTitre.isEmpty()) {
        auto *s = new QLabel(sousTitre, b);
        s->setWordWrap(true);
        s->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(c.onSurfaceVariant.name()));
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(s);
    }
    ligne->addLayout(col, 1);
    b->setMinimumHeight(sousTitre.isEmpty() ? 46 : 58);
    return b;
}

QDialog *nouveauDialogue(QWidget *contexte, const QString &titre)
{
    auto *d = new QDialog(contexte ? contexte->window() : nullptr);
    d->setWindowTitle(titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    d->setMinimumWidth(360);
    return d;
}

QCoro::Task<std::optional<QString>> choisirFichierSysteme(QWidget *contexte, ChoixFichier choix)
{
    QString titre = QStringLiteral("Choisir un document");
    QString filtre;
    if (choix == ChoixFichier::Image) {
        titre = QStringLiteral("Choisir une photo");
        filtre = QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.gif)");
    } else if (choix == ChoixFichier::Video) {
        titre = QStringLiteral("Choisir une vidéo");
        filtre = QStringLiteral("Vidéos (*.mp4 *.m4v *.3gp *.mov)");
    }
    auto *d = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFileMode(QFileDialog::ExistingFile);
    if (!filtre.isEmpty())
        d->setNameFilter(filtre);
    auto choisi = std::make_shared<QString>();
    QObject::connect(d, &QFileDialog::fileSelected, d, [choisi](const QString &f) { *choisi = f; });
    d->open();
    const int code = co_await attendreFermeture(d);
    if (code != QDialog::Accepted || choisi->isEmpty())
        co_return std::nullopt;
    co_return *choisi;
}

QCoro::Task<QVariantMap> appelerFonction(QString nom, QVariantMap data)
{
    const CallableClient client;
    co_return co_await client.call(std::move(nom), std::move(data));
}

const AppUser *utilisateur();

QCoro::Task<QList<Travailleur>> equipeDeLaSession()
{
    const AppUser *u = utilisateur();
    return lireEquipe(u ? u->tenantId() : QString());
}

} // namespace

QCoro::Task<QList<Travailleur>> lireEquipe(QString tenantId)
{
    QList<Travailleur> out;
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (tenantId.isEmpty() || !db)
        co_return out;
    const backend::Query requete =
        db->collection(QStringLiteral("tenants/%1/rhTravailleurs").arg(tenantId)).orderBy(QStringLiteral("nom"));
    QCoro::Task<backend::QuerySnapshot> lecture = cacheDabord(requete, QStringLiteral("equipe-composeur-") + tenantId);
    const backend::QuerySnapshot snap = co_await std::move(lecture);
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        const QVariantMap m = backend::mapToVariant(d.data());
        auto texte = [&m](const char *cle) {
            const QVariant v = m.value(QString::fromLatin1(cle));
            return fields::isText(v) ? v.toString() : QString();
        };
        Travailleur t;
        t.id = d.id();
        t.nom = texte("nom");
        t.telephone = texte("telephone");
        t.telephone2 = texte("telephone2");
        t.posteNom = texte("posteNom");
        t.actif = m.value(QStringLiteral("actif")) != QVariant(false);
        out.append(t);
    }
    co_return out;
}

namespace {

// The company media library comes with its own module: the agent is told.
QCoro::Task<std::optional<MediaBibliotheque>> bibliothequeAVenir(QWidget *contexte)
{
    MessagerAuPremierPlan::afficher(contexte, BarreMessage::info(QStringLiteral(
                                                  "La bibliothèque multimédia de l'entreprise n'est pas encore "
                                                  "disponible sur cet ordinateur.")));
    co_return std::nullopt;
}

const AppUser *utilisateur()
{
    AuthController *auth = ContexteSession::instance().auth();
    return auth && auth->user() ? &*auth->user() : nullptr;
}

} // namespace

ServicesComposer servicesComposerParDefaut()
{
    ServicesComposer s;
    s.peutModele = [] {
        const AppUser *u = utilisateur();
        return u && u->mayEnvoyerModele();
    };
    s.tenantId = [] {
        const AppUser *u = utilisateur();
        return u ? u->tenantId() : QString();
    };
    s.appeler = appelerFonction;
    s.choisirFichier = choisirFichierSysteme;
    s.enregistreur = creerEnregistreurVocal;
    s.equipe = equipeDeLaSession;
    s.bibliotheque = bibliothequeAVenir;
    s.horloge = &Horloge::systeme();
    return s;
}

QCoro::Task<std::optional<int>> feuillePiecesJointes(QWidget *contexte)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const std::optional<QVariant> choix = co_await showKovraSheet(
        contexte,
        [](KovraSheet &sheet) {
            auto *contenu = new QWidget;
            contenu->setObjectName(QStringLiteral("feuillePiecesJointes"));
            auto *col = new QVBoxLayout(contenu);
            col->setContentsMargins(0, 12, 0, 12);
            col->setSpacing(0);
            struct Ligne
            {
                const char *icone;
                QString titre;
                QString sousTitre;
            };
            const Ligne lignes[kLignesPiecesJointes] = {
                {"photo_library", QStringLiteral("Photo (galerie)"), {}},
                {"videocam", QStringLiteral("Vidéo"), {}},
                {"insert_drive_file", QStringLiteral("Document"), {}},
                {"perm_media", QStringLiteral("Bibliothèque multimédia"),
                 QStringLiteral("Images, vidéos, audios et documents de l'entreprise")},
                {"smart_button", QStringLiteral("Menu / boutons interactifs"),
                 QStringLiteral("Proposer des options à taper")},
                {"place", QStringLiteral("Position"),
                 QStringLiteral("Une épingle sur laquelle le client appuie pour l'itinéraire")},
                {"contact_page", QStringLiteral("Carte de visite"),
                 QStringLiteral("Un contact qu'il enregistre d'un geste")},
            };
            for (int i = 0; i < kLignesPiecesJointes; ++i) {
                QPushButton *b = ligneMenu(QString::fromLatin1(lignes[i].icone), lignes[i].titre,
                                           lignes[i].sousTitre, contenu);
                b->setObjectName(QStringLiteral("pieceJointe%1").arg(i));
                QObject::connect(b, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.fermer(i); });
                col->addWidget(b);
            }
            return contenu;
        },
        options);
    if (!choix)
        co_return std::nullopt;
    co_return choix->toInt();
}

// The builders are made by plain functions: a lambda capturing a coroutine's
// parameters inside the coroutine is miscompiled by g++ 12.
SheetBuilder constructeurChoixModele(QList<SlashTemplate> modeles)
{
    return [modeles](KovraSheet &sheet) {
        auto *contenu = new QWidget;
        contenu->setObjectName(QStringLiteral("feuilleChoixModele"));
        auto *col = new QVBoxLayout(contenu);
        col->setContentsMargins(0, 8, 0, 12);
        if (modeles.isEmpty()) {
            auto *vide = new QLabel(QStringLiteral("Aucun modèle approuvé disponible."), contenu);
            vide->setContentsMargins(20, 16, 20, 16);
            col->addWidget(vide);
            return contenu;
        }
        col->addWidget(new SheetHeader(QStringLiteral("Choisir un modèle")));
        auto *liste = new QListView(contenu);
        liste->setObjectName(QStringLiteral("listeModeles"));
        liste->setFrameShape(QFrame::NoFrame);
        liste->setMouseTracking(true);
        liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        auto *modele = new QStandardItemModel(liste);
        for (const SlashTemplate &t : modeles)
            modele->appendRow(DelegueLigneComposer::ligne(QStringLiteral("description"), t.name, t.body, 2));
        liste->setModel(modele);
        liste->setItemDelegate(new DelegueLigneComposer(liste));
        liste->setMinimumHeight(qMin(420, liste->sizeHintForRow(0) * int(modeles.size()) + 4));
        QObject::connect(liste, &QListView::clicked, &sheet, [&sheet](const QModelIndex &i) { sheet.fermer(i.row()); });
        col->addWidget(liste, 1);
        return contenu;
    };
}

QCoro::Task<std::optional<int>> feuilleChoixModele(QWidget *contexte, QList<SlashTemplate> modeles)
{
    const std::optional<QVariant> choix = co_await showKovraSheet(contexte, constructeurChoixModele(std::move(modeles)));
    if (!choix)
        co_return std::nullopt;
    co_return choix->toInt();
}

QCoro::Task<bool> dialogueConfirmer(QWidget *contexte, QString titre, QString message, QString confirmation)
{
    QDialog *d = nouveauDialogue(contexte, titre);
    d->setObjectName(QStringLiteral("dialogueConfirmer"));
    auto *col = new QVBoxLayout(d);
    auto *t = new QLabel(QStringLiteral("<b>%1</b>").arg(titre.toHtmlEscaped()), d);
    col->addWidget(t);
    auto *m = new QLabel(message, d);
    m->setObjectName(QStringLiteral("message"));
    m->setWordWrap(true);
    m->setTextFormat(Qt::PlainText);
    col->addWidget(m);
    auto *boutons = new QDialogButtonBox(d);
    QPushButton *non = boutons->addButton(QStringLiteral("Ne pas envoyer"), QDialogButtonBox::RejectRole);
    non->setFlat(true);
    QPushButton *oui = boutons->addButton(confirmation, QDialogButtonBox::AcceptRole);
    oui->setObjectName(QStringLiteral("confirmer"));
    oui->setDefault(true);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    col->addWidget(boutons);
    d->open();
    co_return co_await attendreFermeture(d) == QDialog::Accepted;
}

QCoro::Task<std::optional<QStringList>> dialogueVariables(QWidget *contexte, int n)
{
    QDialog *d = nouveauDialogue(contexte, QStringLiteral("Variables du modèle"));
    d->setObjectName(QStringLiteral("dialogueVariables"));
    auto *col = new QVBoxLayout(d);
    auto *titre = new QLabel(QStringLiteral("<b>Variables du modèle</b>"), d);
    col->addWidget(titre);
    auto valeurs = std::make_shared<QStringList>();
    QList<QLineEdit *> champs;
    for (int i = 1; i <= n; ++i) {
        auto *champ = new QLineEdit;
        champ->setObjectName(QStringLiteral("variable%1").arg(i));
        champs.append(champ);
        col->addWidget(decorationChamp(champ, DecorationChamp(QStringLiteral("Variable {{%1}}").arg(i))));
    }
    auto *boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QPushButton *envoyer = boutons->addButton(QStringLiteral("Envoyer"), QDialogButtonBox::AcceptRole);
    envoyer->setObjectName(QStringLiteral("envoyer"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, [d, champs, valeurs] {
        for (QLineEdit *c : champs)
            valeurs->append(c->text().trimmed());
        d->accept();
    });
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    col->addWidget(boutons);
    d->open();
    if (co_await attendreFermeture(d) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *valeurs;
}

} // namespace kovra
