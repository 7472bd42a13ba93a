#include "ui/templates/formulaire_modele.h"

#include "data/template_repository.h"
#include "models/modele_partage.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/champs_cote.h"
#include "ui/common/icones.h"
#include "ui/common/texte_limite.h"
#include "ui/common/typo.h"
#include "ui/conversation/composer/chat_input_bar.h"
#include "ui/reminders/puces_relances.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

struct Option
{
    QString valeur;
    QString libelle;
};

const QList<Option> &optionsEntete()
{
    static const QList<Option> o{{QStringLiteral("none"), QStringLiteral("Aucun")},
                                 {QStringLiteral("text"), QStringLiteral("Texte")},
                                 {QStringLiteral("image"), QStringLiteral("Image")},
                                 {QStringLiteral("video"), QStringLiteral("Vidéo")},
                                 {QStringLiteral("document"), QStringLiteral("Document")},
                                 {QStringLiteral("location"), QStringLiteral("Position")}};
    return o;
}

const QList<Option> &optionsBouton()
{
    static const QList<Option> o{{QStringLiteral("quickReply"), QStringLiteral("Réponse rapide")},
                                 {QStringLiteral("url"), QStringLiteral("Lien")},
                                 {QStringLiteral("urlDynamic"), QStringLiteral("Lien personnalisé")},
                                 {QStringLiteral("phone"), QStringLiteral("Appel")},
                                 {QStringLiteral("copyCode"), QStringLiteral("Copier un code")}};
    return o;
}

const QList<Option> &optionsOtp()
{
    static const QList<Option> o{{QStringLiteral("copyCode"), QStringLiteral("Copier le code")},
                                 {QStringLiteral("oneTap"), QStringLiteral("Un seul geste (Android)")},
                                 {QStringLiteral("zeroTap"), QStringLiteral("Automatique (Android)")}};
    return o;
}

const QColor kVert(0x38, 0x8E, 0x3C);
const QColor kOrange(0xEF, 0x6C, 0x00);

// Section titles: short bold texts in the accent colour.
QLabel *titreSection(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setFont(policeDeTaille(l->font(), 14, QFont::Bold));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().primary)));
    l->setContentsMargins(0, 6, 0, 0);
    return l;
}

QLabel *note(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), 12.5));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

// A switch with its explanation under it.
QWidget *interrupteur(QCheckBox *c, const QString &explication)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    c->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(c);
    auto *n = note(explication);
    n->setContentsMargins(26, 0, 0, 0);
    v->addWidget(n);
    return w;
}

// Chips in rows that wrap; with `effacable`, a tap on the chosen chip
// clears the choice and `choisir` receives the empty value.
QWidget *puces(const QList<Option> &options, const QString &courant, bool effacable, QButtonGroup *&groupe,
               QObject *contexte, std::function<void(QString)> choisir)
{
    auto *w = new QWidget;
    auto *flux = new FluxPuces(w);
    groupe = new QButtonGroup(w);
    groupe->setExclusive(!effacable);
    for (const Option &o : options) {
        QPushButton *b = puceRelance(o.libelle);
        b->setObjectName(QStringLiteral("puce_") + o.valeur);
        b->setProperty("valeur", o.valeur);
        b->setChecked(o.valeur == courant);
        groupe->addButton(b);
        flux->addWidget(b);
    }
    QButtonGroup *g = groupe;
    QObject::connect(groupe, &QButtonGroup::buttonClicked, contexte, [g, choisir](QAbstractButton *b) {
        if (!b->isChecked()) { // the chosen chip tapped again
            choisir(QString());
            return;
        }
        for (QAbstractButton *autre : g->buttons())
            if (autre != b)
                autre->setChecked(false);
        choisir(b->property("valeur").toString());
    });
    return w;
}

void cocherPuce(QButtonGroup *groupe, const QString &valeur)
{
    for (QAbstractButton *b : groupe->buttons())
        b->setChecked(b->property("valeur").toString() == valeur);
}

// Keeps only a to z, 0 to 9 and "_" of what is typed or pasted.
void filtrerNom(QLineEdit *champ)
{
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString &texte) {
        static const QRegularExpression interdits(QStringLiteral("[^a-z0-9_]"));
        QString propre = texte;
        propre.remove(interdits);
        if (propre == texte)
            return;
        const int curseur = champ->cursorPosition() - int(texte.size() - propre.size());
        champ->setText(propre);
        champ->setCursorPosition(qMax(0, curseur));
    });
}

