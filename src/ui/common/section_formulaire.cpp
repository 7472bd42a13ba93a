#include "ui/common/section_formulaire.h"

#include "theme/kovra_theme.h"
#include "ui/common/typo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovra {

SectionFormulaire::SectionFormulaire(QString titre, QString ic, QList<QWidget *> champs,
                                     QString sousTitre, QWidget *finDeTitre, int espacement, QWidget *parent)
    : QFrame(parent), espacement_(espacement)
{
    setObjectName(QStringLiteral("sectionFormulaire"));
    auto *dehors = new QVBoxLayout(this);
    // 16 pixels of space under the card.
    dehors->setContentsMargins(0, 0, 0, 16);
    carte_ = new QFrame(this);
    carte_->setObjectName(QStringLiteral("carteSection"));
    dehors->addWidget(carte_);
    colonne_ = new QVBoxLayout(carte_);
    colonne_->setContentsMargins(16, 14, 16, 16);
    colonne_->setSpacing(0);

    ligneTitre_ = new QWidget(carte_);
    ligneTitre_->setObjectName(QStringLiteral("ligneTitreSection"));
    auto *ligne = new QHBoxLayout(ligneTitre_);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);
    if (!ic.isEmpty()) {
        auto *pastille = new QLabel(ligneTitre_);
        pastille->setObjectName(QStringLiteral("iconeSection"));
        pastille->setFixedSize(30, 30);
        pastille->setAlignment(Qt::AlignCenter);
        pastille->setPixmap(Icones::pixmap(ic, 18, kRougeAccent, devicePixelRatioF()));
        QColor teinte = kRougeAccent;
        teinte.setAlphaF(0.1f);
        pastille->setStyleSheet(
            QStringLiteral("QLabel#iconeSection { background-color: %1; border-radius: 8px; }").arg(KovraTheme::css(teinte)));
        ligne->addWidget(pastille);
        ligne->addSpacing(10);
    }
    auto *titreLabel = new QLabel(titre, ligneTitre_);
    titreLabel->setObjectName(QStringLiteral("titreSection"));
    titreLabel->setFont(policeDeTaille(titreLabel->font(), 15, QFont::Bold));
    titreLabel->setWordWrap(true);
    ligne->addWidget(titreLabel, 1);
    if (finDeTitre) {
        finDeTitre->setParent(ligneTitre_);
        ligne->addWidget(finDeTitre);
    }
    colonne_->addWidget(ligneTitre_);
    if (!sousTitre.isEmpty()) {
        colonne_->addSpacing(6);
        auto *sous = new QLabel(sousTitre, carte_);
        sous->setObjectName(QStringLiteral("sousTitreSection"));
        sous->setWordWrap(true);
        sous->setFont(policeDeTaille(sous->font(), 12.5));
        sousTitre_ = sous;
        colonne_->addWidget(sous);
    }
    for (QWidget *champ : champs)
        ajouterChamp(champ);
    appliquerCouleurs();
}

void SectionFormulaire::ajouterChamp(QWidget *champ)
{
    colonne_->addSpacing(champs_.isEmpty() ? 14 : espacement_);
    champ->setParent(carte_);
    colonne_->addWidget(champ);
    champs_.append(champ);
}

void SectionFormulaire::appliquerCouleurs()
{
    const ThemeColors &theme = KovraTheme::current();
    carte_->setStyleSheet(QStringLiteral("QFrame#carteSection { background-color: %1; border: 1px solid %2;"
                                         " border-radius: 14px; }")
                              .arg(KovraTheme::css(theme.surface), KovraTheme::css(theme.divider)));
    if (sousTitre_) {
        QPalette pal = sousTitre_->palette();
        pal.setColor(QPalette::WindowText, theme.onSurfaceVariant);
        sousTitre_->setPalette(pal);
    }
}

void SectionFormulaire::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        appliquerCouleurs();
    QFrame::changeEvent(event);
}

} // namespace kovra
