#include "ui/common/aide_ecran.h"

#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/typo.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kLargeurMax = 680;

QLabel *texteSelectionnable(const QString &texte, QWidget *parent, qreal taille = 14, int poids = -1)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setFont(policeDeTaille(l->font(), taille, poids));
    return l;
}

// The small filled circle holding a step's number.
class NumeroEtape : public QWidget
{
public:
    NumeroEtape(int numero, QWidget *parent) : QWidget(parent), numero_(numero)
    {
        setObjectName(QStringLiteral("numeroEtape"));
        setFixedSize(24, 24);
        setAccessibleName(QString::number(numero));
    }
    int numero() const { return numero_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &theme = KovraTheme::current();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.primary);
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        p.setPen(theme.onPrimary);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(8.5);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, QString::number(numero_));
    }

private:
    int numero_;
};

QFrame *separateur(QWidget *parent)
{
    auto *ligne = new QFrame(parent);
    ligne->setFixedHeight(1);
    ligne->setStyleSheet(QStringLiteral("background-color: %1;").arg(KovraTheme::css(KovraTheme::current().divider)));
    return ligne;
}

QToolButton *boutonFermer(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("fermerAide"));
    b->setAutoRaise(true);
    b->setToolTip(QStringLiteral("Fermer"));
    b->setAccessibleName(QStringLiteral("Fermer"));
    b->setIcon(Icones::icone(QStringLiteral("close"), KovraTheme::current().onSurfaceVariant));
    b->setIconSize(QSize(22, 22));
    return b;
}

} // namespace

QAction *entreeAide(QMenu *menu)
{
    auto *action = new QAction(Icones::icone(QStringLiteral("help_outline"), KovraTheme::current().onSurfaceVariant),
                               QStringLiteral("Comment ça marche"), menu);
    action->setObjectName(QStringLiteral("entreeAide"));
    action->setData(kValeurEntreeAide);
    menu->addAction(action);
    return action;
}

namespace {

class BoutonMenuAide : public QToolButton
{
public:
    BoutonMenuAide(AideEcran aide, QWidget *parent) : QToolButton(parent), aide_(std::move(aide))
    {
        setObjectName(QStringLiteral("menuAide"));
        setToolTip(QStringLiteral("Plus"));
        setAccessibleName(QStringLiteral("Plus"));
        setAutoRaise(true);
        setPopupMode(QToolButton::InstantPopup);
        // The icon says it is a menu; no arrow under it.
        setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        setIconSize(QSize(24, 24));
        auto *menu = new QMenu(this);
        QAction *entree = entreeAide(menu);
        connect(entree, &QAction::triggered, this, [this] { ouvrirDialogueAide(this, aide_); });
        setMenu(menu);
        choisirIcone();
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
            choisirIcone();
        return QToolButton::event(e);
    }

private:
    void choisirIcone()
    {
        const QIcon grille = iconeMenuEcran(this);
        const bool dansLaBarre = !grille.isNull();
        if (dansLaBarre_ == dansLaBarre && !icon().isNull())
            return;
        dansLaBarre_ = dansLaBarre;
        setProperty("dansLaBarre", dansLaBarre);
        setIcon(dansLaBarre ? grille : Icones::icone(QStringLiteral("more_vert")));
    }

    AideEcran aide_;
    bool dansLaBarre_ = false;
};

} // namespace

QToolButton *menuAide(const AideEcran &aide, QWidget *parent)
{
    return new BoutonMenuAide(aide, parent);
}

