#include "ui/conversation/composer/chat_input_bar.h"

#include "data/quick_reply_cache.h"
#include "platform/plugins/audio/enregistreur_vocal.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/libelle_coupe.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/composer/ligne_composer.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kHauteurSlash = 260;
constexpr int kHauteurEmojis = 216;
constexpr int kLignesMax = 6;
const QString kTag = QStringLiteral("COMPOSEUR");

QToolButton *bouton(const QString &icone, const QString &infobulle, QWidget *parent, int taille = 22)
{
    auto *b = new QToolButton(parent);
    b->setIcon(Icones::icone(icone));
    b->setIconSize(QSize(taille, taille));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    if (!infobulle.isEmpty())
        b->setToolTip(infobulle);
    return b;
}

QLabel *iconeFixe(const QString &nom, const QColor &couleur, QWidget *parent, int taille = 22)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Icones::pixmap(nom, taille, couleur, parent ? parent->devicePixelRatioF() : 1.0));
    l->setFixedSize(taille, taille);
    return l;
}

// "[code] message" gives "message": the server's tag means nothing to the agent.
QString sansEtiquette(const QString &texte)
{
    const qsizetype i = texte.indexOf(QStringLiteral("] "));
    return i >= 1 ? texte.mid(i + 2) : texte;
}

QCoro::Task<void> envoyerSansAttendre(QCoro::Task<void> envoi, QString quoi)
{
    try {
        co_await std::move(envoi);
    } catch (const std::exception &e) {
        // The message shows its own state in the thread.
        log::failure(kTag, quoi, QString::fromUtf8(e.what()));
    }
}

// The emoji grid: square cells at most 46 px wide, as many columns as the
// width holds, scrolling when the rows pass the panel's height.
class GrilleEmojis : public QWidget
{
public:
    explicit GrilleEmojis(QWidget *parent) : QWidget(parent) {}
    void ajouter(QToolButton *b) { boutons_.append(b); }

    int hauteurPour(int largeur) const
    {
        const int colonnes = qMax(1, (largeur + kCellule - 1) / kCellule);
        const int cote = largeur / colonnes;
        return int((boutons_.size() + colonnes - 1) / colonnes) * cote;
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int colonnes = qMax(1, (width() + kCellule - 1) / kCellule);
        const int cote = width() / colonnes;
        for (int i = 0; i < boutons_.size(); ++i)
            boutons_.at(i)->setGeometry((i % colonnes) * cote, (i / colonnes) * cote, cote, cote);
        setMinimumHeight(hauteurPour(width()));
    }

private:
    static constexpr int kCellule = 46;
    QList<QToolButton *> boutons_;
};

} // namespace

ChatInputBar::ChatInputBar(ChatController &chat, bool fenetreOuverte, bool bloque, QString cle,
                           ServicesComposer services, QWidget *parent)
    : QWidget(parent), chat_(chat), services_(services.completes()), fenetreOuverte_(fenetreOuverte),
      bloque_(bloque), cle_(std::move(cle))
{
    envoi_ = [this](QString texte) {
        async::fireAndForget(envoyerSansAttendre(chat_.sendText(std::move(texte)), QStringLiteral("envoi du texte")),
                             kTag);
    };
    construire();
    connect(&QuickReplyCache::instance(), &QuickReplyCache::changed, this, &ChatInputBar::surCache);
    actualiser();
}

ChatInputBar::~ChatInputBar()
{
    ticker_.cancel();
}

void ChatInputBar::armerTicker()
{
    QPointer<ChatInputBar> self(this);
    ticker_ = services_.horloge->apres(1000, [self] {
        if (!self || !self->enregistrement_)
            return;
        ++self->ecoule_;
        self->texteEnregistrement_->setText(QStringLiteral("Enregistrement…  ") +
                                            horlogeEnregistrement(self->ecoule_));
        self->armerTicker();
        Q_EMIT self->etatChange();
    });
}

void ChatInputBar::construire()
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(8, 6, 8, 8);
    colonne->setSpacing(0);
    barreBloquee_ = construireBarreBloquee();
    barreFermee_ = construireBarreFermee();
    barreEnregistrement_ = construireBarreEnregistrement();
    normal_ = construireNormal();
    colonne->addWidget(barreBloquee_);
    colonne->addWidget(barreFermee_);
    colonne->addWidget(barreEnregistrement_);
    colonne->addWidget(normal_);
}