// Long labels wrap rather than widen the form past a narrow window.
void replierLibelles(QWidget *racine)
{
    for (ChampDecore *champ : racine->findChildren<ChampDecore *>())
        champ->label()->setWordWrap(true);
}

// A field under a section title needs no label of its own.
ChampDecore *sansLibelle(ChampDecore *champ)
{
    champ->label()->hide();
    return champ;
}

QLineEdit *ligne(const QString &nomObjet)
{
    auto *l = new QLineEdit;
    l->setObjectName(nomObjet);
    return l;
}

QPlainTextEdit *zone(const QString &nomObjet, int lignes)
{
    auto *z = new QPlainTextEdit;
    z->setObjectName(nomObjet);
    z->setTabChangesFocus(true);
    const int hauteur = z->fontMetrics().lineSpacing() * lignes + 16;
    z->setFixedHeight(hauteur);
    return z;
}

QString aideTexteBouton(const QString &texte)
{
    return QStringLiteral("%1 / 40 caractères").arg(texte.trimmed().size());
}

void effacer(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (a search of the children no longer
            // finds it); deleted once the event that removed it is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QCoro::Task<QHash<QString, QString>> raccourcisDeLaSession()
{
    AuthController *auth = ContexteSession::instance().auth();
    if (!auth || !auth->user() || auth->user()->tenantId().isEmpty())
        co_return QHash<QString, QString>{};
    const TemplateRepository repo;
    QCoro::Task<QHash<QString, QString>> lecture = repo.shortcuts(auth->user()->tenantId());
    co_return co_await std::move(lecture);
}

QCoro::Task<std::optional<QString>> fichierSysteme(QWidget *contexte, QString typeEntete)
{
    const ChoixFichier choix = typeEntete == QLatin1String("image")   ? ChoixFichier::Image
                               : typeEntete == QLatin1String("video") ? ChoixFichier::Video
                                                                      : ChoixFichier::Document;
    return servicesComposerParDefaut().choisirFichier(contexte, choix);
}

} // namespace

FormulaireModele::FormulaireModele(std::optional<WhatsAppTemplate> existant, std::optional<WhatsAppTemplate> copie,
                                   ServicesFormulaireModele services, QWidget *parent)
    : QWidget(parent), contenu_(ContenuFormulaireModele::prerempli(existant, copie)), services_(std::move(services))
{
    setObjectName(QStringLiteral("formulaireModele"));
    if (existant)
        nomEdite_ = existant->name;
    if (!services_.superAdmin) {
        AuthController *auth = ContexteSession::instance().auth();
        services_.superAdmin = auth && auth->user() && auth->user()->isSuperAdmin();
    }
    if (!services_.raccourcis)
        services_.raccourcis = raccourcisDeLaSession;
    if (!services_.choisirFichier)
        services_.choisirFichier = fichierSysteme;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    v->addWidget(titreSection(QStringLiteral("Catégorie")));
    v->addWidget(construireEnTete());

    if (!contenu_.edition && *services_.superAdmin)
        v->addWidget(construireBlocPartage());

    standard_ = construireChampsStandard();
    authentification_ = construireChampsAuthentification();
    v->addWidget(standard_);
    v->addWidget(authentification_);

    panneau_ = new QFrame;
    panneau_->setObjectName(QStringLiteral("panneauRegles"));
    new QVBoxLayout(panneau_);
    v->addWidget(panneau_);

    if (!contenu_.edition) {
        auto *corriger = new QCheckBox(QStringLiteral("Laisser Meta corriger la catégorie"));
        corriger->setObjectName(QStringLiteral("interrupteurCategorie"));
        corriger->setChecked(contenu_.autoriserChangementCategorie);
        connect(corriger, &QCheckBox::toggled, this, [this](bool on) {
            contenu_.autoriserChangementCategorie = on;
            actualiser();
        });
        v->addWidget(interrupteur(corriger, QStringLiteral("Sans cela, un modèle mal catégorisé est REFUSÉ. Avec, il "
                                                           "est accepté puis reclassé — donc facturé au tarif de sa "
                                                           "vraie catégorie.")));
    }
    v->addWidget(note(QStringLiteral("Un modèle doit être approuvé par Meta avant utilisation (quelques minutes à 24 h).")));
    v->addStretch(1);
    replierLibelles(this);

    actualiser();
}

QWidget *FormulaireModele::construireEnTete()
{
    const ThemeColors &c = KovraTheme::current();
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    // Three segments, exactly one chosen; fixed once the template exists.
    auto *segments = new QWidget;
    auto *h = new QHBoxLayout(segments);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    categories_ = new QButtonGroup(this);
    categories_->setExclusive(true);
    const QString style = QStringLiteral(
        "QPushButton { border: 1px solid %1; padding: 7px 14px; background: transparent; color: %2; %4 } "
        "QPushButton:checked { background: %3; color: %5; font-weight: 600; } "
        "QPushButton:disabled { color: %6; }");
    const struct
    {
        const char *valeur;
        const char *libelle;
        const char *cote;
    } categories[] = {{"UTILITY", "Utilité", "left"}, {"MARKETING", "Marketing", ""},
                      {"AUTHENTICATION", "Auth", "right"}};
    for (const auto &s : categories) {
        auto *b = new QPushButton(QString::fromUtf8(s.libelle), segments);
        b->setObjectName(QStringLiteral("categorie_") + QString::fromLatin1(s.valeur));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("valeur", QString::fromLatin1(s.valeur));
        b->setStyleSheet(style.arg(KovraTheme::css(c.outline), KovraTheme::css(c.onSurface),
                                   KovraTheme::css(c.primaryContainer),
                                   qstrlen(s.cote) ? QStringLiteral("border-top-%1-radius: 16px; border-bottom-%1-radius: 16px;")
                                                         .arg(QString::fromLatin1(s.cote))
                                                   : QString(),
                                   KovraTheme::css(c.onPrimaryContainer),
                                   KovraTheme::css(c.onSurfaceVariant)));
        b->setChecked(contenu_.categorie.toUpper() == QLatin1String(s.valeur));
        b->setEnabled(!contenu_.edition);
        categories_->addButton(b);
        h->addWidget(b, 1);
    }
    connect(categories_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) {
        contenu_.categorie = b->property("valeur").toString();
        actualiser();
    });
    v->addWidget(segments);

    nom_ = ligne(QStringLiteral("champNom"));
    nom_->setText(contenu_.nom);
    nom_->setEnabled(!contenu_.edition);
    filtrerNom(nom_);
    DecorationChamp dNom(QStringLiteral("Nom (minuscules, _)"));
    dNom.exemple = QStringLiteral("ex. confirmation_paiement");
    langue_ = ligne(QStringLiteral("champLangue"));
    langue_->setText(contenu_.langue);
    langue_->setEnabled(!contenu_.edition);
    v->addWidget(new ChampsCote(decorationChamp(nom_, dNom), decorationChamp(langue_, DecorationChamp(QStringLiteral("Langue"))),
                                3, 360));
    connect(nom_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.nom = t;
        actualiser();
    });
    connect(langue_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.langue = t;
        actualiser();
    });

    raccourci_ = ligne(QStringLiteral("champRaccourci"));
    raccourci_->setText(contenu_.raccourci);
    filtrerNom(raccourci_);
    DecorationChamp dRaccourci(QStringLiteral("Raccourci « / » (optionnel, non envoyé à Meta)"));
    dRaccourci.exemple = QStringLiteral("ex. bienvenue");
    auto *barre = new QLabel(QStringLiteral("/"));
    barre->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(KovraTheme::css(c.onSurfaceVariant)));
    dRaccourci.prefixe = barre;
    v->addWidget(decorationChamp(raccourci_, dRaccourci));
    connect(raccourci_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.raccourci = t;
        actualiser();
    });
    return w;
}

