#include "ui/donnees/fiche_registre.h"

#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

FicheRegistre::FicheRegistre(const QString &titre, QList<ChampRegistre> champs, ChoixRegistre choix,
                             const QString &libelleChoix, const QVariantMap &prerempli, QWidget *parent)
    : QWidget(parent), titre_(titre), champs_(std::move(champs)), choix_(std::move(choix))
{
    setObjectName(QStringLiteral("ficheRegistre"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->addWidget(new SheetHeader(titre));

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->viewport()->setAutoFillBackground(false);
    defilement->setFrameShape(QFrame::NoFrame);
    auto *contenu = new QWidget;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(20, 4, 20, 4);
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
    contenu->setAutoFillBackground(false); // the sheet's surface shows through
    layout->addWidget(defilement, 1);

    auto *boutons = new QHBoxLayout;
    boutons->setContentsMargins(20, 0, 20, 0);
    boutons->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("annulerRegistre"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *valider = new QPushButton(QStringLiteral("Valider"));
    valider->setObjectName(QStringLiteral("validerRegistre"));
    valider->setProperty("kovraRole", QStringLiteral("raised"));
    valider->setDefault(true);
    connect(annuler, &QPushButton::clicked, this, &FicheRegistre::annuler);
    connect(valider, &QPushButton::clicked, this, &FicheRegistre::valider);
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    layout->addLayout(boutons);
}

void FicheRegistre::valider()
{
    Q_EMIT termine(valeurs());
}

void FicheRegistre::annuler()
{
    Q_EMIT termine(std::nullopt);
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
    auto *fiche = new FicheRegistre(titre, std::move(champs), std::move(choix), libelleChoix, prerempli);
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false; // the header has its own
    KovraSheet *feuille = KovraSheet::ouvrir(
        parent,
        [fiche](KovraSheet &sheet) -> QWidget * {
            connect(fiche, &FicheRegistre::termine, &sheet, [&sheet](const std::optional<QVariantMap> &v) {
                sheet.fermer(v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt);
            });
            return fiche;
        },
        options);
    if (!feuille) {
        delete fiche;
        return nullptr;
    }
    connect(feuille, &KovraSheet::fermee, feuille, [fin = std::move(fin)](const QVariant &valeur, bool avecValeur) {
        fin(avecValeur ? std::optional<QVariantMap>(valeur.toMap()) : std::nullopt);
    });
    return fiche;
}

} // namespace kovra
