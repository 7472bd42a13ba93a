#include "ui/conversation/fiche/feuilles_maison.h"

#include "data/callable_client.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/typo.h"
#include "ui/conversation/fiche/elements_fiche.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kLargeur = 460;

QCoro::Task<QVariantMap> appelerServeur(QString nom, QVariantMap donnees)
{
    CallableClient client;
    auto appel = client.call(std::move(nom), std::move(donnees));
    co_return co_await std::move(appel);
}

QLabel *titreDialogue(const QString &texte, QWidget *parent)
{
    auto *t = new QLabel(texte, parent);
    t->setObjectName(QStringLiteral("titreDialogue"));
    t->setWordWrap(true);
    t->setFont(policeDeTaille(t->font(), 18, QFont::DemiBold));
    return t;
}

// "Annuler" and "Enregistrer" at the end of the dialog's column.
QPushButton *boutonsDialogue(QDialog *d, QVBoxLayout *colonne)
{
    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    ligne->addWidget(annuler);
    auto *enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("enregistrer"));
    enregistrer->setProperty("kovraRole", QStringLiteral("raised"));
    enregistrer->setDefault(true);
    QObject::connect(enregistrer, &QPushButton::clicked, d, &QDialog::accept);
    ligne->addWidget(enregistrer);
    colonne->addLayout(ligne);
    return enregistrer;
}

QCoro::Task<void> appelerEtSignaler(QPointer<QWidget> contexte, AppelServeur appeler, QString nom, QVariantMap donnees)
{
    std::exception_ptr echec;
    try {
        auto appel = (appeler ? appeler : AppelServeur(appelerServeur))(std::move(nom), std::move(donnees));
        co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec && contexte) {
        auto dialogue = afficherErreur(contexte, echec, QStringLiteral("Non enregistré"));
        co_await std::move(dialogue);
    }
}

} // namespace

QVariantMap donneesProspection(const QString &conversationId, const QString &action, const QString &canal,
                               const QString &termes)
{
    QVariantMap d{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("action"), action}};
    if (action == QLatin1String("consentement")) {
        d.insert(QStringLiteral("canal"), canal);
        d.insert(QStringLiteral("termes"), termes.trimmed());
    }
    return d;
}

// -------------------------------------------------------------- Prospection

DialogueProspection::DialogueProspection(const QString &nom, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueProspection"));
    setWindowTitle(QStringLiteral("Prospection : ") + nom);
    setFixedWidth(kLargeur);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(12);
    colonne->addWidget(titreDialogue(QStringLiteral("Prospection : ") + nom, this));

    auto *segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("choixProspection"));
    auto *h = new QHBoxLayout(segments);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *groupe = new QButtonGroup(this);
    accepte_ = new QPushButton(QStringLiteral("Il accepte"), segments);
    accepte_->setObjectName(QStringLiteral("ilAccepte"));
    oppose_ = new QPushButton(QStringLiteral("Il s’oppose"), segments);
    oppose_->setObjectName(QStringLiteral("ilSOppose"));
    const ThemeColors &c = KovraTheme::current();
    int rang = 0;
    for (QPushButton *b : {accepte_, oppose_}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
        const QString coins = rang == 0 ? QStringLiteral("border-top-left-radius: 19px; border-bottom-left-radius: 19px;")
                                        : QStringLiteral("border-top-right-radius: 19px; border-bottom-right-radius: 19px;"
                                                         " border-left: none;");
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; %2 background: transparent; color: %3;"
                                        " padding: 0 14px; }"
                                        "QPushButton:checked { background: %4; color: %5; font-weight: 600; }")
                             .arg(KovraTheme::css(c.outline), coins, KovraTheme::css(c.onSurface),
                                  KovraTheme::css(c.primaryContainer), KovraTheme::css(c.onPrimaryContainer)));
        groupe->addButton(b);
        h->addWidget(b, 1);
        ++rang;
    }
    accepte_->setChecked(true);
    connect(accepte_, &QPushButton::clicked, this, [this] { choisirAction(QStringLiteral("consentement")); });
    connect(oppose_, &QPushButton::clicked, this, [this] { choisirAction(QStringLiteral("opposition")); });
    colonne->addWidget(segments);

    blocConsentement_ = new QWidget(this);
    auto *col = new QVBoxLayout(blocConsentement_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    canalChamp_ = listeDeroulante(QStringLiteral("canal"));
    for (const CanalProspection &k : kCanauxProspection)
        canalChamp_->addItem(QString::fromUtf8(k.libelle), QString::fromLatin1(k.valeur));
    connect(canalChamp_, &QComboBox::activated, this, &DialogueProspection::choisirCanal);
    col->addWidget(decorationChamp(canalChamp_, DecorationChamp(QStringLiteral("Canal"))));
    termesChamp_ = new QPlainTextEdit;
    termesChamp_->setObjectName(QStringLiteral("termes"));
    termesChamp_->setTabChangesFocus(true);
    termesChamp_->setFixedHeight(termesChamp_->fontMetrics().lineSpacing() * 3 + 18);
    col->addWidget(decorationChamp(termesChamp_, DecorationChamp(QStringLiteral("Ses termes, recopiés"))));
    colonne->addWidget(blocConsentement_);

    opposition_ = new QLabel(QStringLiteral("Plus aucune campagne ne lui sera envoyée, dès maintenant."), this);
    opposition_->setObjectName(QStringLiteral("texteOpposition"));
    opposition_->setWordWrap(true);
    colonne->addWidget(opposition_);
    enregistrer_ = boutonsDialogue(this, colonne);
    actualiser();
}