QWidget *FormulaireModele::construireBlocPartage()
{
    const ThemeColors &c = KovraTheme::current();
    blocPartage_ = new QFrame;
    blocPartage_->setObjectName(QStringLiteral("blocPartage"));
    blocPartage_->setStyleSheet(QStringLiteral("QFrame#blocPartage { background: %1; border: 1px solid %2; "
                                               "border-radius: 12px; }")
                                    .arg(KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
    auto *v = new QVBoxLayout(blocPartage_);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(10);
    auto *proposer = new QCheckBox(QStringLiteral("Proposer comme modèle prédéfini"));
    proposer->setObjectName(QStringLiteral("interrupteurPartage"));
    proposer->setChecked(contenu_.proposerPartage);
    v->addWidget(interrupteur(proposer, QStringLiteral("Toute entreprise pourra le reprendre et le soumettre sous SON "
                                                       "propre nom. Le contenu est recopié ; le nom, jamais — deux "
                                                       "modèles ne peuvent pas le partager chez Meta.")));

    champsPartage_ = new QWidget;
    auto *f = new QVBoxLayout(champsPartage_);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(12);
    auto *titre = ligne(QStringLiteral("champTitrePartage"));
    DecorationChamp dTitre(QStringLiteral("Titre lisible"));
    dTitre.exemple = QStringLiteral("Rappel avant échéance");
    f->addWidget(decorationChamp(titre, dTitre));
    auto *usage = zone(QStringLiteral("champUsagePartage"), 2);
    f->addWidget(decorationChamp(usage, DecorationChamp(QStringLiteral("À quoi il sert, et quand l'envoyer"))));
    auto *famille = new QComboBox;
    famille->setObjectName(QStringLiteral("choixFamille"));
    for (const FamillePartage &fa : famillesPartage())
        famille->addItem(fa.libelle, fa.cle);
    famille->setCurrentIndex(qMax(0, famille->findData(contenu_.famillePartage)));
    f->addWidget(decorationChamp(famille, DecorationChamp(QStringLiteral("Famille"))));
    v->addWidget(champsPartage_);

    connect(proposer, &QCheckBox::toggled, this, [this](bool on) {
        contenu_.proposerPartage = on;
        actualiser();
    });
    connect(titre, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.titrePartage = t;
        actualiser();
    });
    connect(usage, &QPlainTextEdit::textChanged, this, [this, usage] {
        contenu_.usagePartage = usage->toPlainText();
        actualiser();
    });
    connect(famille, &QComboBox::currentIndexChanged, this, [this, famille] {
        const QString cle = famille->currentData().toString();
        contenu_.famillePartage = cle.isEmpty() ? QStringLiteral("autre") : cle;
        actualiser();
    });
    return blocPartage_;
}

QWidget *FormulaireModele::construireChampsStandard()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    v->addWidget(titreSection(QStringLiteral("En-tête (optionnel)")));
    v->addWidget(puces(optionsEntete(), contenu_.typeEntete, true, entetes_, this, [this](const QString &type) {
        contenu_.choisirEntete(type);
        if (contenu_.typeEntete == QLatin1String("none"))
            cocherPuce(entetes_, contenu_.typeEntete);
        actualiser();
    }));

    blocEnteteTexte_ = new QWidget;
    auto *bt = new QVBoxLayout(blocEnteteTexte_);
    bt->setContentsMargins(0, 0, 0, 0);
    bt->setSpacing(12);
    texteEntete_ = ligne(QStringLiteral("champTexteEntete"));
    texteEntete_->setText(contenu_.texteEntete);
    DecorationChamp dEntete(QStringLiteral("Texte de l'en-tête"));
    dEntete.aide = QStringLiteral("Une seule variable {{1}} autorisée ici.");
    bt->addWidget(decorationChamp(texteEntete_, dEntete));
    exempleEntete_ = ligne(QStringLiteral("champExempleEntete"));
    exempleEntete_->setText(contenu_.exempleEntete);
    DecorationChamp dExemple(QStringLiteral("Exemple de la variable de l'en-tête"));
    dExemple.exemple = QStringLiteral("Facture MLK000123");
    champExempleEntete_ = decorationChamp(exempleEntete_, dExemple);
    bt->addWidget(champExempleEntete_);
    v->addWidget(blocEnteteTexte_);
    connect(texteEntete_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.texteEntete = t;
        actualiser();
    });
    connect(exempleEntete_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.exempleEntete = t;
        actualiser();
    });

    notePosition_ = note(QStringLiteral("La position exacte est choisie au moment de l'envoi : le modèle ne fige que la "
                                        "présence de la carte."));
    notePosition_->setObjectName(QStringLiteral("notePosition"));
    v->addWidget(notePosition_);

    blocEchantillon_ = new QWidget;
    auto *be = new QVBoxLayout(blocEchantillon_);
    be->setContentsMargins(0, 0, 0, 0);
    be->setSpacing(4);
    boutonEchantillon_ = new QPushButton;
    boutonEchantillon_->setObjectName(QStringLiteral("boutonEchantillon"));
    boutonEchantillon_->setProperty("kovraRole", QStringLiteral("outlined"));
    boutonEchantillon_->setIcon(Icones::icone(QStringLiteral("attach_file"), KovraTheme::current().primary));
    boutonEchantillon_->setCursor(Qt::PointingHandCursor);
    connect(boutonEchantillon_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(choisirEchantillon(), QStringLiteral("MODELES")); });
    be->addWidget(boutonEchantillon_);
    be->addWidget(note(QStringLiteral("Meta exige un exemple de média pour valider le modèle.")));
    v->addWidget(blocEchantillon_);

    v->addWidget(titreSection(QStringLiteral("Corps du message")));
    corps_ = zone(QStringLiteral("champCorps"), 5);
    corps_->setPlainText(contenu_.corps);
    DecorationChamp dCorps;
    dCorps.aide = QStringLiteral("Variables : {{1}}, {{2}}…");
    dCorps.exemple = QStringLiteral("Bonjour {{1}}, votre facture {{2}} est prête.");
    v->addWidget(sansLibelle(decorationChamp(corps_, dCorps)));
    connect(corps_, &QPlainTextEdit::textChanged, this, [this] {
        contenu_.corps = corps_->toPlainText();
        actualiser();
    });

    exemplesCorps_ = ligne(QStringLiteral("champExemplesCorps"));
    exemplesCorps_->setText(contenu_.exemplesCorps);
    DecorationChamp dExemples(QStringLiteral("Exemples des 0 variable(s), séparés par des virgules"));
    dExemples.aide = QStringLiteral("Meta refuse un modèle dont les exemples ne ressemblent pas à de vraies valeurs.");
    dExemples.exemple = QStringLiteral("Awa Mbuyi, FAC-2024-118, 25 000 CDF");
    champExemplesCorps_ = decorationChamp(exemplesCorps_, dExemples);
    v->addWidget(champExemplesCorps_);
    connect(exemplesCorps_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.exemplesCorps = t;
        actualiser();
    });

    v->addWidget(titreSection(QStringLiteral("Pied de page (optionnel)")));
    pied_ = ligne(QStringLiteral("champPied"));
    pied_->setText(contenu_.piedDePage);
    v->addWidget(sansLibelle(decorationChamp(pied_, DecorationChamp())));
    connect(pied_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.piedDePage = t;
        actualiser();
    });

    v->addWidget(titreSection(QStringLiteral("Boutons d'action (optionnel)")));
    auto *lignes = new QWidget;
    lignesBoutons_ = new QVBoxLayout(lignes);
    lignesBoutons_->setContentsMargins(0, 0, 0, 0);
    lignesBoutons_->setSpacing(10);
    v->addWidget(lignes);
    ajouterBouton_ = new QPushButton(QStringLiteral("Ajouter un bouton"));
    ajouterBouton_->setObjectName(QStringLiteral("ajouterBouton"));
    ajouterBouton_->setProperty("kovraRole", QStringLiteral("text"));
    ajouterBouton_->setIcon(Icones::icone(QStringLiteral("add"), KovraTheme::current().primary));
    ajouterBouton_->setCursor(Qt::PointingHandCursor);
    connect(ajouterBouton_, &QPushButton::clicked, this, [this] {
        contenu_.boutons.append(BoutonModele{QStringLiteral("quickReply"), {}, {}, {}});
        reconstruireBoutons();
        actualiser();
    });
    auto *ligneAjout = new QHBoxLayout;
    ligneAjout->addWidget(ajouterBouton_);
    ligneAjout->addStretch(1);
    v->addLayout(ligneAjout);
    reconstruireBoutons();
    return w;
}

