#include "ui/conversation/feuilles/composeur_interactif.h"

#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("INTERACTIF");

SheetBuilder constructeur(QPointer<ChatController> chat)
{
    return [chat](KovraSheet &) -> QWidget * {
        auto *corps = new CorpsGlissant(0.75, 0.50, 0.95);
        if (chat)
            corps->colonne()->addWidget(new InteractiveComposer(*chat));
        return corps->enveloppe();
    };
}

SheetOptions optionsFeuille()
{
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    return o;
}

} // namespace

InteractiveComposer::InteractiveComposer(ChatController &chat, QWidget *parent) : QWidget(parent), chat_(&chat)
{
    setObjectName(QStringLiteral("composeurInteractif"));
    const ThemeColors &c = KovraTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *formulaire = new QWidget;
    formulaire->setObjectName(QStringLiteral("formulaireInteractif"));
    auto *f = new QVBoxLayout(formulaire);
    f->setContentsMargins(20, 0, 20, 12);
    f->setSpacing(10);

    auto *titre = new QLabel(QStringLiteral("Message interactif"), formulaire);
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    f->addWidget(titre);
    auto *explication = new QLabel(QStringLiteral("Proposez un menu au client (il tape sur une option). Utilisable "
                                                  "dans la fenêtre de 24h."),
                                   formulaire);
    explication->setWordWrap(true);
    explication->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    f->addWidget(explication);

    // Two segments, exactly one chosen.
    auto *choix = new QWidget(formulaire);
    auto *ligneChoix = new QHBoxLayout(choix);
    ligneChoix->setContentsMargins(0, 4, 0, 4);
    ligneChoix->setSpacing(0);
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    const QString styleSegment =
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 7px 14px; background: transparent; color: %2; "
                       "border-top-%4-radius: 16px; border-bottom-%4-radius: 16px; } "
                       "QPushButton:checked { background: %3; color: %5; font-weight: 600; }");
    const struct
    {
        QString genre;
        QString texte;
        const char *cote;
    } segments[] = {{kBoutons, QStringLiteral("Boutons"), "left"}, {kListe, QStringLiteral("Menu (liste)"), "right"}};
    for (const auto &s : segments) {
        auto *b = new QPushButton(s.texte, choix);
        b->setObjectName(QStringLiteral("segment_") + s.genre);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("genre", s.genre);
        b->setStyleSheet(styleSegment.arg(c.outline.name(), c.onSurface.name(), c.primaryContainer.name(),
                                          QString::fromLatin1(s.cote), c.onPrimaryContainer.name()));
        segments_->addButton(b);
        ligneChoix->addWidget(b, 1);
    }
    segment(kBoutons)->setChecked(true);
    connect(segments_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *b) { setGenre(b->property("genre").toString()); });
    f->addWidget(choix);

    corps_ = new QPlainTextEdit(formulaire);
    corps_->setObjectName(QStringLiteral("corpsInteractif"));
    corps_->setTabChangesFocus(true);
    DecorationChamp dCorps(QStringLiteral("Message"));
    dCorps.exemple = QStringLiteral("Bonjour 👋 Dites-nous ce dont vous avez besoin.");
    f->addWidget(decorationChamp(corps_, dCorps));
    connect(corps_, &QPlainTextEdit::textChanged, this, &InteractiveComposer::ajusterHauteurCorps);

    libelle_ = new QLineEdit(QStringLiteral("Voir les options"), formulaire);
    libelle_->setObjectName(QStringLiteral("libelleMenu"));
    DecorationChamp dLibelle(QStringLiteral("Libellé du bouton du menu"));
    dLibelle.exemple = QStringLiteral("Voir les options");
    champLibelle_ = decorationChamp(libelle_, dLibelle);
    f->addWidget(champLibelle_);

    auto *enteteOptions = new QHBoxLayout;
    compteur_ = new QLabel(formulaire);
    compteur_->setObjectName(QStringLiteral("compteurOptions"));
    compteur_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    enteteOptions->addWidget(compteur_);
    enteteOptions->addStretch(1);
    ajouter_ = new QPushButton(Icones::icone(QStringLiteral("add"), c.primary), QStringLiteral("Ajouter"), formulaire);
    ajouter_->setObjectName(QStringLiteral("ajouterOption"));
    ajouter_->setProperty("kovraRole", QStringLiteral("text"));
    ajouter_->setCursor(Qt::PointingHandCursor);
    connect(ajouter_, &QPushButton::clicked, this, &InteractiveComposer::ajouterOption);
    enteteOptions->addWidget(ajouter_);
    f->addLayout(enteteOptions);

    lignes_ = new QVBoxLayout;
    lignes_->setSpacing(10);
    f->addLayout(lignes_);
    f->addStretch(1);
    col->addWidget(zoneDefilanteDeFeuille(formulaire), 1);

    auto *pied = new QWidget(this);
    auto *lignePied = new QHBoxLayout(pied);
    lignePied->setContentsMargins(20, 8, 20, 16);
    envoyer_ = new QPushButton(Icones::icone(QStringLiteral("send"), c.onPrimary), QStringLiteral("Envoyer"), pied);
    envoyer_->setObjectName(QStringLiteral("envoyerInteractif"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(44);
    envoyer_->setCursor(Qt::PointingHandCursor);
    connect(envoyer_, &QPushButton::clicked, this, [this] { async::fireAndForget(envoyer(), kTag); });
    auto *dansBouton = new QHBoxLayout(envoyer_);
    dansBouton->setContentsMargins(14, 0, 0, 0);
    attente_ = new IndicateurProgression(18, envoyer_);
    attente_->hide();
    dansBouton->addWidget(attente_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    dansBouton->addStretch(1);
    lignePied->addWidget(envoyer_);
    col->addWidget(pied);

    ajouterOption();
    ajouterOption();
    ajusterHauteurCorps();
    actualiser();
}

KovraSheet *InteractiveComposer::ouvrir(QWidget *contexte, ChatController &chat)
{
    return KovraSheet::ouvrir(contexte, constructeur(QPointer<ChatController>(&chat)), optionsFeuille());
}

QCoro::Task<void> InteractiveComposer::show(QWidget *contexte, ChatController &chat)
{
    auto feuille = showKovraSheet(contexte, constructeur(QPointer<ChatController>(&chat)), optionsFeuille());
    co_await std::move(feuille);
}

QPushButton *InteractiveComposer::segment(const QString &genre) const
{
    for (QAbstractButton *b : segments_->buttons())
        if (b->property("genre").toString() == genre)
            return static_cast<QPushButton *>(b);
    return nullptr;
}

QLineEdit *InteractiveComposer::titre(int index) const
{
    return index >= 0 && index < options_.size() ? options_.at(index).titre : nullptr;
}

QLineEdit *InteractiveComposer::description(int index) const
{
    return index >= 0 && index < options_.size() ? options_.at(index).description : nullptr;
}

QToolButton *InteractiveComposer::boutonRetirer(int index) const
{
    return index >= 0 && index < options_.size() ? options_.at(index).retirer : nullptr;
}

void InteractiveComposer::setGenre(const QString &genre)
{
    genre_ = genre == kListe ? kListe : kBoutons;
    if (QPushButton *b = segment(genre_); b && !b->isChecked())
        b->setChecked(true);
    // Buttons keep the first three options; the others are dropped for good.
    while (options_.size() > maxOptions(genre_)) {
        Option o = options_.takeLast();
        o.ligne->deleteLater();
    }
    actualiser();
}

void InteractiveComposer::ajouterOption()
{
    if (options_.size() >= maxOptions(genre_))
        return;
    const ThemeColors &c = KovraTheme::current();
    Option o;
    o.ligne = new QWidget;
    auto *rangee = new QHBoxLayout(o.ligne);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(6);
    auto *champs = new QVBoxLayout;
    champs->setSpacing(6);
    o.titre = new QLineEdit(o.ligne);
    o.titre->setObjectName(QStringLiteral("titreOption"));
    auto *decoTitre = decorationChamp(o.titre, DecorationChamp(QString()));
    decoTitre->setObjectName(QStringLiteral("champTitreOption"));
    champs->addWidget(decoTitre);
    o.description = new QLineEdit(o.ligne);
    o.description->setObjectName(QStringLiteral("descriptionOption"));
    o.description->setMaxLength(kDescriptionMax);
    DecorationChamp dDescription(QStringLiteral("Description (optionnelle)"));
    o.champDescription = decorationChamp(o.description, dDescription);
    champs->addWidget(o.champDescription);
    rangee->addLayout(champs, 1);
    o.retirer = new QToolButton(o.ligne);
    o.retirer->setObjectName(QStringLiteral("retirerOption"));
    o.retirer->setAutoRaise(true);
    o.retirer->setIcon(Icones::icone(QStringLiteral("remove_circle_outline"), c.error));
    o.retirer->setIconSize(QSize(22, 22));
    o.retirer->setToolTip(QStringLiteral("Retirer cette option"));
    o.retirer->setCursor(Qt::PointingHandCursor);
    QWidget *ligne = o.ligne;
    connect(o.retirer, &QToolButton::clicked, this, [this, ligne] {
        for (int i = 0; i < options_.size(); ++i)
            if (options_.at(i).ligne == ligne)
                retirerOption(i);
    });
    // Level with the title's box, under its label.
    auto *colRetirer = new QVBoxLayout;
    colRetirer->setContentsMargins(0, decoTitre->label()->sizeHint().height() + 8, 0, 0);
    colRetirer->addWidget(o.retirer);
    colRetirer->addStretch(1);
    rangee->addLayout(colRetirer);
    lignes_->addWidget(o.ligne);
    options_.append(o);
    actualiser();
    if (isVisible())
        o.titre->setFocus(Qt::OtherFocusReason);
}

void InteractiveComposer::retirerOption(int index)
{
    if (options_.size() <= 1 || index < 0 || index >= options_.size())
        return;
    Option o = options_.takeAt(index);
    o.ligne->deleteLater();
    actualiser();
}

QVariantList InteractiveComposer::optionsRetenues() const
{
    QVariantList out;
    for (const Option &o : options_) {
        const QString t = o.titre->text().trimmed();
        if (t.isEmpty())
            continue;
        QVariantMap m{{QStringLiteral("title"), t}};
        const QString d = o.description->text().trimmed();
        if (genre_ == kListe && !d.isEmpty())
            m.insert(QStringLiteral("description"), d);
        out.append(m);
    }
    return out;
}

QCoro::Task<void> InteractiveComposer::envoyer()
{
    if (envoi_)
        co_return;
    const QString texte = corps_->toPlainText().trimmed();
    const QVariantList options = optionsRetenues();
    if (texte.isEmpty() || options.isEmpty()) {
        MessagerAuPremierPlan::afficher(
            this, BarreMessage::info(QStringLiteral("Ajoutez un message et au moins une option."), 4000));
        co_return;
    }
    QString libelle = libelle_->text().trimmed();
    if (libelle.isEmpty())
        libelle = QStringLiteral("Choisir");
    QPointer<InteractiveComposer> self(this);
    QPointer<ChatController> chat = chat_;
    envoi_ = true;
    actualiser();
    std::exception_ptr echec;
    try {
        if (!chat)
            throw std::runtime_error("La discussion n'est plus ouverte.");
        QCoro::Task<void> envoi = chat->sendInteractive(texte, genre_, libelle, options);
        co_await std::move(envoi);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec && self)
        KovraSheet::fermerDepuis(self.data());
    if (echec) {
        QCoro::Task<void> dialogue = afficherErreurRacine(echec, QStringLiteral("Échec de l'envoi"));
        co_await std::move(dialogue);
    }
    if (self) {
        self->envoi_ = false;
        self->actualiser();
    }
}

void InteractiveComposer::actualiser()
{
    const bool liste = genre_ == kListe;
    const int n = int(options_.size());
    const int max = maxOptions(genre_);
    champLibelle_->setVisible(liste);
    compteur_->setText(QStringLiteral("Options (%1/%2)").arg(n).arg(max));
    ajouter_->setVisible(n < max);
    for (int i = 0; i < n; ++i) {
        const Option &o = options_.at(i);
        o.titre->setMaxLength(maxTitre(genre_));
        if (auto *deco = o.ligne->findChild<ChampDecore *>(QStringLiteral("champTitreOption")))
            deco->label()->setText(QStringLiteral("Option %1").arg(i + 1));
        o.titre->setAccessibleName(QStringLiteral("Option %1").arg(i + 1));
        o.champDescription->setVisible(liste);
        o.retirer->setEnabled(n >= 2);
    }
    envoyer_->setEnabled(!envoi_);
    envoyer_->setText(envoi_ ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
    envoyer_->setIcon(envoi_ ? QIcon() : Icones::icone(QStringLiteral("send"), KovraTheme::current().onPrimary));
    attente_->setVisible(envoi_);
    Q_EMIT etatChange();
}

void InteractiveComposer::ajusterHauteurCorps()
{
    // Two visible lines growing up to four; past that the field scrolls.
    const QFontMetrics fm(corps_->font());
    const int lignesTexte = qMax(2, int(corps_->document()->size().height()));
    const int lignes = qMin(lignesTexte, 4);
    corps_->setVerticalScrollBarPolicy(lignesTexte > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int marges = int(corps_->document()->documentMargin() * 2) + corps_->frameWidth() * 2 + 2;
    corps_->setFixedHeight(lignes * fm.lineSpacing() + marges);
}

} // namespace kovra
