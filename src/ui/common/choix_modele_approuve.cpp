#include "ui/common/choix_modele_approuve.h"

#include "ui/common/decoration_champ.h"
#include "ui/templates/envoi_commun.h"
#include "utils/async.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODÈLES");

} // namespace

ChoixModeleApprouve::ChoixModeleApprouve(QString entreeLibre, QString indication, bool avecVariables, QWidget *parent)
    : QWidget(parent), avecVariables_(avecVariables)
{
    setObjectName(QStringLiteral("choixModeleApprouve"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    barre_ = new QProgressBar;
    barre_->setRange(0, 0);
    barre_->setTextVisible(false);
    barre_->setFixedHeight(3);
    col->addWidget(barre_);
    liste_ = new ListeOptions(std::move(entreeLibre), QStringLiteral("Modèle approuvé"));
    liste_->setObjectName(QStringLiteral("modeleApprouve"));
    connect(liste_, &ListeOptions::change, this, [this] { choisir(liste_->indexChoisi()); });
    col->addWidget(liste_);
    indication_ = texteAide(indication);
    indication_->setObjectName(QStringLiteral("indicationModele"));
    col->addWidget(indication_);
    corps_ = boiteCorpsModele(QString());
    col->addWidget(corps_);
    blocVariables_ = new QWidget;
    colonneVariables_ = new QVBoxLayout(blocVariables_);
    colonneVariables_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(blocVariables_);
    actualiser();
}

const WhatsAppTemplate *ChoixModeleApprouve::modele() const
{
    return choisi_ ? &approuves_.at(*choisi_) : nullptr;
}

QStringList ChoixModeleApprouve::valeurs() const
{
    QStringList out;
    for (const QLineEdit *v : variables_)
        out.append(v->text().trimmed());
    return out;
}

void ChoixModeleApprouve::choisir(std::optional<int> index)
{
    choisi_ = index && *index >= 0 && *index < approuves_.size() ? index : std::nullopt;
    // The previous fields go with their labels and boxes, not only their inputs.
    while (QLayoutItem *item = colonneVariables_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    variables_.clear();
    const int n = avecVariables_ && choisi_ ? approuves_.at(*choisi_).variableCount() : 0;
    for (int i = 1; i <= n; ++i) {
        auto *v = new QLineEdit;
        v->setObjectName(QStringLiteral("variable%1").arg(i));
        v->setMinimumHeight(36);
        colonneVariables_->addWidget(decorationChamp(v, DecorationChamp(QStringLiteral("Variable {{%1}}").arg(i))));
        variables_.append(v);
    }
    actualiser();
    Q_EMIT change();
}

void ChoixModeleApprouve::demanderLesModeles()
{
    if (demande_ || chargement_ || !approuves_.isEmpty())
        return;
    demande_ = true;
    QMetaObject::invokeMethod(this, [this] { async::fireAndForget(chargerLesModeles(), kTag); }, Qt::QueuedConnection);
}

QCoro::Task<void> ChoixModeleApprouve::chargerLesModeles()
{
    if (chargement_ || chargements_ > 0 || !approuves_.isEmpty())
        co_return;
    demande_ = true;
    chargement_ = true;
    ++chargements_;
    actualiser();
    Q_EMIT change();
    QPointer<ChoixModeleApprouve> self(this);
    auto lecture = chargerModelesApprouves();
    const ModelesApprouves lus = co_await std::move(lecture);
    if (!self)
        co_return;
    chargement_ = false;
    approuves_ = lus.modeles;
    QStringList noms;
    for (const WhatsAppTemplate &t : approuves_)
        noms.append(t.name);
    liste_->setOptions(noms);
    actualiser();
    Q_EMIT lu(lus.erreur);
}

void ChoixModeleApprouve::actualiser()
{
    barre_->setVisible(chargement_);
    corps_->setVisible(choisi_.has_value());
    blocVariables_->setVisible(choisi_.has_value());
    if (choisi_)
        corps_->setText(approuves_.at(*choisi_).bodyText());
}

} // namespace kovra