QWidget *FormulaireModele::construireLigneBouton(int position)
{
    const ThemeColors &c = KovraTheme::current();
    const BoutonModele &b = contenu_.boutons.at(position);
    auto *carte = new QFrame;
    carte->setObjectName(QStringLiteral("ligneBouton"));
    carte->setStyleSheet(QStringLiteral("QFrame#ligneBouton { border: 1px solid %1; border-radius: 10px; }")
                             .arg(KovraTheme::css(c.divider)));
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(12, 10, 12, 12);
    v->setSpacing(10);

    auto *entete = new QHBoxLayout;
    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("typeBouton"));
    for (const Option &o : optionsBouton())
        type->addItem(o.libelle, o.valeur);
    type->setCurrentIndex(qMax(0, type->findData(b.type)));
    entete->addWidget(type, 1);
    auto *supprimer = new QToolButton;
    supprimer->setObjectName(QStringLiteral("supprimerBouton"));
    supprimer->setIcon(Icones::icone(QStringLiteral("delete_outline"), c.onSurfaceVariant));
    supprimer->setToolTip(QStringLiteral("Retirer ce bouton"));
    supprimer->setAutoRaise(true);
    supprimer->setCursor(Qt::PointingHandCursor);
    entete->addWidget(supprimer);
    v->addLayout(entete);

    connect(type, &QComboBox::currentIndexChanged, this, [this, position, type] {
        if (position >= contenu_.boutons.size())
            return;
        const QString t = type->currentData().toString();
        contenu_.boutons[position].type = t.isEmpty() ? QStringLiteral("quickReply") : t;
        reconstruireBoutons();
        actualiser();
    });
    connect(supprimer, &QToolButton::clicked, this, [this, position] {
        if (position >= contenu_.boutons.size())
            return;
        contenu_.boutons.removeAt(position);
        reconstruireBoutons();
        actualiser();
    });

    const bool code = b.type == QLatin1String("copyCode");
    auto *texte = ligne(QStringLiteral("texteBouton"));
    texte->setText(b.texte);
    DecorationChamp dTexte(QStringLiteral("Texte du bouton"));
    if (!code)
        dTexte.aide = aideTexteBouton(b.texte);
    ChampDecore *champTexte = decorationChamp(texte, dTexte);
    v->addWidget(champTexte);
    connect(texte, &QLineEdit::textChanged, this, [this, position, champTexte, code](const QString &t) {
        if (position >= contenu_.boutons.size())
            return;
        contenu_.boutons[position].texte = t;
        if (!code)
            if (auto *aide = qobject_cast<TexteLimite *>(champTexte->aide()))
                aide->setTexte(aideTexteBouton(t));
        actualiser();
    });

    if (b.type != QLatin1String("quickReply")) {
        DecorationChamp dValeur;
        auto *valeur = ligne(QStringLiteral("valeurBouton"));
        valeur->setText(b.valeur);
        if (b.type == QLatin1String("url")) {
            dValeur.label = QStringLiteral("URL (https://…)");
            valeur->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        } else if (b.type == QLatin1String("urlDynamic")) {
            dValeur.label = QStringLiteral("Début de l'URL (https://…)");
            dValeur.aide = QStringLiteral("La fin change à chaque envoi. Le {{1}} est ajouté si vous ne l'écrivez pas.");
            valeur->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        } else if (b.type == QLatin1String("phone")) {
            dValeur.label = QStringLiteral("Numéro (+243…)");
            valeur->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        } else {
            dValeur.label = QStringLiteral("Code à copier");
            dValeur.aide = QStringLiteral("Le client copie ce code d'un geste (bon de réduction).");
        }
        v->addWidget(decorationChamp(valeur, dValeur));
        connect(valeur, &QLineEdit::textChanged, this, [this, position](const QString &t) {
            if (position >= contenu_.boutons.size())
            return;
        contenu_.boutons[position].valeur = t;
            actualiser();
        });
    }
    if (b.type == QLatin1String("urlDynamic")) {
        auto *exemple = ligne(QStringLiteral("exempleBouton"));
        exemple->setText(b.exemple);
        exemple->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        DecorationChamp dExemple(QStringLiteral("Exemple d'adresse complète"));
        dExemple.aide = QStringLiteral("Exigé par Meta pour approuver le modèle.");
        dExemple.exemple = QStringLiteral("https://suivi.exemple.com/commande/CMD-2024-0042");
        v->addWidget(decorationChamp(exemple, dExemple));
        connect(exemple, &QLineEdit::textChanged, this, [this, position](const QString &t) {
            if (position >= contenu_.boutons.size())
            return;
        contenu_.boutons[position].exemple = t;
            actualiser();
        });
    }
    return carte;
}

