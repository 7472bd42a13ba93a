#include "ui/update/dialogues_maj.h"

#include "theme/kovra_theme.h"
#include "ui/update/bandeau_maj.h"
#include "ui/common/icones.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kVert = QColor::fromRgb(0x388E3C);

struct Squelette
{
    QDialog *dialogue = nullptr;
    QVBoxLayout *contenu = nullptr;
    QHBoxLayout *actions = nullptr;
};

Squelette squelette(QWidget *parent, const QString &titre, std::optional<QString> icone = std::nullopt,
                    QColor couleurIcone = {})
{
    Squelette s;
    s.dialogue = new QDialog(parent);
    s.dialogue->setWindowTitle(titre);
    s.dialogue->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *colonne = new QVBoxLayout(s.dialogue);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(14);

    auto *tete = new QHBoxLayout;
    tete->setSpacing(10);
    if (icone) {
        auto *image = new QLabel(s.dialogue);
        image->setPixmap(Icones::pixmap(*icone, 24, couleurIcone, s.dialogue->devicePixelRatioF()));
        tete->addWidget(image, 0, Qt::AlignTop);
    }
    auto *entete = new QLabel(titre, s.dialogue);
    entete->setTextFormat(Qt::PlainText);
    entete->setWordWrap(true);
    QFont f = entete->font();
    f.setBold(true);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.25);
    entete->setFont(f);
    tete->addWidget(entete, 1);
    colonne->addLayout(tete);

    auto *defilement = new QScrollArea(s.dialogue);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *corps = new QWidget(defilement);
    corps->setAutoFillBackground(false);
    s.contenu = new QVBoxLayout(corps);
    s.contenu->setContentsMargins(0, 0, 0, 0);
    s.contenu->setSpacing(12);
    defilement->setWidget(corps);
    colonne->addWidget(defilement, 1);

    s.actions = new QHBoxLayout;
    s.actions->setSpacing(8);
    s.actions->addStretch(1);
    colonne->addLayout(s.actions);
    s.dialogue->setMinimumWidth(380);
    s.dialogue->setMaximumWidth(560);
    return s;
}

QLabel *texte(Squelette &s, const QString &contenu, qreal facteur = 1.0, bool gras = false)
{
    auto *l = new QLabel(contenu, s.dialogue);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(gras);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * facteur);
    l->setFont(f);
    s.contenu->addWidget(l);
    return l;
}

QWidget *ligneIcone(Squelette &s, const QString &icone, const QColor &couleur, const QString &contenu)
{
    auto *ligne = new QWidget(s.dialogue);
    auto *rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(10);
    auto *image = new QLabel(ligne);
    image->setPixmap(Icones::pixmap(icone, 20, couleur, s.dialogue->devicePixelRatioF()));
    rangee->addWidget(image, 0, Qt::AlignTop);
    auto *l = new QLabel(contenu, ligne);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    rangee->addWidget(l, 1);
    s.contenu->addWidget(ligne);
    return ligne;
}

QPushButton *action(Squelette &s, const QString &libelle, const char *role, std::optional<QString> icone = {})
{
    auto *b = new QPushButton(libelle, s.dialogue);
    b->setProperty("kovraRole", role);
    b->setAutoDefault(false);
    if (icone) {
        const ThemeColors &c = KovraTheme::current();
        b->setIcon(Icones::icone(*icone, QByteArray(role) == "raised" ? c.onPrimary : c.primary));
    }
    s.actions->addWidget(b);
    return b;
}

QString versionEtTaille(const VersionDistante &v)
{
    QString ligne = QStringLiteral("Version ") + v.version + QStringLiteral(" (build ") + QString::number(v.build)
                    + QLatin1Char(')');
    const QString taille = v.tailleLisible();
    if (!taille.isEmpty())
        ligne += QStringLiteral(" · ") + taille;
    return ligne;
}

// Records which button closed the dialog before the store is opened: the
// store opens once the dialog is gone.
void boutonMagasin(Squelette &s, std::function<void()> magasin)
{
    QPushButton *b = action(s, QStringLiteral("Play Store"), "text", QStringLiteral("shopping_bag"));
    QDialog *d = s.dialogue;
    QObject::connect(b, &QPushButton::clicked, d, [d, magasin = std::move(magasin)] {
        d->reject();
        if (magasin)
            magasin();
    });
}

} // namespace