QString DialogueProspection::termes() const
{
    return termesChamp_->toPlainText().trimmed();
}

void DialogueProspection::choisirAction(const QString &action)
{
    action_ = action;
    accepte_->setChecked(action == QLatin1String("consentement"));
    oppose_->setChecked(action != QLatin1String("consentement"));
    actualiser();
}

void DialogueProspection::choisirCanal(int index)
{
    const QString valeur = canalChamp_->itemData(index).toString();
    if (!valeur.isEmpty())
        canal_ = valeur;
    canalChamp_->setCurrentIndex(canalChamp_->findData(canal_));
}

void DialogueProspection::actualiser()
{
    const bool consentement = action_ == QLatin1String("consentement");
    blocConsentement_->setVisible(consentement);
    opposition_->setVisible(!consentement);
    adjustSize();
}

QCoro::Task<void> prospectionConsentement(QPointer<QWidget> contexte, QString conversationId, QString nom,
                                          AppelServeur appeler)
{
    if (!contexte)
        co_return;
    QPointer<DialogueProspection> dialogue = new DialogueProspection(nom, contexte->window());
    dialogue->setWindowModality(Qt::WindowModal);
    auto donnees = std::make_shared<QVariantMap>();
    QObject::connect(dialogue, &QDialog::finished, dialogue, [donnees, conversationId, d = dialogue.data()] {
        *donnees = donneesProspection(conversationId, d->action(), d->canal(), d->termes());
    });
    dialogue->open();
    const int code = co_await attendreFermeture(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    if (code != QDialog::Accepted)
        co_return;
    auto appel = appelerEtSignaler(contexte, std::move(appeler), QStringLiteral("prospectionConsentement"), *donnees);
    co_await std::move(appel);
}

// -------------------------------------------------------------- App version

DialogueVersionApp::DialogueVersionApp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueVersionApp"));
    setWindowTitle(QStringLiteral("Version de l’application"));
    setFixedWidth(kLargeur);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto *contenu = new QWidget;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(24, 20, 24, 8);
    colonne->setSpacing(12);
    colonne->addWidget(titreDialogue(QStringLiteral("Version de l’application"), contenu));
    appareil_ = new QLineEdit;
    appareil_->setObjectName(QStringLiteral("appareil"));
    colonne->addWidget(decorationChamp(appareil_, DecorationChamp(QStringLiteral("Appareil (facultatif)"))));
    version_ = new QLineEdit;
    version_->setObjectName(QStringLiteral("version"));
    colonne->addWidget(decorationChamp(version_, DecorationChamp(QStringLiteral("Version constatée"))));
    export_ = new QCheckBox(QStringLiteral("Données exportées (toute la période)"));
    export_->setObjectName(QStringLiteral("exportFait"));
    colonne->addWidget(export_);
    miseAJour_ = new QCheckBox(QStringLiteral("Mise à jour faite"));
    miseAJour_->setObjectName(QStringLiteral("miseAJour"));
    colonne->addWidget(miseAJour_);
    nouvelle_ = new QLineEdit;
    nouvelle_->setObjectName(QStringLiteral("nouvelleVersion"));
    blocNouvelle_ = decorationChamp(nouvelle_, DecorationChamp(QStringLiteral("Nouvelle version")));
    blocNouvelle_->setVisible(false);
    colonne->addWidget(blocNouvelle_);
    connect(miseAJour_, &QCheckBox::toggled, this, [this](bool on) {
        blocNouvelle_->setVisible(on);
        adjustSize();
    });
    heure_ = new QCheckBox(QStringLiteral("Date et heure corrigées"));
    heure_->setObjectName(QStringLiteral("correctionHeure"));
    colonne->addWidget(heure_);
    auto *zone = new QScrollArea;
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zone->setWidget(contenu);
    zone->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    racine->addWidget(zone, 1);
    auto *bas = new QVBoxLayout;
    bas->setContentsMargins(24, 0, 24, 16);
    racine->addLayout(bas);
    enregistrer_ = boutonsDialogue(this, bas);
}

QVariantMap DialogueVersionApp::donnees(const QString &conversationId) const
{
    return QVariantMap{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("version"), version_->text().trimmed()},
        {QStringLiteral("nouvelleVersion"), nouvelle_->text().trimmed()},
        {QStringLiteral("appareil"), appareil_->text().trimmed()},
        {QStringLiteral("miseAJour"), miseAJour_->isChecked()},
        {QStringLiteral("exportFait"), export_->isChecked()},
        {QStringLiteral("correctionHeure"), heure_->isChecked()},
    };
}

QCoro::Task<void> versionAppConstatee(QPointer<QWidget> contexte, QString conversationId, AppelServeur appeler)
{
    if (!contexte)
        co_return;
    QPointer<DialogueVersionApp> dialogue = new DialogueVersionApp(contexte->window());
    dialogue->setWindowModality(Qt::WindowModal);
    auto donnees = std::make_shared<QVariantMap>();
    QObject::connect(dialogue, &QDialog::finished, dialogue,
                     [donnees, conversationId, d = dialogue.data()] { *donnees = d->donnees(conversationId); });
    dialogue->open();
    const int code = co_await attendreFermeture(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    if (code != QDialog::Accepted)
        co_return;
    auto appel = appelerEtSignaler(contexte, std::move(appeler), QStringLiteral("versionAppConstatee"), *donnees);
    co_await std::move(appel);
}

} // namespace kovra