QWidget *ChatInputBar::construireBarreBloquee()
{
    const ThemeColors &c = KovraTheme::current();
    auto *barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("barreBloquee"));
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->addWidget(iconeFixe(QStringLiteral("block"), c.error, barre), 0, Qt::AlignTop);
    auto *texte = new QLabel(QStringLiteral("Contact bloqué. L'historique reste consultable ; pour lui réécrire, "
                                            "débloquez-le depuis le menu ⋮."),
                             barre);
    texte->setWordWrap(true);
    ligne->addWidget(texte, 1);
    return barre;
}

QWidget *ChatInputBar::construireBarreFermee()
{
    const ThemeColors &c = KovraTheme::current();
    auto *barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("barreFermee"));
    auto *colonne = new QVBoxLayout(barre);
    colonne->setContentsMargins(12, 10, 12, 10);
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(iconeFixe(QStringLiteral("lock_clock"), c.onSurfaceVariant, barre), 0, Qt::AlignTop);
    texteFermee_ = new QLabel(barre);
    texteFermee_->setWordWrap(true);
    ligne->addWidget(texteFermee_, 1);
    colonne->addLayout(ligne);
    boutonModele_ = new QPushButton(Icones::icone(QStringLiteral("description"), c.primary),
                                    QStringLiteral("Envoyer un modèle"), barre);
    boutonModele_->setObjectName(QStringLiteral("boutonModeleFenetre"));
    boutonModele_->setCursor(Qt::PointingHandCursor);
    boutonModele_->setMinimumHeight(38);
    boutonModele_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 19px; padding: "
                                                "7px 16px; color: %2; background: transparent; }")
                                     .arg(c.outline.name(), c.primary.name()));
    connect(boutonModele_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(ouvrirChoixModele(), kTag); });
    colonne->addWidget(boutonModele_);
    return barre;
}

QWidget *ChatInputBar::construireBarreEnregistrement()
{
    const ThemeColors &c = KovraTheme::current();
    auto *barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("barreEnregistrement"));
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(4, 6, 4, 6);
    annulerEnregistrement_ = bouton(QStringLiteral("delete"), QStringLiteral("Annuler"), barre, 24);
    connect(annulerEnregistrement_, &QToolButton::clicked, this,
            [this] { async::fireAndForget(annulerEnregistrement(), kTag); });
    ligne->addWidget(annulerEnregistrement_);
    auto *point = new QLabel(barre);
    point->setFixedSize(10, 10);
    point->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(c.error.name()));
    ligne->addWidget(point);
    texteEnregistrement_ = new QLabel(barre);
    ligne->addWidget(texteEnregistrement_);
    ligne->addStretch(1);
    envoyerEnregistrement_ = bouton(QStringLiteral("send"), QStringLiteral("Envoyer"), barre, 22);
    envoyerEnregistrement_->setFixedSize(46, 46);
    envoyerEnregistrement_->setAutoRaise(false);
    envoyerEnregistrement_->setIcon(Icones::icone(QStringLiteral("send"), c.onPrimary));
    envoyerEnregistrement_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 23px; }").arg(c.primary.name()));
    connect(envoyerEnregistrement_, &QToolButton::clicked, this,
            [this] { async::fireAndForget(arreterEtEnvoyer(), kTag); });
    ligne->addWidget(envoyerEnregistrement_);
    return barre;
}

