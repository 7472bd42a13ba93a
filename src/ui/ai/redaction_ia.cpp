#include "ui/ai/redaction_ia.h"

#include "services/network_service.h"
#include "theme/kovra_theme.h"
#include "ui/ai/bouton_ia.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/typo.h"
#include "utils/async.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("IA");
const QColor kOrangeFonce(0xE6, 0x51, 0x00);

int graphemes(const QString &texte)
{
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, texte);
    int n = 0;
    while (f.toNextBoundary() > 0)
        ++n;
    return n;
}

QLabel *libelle(const QString &texte, qreal taille, int poids, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), taille, poids));
    return l;
}

QPushButton *action(const QString &texte, const QString &icone, const QString &nom, const QString &role, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    if (!icone.isEmpty())
        b->setIcon(Icones::icone(icone, role == QLatin1String("raised") ? KovraTheme::current().onPrimary : BoutonIA::kAccent));
    b->setProperty("kovraRole", role);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

bool enLigne() { return NetworkService::instance().enLigne(); }

} // namespace

RedactionIA::RedactionIA(QWidget *cible, OptionsRedactionIA options, QWidget *parent)
    : QFrame(parent), cible_(cible), options_(std::move(options))
{
    setObjectName(QStringLiteral("redactionIA"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    plie_ = construirePlie();
    v->addWidget(plie_);
    v->addWidget(construireDeplie());
    // Its own minimum: the actions then go on two lines instead of holding
    // the form wider than a narrow window.
    setMinimumWidth(kLargeurMin);
    connect(&NetworkService::instance(), &NetworkService::enLigneChanged, this, &RedactionIA::actualiser);
    if (auto *l = qobject_cast<QLineEdit *>(cible))
        connect(l, &QLineEdit::textChanged, this, &RedactionIA::actualiser);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(cible))
        connect(p, &QPlainTextEdit::textChanged, this, &RedactionIA::actualiser);
    else if (auto *t = qobject_cast<QTextEdit *>(cible))
        connect(t, &QTextEdit::textChanged, this, &RedactionIA::actualiser);
    actualiser();
}

QWidget *RedactionIA::construirePlie()
{
    auto *page = new QWidget;
    auto *ligne = new QHBoxLayout(page);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    ouvrir_ = new QPushButton(Icones::icone(BoutonIA::kIcone, BoutonIA::kAccent), kTitre, page);
    ouvrir_->setObjectName(QStringLiteral("redaction-ia-ouvrir"));
    ouvrir_->setProperty("kovraRole", QStringLiteral("text"));
    ouvrir_->setIconSize(QSize(18, 18));
    ouvrir_->setCursor(Qt::PointingHandCursor);
    connect(ouvrir_, &QPushButton::clicked, this, &RedactionIA::ouvrir);
    ligne->addWidget(ouvrir_);
    horsLignePlie_ = libelle(kHorsLigneLong, 12, -1, page);
    horsLignePlie_->setObjectName(QStringLiteral("redactionIaHorsLigne"));
    horsLignePlie_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    ligne->addWidget(horsLignePlie_, 1);
    ligne->addStretch();
    return page;
}

QWidget *RedactionIA::construireDeplie()
{
    cadre_ = new QFrame;
    cadre_->setObjectName(QStringLiteral("cadreRedactionIA"));
    const QColor accent = BoutonIA::kAccent;
    cadre_->setStyleSheet(QStringLiteral("QFrame#cadreRedactionIA { background-color: rgba(%1, %2, %3, 0.06);"
                                         " border: 1px solid rgba(%1, %2, %3, 0.35); border-radius: 12px; }")
                              .arg(accent.red())
                              .arg(accent.green())
                              .arg(accent.blue()));
    auto *v = new QVBoxLayout(cadre_);
    v->setContentsMargins(14, 10, 10, 14);
    v->setSpacing(10);

    auto *tete = new QHBoxLayout;
    auto *icone = new QLabel(cadre_);
    icone->setPixmap(Icones::pixmap(BoutonIA::kIcone, 20, accent, devicePixelRatioF()));
    tete->addWidget(icone);
    tete->addWidget(libelle(kTitre, 15, QFont::Bold, cadre_), 1);
    fermer_ = new QToolButton(cadre_);
    fermer_->setObjectName(QStringLiteral("redactionIaFermer"));
    fermer_->setToolTip(QStringLiteral("Fermer"));
    fermer_->setAccessibleName(QStringLiteral("Fermer"));
    fermer_->setAutoRaise(true);
    fermer_->setIcon(Icones::icone(QStringLiteral("close")));
    connect(fermer_, &QToolButton::clicked, this, &RedactionIA::fermer);
    tete->addWidget(fermer_);
    v->addLayout(tete);

    consigne_ = new ChampTexteLong(QStringLiteral("Votre consigne (facultatif)"),
                                   options_.exemple.isEmpty() ? QString() : QStringLiteral("Ex. : ") + options_.exemple, 1,
                                   4, 1000, cadre_);
    consigne_->setObjectName(QStringLiteral("redactionIaConsigne"));
    v->addWidget(consigne_);
    auto *aide = libelle(QStringLiteral("L'IA connaît déjà le dossier. Dites-lui ce qui s'est passé ; elle n'invente rien et "
                                        "laisse [à compléter] ce qu'elle ignore."),
                         12, -1, cadre_);
    aide->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    v->addWidget(aide);

    auto *ligneRediger = new QHBoxLayout;
    boutonRediger_ = new BoutonIA({.libelle = QStringLiteral("Rédiger"),
                                   .libelleEnCours = QStringLiteral("Rédaction…"),
                                   .plein = false,
                                   .pleineLargeur = false,
                                   .tailleIcone = 16},
                                  cadre_);
    boutonRediger_->setObjectName(QStringLiteral("redactionIaRediger"));
    ligneRediger->addWidget(boutonRediger_);
    horsLigne_ = libelle(kHorsLigneCourt, 12, -1, cadre_);
    horsLigne_->setObjectName(QStringLiteral("redactionIaHorsLigneCourt"));
    horsLigne_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    ligneRediger->addWidget(horsLigne_, 1);
    ligneRediger->addStretch();
    v->addLayout(ligneRediger);

    blocProposition_ = new QWidget(cadre_);
    auto *p = new QVBoxLayout(blocProposition_);
    p->setContentsMargins(0, 0, 0, 0);
    p->setSpacing(8);
    auto *boite = new QFrame(blocProposition_);
    boite->setObjectName(QStringLiteral("boiteProposition"));
    boite->setStyleSheet(QStringLiteral("QFrame#boiteProposition { background-color: %1; border-radius: 10px; }")
                             .arg(KovraTheme::css(KovraTheme::current().surface)));
    auto *b = new QVBoxLayout(boite);
    b->setContentsMargins(12, 10, 12, 12);
    auto *titreProposition = libelle(QStringLiteral("Proposition de l'IA"), 13, QFont::Bold, boite);
    titreProposition->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(accent)));
    b->addWidget(titreProposition);
    texteProposition_ = libelle({}, 14, -1, boite);
    texteProposition_->setObjectName(QStringLiteral("redaction-ia-proposition"));
    texteProposition_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    b->addWidget(texteProposition_);
    p->addWidget(boite);
    tropLong_ = libelle({}, 12, QFont::DemiBold, blocProposition_);
    tropLong_->setObjectName(QStringLiteral("redactionIaTropLong"));
    tropLong_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(kOrangeFonce)));
    p->addWidget(tropLong_);

    // The actions on one line, or on two under a narrow width.
    actions_ = new QBoxLayout(QBoxLayout::LeftToRight);
    actions_->setSpacing(6);
    auto *principales = new QHBoxLayout;
    principales->setSpacing(6);
    auto *secondaires = new QHBoxLayout;
    secondaires->setSpacing(6);
    utiliser_ = action(QStringLiteral("Utiliser"), QStringLiteral("check"), QStringLiteral("redaction-ia-utiliser"),
                       QStringLiteral("raised"), blocProposition_);
    ajouter_ = action(QStringLiteral("Ajouter à la suite"), QStringLiteral("playlist_add"),
                      QStringLiteral("redactionIaAjouter"), QStringLiteral("text"), blocProposition_);
    regenerer_ = action(QStringLiteral("Régénérer"), QStringLiteral("refresh"), QStringLiteral("redactionIaRegenerer"),
                        QStringLiteral("text"), blocProposition_);
    roueRegenerer_ = new IndicateurProgression(16, blocProposition_);
    roueRegenerer_->setCouleur(accent);
    copier_ = new QToolButton(blocProposition_);
    copier_->setObjectName(QStringLiteral("redactionIaCopier"));
    copier_->setToolTip(QStringLiteral("Copier"));
    copier_->setAccessibleName(QStringLiteral("Copier"));
    copier_->setAutoRaise(true);
    copier_->setIcon(Icones::icone(QStringLiteral("content_copy")));
    ecarter_ = action(QStringLiteral("Écarter"), {}, QStringLiteral("redactionIaEcarter"), QStringLiteral("text"),
                      blocProposition_);
    principales->addWidget(utiliser_);
    principales->addWidget(ajouter_);
    principales->addStretch(1);
    secondaires->addWidget(regenerer_);
    secondaires->addWidget(roueRegenerer_);
    secondaires->addWidget(copier_);
    secondaires->addStretch(1);
    secondaires->addWidget(ecarter_);
    actions_->addLayout(principales);
    actions_->addLayout(secondaires);
    p->addLayout(actions_);
    v->addWidget(blocProposition_);

    boutonRediger_->setAction([this] { rediger(); });
    connect(utiliser_, &QPushButton::clicked, this, [this] { utiliser(true); });
    connect(ajouter_, &QPushButton::clicked, this, [this] { utiliser(false); });
    connect(regenerer_, &QPushButton::clicked, this, &RedactionIA::rediger);
    connect(copier_, &QToolButton::clicked, this, [this] {
        if (proposition_)
            QGuiApplication::clipboard()->setText(proposition_->texte);
    });
    connect(ecarter_, &QPushButton::clicked, this, &RedactionIA::ecarter);
    return cadre_;
}

