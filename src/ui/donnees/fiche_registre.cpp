#include "ui/donnees/fiche_registre.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

FicheRegistre::FicheRegistre(const QString &titre, QList<ChampRegistre> champs, ChoixRegistre choix,
                             const QString &libelleChoix, const QVariantMap &prerempli, QWidget *parent)
    : QDialog(parent), champs_(std::move(champs)), choix_(std::move(choix))
{
    setObjectName(QStringLiteral("ficheRegistre"));
    setWindowTitle(titre);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    auto *entete = new QLabel(titre);
    QFont f = entete->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    entete->setFont(f);
    layout->addWidget(entete);

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto *contenu = new QWidget;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    if (!choix_.isEmpty()) {
        colonne->addWidget(new QLabel(libelleChoix));
        liste_ = new QComboBox;
        liste_->setObjectName(QStringLiteral("choixRegistre"));
        for (const auto &[cle, libelle] : choix_)
            liste_->addItem(libelle, cle);
        colonne->addWidget(liste_);
    }
    for (const ChampRegistre &c : champs_) {
        colonne->addWidget(new QLabel(c.libelle));
        const QString depart = prerempli.value(c.cle).toString();
        if (c.lignes <= 1) {
            auto *e = new QLineEdit(depart);
            e->setObjectName(QStringLiteral("champ_") + c.cle);
            editeurs_.append(e);
            colonne->addWidget(e);
        } else {
            auto *e = new QPlainTextEdit(depart);
            e->setObjectName(QStringLiteral("champ_") + c.cle);
            e->setTabChangesFocus(true);
            e->setFixedHeight(e->fontMetrics().lineSpacing() * c.lignes + 16);
            editeurs_.append(e);
            colonne->addWidget(e);
        }
    }
    colonne->addStretch(1);
    defilement->setWidget(contenu);
    layout->addWidget(defilement, 1);

    auto *boutons = new QDialogButtonBox;
    auto *annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *valider = boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    valider->setObjectName(QStringLiteral("validerRegistre"));
    valider->setProperty("kovraRole", QStringLiteral("raised"));
    valider->setDefault(true);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(boutons);
}

QString FicheRegistre::texte(const QString &cle) const
{
    for (int i = 0; i < champs_.size(); ++i) {
        if (champs_[i].cle != cle)
            continue;
        if (auto *l = qobject_cast<QLineEdit *>(editeurs_[i]))
            return l->text();
        return static_cast<QPlainTextEdit *>(editeurs_[i])->toPlainText();
    }
    return {};
}

void FicheRegistre::setTexte(const QString &cle, const QString &t)
{
    for (int i = 0; i < champs_.size(); ++i) {
        if (champs_[i].cle != cle)
            continue;
        if (auto *l = qobject_cast<QLineEdit *>(editeurs_[i]))
            l->setText(t);
        else
            static_cast<QPlainTextEdit *>(editeurs_[i])->setPlainText(t);
    }
}

void FicheRegistre::choisir(const QString &cle)
{
    if (liste_)
        liste_->setCurrentIndex(qMax(0, liste_->findData(cle)));
}

QVariantMap FicheRegistre::valeurs() const
{
    QVariantMap v;
    for (const ChampRegistre &c : champs_)
        v.insert(c.cle, texte(c.cle).trimmed());
    v.insert(QStringLiteral("_choix"), liste_ ? liste_->currentData().toString() : QString());
    return v;
}

FicheRegistre *FicheRegistre::ouvrir(QWidget *parent, const QString &titre, QList<ChampRegistre> champs,
                                     ChoixRegistre choix, const QString &libelleChoix, const QVariantMap &prerempli,
                                     std::function<void(std::optional<QVariantMap>)> fin)
{
    auto *fiche = new FicheRegistre(titre, std::move(champs), std::move(choix), libelleChoix, prerempli, parent);
    fiche->setAttribute(Qt::WA_DeleteOnClose);
    connect(fiche, &QDialog::finished, fiche, [fiche, fin = std::move(fin)](int resultat) {
        fin(resultat == QDialog::Accepted ? std::optional<QVariantMap>(fiche->valeurs()) : std::nullopt);
    });
    fiche->open();
    return fiche;
}

} // namespace kovra