void FormulaireModele::reconstruireBoutons()
{
    effacer(lignesBoutons_);
    for (int i = 0; i < contenu_.boutons.size(); ++i)
        lignesBoutons_->addWidget(construireLigneBouton(i));
    replierLibelles(lignesBoutons_->parentWidget());
}

QWidget *FormulaireModele::construireChampsAuthentification()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    v->addWidget(titreSection(QStringLiteral("Remplissage du code")));
    v->addWidget(puces(optionsOtp(), contenu_.typeOtp, true, otp_, this, [this](const QString &type) {
        contenu_.typeOtp = type.isEmpty() ? QStringLiteral("copyCode") : type;
        cocherPuce(otp_, contenu_.typeOtp);
        actualiser();
    }));
    v->addWidget(note(QStringLiteral("Copier le code fonctionne partout. Les deux autres remplissent le code tout seuls "
                                     "dans VOTRE application Android — ils n'ont de sens que si vous en éditez une.")));

    champsAndroid_ = new QWidget;
    auto *a = new QVBoxLayout(champsAndroid_);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(12);
    paquet_ = ligne(QStringLiteral("champPaquet"));
    DecorationChamp dPaquet(QStringLiteral("Nom du paquet Android"));
    dPaquet.exemple = QStringLiteral("org.quorvanex.kovra");
    a->addWidget(decorationChamp(paquet_, dPaquet));
    empreinte_ = ligne(QStringLiteral("champEmpreinte"));
    a->addWidget(decorationChamp(empreinte_, DecorationChamp(QStringLiteral("Empreinte de signature (11 caractères)"))));
    v->addWidget(champsAndroid_);
    connect(paquet_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.paquet = t;
        actualiser();
    });
    connect(empreinte_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.empreinte = t;
        actualiser();
    });

    auto *securite = new QCheckBox(QStringLiteral("Recommandation de sécurité"));
    securite->setObjectName(QStringLiteral("interrupteurSecurite"));
    securite->setChecked(contenu_.recommandationSecurite);
    v->addWidget(interrupteur(securite, QStringLiteral("« Ne partagez pas ce code. »")));
    connect(securite, &QCheckBox::toggled, this, [this](bool on) {
        contenu_.recommandationSecurite = on;
        actualiser();
    });

    expiration_ = ligne(QStringLiteral("champExpiration"));
    expiration_->setText(contenu_.expiration);
    expiration_->setInputMethodHints(Qt::ImhDigitsOnly);
    expiration_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), expiration_));
    v->addWidget(decorationChamp(expiration_, DecorationChamp(QStringLiteral("Expiration du code (minutes)"))));
    connect(expiration_, &QLineEdit::textChanged, this, [this](const QString &t) {
        contenu_.expiration = t;
        actualiser();
    });
    v->addWidget(note(QStringLiteral("Meta génère automatiquement le texte du code et un bouton « Copier le code » pour "
                                     "les modèles d'authentification.")));
    return w;
}

