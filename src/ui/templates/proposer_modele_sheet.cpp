#include "ui/templates/proposer_modele_sheet.h"

#include "data/modele_partage_repository.h"
#include "theme/kovra_theme.h"
#include "ui/common/champs_cote.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "ui/common/typo.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "utils/async.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

QCoro::Task<void> proposerAuDepot(WhatsAppTemplate modele, QString famille, QString titre, QString usage, int ordre)
{
    const ModelePartageRepository repo;
    QCoro::Task<void> ecriture =
        repo.proposer(std::move(modele), std::move(famille), std::move(titre), std::move(usage), ordre);
    co_await std::move(ecriture);
}

QCoro::Task<void> retirerDuDepot(QString nom)
{
    const ModelePartageRepository repo;
    QCoro::Task<void> suppression = repo.retirer(std::move(nom));
    co_await std::move(suppression);
}

// A plain function: g++ 12 miscompiles a lambda that captures a
// coroutine's parameters.
SheetBuilder constructeur(WhatsAppTemplate modele, std::optional<ModelePartage> partage,
                          ServicesProposerModele services)
{
    return [modele, partage, services](KovraSheet &) -> QWidget * {
        return new ProposerModeleSheet(modele, partage, services);
    };
}

} // namespace

int ProposerModeleSheet::ordreDepuis(const QString &texte)
{
    static const QRegularExpression entier(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = texte.trimmed();
    if (!entier.match(t).hasMatch())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 0;
}

ProposerModeleSheet::ProposerModeleSheet(WhatsAppTemplate modele, std::optional<ModelePartage> partage,
                                         ServicesProposerModele services, QWidget *parent)
    : QWidget(parent), template_(std::move(modele)), partage_(std::move(partage)), services_(std::move(services))
{
    setObjectName(QStringLiteral("proposerModele"));
    if (!services_.proposer)
        services_.proposer = proposerAuDepot;
    if (!services_.retirer)
        services_.retirer = retirerDuDepot;
    famille_ = partage_ ? partage_->famille : QStringLiteral("autre");

    const ThemeColors &c = KovraTheme::current();
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    racine->addWidget(new SheetHeader(partage_ ? QStringLiteral("Modèle proposé") : QStringLiteral("Proposer aux entreprises")));

    auto *corps = new QWidget;
    auto *v = new QVBoxLayout(corps);
    v->setContentsMargins(20, 4, 20, 20);
    v->setSpacing(14);
    racine->addWidget(zoneDefilanteDeFeuille(corps), 1);

    auto *intro = new QLabel(QStringLiteral("Le contenu de « %1 » sera recopié chez toute entreprise qui le reprendra. "
                                            "Son nom, lui, ne part pas : chacune soumettra le sien à Meta.")
                                 .arg(template_.name));
    intro->setObjectName(QStringLiteral("introProposer"));
    intro->setWordWrap(true);
    intro->setFont(policeDeTaille(intro->font(), 13.5));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
    v->addWidget(intro);

    titre_ = new QLineEdit(partage_ ? partage_->titre : QString());
    titre_->setObjectName(QStringLiteral("champTitre"));
    DecorationChamp dTitre(QStringLiteral("Titre lisible"));
    dTitre.exemple = QStringLiteral("Rappel avant échéance");
    v->addWidget(decorationChamp(titre_, dTitre));

    usage_ = new QPlainTextEdit(partage_ ? partage_->usage : QString());
    usage_->setObjectName(QStringLiteral("champUsage"));
    usage_->setTabChangesFocus(true);
    usage_->setFixedHeight(usage_->fontMetrics().lineSpacing() * 2 + 16);
    DecorationChamp dUsage(QStringLiteral("À quoi il sert, et quand l'envoyer"));
    dUsage.exemple = QStringLiteral("Aux abonnés dont l'échéance tombe dans la semaine.");
    v->addWidget(decorationChamp(usage_, dUsage));

    famillesChoix_ = new QComboBox;
    famillesChoix_->setObjectName(QStringLiteral("choixFamille"));
    for (const FamillePartage &f : famillesPartage())
        famillesChoix_->addItem(f.libelle, f.cle);
    famillesChoix_->setCurrentIndex(famillesChoix_->findData(famille_));
    connect(famillesChoix_, &QComboBox::currentIndexChanged, this, [this] {
        const QString cle = famillesChoix_->currentData().toString();
        famille_ = cle.isEmpty() ? QStringLiteral("autre") : cle;
    });
    ordre_ = new QLineEdit(QString::number(partage_ ? partage_->ordre : 0));
    ordre_->setObjectName(QStringLiteral("champOrdre"));
    ordre_->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(new ChampsCote(decorationChamp(famillesChoix_, DecorationChamp(QStringLiteral("Famille"))),
                                decorationChamp(ordre_, DecorationChamp(QStringLiteral("Ordre"))), 3, 300));

    principal_ = new QPushButton(partage_ ? QStringLiteral("Mettre à jour") : QStringLiteral("Mettre à disposition"));
    principal_->setObjectName(QStringLiteral("boutonProposer"));
    principal_->setProperty("kovraRole", QStringLiteral("raised"));
    principal_->setCursor(Qt::PointingHandCursor);
    connect(principal_, &QPushButton::clicked, this, [this] { async::fireAndForget(proposer(), kTag); });
    v->addWidget(principal_);

    if (partage_) {
        retrait_ = new QPushButton(QStringLiteral("Retirer de la bibliothèque"));
        retrait_->setObjectName(QStringLiteral("boutonRetirer"));
        retrait_->setProperty("kovraRole", QStringLiteral("text"));
        retrait_->setCursor(Qt::PointingHandCursor);
        connect(retrait_, &QPushButton::clicked, this, [this] { async::fireAndForget(retirer(), kTag); });
        v->addWidget(retrait_, 0, Qt::AlignHCenter);
    }
    v->addStretch(1);
}

QCoro::Task<bool> ProposerModeleSheet::show(QWidget *contexte, std::optional<ModelePartage> partage,
                                            WhatsAppTemplate modele, ServicesProposerModele services)
{
    SheetOptions options;
    // The close cross is the header's own (SheetHeader): a second one on the panel would double it.
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QCoro::Task<std::optional<QVariant>> ouverture =
        showKovraSheet(contexte, constructeur(std::move(modele), std::move(partage), std::move(services)), options);
    const std::optional<QVariant> valeur = co_await std::move(ouverture);
    co_return valeur && valeur->toBool();
}

void ProposerModeleSheet::setBusy(bool occupe)
{
    busy_ = occupe;
    principal_->setEnabled(!occupe);
    if (retrait_)
        retrait_->setEnabled(!occupe);
}

QCoro::Task<void> ProposerModeleSheet::proposer()
{
    if (busy_)
        co_return;
    if (titre_->text().trimmed().isEmpty()) {
        BarreMessage message = BarreMessage::info(
            QStringLiteral("Donnez-lui un titre lisible : c'est ce que les entreprises verront."), 4000);
        message.action = BarreMessage::Action{QStringLiteral("Fermer"), {}};
        MessagerAuPremierPlan::afficher(this, message);
        co_return;
    }
    QCoro::Task<void> ecriture = executer(services_.proposer(template_, famille_, titre_->text(), usage_->toPlainText(),
                                                             ordreDepuis(ordre_->text())));
    co_await std::move(ecriture);
}

QCoro::Task<void> ProposerModeleSheet::retirer()
{
    if (busy_)
        co_return;
    QCoro::Task<void> suppression = executer(services_.retirer(template_.name));
    co_await std::move(suppression);
}

QCoro::Task<void> ProposerModeleSheet::executer(QCoro::Task<void> operation)
{
    QPointer<ProposerModeleSheet> self(this);
    setBusy(true);
    std::exception_ptr echec;
    try {
        co_await std::move(operation);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (!echec) {
        if (KovraSheet *sheet = KovraSheet::de(this))
            sheet->fermer(true);
        co_return;
    }
    setBusy(false);
    QCoro::Task<void> dialogue = afficherErreur(QPointer<QWidget>(self.data()), echec);
    co_await std::move(dialogue);
}

} // namespace kovra
