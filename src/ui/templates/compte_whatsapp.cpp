#include "ui/templates/compte_whatsapp.h"

#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/templates/templates_screen.h"
#include "utils/async.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

QLabel *titreDialogue(QWidget *parent, const QString &texte)
{
    auto *l = new QLabel(texte, parent);
    l->setObjectName(QStringLiteral("titreDialogue"));
    QFont f = l->font();
    f.setPixelSize(19);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    return l;
}

QLabel *etiquetteChamp(const QString &texte, QLineEdit *champ)
{
    auto *l = new QLabel(texte);
    l->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    l->setBuddy(champ);
    return l;
}

QLineEdit *champNumerique(const QString &nom, const QString &libelle, const QString &indice, const QString &texte)
{
    auto *c = new QLineEdit(texte);
    c->setObjectName(nom);
    c->setPlaceholderText(indice);
    c->setAccessibleName(libelle);
    c->setInputMethodHints(Qt::ImhDigitsOnly);
    c->setMinimumHeight(38);
    return c;
}

// The ring shown while the diagnosis is asked; nothing but the end of the
// call closes it.
class AttenteDiagnostic : public QDialog
{
public:
    explicit AttenteDiagnostic(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("attenteDiagnostic"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::ApplicationModal);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(28, 28, 28, 28);
        v->addWidget(new IndicateurProgression(36), 0, Qt::AlignCenter);
    }
    void terminer() { QDialog::done(QDialog::Accepted); }
    void reject() override {}
};

} // namespace

// ---- Set-up view ----