QWidget *ChatInputBar::construireNormal()
{
    const ThemeColors &c = KovraTheme::current();
    auto *zone = new QWidget(this);
    auto *colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);

    panneauSlash_ = new QFrame(zone);
    panneauSlash_->setObjectName(QStringLiteral("panneauSlash"));
    panneauSlash_->setStyleSheet(QStringLiteral("#panneauSlash { border: 1px solid %1; border-radius: 12px; "
                                                "background: %2; }")
                                     .arg(c.divider.name(), c.surface.name()));
    auto *colSlash = new QVBoxLayout(panneauSlash_);
    colSlash->setContentsMargins(1, 4, 1, 4);
    slashVide_ = new QLabel(QStringLiteral("Aucun modèle ou réponse rapide pour ce raccourci."), panneauSlash_);
    slashVide_->setContentsMargins(12, 8, 12, 8);
    slashVide_->setWordWrap(true);
    colSlash->addWidget(slashVide_);
    listeSlash_ = new QListView(panneauSlash_);
    listeSlash_->setFocusPolicy(Qt::NoFocus);
    listeSlash_->setFrameShape(QFrame::NoFrame);
    listeSlash_->setMouseTracking(true);
    listeSlash_->setUniformItemSizes(true);
    listeSlash_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listeSlash_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    modeleSlash_ = new QStandardItemModel(listeSlash_);
    listeSlash_->setModel(modeleSlash_);
    listeSlash_->setItemDelegate(new DelegueLigneComposer(listeSlash_));
    connect(listeSlash_, &QListView::clicked, this, [this](const QModelIndex &i) { choisirEntree(i.row()); });
    colSlash->addWidget(listeSlash_);
    colonne->addWidget(panneauSlash_);

    barreAttente_ = new QFrame(zone);
    barreAttente_->setObjectName(QStringLiteral("barreAttente"));
    barreAttente_->setStyleSheet(QStringLiteral("#barreAttente { background: %1; border-radius: 10px; }")
                                     .arg(c.primaryContainer.name()));
    auto *ligneAttente = new QHBoxLayout(barreAttente_);
    ligneAttente->setContentsMargins(10, 4, 4, 4);
    iconeAttente_ = new QLabel(barreAttente_);
    iconeAttente_->setFixedSize(20, 20);
    ligneAttente->addWidget(iconeAttente_);
    texteAttente_ = new LibelleCoupe(QString(), barreAttente_);
    ligneAttente->addWidget(texteAttente_, 1);
    auto *retirer = bouton(QStringLiteral("close"), QStringLiteral("Retirer"), barreAttente_, 18);
    retirer->setObjectName(QStringLiteral("retirerContenu"));
    connect(retirer, &QToolButton::clicked, this, &ChatInputBar::retirerContenu);
    ligneAttente->addWidget(retirer);
    colonne->addWidget(barreAttente_);

    auto *rangee = new QHBoxLayout;
    rangee->setSpacing(6);
    auto *boite = new QFrame(zone);
    boite->setObjectName(QStringLiteral("boiteSaisie"));
    boite->setStyleSheet(QStringLiteral("#boiteSaisie { background: %1; border-radius: 22px; }").arg(c.inputFill.name()));
    auto *ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(6, 3, 6, 3);
    ligne->setSpacing(2);
    boutonEmojis_ = bouton(QStringLiteral("emoji_emotions"), QString(), boite);
    connect(boutonEmojis_, &QToolButton::clicked, this, &ChatInputBar::basculerEmojis);
    ligne->addWidget(boutonEmojis_, 0, Qt::AlignBottom);
    champ_ = new QPlainTextEdit(boite);
    champ_->setObjectName(QStringLiteral("champComposer"));
    champ_->setPlaceholderText(QStringLiteral("Écrire un message"));
    champ_->setFrameShape(QFrame::NoFrame);
    champ_->setTabChangesFocus(true);
    champ_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    champ_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    champ_->installEventFilter(this);
    connect(champ_, &QPlainTextEdit::textChanged, this, [this] {
        ajusterHauteurChamp();
        surChangement();
    });
    connect(champ_, &QPlainTextEdit::cursorPositionChanged, this, &ChatInputBar::surChangement);
    ligne->addWidget(champ_, 1);
    boutonIa_ = bouton(QStringLiteral("auto_awesome"), QStringLiteral("Proposer une réponse"), boite);
    connect(boutonIa_, &QToolButton::clicked, this, [this] { async::fireAndForget(proposer(), kTag); });
    ligne->addWidget(boutonIa_, 0, Qt::AlignBottom);
    attenteIa_ = new IndicateurProgression(18, boite);
    ligne->addWidget(attenteIa_, 0, Qt::AlignCenter);
    boutonJoindre_ = bouton(QStringLiteral("attach_file"), QString(), boite);
    connect(boutonJoindre_, &QToolButton::clicked, this, [this] { async::fireAndForget(ouvrirPiecesJointes(), kTag); });
    ligne->addWidget(boutonJoindre_, 0, Qt::AlignBottom);
    rangee->addWidget(boite, 1);

    envoi2_ = new QToolButton(zone);
    envoi2_->setObjectName(QStringLiteral("boutonEnvoiMicro"));
    envoi2_->setFixedSize(46, 46);
    envoi2_->setIconSize(QSize(22, 22));
    envoi2_->setCursor(Qt::PointingHandCursor);
    envoi2_->setFocusPolicy(Qt::NoFocus);
    envoi2_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 23px; }").arg(c.primary.name()));
    connect(envoi2_, &QToolButton::clicked, this, [this] {
        if (peutEnvoyer())
            envoyerTexte();
        else
            async::fireAndForget(demarrerEnregistrement(), kTag);
    });
    rangee->addWidget(envoi2_, 0, Qt::AlignBottom);
    colonne->addLayout(rangee);

    auto *defilement = new QScrollArea(zone);
    defilement->setObjectName(QStringLiteral("panneauEmojis"));
    defilement->setFixedHeight(kHauteurEmojis);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grille = new GrilleEmojis(defilement);
    QFont police = font();
    police.setPixelSize(24);
    for (const QString &e : emojisComposer()) {
        auto *b = new QToolButton(grille);
        b->setText(e);
        b->setFont(police);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, e] { insererEmoji(e); });
        grille->ajouter(b);
    }
    defilement->setWidget(grille);
    panneauEmojis_ = defilement;
    colonne->addWidget(panneauEmojis_);
    ajusterHauteurChamp();
    return zone;
}

