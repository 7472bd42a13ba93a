#include "ui/common/selecteur_monnaie.h"

#include "models/convertisseur_rapport.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/typo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kOrangeFonce(0xE6, 0x51, 0x00);

} // namespace

SelecteurMonnaie::SelecteurMonnaie(ConversionDevise conversion, QString choix,
                                   std::function<void(const QString &)> onChanged, bool compact, QWidget *parent)
    : QWidget(parent), conversion_(std::move(conversion)), choix_(std::move(choix)), onChanged_(std::move(onChanged)),
      compact_(compact)
{
    setObjectName(QStringLiteral("selecteurMonnaie"));
    const ThemeColors &theme = KovraTheme::current();
    auto *dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    contenu_ = new QWidget(this);
    dehors->addWidget(contenu_);
    auto *colonne = new QVBoxLayout(contenu_);
    colonne->setContentsMargins(0, 0, 0, compact_ ? 8 : 14);
    colonne->setSpacing(compact_ ? 4 : 8);

    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    auto *icone = new QLabel(contenu_);
    icone->setPixmap(Icones::pixmap(QStringLiteral("currency_exchange"), 18, theme.onSurfaceVariant, devicePixelRatioF()));
    ligne->addWidget(icone);
    auto *label = new QLabel(QStringLiteral("Afficher en"), contenu_);
    ligne->addWidget(label);
    const QString segment =
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; padding: 5px 14px; }"
                       "QPushButton:checked { background-color: %3; color: %4; font-weight: 600; }")
            .arg(KovraTheme::css(theme.onSurface), KovraTheme::css(theme.outline),
                 KovraTheme::css(theme.primaryContainer), KovraTheme::css(theme.onPrimaryContainer));
    chaque_ = new QPushButton(QStringLiteral("Chaque monnaie"), contenu_);
    chaque_->setObjectName(QStringLiteral("segmentChaqueMonnaie"));
    affichage_ = new QPushButton(contenu_);
    affichage_->setObjectName(QStringLiteral("segmentAffichage"));
    chaque_->setStyleSheet(segment + QStringLiteral("QPushButton { border-top-left-radius: 16px;"
                                                    " border-bottom-left-radius: 16px; }"));
    affichage_->setStyleSheet(segment + QStringLiteral("QPushButton { border-left: none; border-top-right-radius: 16px;"
                                                       " border-bottom-right-radius: 16px; }"));
    for (QPushButton *b : {chaque_, affichage_}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(chaque_);
    segments->addWidget(affichage_);
    ligne->addLayout(segments);
    ligne->addStretch(1);
    colonne->addLayout(ligne);
    connect(chaque_, &QPushButton::clicked, this, [this] {
        setChoix(QString());
        if (onChanged_)
            onChanged_(QString());
    });
    connect(affichage_, &QPushButton::clicked, this, [this] {
        const QString code = conversion_.deviseAffichage.trimmed();
        setChoix(code);
        if (onChanged_)
            onChanged_(code);
    });

    note_ = new QLabel(contenu_);
    note_->setObjectName(QStringLiteral("noteMonnaie"));
    note_->setWordWrap(true);
    note_->setFont(policeDeTaille(note_->font(), compact_ ? 11 : 12));
    colonne->addWidget(note_);
    rafraichir();
}

void SelecteurMonnaie::setConversion(const ConversionDevise &conversion)
{
    conversion_ = conversion;
    rafraichir();
}

void SelecteurMonnaie::setChoix(const QString &choix)
{
    choix_ = choix;
    rafraichir();
}

void SelecteurMonnaie::setComptes(qint64 ventesSansTaux, qint64 ventesAffichees)
{
    sansTaux_ = ventesSansTaux;
    affichees_ = ventesAffichees;
    rafraichir();
}

QString SelecteurMonnaie::note() const
{
    return note_->isVisibleTo(this) ? note_->text() : QString();
}

void SelecteurMonnaie::rafraichir()
{
    const bool utilisable = conversion_.utilisable();
    // An unusable conversion leaves an empty control of no height.
    contenu_->setVisible(utilisable);
    if (!utilisable)
        return;
    affichage_->setText(conversion_.deviseAffichage.trimmed());
    chaque_->setChecked(choix_.isEmpty());
    affichage_->setChecked(!choix_.isEmpty());
    const QString mention = ConvertisseurRapport::depuis(conversion_, choix_).mention(sansTaux_, affichees_);
    note_->setText(mention);
    note_->setVisible(!mention.isEmpty());
    const bool alerte = sansTaux_ > 0;
    if (compact_) {
        note_->setStyleSheet(QStringLiteral("QLabel#noteMonnaie { color: %1; }")
                                 .arg(KovraTheme::css(alerte ? kOrangeFonce : QColor(0x75, 0x75, 0x75))));
    } else {
        const QColor fond = alerte ? QColor(0xFF, 0x98, 0x00, 31) : QColor(0xE5, 0x39, 0x35, 15);
        const QColor encre = alerte ? kOrangeFonce : KovraTheme::current().onSurface;
        note_->setStyleSheet(QStringLiteral("QLabel#noteMonnaie { background-color: %1; color: %2;"
                                            " border-radius: 8px; padding: 8px 10px; }")
                                 .arg(KovraTheme::css(fond), KovraTheme::css(encre)));
    }
}

} // namespace kovra