void RedactionIA::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    actions_->setDirection(width() < kLargeurUneLigne ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

QString RedactionIA::avertissementLongueur(const QString &texte, int max)
{
    if (max <= 0)
        return {};
    const int n = graphemes(texte);
    if (n <= max)
        return {};
    return QStringLiteral("Trop long pour ce champ (%1/%2 caractères) : raccourcissez-le, sinon la fin sera coupée à "
                          "l'enregistrement.")
        .arg(n)
        .arg(max);
}

QString RedactionIA::texteApresUsage(const QString &actuel, const QString &proposition, bool remplacer)
{
    QString courant = actuel;
    while (!courant.isEmpty() && courant.back().isSpace())
        courant.chop(1);
    if (!remplacer && !courant.isEmpty())
        return courant + QStringLiteral("\n\n") + proposition;
    return proposition;
}

QString RedactionIA::texteCible() const
{
    if (auto *l = qobject_cast<QLineEdit *>(cible_))
        return l->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(cible_))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(cible_))
        return t->toPlainText();
    return {};
}

void RedactionIA::setTexteCible(const QString &texte)
{
    if (auto *l = qobject_cast<QLineEdit *>(cible_)) {
        l->setText(texte);
        l->setCursorPosition(int(texte.size()));
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(cible_)) {
        p->setPlainText(texte);
        p->moveCursor(QTextCursor::End);
    } else if (auto *t = qobject_cast<QTextEdit *>(cible_)) {
        t->setPlainText(texte);
        t->moveCursor(QTextCursor::End);
    }
}