ServicesComposer ServicesComposer::completes() const
{
    ServicesComposer s = *this;
    const ServicesComposer d = servicesComposerParDefaut();
    if (!s.peutModele)
        s.peutModele = d.peutModele;
    if (!s.tenantId)
        s.tenantId = d.tenantId;
    if (!s.appeler)
        s.appeler = d.appeler;
    if (!s.choisirFichier)
        s.choisirFichier = d.choisirFichier;
    if (!s.enregistreur)
        s.enregistreur = d.enregistreur;
    if (!s.equipe)
        s.equipe = d.equipe;
    if (!s.bibliotheque)
        s.bibliotheque = d.bibliotheque;
    if (!s.horloge)
        s.horloge = d.horloge;
    return s;
}

// ---------------------------------------------------------------------------
// What shows

void ChatInputBar::setFenetreOuverte(bool ouverte)
{
    if (ouverte == fenetreOuverte_)
        return;
    fenetreOuverte_ = ouverte;
    actualiser();
}

void ChatInputBar::setBloque(bool bloque)
{
    if (bloque == bloque_)
        return;
    bloque_ = bloque;
    actualiser();
}

void ChatInputBar::setCle(const QString &cle)
{
    if (cle == cle_)
        return;
    cle_ = cle;
    if (fenetreOuverte_) {
        QPointer<ChatInputBar> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->redonnerFocus();
        });
    }
}

bool ChatInputBar::peutModele() const
{
    return services_.peutModele && services_.peutModele();
}

bool ChatInputBar::peutEnvoyer() const
{
    const QString t = champ_->toPlainText().trimmed();
    if (enAttente_)
        return enAttente_->copyWith(t).isValid();
    return !t.isEmpty();
}

void ChatInputBar::actualiser()
{
    const bool bloque = bloque_;
    const bool fermee = !bloque && !fenetreOuverte_;
    const bool enreg = !bloque && !fermee && enregistrement_;
    const bool normal = !bloque && !fermee && !enreg;
    barreBloquee_->setVisible(bloque);
    barreFermee_->setVisible(fermee);
    if (fermee) {
        const bool modele = peutModele();
        texteFermee_->setText(modele ? QStringLiteral("Fenêtre de 24h fermée : le client doit d'abord vous écrire, ou "
                                                      "envoyez un modèle approuvé.")
                                     : QStringLiteral("Fenêtre de 24h fermée : le client doit d'abord vous écrire. "
                                                      "L'envoi d'un modèle est réservé à l'administration et aux "
                                                      "comptes autorisés."));
        boutonModele_->setVisible(modele);
    }
    barreEnregistrement_->setVisible(enreg);
    if (enreg)
        texteEnregistrement_->setText(QStringLiteral("Enregistrement…  ") + horlogeEnregistrement(ecoule_));
    normal_->setVisible(normal);
    panneauSlash_->setVisible(normal && slashOuvert_);
    barreAttente_->setVisible(normal && enAttente_.has_value());
    if (enAttente_) {
        iconeAttente_->setPixmap(Icones::pixmap(iconeContenu(*enAttente_), 18, KovraTheme::current().primary,
                                                devicePixelRatioF()));
        texteAttente_->setText(QStringLiteral("Joint à ce message : ") + enAttente_->preview());
    }
    panneauEmojis_->setVisible(normal && emojisOuvert_);
    boutonEmojis_->setIcon(Icones::icone(emojisOuvert_ ? QStringLiteral("keyboard") : QStringLiteral("emoji_emotions")));
    boutonEmojis_->setToolTip(emojisOuvert_ ? QStringLiteral("Revenir au clavier")
                                            : QStringLiteral("Frimousses — baisse le clavier"));
    boutonIa_->setVisible(!iaEnCours_);
    boutonIa_->setEnabled(!iaEnCours_);
    attenteIa_->setVisible(iaEnCours_);
    actualiserBoutonEnvoi();
    Q_EMIT etatChange();
}