QDialog *dialogueInstallation(QWidget *parent, const VersionDistante &version)
{
    const ThemeColors &c = KovraTheme::current();
    Squelette s = squelette(parent, QStringLiteral("Installer la mise à jour maintenant ?"));
    texte(s, versionEtTaille(version), 0.92);
    texte(s, QStringLiteral("Le téléchargement se fait en arrière-plan : vous pouvez continuer à travailler pendant ce "
                            "temps."));
    ligneIcone(s, QStringLiteral("warning_amber"), c.error,
               QStringLiteral("À la fin, Kovra se fermera quelques secondes pour installer la nouvelle version, puis "
                              "se rouvrira. Terminez le message que vous êtes en train d'écrire."));
    ligneIcone(s, QStringLiteral("verified_user"), kVert,
               QStringLiteral("Vos données restent en place : discussions, contacts, caisse et réglages ne sont pas "
                              "touchés."));
    QPushButton *plusTard = action(s, QStringLiteral("Plus tard"), "text");
    QPushButton *installer = action(s, QStringLiteral("Télécharger et installer"), "raised", QStringLiteral("file_download"));
    QObject::connect(plusTard, &QPushButton::clicked, s.dialogue, &QDialog::reject);
    QObject::connect(installer, &QPushButton::clicked, s.dialogue, &QDialog::accept);
    return s.dialogue;
}

QDialog *dialogueApresMaj(QWidget *parent, const QString &version, const QString &build)
{
    Squelette s = squelette(parent, QStringLiteral("Mise à jour installée"), QStringLiteral("check_circle_outline"), kVert);
    texte(s, AppUpdateService::kNomProduit + QStringLiteral(" est maintenant en version ") + version
                 + QStringLiteral(" (build ") + build + QStringLiteral(").\n\nVos discussions, contacts et réglages "
                                                                      "ont été conservés."));
    QPushButton *compris = action(s, QStringLiteral("Compris"), "raised");
    QObject::connect(compris, &QPushButton::clicked, s.dialogue, &QDialog::accept);
    return s.dialogue;
}

QDialog *dialogueVersionDirecte(QWidget *parent, const VersionDistante &version, std::function<void()> magasin)
{
    const ThemeColors &c = KovraTheme::current();
    Squelette s = squelette(parent, QStringLiteral("Installer la version hors Play Store ?"));
    texte(s, QStringLiteral("Votre application a été installée depuis le Play Store. La mise à jour recommandée passe "
                            "par le Play Store."));
    ligneIcone(s, QStringLiteral("verified_user"), kVert,
               QStringLiteral("Vos discussions, contacts et réglages sont CONSERVÉS : la version hors Play Store est "
                              "signée avec la même clé et s'installe par-dessus."));
    ligneIcone(s, QStringLiteral("info_outline"), c.primary,
               QStringLiteral("Ensuite, les mises à jour viendront de l'application elle-même (bandeau « Mettre à "
                              "jour »)."));
    texte(s, versionEtTaille(version), 0.92);
    QPushButton *annuler = action(s, QStringLiteral("Annuler"), "text");
    QObject::connect(annuler, &QPushButton::clicked, s.dialogue, &QDialog::reject);
    boutonMagasin(s, std::move(magasin));
    QPushButton *directe = action(s, QStringLiteral("Version directe"), "raised", QStringLiteral("file_download"));
    QObject::connect(directe, &QPushButton::clicked, s.dialogue, &QDialog::accept);
    return s.dialogue;
}

QDialog *dialoguePassageHorsPlay(QWidget *parent, const VersionDistante &version, int enAttente,
                                 std::function<void()> magasin)
{
    const ThemeColors &c = KovraTheme::current();
    Squelette s = squelette(parent, QStringLiteral("Passer à la version hors Play Store ?"));
    texte(s, versionEtTaille(version), 0.92);
    QLabel *avertissement = texte(
        s,
        QStringLiteral("Votre Kovra vient du Play Store. Android n'accepte pas la version hors Play Store par-dessus : "
                       "il faudra DÉSINSTALLER Kovra d'abord. Ce qui n'existe que sur ce téléphone sera alors EFFACÉ."),
        1.0, true);
    avertissement->setMargin(10);
    avertissement->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 8px;")
                                     .arg(KovraTheme::css(c.errorContainer), KovraTheme::css(c.onErrorContainer)));
    ligneIcone(s, QStringLiteral("cloud_done"), kVert,
               QStringLiteral("Conservé : discussions, contacts, ventes, stock et caisse DÉJÀ ENVOYÉS au serveur — ils "
                              "reviennent à la reconnexion."));
    ligneIcone(s, QStringLiteral("warning_amber"), c.error,
               QStringLiteral("Perdu : les opérations saisies hors ligne et pas encore envoyées, les réglages propres à "
                              "ce téléphone (imprimante, sons), et la session — il faudra se reconnecter."));
    if (enAttente == 0)
        ligneIcone(s, QStringLiteral("check_circle_outline"), kVert, QStringLiteral("Rien n'attend d'être envoyé depuis ce téléphone."));
    else if (enAttente < 0)
        ligneIcone(s, QStringLiteral("hourglass_empty"), c.error,
                   QStringLiteral("Impossible de lire la file d'attente : vérifiez dans l'application que tout est "
                                  "envoyé."));
    else
        ligneIcone(s, QStringLiteral("hourglass_empty"), c.error,
                   QString::number(enAttente)
                       + QStringLiteral(" élément(s) attendent encore d'être envoyés. Connectez-vous à internet et "
                                        "attendez que la file soit vide AVANT de continuer."));
    texte(s, QStringLiteral("Les étapes :"), 1.0, true);
    texte(s, QStringLiteral("1. Le fichier se télécharge par le navigateur.\n"
                            "2. Désinstallez Kovra (Paramètres → Applications → Kovra).\n"
                            "3. Ouvrez le fichier téléchargé et installez-le.\n"
                            "4. Reconnectez-vous avec votre e-mail et votre mot de passe."));
    auto *case_ = new QCheckBox(
        QStringLiteral("J'ai vérifié que tout est envoyé ou exporté, et je connais mon mot de passe."), s.dialogue);
    s.contenu->addWidget(case_);

    QPushButton *annuler = action(s, QStringLiteral("Annuler"), "text");
    QObject::connect(annuler, &QPushButton::clicked, s.dialogue, &QDialog::reject);
    boutonMagasin(s, std::move(magasin));
    QPushButton *telecharger = action(s, QStringLiteral("Télécharger"), "raised", QStringLiteral("file_download"));
    telecharger->setEnabled(false);
    QObject::connect(case_, &QCheckBox::toggled, telecharger, &QPushButton::setEnabled);
    QObject::connect(telecharger, &QPushButton::clicked, s.dialogue, &QDialog::accept);
    return s.dialogue;
}