QDialog *ouvrirDialogueAide(QWidget *parent, const AideEcran &aide)
{
    QWidget *hote = parent ? parent->window() : nullptr;
    if (!hote)
        return nullptr;
    const ThemeColors &theme = KovraTheme::current();
    auto *dialogue = new QDialog(hote);
    dialogue->setObjectName(QStringLiteral("dialogueAide"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::ApplicationModal);
    dialogue->setWindowTitle(aide.titre);

    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *entete = new QHBoxLayout;
    entete->setContentsMargins(20, 14, 10, 12);
    entete->setSpacing(10);
    auto *iconeAide = new QLabel(dialogue);
    iconeAide->setPixmap(Icones::pixmap(QStringLiteral("help_outline"), 26, theme.primary, dialogue->devicePixelRatioF()));
    entete->addWidget(iconeAide);
    auto *titre = texteSelectionnable(aide.titre, dialogue, 20, QFont::DemiBold);
    titre->setObjectName(QStringLiteral("titreAide"));
    entete->addWidget(titre, 1);
    auto *croix = boutonFermer(dialogue);
    QObject::connect(croix, &QToolButton::clicked, dialogue, &QDialog::reject);
    entete->addWidget(croix, 0, Qt::AlignTop);
    colonne->addLayout(entete);
    colonne->addWidget(separateur(dialogue));

    auto *zone = new QScrollArea(dialogue);
    zone->setObjectName(QStringLiteral("corpsAide"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *corps = new QWidget(zone);
    auto *texte = new QVBoxLayout(corps);
    texte->setContentsMargins(22, 16, 22, 16);
    texte->setSpacing(10);
    auto *intro = texteSelectionnable(aide.introduction, corps);
    intro->setObjectName(QStringLiteral("introductionAide"));
    texte->addWidget(intro);

    auto titreSection = [&](const QString &t, const QString &nom) {
        auto *l = texteSelectionnable(t, corps, 15, QFont::Bold);
        l->setObjectName(nom);
        texte->addSpacing(4);
        texte->addWidget(l);
    };
    titreSection(QStringLiteral("Étape par étape"), QStringLiteral("titreEtapes"));
    for (qsizetype i = 0; i < aide.etapes.size(); ++i) {
        auto *etape = new QWidget(corps);
        etape->setObjectName(QStringLiteral("etapeAide"));
        auto *ligne = new QHBoxLayout(etape);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(10);
        ligne->addWidget(new NumeroEtape(int(i) + 1, etape), 0, Qt::AlignTop);
        auto *mots = new QVBoxLayout;
        mots->setSpacing(2);
        mots->addWidget(texteSelectionnable(aide.etapes[i].titre, etape, 14, QFont::Bold));
        mots->addWidget(texteSelectionnable(aide.etapes[i].texte, etape));
        ligne->addLayout(mots, 1);
        texte->addWidget(etape);
    }
    titreSection(aide.casTitre, QStringLiteral("titreCas"));
    auto *boite = new QFrame(corps);
    boite->setObjectName(QStringLiteral("boiteCas"));
    QColor teinte = theme.primary;
    teinte.setAlphaF(0.06f);
    QColor bord = theme.primary;
    bord.setAlphaF(0.35f);
    boite->setStyleSheet(QStringLiteral("QFrame#boiteCas { background-color: %1; border: 1px solid %2;"
                                        " border-radius: 10px; }")
                             .arg(KovraTheme::css(teinte), KovraTheme::css(bord)));
    auto *lignesCas = new QVBoxLayout(boite);
    lignesCas->setContentsMargins(14, 10, 14, 10);
    lignesCas->setSpacing(6);
    for (const QString &c : aide.cas) {
        auto *l = texteSelectionnable(c, boite);
        l->setObjectName(QStringLiteral("casAide"));
        l->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        lignesCas->addWidget(l);
    }
    boite->setMinimumHeight(aide.cas.isEmpty() ? 20 : 0);
    texte->addWidget(boite);
    if (!aide.bonASavoir.isEmpty()) {
        titreSection(QStringLiteral("Bon à savoir"), QStringLiteral("titreBonASavoir"));
        for (const QString &remarque : aide.bonASavoir) {
            auto *ligne = new QHBoxLayout;
            ligne->setSpacing(8);
            auto *i = new QLabel(corps);
            i->setPixmap(Icones::pixmap(QStringLiteral("info_outline"), 16, theme.onSurfaceVariant, corps->devicePixelRatioF()));
            ligne->addWidget(i, 0, Qt::AlignTop);
            auto *l = texteSelectionnable(remarque, corps);
            l->setObjectName(QStringLiteral("remarqueAide"));
            ligne->addWidget(l, 1);
            texte->addLayout(ligne);
        }
    }
    texte->addStretch(1);
    zone->setWidget(corps);
    colonne->addWidget(zone, 1);
    colonne->addWidget(separateur(dialogue));

    auto *pied = new QHBoxLayout;
    pied->setContentsMargins(16, 10, 16, 12);
    pied->addStretch(1);
    auto *fermer = new QPushButton(QStringLiteral("Fermer"), dialogue);
    fermer->setObjectName(QStringLiteral("boutonFermerAide"));
    fermer->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 18px; min-height: 36px; padding: 0px 22px;"
                                         " font-weight: 600; }")
                              .arg(KovraTheme::css(theme.primary), KovraTheme::css(theme.onPrimary)));
    QObject::connect(fermer, &QPushButton::clicked, dialogue, &QDialog::accept);
    pied->addWidget(fermer);
    colonne->addLayout(pied);

    // At most 680 wide and 90 % of the window's height, inset 16 and 24.
    const QSize fenetre = hote->size();
    const int largeur = std::min(kLargeurMax, std::max(280, fenetre.width() - 32));
    const int hauteurMax = std::max(200, std::min(int(fenetre.height() * 0.9), fenetre.height() - 48));
    dialogue->setMaximumSize(largeur, hauteurMax);
    dialogue->resize(largeur, std::min(hauteurMax, colonne->sizeHint().height() + corps->sizeHint().height()));
    dialogue->open();
    fermer->setFocus();
    return dialogue;
}

QCoro::Task<void> ouvrirAide(QPointer<QWidget> contexte, AideEcran aide)
{
    QWidget *hote = contexte ? contexte.data() : Navigateur::racine();
    co_await attendreFermeture(ouvrirDialogueAide(hote, aide));
}

EncartAide::EncartAide(QString texte, std::optional<QString> titre, QString ic, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("encartAide"));
    const QColor accent = KovraTheme::kDefaultBrand;
    QColor teinte = accent;
    teinte.setAlphaF(0.06f);
    QColor bord = accent;
    bord.setAlphaF(0.35f);
    setStyleSheet(QStringLiteral("QFrame#encartAide { background-color: %1; border: 1px solid %2;"
                                 " border-radius: 12px; }"
                                 "QFrame#encartAide QLabel { background: transparent; border: none; }")
                      .arg(KovraTheme::css(teinte), KovraTheme::css(bord)));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->setSpacing(10);
    auto *i = new QLabel(this);
    i->setObjectName(QStringLiteral("iconeEncart"));
    i->setPixmap(Icones::pixmap(ic, 20, accent, devicePixelRatioF()));
    ligne->addWidget(i, 0, Qt::AlignTop);
    auto *colonne = new QVBoxLayout;
    colonne->setSpacing(0);
    if (titre && !titre->isEmpty()) {
        auto *t = new QLabel(*titre, this);
        t->setObjectName(QStringLiteral("titreEncart"));
        t->setWordWrap(true);
        t->setFont(policeDeTaille(t->font(), 13.5, QFont::Bold));
        colonne->addWidget(t);
        colonne->addSpacing(4);
        titre_ = t;
    }
    auto *corps = new QLabel(this);
    corps->setObjectName(QStringLiteral("texteEncart"));
    corps->setWordWrap(true);
    corps->setTextFormat(Qt::RichText);
    corps->setText(QStringLiteral("<p style=\"line-height:140%\">%1</p>")
                       .arg(texte.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    corps->setFont(policeDeTaille(corps->font(), 12.5));
    colonne->addWidget(corps);
    ligne->addLayout(colonne, 1);
}

} // namespace kovra