void FormulaireModele::actualiser()
{
    const bool auth = contenu_.estAuthentification();
    standard_->setVisible(!auth);
    authentification_->setVisible(auth);
    if (champsPartage_)
        champsPartage_->setVisible(contenu_.proposerPartage);

    const QString &type = contenu_.typeEntete;
    blocEnteteTexte_->setVisible(type == QLatin1String("text"));
    champExempleEntete_->setVisible(compterVariables(contenu_.texteEntete) > 0);
    notePosition_->setVisible(type == QLatin1String("location"));
    const bool media =
        type == QLatin1String("image") || type == QLatin1String("video") || type == QLatin1String("document");
    blocEchantillon_->setVisible(media);
    boutonEchantillon_->setText(contenu_.echantillon ? contenu_.echantillon->nom
                                                     : QStringLiteral("Choisir un échantillon"));

    const int variables = compterVariables(contenu_.corps);
    champExemplesCorps_->setVisible(variables > 0);
    champExemplesCorps_->label()->setText(
        QStringLiteral("Exemples des %1 variable(s), séparés par des virgules").arg(variables));
    ajouterBouton_->setVisible(contenu_.boutons.size() < 3);
    champsAndroid_->setVisible(contenu_.typeOtp != QLatin1String("copyCode"));

    QList<ProblemeModele> problemes = contenu_.problemes();
    if (!panneauDessine_ || problemes != problemes_) {
        problemes_ = std::move(problemes);
        actualiserPanneau();
    }
    Q_EMIT change();
}