QWidget *TemplatesScreen::wabaSetup()
{
    auto *vue = new QWidget;
    vue->setObjectName(QStringLiteral("wabaSetup"));
    auto *v = new QVBoxLayout(vue);
    v->setContentsMargins(32, 24, 32, 24);
    v->setSpacing(12);
    v->addStretch(1);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("badge"), 56, compte_whatsapp::kRouge, devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    v->addWidget(icone);
    auto *titre = new QLabel(QStringLiteral("WABA ID non configuré"));
    titre->setObjectName(QStringLiteral("titreConfiguration"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    v->addWidget(titre);
    auto *texte = new QLabel(QStringLiteral(
        "Renseignez l'identifiant du compte WhatsApp Voravoda pour gérer vos modèles. On le trouve dans Meta Voravoda "
        "Suite → WhatsApp → Paramètres de l'API (« ID du compte WhatsApp Voravoda »)."));
    texte->setObjectName(QStringLiteral("texteConfiguration"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    texte->setMaximumWidth(560);
    // Centred by stretches: an aligned wrapped label would keep its one-line width.
    auto *rangee = new QHBoxLayout;
    rangee->addStretch(1);
    rangee->addWidget(texte, 100);
    rangee->addStretch(1);
    v->addLayout(rangee);
    v->addSpacing(8);
    if (isAdmin()) {
        auto *b = new QPushButton(Icones::icone(QStringLiteral("settings"), Qt::white), QStringLiteral("Configurer le WABA ID"));
        b->setObjectName(QStringLiteral("configurerWaba"));
        b->setProperty("kovraRole", QStringLiteral("raised"));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, [this] { async::fireAndForget(configureWaba(), kTag); });
        v->addWidget(b, 0, Qt::AlignHCenter);
    } else {
        auto *l = new QLabel(QStringLiteral("Contactez votre administrateur."));
        l->setObjectName(QStringLiteral("contactezAdministrateur"));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
        v->addWidget(l);
    }
    v->addStretch(2);
    return vue;
}

// ---- The WABA id ----

QDialog *ouvrirDialogueWaba(QWidget *parent, const QString &initial, std::function<void(QString)> surEnregistrer)
{
    const CadreDialogue cadre = cadreDialogue(parent, QStringLiteral("dialogueWaba"), QStringLiteral("WABA ID"), 360, 520);
    if (!cadre.dialogue)
        return nullptr;
    QDialog *d = cadre.dialogue;
    cadre.colonne->setSpacing(10);
    cadre.colonne->addWidget(titreDialogue(d, QStringLiteral("WABA ID")));
    QLineEdit *champ = champNumerique(QStringLiteral("champWaba"), QStringLiteral("ID du compte WhatsApp Voravoda"),
                                      QStringLiteral("ex. 1029384756…"), initial);
    cadre.colonne->addWidget(etiquetteChamp(QStringLiteral("ID du compte WhatsApp Voravoda"), champ));
    cadre.colonne->addWidget(champ);
    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer->setProperty("kovraRole", QStringLiteral("text"));
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(enregistrer, &QPushButton::clicked, d, [d, champ, surEnregistrer = std::move(surEnregistrer)] {
        surEnregistrer(champ->text().trimmed());
        d->accept();
    });
    QObject::connect(champ, &QLineEdit::returnPressed, enregistrer, &QPushButton::click);
    ligne->addWidget(annuler);
    ligne->addWidget(enregistrer);
    cadre.colonne->addLayout(ligne);
    montrerDialogue(d, champ);
    return d;
}

QCoro::Task<void> TemplatesScreen::configureWaba()
{
    QPointer<TemplatesScreen> self(this);
    QPointer<MessagerAuPremierPlan> messager = MessagerAuPremierPlan::de(this);
    const TemplateRepository repo = repo_;
    auto saisie = std::make_shared<std::optional<QString>>();
    QDialog *dialogue = ouvrirDialogueWaba(this, wabaId().value_or(QString()), [saisie](QString t) { *saisie = t; });
    co_await attendreFermeture(dialogue);
    if (!*saisie || (*saisie)->isEmpty())
        co_return;
    std::optional<QString> echec;
    try {
        QCoro::Task<QVariantMap> enregistrement = repo.setWabaId(**saisie);
        co_await std::move(enregistrement);
    } catch (const TemplateException &e) {
        echec = e.message();
    }
    if (echec) {
        async::fireAndForget(afficherErreurRacine(*echec), kTag);
        co_return;
    }
    if (self)
        co_await self->init();
    if (messager)
        messager->montrer(BarreMessage::info(QStringLiteral("WABA ID enregistré ✅")));
}

// ---- The Meta application id ----

AppIdDialog::AppIdDialog(QString initial, QWidget *parent) : QDialog(parent), initial_(std::move(initial))
{
    setObjectName(QStringLiteral("appIdDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("App ID Meta"));
    setMinimumWidth(380);
    setMaximumWidth(540);
    const ThemeColors &th = KovraTheme::current();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 22, 24, 16);
    colonne->setSpacing(10);
    colonne->addWidget(titreDialogue(this, QStringLiteral("App ID Meta")));
    auto *explication = new QLabel(QStringLiteral(
        "Nécessaire aux modèles dont l'en-tête porte une image, une vidéo ou un document : Meta réclame un échantillon "
        "du fichier, et ce téléversement passe par votre application."));
    explication->setObjectName(QStringLiteral("explicationAppId"));
    explication->setWordWrap(true);
    colonne->addWidget(explication);
    c_ = champNumerique(QStringLiteral("champAppId"), QStringLiteral("App ID"), QStringLiteral("ex. 1234567890123456"),
                        initial_);
    colonne->addWidget(etiquetteChamp(QStringLiteral("App ID"), c_));
    colonne->addWidget(c_);
    auto *note = new QLabel(QStringLiteral("Il se trouve sur ") + kAdresseDeveloppeurs +
                            QStringLiteral(", en tête du tableau de bord de votre application. Ce n'est pas un secret — "
                                           "à ne pas confondre avec l'App Secret, qui lui ne se saisit jamais ici."));
    note->setObjectName(QStringLiteral("noteAppId"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(KovraTheme::css(th.onSurfaceVariant)));
    colonne->addWidget(note);
    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    QPushButton *enregistrer = boutonPlein(this, QStringLiteral("Enregistrer"), th.primary, th.onPrimary);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, this, &QDialog::accept);
    connect(c_, &QLineEdit::returnPressed, enregistrer, &QPushButton::click);
    ligne->addWidget(annuler);
    ligne->addWidget(enregistrer);
    colonne->addLayout(ligne);
}

QString AppIdDialog::resultat() const
{
    return c_->text().trimmed();
}

QCoro::Task<void> TemplatesScreen::configureAppId()
{
    QPointer<TemplatesScreen> self(this);
    QPointer<MessagerAuPremierPlan> messager = MessagerAuPremierPlan::de(this);
    const TemplateRepository repo = repo_;
    QString connu;
    try {
        QCoro::Task<QString> lecture = repo.metaAppId();
        connu = co_await std::move(lecture);
    } catch (...) {
        // Unknown: the dialog opens empty.
        connu.clear();
    }
    if (!self)
        co_return;
    auto *dialogue = new AppIdDialog(connu, window());
    auto saisie = std::make_shared<QString>();
    connect(dialogue, &QDialog::accepted, dialogue, [dialogue, saisie] { *saisie = dialogue->resultat(); });
    montrerDialogue(dialogue, dialogue->champ());
    co_await attendreFermeture(dialogue);
    if (saisie->isEmpty())
        co_return;
    std::optional<QString> echec;
    try {
        QCoro::Task<QVariantMap> enregistrement = repo.setMetaAppId(*saisie);
        co_await std::move(enregistrement);
    } catch (const TemplateException &e) {
        echec = e.message();
    }
    if (echec) {
        async::fireAndForget(afficherErreurRacine(*echec), kTag);
        co_return;
    }
    if (messager)
        messager->montrer(
            BarreMessage::info(QStringLiteral("App ID enregistré ✅ — les en-têtes média sont désormais possibles.")));
}

// ---- The diagnosis ----

QString TemplatesScreen::rapportBrut(const QVariantMap &report)
{
    const QJsonObject objet = QJsonObject::fromVariantMap(report);
    if (objet.isEmpty() && !report.isEmpty()) {
        qWarning().noquote() << "[MODELES] rapport de diagnostic non encodable en JSON";
        QString texte;
        QDebug(&texte).nospace() << report;
        return texte;
    }
    // Qt indents by four spaces: two are wanted.
    const QList<QByteArray> lignes = QJsonDocument(objet).toJson(QJsonDocument::Indented).trimmed().split('\n');
    QStringList out;
    for (const QByteArray &l : lignes) {
        qsizetype n = 0;
        while (n < l.size() && l.at(n) == ' ')
            ++n;
        out.append(QString(n / 2, QLatin1Char(' ')) + QString::fromUtf8(l.mid(n)));
    }
    return out.join(QLatin1Char('\n'));
}

QCoro::Task<void> TemplatesScreen::diagnose()
{
    QPointer<TemplatesScreen> self(this);
    const TemplateRepository repo = repo_;
    QPointer<AttenteDiagnostic> attente = new AttenteDiagnostic(window());
    attente->open();
    QVariantMap report;
    try {
        QCoro::Task<QVariantMap> lecture = repo.wabaInfo();
        report = co_await std::move(lecture);
    } catch (const TemplateException &e) {
        report = QVariantMap{{QStringLiteral("error"), e.message()}};
    }
    // The ring goes in every case: left open, it would hold the window.
    if (attente)
        attente->terminer();
    if (!self)
        co_return;
    const QString brut = rapportBrut(report);
    qDebug().noquote() << QString(QStringLiteral("=== DIAGNOSTIC META ===\n") + brut + QStringLiteral("\n======================="));

    QPointer<MessagerAuPremierPlan> messager = MessagerAuPremierPlan::de(this);
    const bool sombre = KovraTheme::current().dark;
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.backgroundColor = sombre ? QColor(0x11, 0x1B, 0x21) : QColor(Qt::white);
    options.shape = 20;
    QPointer<QWidget> contexte(this);
    QCoro::Task<std::optional<QVariant>> feuille = showKovraSheet(
        this,
        [report, repo, brut, messager, contexte](KovraSheet &sheet) {
            auto *corps = new CorpsGlissant(0.72, 0.45, 0.95);
            corps->setObjectName(QStringLiteral("feuilleDiagnostic"));
            QWidget *contenu = contenuDiagnostic(
                report, repo,
                [brut, messager, contexte] {
                    QGuiApplication::clipboard()->setText(brut);
                    const BarreMessage b = BarreMessage::info(QStringLiteral("Diagnostic copié dans le presse-papiers."));
                    if (messager)
                        messager->montrer(b);
                    else if (contexte)
                        MessagerAuPremierPlan::afficher(contexte.data(), b);
                },
                [&sheet] { sheet.fermer(); });
            corps->colonne()->addWidget(contenu, 1);
            return corps->enveloppe();
        },
        options);
    co_await std::move(feuille);
}

} // namespace kovra