void ChatInputBar::actualiserBoutonEnvoi()
{
    const bool envoi = peutEnvoyer();
    envoi2_->setIcon(Icones::icone(envoi ? QStringLiteral("send") : QStringLiteral("mic"), KovraTheme::current().onPrimary));
    envoi2_->setToolTip(envoi ? QStringLiteral("Envoyer") : QStringLiteral("Message vocal"));
    envoi2_->setProperty("envoi", envoi);
}

void ChatInputBar::ajusterHauteurChamp()
{
    // One line growing up to six; past that the field scrolls.
    const QFontMetrics fm(champ_->font());
    const int lignesTexte = qMax(1, int(champ_->document()->size().height()));
    const int lignes = qMin(lignesTexte, kLignesMax);
    champ_->setVerticalScrollBarPolicy(lignesTexte > kLignesMax ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int marges = int(champ_->document()->documentMargin() * 2) + champ_->frameWidth() * 2 + 2;
    champ_->setFixedHeight(lignes * fm.lineSpacing() + marges);
}

void ChatInputBar::redonnerFocus()
{
    if (champ_->isVisible())
        champ_->setFocus(Qt::OtherFocusReason);
}

void ChatInputBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (premiereImage_)
        return;
    premiereImage_ = true;
    QPointer<ChatInputBar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QuickReplyCache::instance().warm(self->services_.tenantId ? self->services_.tenantId() : QString());
        if (self->fenetreOuverte_)
            self->redonnerFocus();
    });
}

// ---------------------------------------------------------------------------
// Typing