void FormulaireModele::actualiserPanneau()
{
    panneauDessine_ = true;
    auto *v = static_cast<QVBoxLayout *>(panneau_->layout());
    effacer(v);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);

    const bool bloque = aUnBloquant(problemes_);
    const QColor couleur = problemes_.isEmpty() ? kVert : bloque ? KovraTheme::current().primary : kOrange;
    QColor fond = couleur;
    fond.setAlphaF(KovraTheme::current().dark ? 0.16 : 0.08);
    panneau_->setStyleSheet(QStringLiteral("QFrame#panneauRegles { background: %1; border: 1px solid %2; "
                                           "border-radius: 12px; }")
                                .arg(KovraTheme::css(fond), KovraTheme::css(couleur)));
    panneau_->setProperty("etat", problemes_.isEmpty() ? QStringLiteral("ok")
                                  : bloque              ? QStringLiteral("bloquant")
                                                        : QStringLiteral("avertissement"));

    auto *tete = new QWidget;
    auto *h = new QHBoxLayout(tete);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *icone = new QLabel;
    const QString nomIcone = problemes_.isEmpty() ? QStringLiteral("check_circle")
                             : bloque             ? QStringLiteral("error")
                                                  : QStringLiteral("info");
    icone->setPixmap(Icones::pixmap(nomIcone, 20, couleur, devicePixelRatioF()));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *titre = new QLabel(problemes_.isEmpty() ? QStringLiteral("Ce modèle respecte les règles de Meta.")
                             : bloque             ? QStringLiteral("Meta refuserait ce modèle")
                                                  : QStringLiteral("À vérifier avant d'envoyer"));
    titre->setObjectName(QStringLiteral("titrePanneau"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(KovraTheme::css(couleur)));
    h->addWidget(titre, 1);
    v->addWidget(tete);

    const QString texte = KovraTheme::css(KovraTheme::current().onSurface);
    for (bool bloquants : {true, false}) {
        for (const ProblemeModele &p : problemes_) {
            if (p.bloquant != bloquants)
                continue;
            auto *l = new QLabel;
            l->setObjectName(QStringLiteral("probleme"));
            l->setWordWrap(true);
            l->setTextFormat(Qt::RichText);
            const QColor puce = p.bloquant ? KovraTheme::current().primary : kOrange;
            l->setText(QStringLiteral("<span style=\"color:%1\">%2</span><b>%3</b> — %4")
                           .arg(KovraTheme::css(puce), p.bloquant ? QStringLiteral("• ") : QStringLiteral("◦ "),
                                p.champ.toHtmlEscaped(), p.message.toHtmlEscaped()));
            l->setStyleSheet(QStringLiteral("color: %1;").arg(texte));
            l->setAccessibleName(p.toString());
            v->addWidget(l);
        }
    }
}