namespace {

// Carries the end of one dialog, whichever way it ends.
class FinDialogue : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fini(bool accepte);
};

} // namespace

QCoro::Task<bool> attendreDialogue(QDialog *dialogue)
{
    auto *fin = new FinDialogue;
    QPointer<QDialog> garde(dialogue);
    QObject::connect(dialogue, &QDialog::finished, fin,
                     [fin](int resultat) { Q_EMIT fin->fini(resultat == QDialog::Accepted); });
    QObject::connect(dialogue, &QObject::destroyed, fin, [fin] { Q_EMIT fin->fini(false); });
    dialogue->setWindowModality(Qt::WindowModal);
    dialogue->open();
    const bool accepte = co_await qCoro(fin, &FinDialogue::fini);
    fin->deleteLater();
    if (garde)
        garde->deleteLater();
    co_return accepte;
}

DialoguesMaj::DialoguesMaj(QWidget *racine, AppUpdateService &service) : racine_(racine), service_(service) {}

QWidget *DialoguesMaj::parentDe(const QPointer<QObject> &contexte) const
{
    if (auto *w = qobject_cast<QWidget *>(contexte.data()))
        return w->window();
    return racine_;
}

QCoro::Task<bool> DialoguesMaj::confirmerFermeture(QPointer<QObject> contexte, VersionDistante version)
{
    QWidget *parent = parentDe(contexte);
    if (!parent)
        co_return false;
    QDialog *dialogue = dialogueInstallation(parent, version);
    const bool accepte = co_await attendreDialogue(dialogue);
    co_return accepte;
}

bool DialoguesMaj::montrerApresMaj(const QString &version, const QString &build)
{
    if (!racine_)
        return false;
    QDialog *d = dialogueApresMaj(racine_, version, build);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    return true;
}

QCoro::Task<bool> DialoguesMaj::confirmerVersionDirecte(QPointer<QObject> contexte, VersionDistante version)
{
    QWidget *parent = parentDe(contexte);
    if (!parent)
        co_return false;
    AppUpdateService *service = &service_;
    QDialog *dialogue = dialogueVersionDirecte(parent, version, [service] { service->ouvrirStore(); });
    const bool accepte = co_await attendreDialogue(dialogue);
    co_return accepte;
}

QCoro::Task<bool> DialoguesMaj::confirmerPassageHorsPlay(QPointer<QObject> contexte, VersionDistante version,
                                                         int enAttente)
{
    QWidget *parent = parentDe(contexte);
    if (!parent)
        co_return false;
    AppUpdateService *service = &service_;
    QDialog *dialogue = dialoguePassageHorsPlay(parent, version, enAttente, [service] { service->ouvrirStore(); });
    const bool accepte = co_await attendreDialogue(dialogue);
    co_return accepte;
}

namespace {

// Owns the dialogs given to the service and takes them back when the main
// window goes.
class InterfaceMaj : public QObject
{
public:
    InterfaceMaj(QWidget *racine, AppUpdateService &service)
        : QObject(racine), service_(service), dialogues_(racine, service)
    {
        service_.setDialogues(&dialogues_);
        new BandeauMaj(racine, service, this);
    }
    ~InterfaceMaj() override
    {
        if (service_.dialogues() == &dialogues_)
            service_.setDialogues(nullptr);
    }

private:
    AppUpdateService &service_;
    DialoguesMaj dialogues_;
};

} // namespace

void installerInterfaceMaj(QWidget *racine, AppUpdateService &service)
{
    new InterfaceMaj(racine, service);
}

} // namespace kovra

#include "dialogues_maj.moc"