bool ChatInputBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == champ_ && event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        if ((touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) && !touche->isAutoRepeat() &&
            !(touche->modifiers() & Qt::ShiftModifier)) {
            if (peutEnvoyer())
                envoyerTexte();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatInputBar::surChangement()
{
    const QString texte = champ_->toPlainText();
    if (!applicationRaccourci_) {
        if (const auto q = typingShortcutIn(QuickReplyCache::instance().quickReplies(), texte)) {
            applicationRaccourci_ = true;
            appliquerReponse(*q);
            applicationRaccourci_ = false;
            return;
        }
    }
    const bool aDuTexte = !texte.trimmed().isEmpty();
    if (aDuTexte != aDuTexte_)
        aDuTexte_ = aDuTexte;
    actualiserBoutonEnvoi();
    if (aDuTexte)
        chat_.signalerFrappe();
    if (const auto requete = requeteSlash(texte)) {
        const bool changement = !slashOuvert_ || requete_ != *requete;
        requete_ = *requete;
        slashOuvert_ = true;
        if (changement) {
            remplirPanneauSlash();
            actualiser();
        }
    } else if (slashOuvert_) {
        slashOuvert_ = false;
        actualiser();
    }
}

void ChatInputBar::surCache()
{
    if (isVisible() && slashOuvert_)
        remplirPanneauSlash();
}

void ChatInputBar::remplirPanneauSlash()
{
    const QuickReplyCache &cache = QuickReplyCache::instance();
    entrees_ = entreesSlash(requete_, peutModele(), cache.templates(), cache.quickReplies());
    modeleSlash_->clear();
    for (const EntreeSlash &e : std::as_const(entrees_)) {
        if (const auto *t = std::get_if<SlashTemplate>(&e)) {
            QString sous = QStringLiteral("Modèle · ") + t->body;
            if (t->variableCount >= 1)
                sous += QStringLiteral(" (%1 var.)").arg(t->variableCount);
            const QString titre = QLatin1Char('/') + (t->shortcut && !t->shortcut->isEmpty() ? *t->shortcut : t->name);
            modeleSlash_->appendRow(DelegueLigneComposer::ligne(QStringLiteral("description"), titre, sous));
        } else {
            const auto &q = std::get<QuickReply>(e);
            modeleSlash_->appendRow(DelegueLigneComposer::ligne(iconeContenu(q.content), QLatin1Char('/') + q.shortcut,
                                                                q.preview()));
        }
    }
    const bool vide = entrees_.isEmpty();
    slashVide_->setVisible(vide);
    listeSlash_->setVisible(!vide);
    if (!vide) {
        const int ligne = listeSlash_->sizeHintForRow(0);
        listeSlash_->setFixedHeight(qMin(kHauteurSlash - 8, ligne * int(entrees_.size()) + 2));
    }
    Q_EMIT etatChange();
}

void ChatInputBar::choisirEntree(int ligne)
{
    if (ligne < 0 || ligne >= entrees_.size())
        return;
    const EntreeSlash e = entrees_.at(ligne);
    if (const auto *t = std::get_if<SlashTemplate>(&e))
        async::fireAndForget(envoyerModele(*t), kTag);
    else
        appliquerReponse(std::get<QuickReply>(e));
}

void ChatInputBar::appliquerReponse(const QuickReply &reponse)
{
    champ_->setPlainText(reponse.content.text);
    champ_->moveCursor(QTextCursor::End);
    slashOuvert_ = false;
    if (reponse.isPlainText())
        enAttente_.reset();
    else
        enAttente_ = reponse.content;
    redonnerFocus();
    actualiser();
}

void ChatInputBar::retirerContenu()
{
    enAttente_.reset();
    redonnerFocus();
    actualiser();
}

void ChatInputBar::envoyerTexte()
{
    if (!peutEnvoyer())
        return;
    const QString t = champ_->toPlainText().trimmed();
    if (enAttente_) {
        const AutoMessageContent contenu = enAttente_->copyWith(t);
        enAttente_.reset();
        async::fireAndForget(envoyerSansAttendre(chat_.sendQuickReply(contenu.toMap()),
                                                 QStringLiteral("envoi d'une réponse rapide")),
                             kTag);
    } else if (envoi_) {
        envoi_(t);
    }
    champ_->clear();
    redonnerFocus();
    actualiser();
}

// ---------------------------------------------------------------------------
// Emoji

void ChatInputBar::basculerEmojis()
{
    if (emojisOuvert_) {
        emojisOuvert_ = false;
        actualiser();
        redonnerFocus();
        return;
    }
    champ_->clearFocus();
    emojisOuvert_ = true;
    actualiser();
}

void ChatInputBar::insererEmoji(const QString &emoji)
{
    QTextCursor curseur = champ_->textCursor();
    if (curseur.isNull())
        curseur.movePosition(QTextCursor::End);
    curseur.insertText(emoji);
    champ_->setTextCursor(curseur);
}

// ---------------------------------------------------------------------------
// The AI proposal

QCoro::Task<void> ChatInputBar::proposer()
{
    const QString id = chat_.selectedId().value_or(QString());
    if (id.isEmpty() || iaEnCours_)
        co_return;
    QPointer<ChatInputBar> self(this);
    const QString consigne = champ_->toPlainText().trimmed();
    iaEnCours_ = true;
    actualiser();
    QVariantMap data{{QStringLiteral("convId"), id}};
    if (!consigne.isEmpty())
        data.insert(QStringLiteral("consigne"), consigne);
    std::optional<QVariantMap> reponse;
    QString erreur;
    try {
        reponse = co_await services_.appeler(QStringLiteral("suggererReponseWhatsApp"), data);
    } catch (...) {
        erreur = sansEtiquette(messageErreur(std::current_exception()));
    }
    if (!self)
        co_return;
    if (reponse) {
        const QString texte = reponse->value(QStringLiteral("texte")).toString();
        if (!texte.isEmpty()) {
            champ_->setPlainText(texte);
            champ_->moveCursor(QTextCursor::End);
            redonnerFocus();
        } else {
            QString raison = reponse->value(QStringLiteral("raison")).toString();
            if (raison.isEmpty())
                raison = QStringLiteral("Aucune proposition.");
            MessagerAuPremierPlan::afficher(this, BarreMessage::info(raison));
        }
    } else {
        MessagerAuPremierPlan::afficher(this, BarreMessage::erreur(erreur));
    }
    iaEnCours_ = false;
    actualiser();
}

} // namespace kovra