QCoro::Task<void> FormulaireModele::choisirEchantillon()
{
    QPointer<FormulaireModele> self(this);
    const QString type = contenu_.typeEntete;
    QCoro::Task<std::optional<QString>> choix = services_.choisirFichier(this, type);
    const std::optional<QString> chemin = co_await std::move(choix);
    if (!self || !chemin || chemin->isEmpty() || contenu_.typeEntete != type)
        co_return;
    QFile fichier(*chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        co_return;
    QByteArray octets = fichier.readAll();
    if (octets.isEmpty())
        co_return;
    const QString nom = QFileInfo(*chemin).fileName();
    contenu_.echantillon = EchantillonModele{std::move(octets), nom, mimePourExtension(extensionDe(nom))};
    actualiser();
}

void FormulaireModele::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!premierAffichage_)
        return;
    premierAffichage_ = false;
    if (contenu_.edition && !nomEdite_.isEmpty())
        async::fireAndForget(chargerRaccourci(), QStringLiteral("MODELES"));
}

QCoro::Task<void> FormulaireModele::chargerRaccourci()
{
    QPointer<FormulaireModele> self(this);
    const QString nom = nomEdite_;
    QHash<QString, QString> raccourcis;
    try {
        QCoro::Task<QHash<QString, QString>> lecture = services_.raccourcis();
        raccourcis = co_await std::move(lecture);
    } catch (...) {
        co_return; // the field simply stays empty
    }
    if (!self)
        co_return;
    const QString raccourci = raccourcis.value(nom);
    if (!raccourci.isEmpty())
        raccourci_->setText(raccourci);
}

} // namespace kovra