void RedactionIA::ouvrir()
{
    ouvert_ = true;
    actualiser();
    consigne_->editeur()->setFocus();
}

void RedactionIA::fermer()
{
    if (enCours_)
        return;
    ouvert_ = false;
    actualiser();
}

void RedactionIA::ecarter()
{
    proposition_.reset();
    actualiser();
}

void RedactionIA::utiliser(bool remplacer)
{
    if (!proposition_)
        return;
    setTexteCible(texteApresUsage(texteCible(), proposition_->texte, remplacer));
    proposition_.reset();
    ouvert_ = false;
    actualiser();
}

void RedactionIA::rediger()
{
    if (enCours_ || !enLigne())
        return;
    const QString motif = options_.motif ? options_.motif() : QString();
    async::fireAndForget(executer(this, options_.source.charge(texteCible(), options_.champ, consigne_->texte(), motif)),
                         kTag);
}

QCoro::Task<void> RedactionIA::executer(QPointer<RedactionIA> self, QVariantMap data)
{
    self->enCours_ = true;
    self->actualiser();
    std::exception_ptr echec;
    try {
        std::optional<PropositionIA> resultat;
        if (self->options_.rediger) {
            auto tache = self->options_.rediger(data);
            resultat = co_await std::move(tache);
        } else {
            auto tache = redigerParIA(data);
            resultat = co_await std::move(tache);
        }
        if (!self)
            co_return;
        self->proposition_ = std::move(resultat);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    self->enCours_ = false;
    self->actualiser();
    if (echec) {
        auto dialogue = afficherErreur(self.data(), echec, QStringLiteral("Rédaction impossible"));
        co_await std::move(dialogue);
    }
}

void RedactionIA::actualiser()
{
    const bool enLigneMaintenant = enLigne();
    plie_->setVisible(!ouvert_);
    cadre_->setVisible(ouvert_);
    // The folded view.
    ouvrir_->setEnabled(enLigneMaintenant);
    horsLignePlie_->setVisible(!enLigneMaintenant);
    // The unfolded view.
    fermer_->setEnabled(!enCours_);
    const bool avecProposition = proposition_.has_value();
    boutonRediger_->setVisible(!avecProposition);
    boutonRediger_->setEnCours(enCours_);
    boutonRediger_->setAction(enLigneMaintenant ? std::function<void()>([this] { rediger(); }) : std::function<void()>());
    horsLigne_->setVisible(!enLigneMaintenant);
    blocProposition_->setVisible(avecProposition);
    if (avecProposition) {
        texteProposition_->setText(proposition_->texte);
        const QString alerte = avertissementLongueur(proposition_->texte, proposition_->max);
        tropLong_->setText(alerte);
        tropLong_->setVisible(!alerte.isEmpty());
        ajouter_->setVisible(!texteCible().trimmed().isEmpty());
        regenerer_->setVisible(!enCours_);
        regenerer_->setEnabled(!enCours_ && enLigneMaintenant);
        roueRegenerer_->setVisible(enCours_);
    }
    updateGeometry();
}

} // namespace kovra
