#include "ui/common/forms/pave_numerique.h"

#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/forms/form_icons.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kHauteurTouche = 56;
const QColor kOrange = QColor::fromRgb(0xFB8C00u);
const QColor kOrangeFonce = QColor::fromRgb(0xE65100u);
const QColor kBleuGris = QColor::fromRgb(0x546E7Au);

QString css(const QColor &c)
{
    return KovraTheme::css(c);
}

} // namespace

PaveNumeriqueVue::PaveNumeriqueVue(const QString &libelle, const QString &sujet, Options options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
    , calcul_(options_.valeur)
{
    const ThemeColors &c = KovraTheme::current();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 8, 20, 16);
    colonne->setSpacing(10);

    auto *titre = new QLabel(sujet, this);
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    titre->setWordWrap(true);
    colonne->addWidget(titre);
    if (!libelle.isEmpty()) {
        auto *l = new QLabel(libelle, this);
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(css(c.onSurfaceVariant)));
        colonne->addWidget(l);
    }

    affichage_ = new QFrame(this);
    affichage_->setObjectName(QStringLiteral("affichage"));
    auto *la = new QVBoxLayout(affichage_);
    la->setContentsMargins(14, 8, 14, 8);
    la->setSpacing(0);
    pendante_ = new QLabel(affichage_);
    pendante_->setAlignment(Qt::AlignRight);
    pendante_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(css(c.onSurfaceVariant)));
    la->addWidget(pendante_);
    auto *ligneResultat = new QHBoxLayout();
    ligneResultat->addStretch();
    resultat_ = new QLabel(affichage_);
    resultat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resultat_->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 700;"));
    resultat_->setMinimumWidth(0);
    resultat_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ligneResultat->addWidget(resultat_, 1);
    suffixe_ = new QLabel(options_.suffixe, affichage_);
    suffixe_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(css(c.onSurfaceVariant)));
    suffixe_->setVisible(!options_.suffixe.isEmpty());
    ligneResultat->addWidget(suffixe_);
    la->addLayout(ligneResultat);
    colonne->addWidget(affichage_);

    apercu_ = new QLabel(this);
    apercu_->setWordWrap(true);
    apercu_->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px; padding: 8px 10px;")
                               .arg(css(QColor(0xE4, 0x32, 0x2B, 20))));
    apercu_->hide();
    colonne->addWidget(apercu_);

    stock_ = new QWidget(this);
    auto *ls = new QHBoxLayout(stock_);
    ls->setContentsMargins(0, 0, 0, 0);
    stockIcone_ = new QLabel(stock_);
    stockTexte_ = new QLabel(stock_);
    tout_ = new QPushButton(QStringLiteral("Tout"), stock_);
    tout_->setProperty("kovraRole", QStringLiteral("text"));
    ls->addWidget(stockIcone_);
    ls->addWidget(stockTexte_, 1);
    ls->addWidget(tout_);
    stock_->setVisible(options_.max.has_value());
    colonne->addWidget(stock_);
    connect(tout_, &QPushButton::clicked, this, &PaveNumeriqueVue::tout);

    auto *grille = new QGridLayout();
    grille->setSpacing(8);
    const QStringList lignes[] = {
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), CalculPave::kEfface},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("+")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), CalculPave::kMoins},
        {QStringLiteral("."), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("C")},
    };
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            const QString t = lignes[r].at(k);
            auto *b = new QPushButton(t, this);
            b->setMinimumHeight(kHauteurTouche);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setFocusPolicy(Qt::NoFocus);
            const bool fonction = k == 3;
            const QColor encre = t == u"C" ? c.error : (fonction ? kBleuGris : c.onSurface);
            const QColor fond = fonction ? c.inputFill.darker(c.dark ? 80 : 108) : c.inputFill;
            b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                            " border-radius: 12px; font-size: 22px; font-weight: 600; }"
                                            "QPushButton:pressed { background-color: %3; }")
                                 .arg(css(fond), css(encre), css(fond.darker(115))));
            connect(b, &QPushButton::clicked, this, [this, t] { appuyer(t); });
            grille->addWidget(b, r, k);
            touches_.append(b);
        }
    }
    colonne->addLayout(grille);

    auto *boutons = new QHBoxLayout();
    annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
    annuler_->setProperty("kovraRole", QStringLiteral("outlined"));
    valider_ = new QPushButton(QStringLiteral("Valider"), this);
    valider_->setProperty("kovraRole", QStringLiteral("raised"));
    boutons->addWidget(annuler_, 1);
    boutons->addWidget(valider_, 2);
    colonne->addLayout(boutons);
    connect(annuler_, &QPushButton::clicked, this, &PaveNumeriqueVue::annule);
    connect(valider_, &QPushButton::clicked, this, [this] { Q_EMIT valide(calcul_.resultat()); });

    rafraichir();
}

void PaveNumeriqueVue::appuyer(const QString &t)
{
    calcul_.touche(t);
    rafraichir();
}

void PaveNumeriqueVue::tout()
{
    if (!options_.max)
        return;
    calcul_.tout(*options_.max);
    rafraichir();
}

QPushButton *PaveNumeriqueVue::touche(const QString &texte) const
{
    for (QPushButton *b : touches_) {
        if (b->text() == texte)
            return b;
    }
    return nullptr;
}

QString PaveNumeriqueVue::texteResultat() const
{
    return resultat_->text();
}

QString PaveNumeriqueVue::lignePendante() const
{
    return pendante_->isHidden() ? QString() : pendante_->text();
}

QString PaveNumeriqueVue::ligneStock() const
{
    return stock_->isHidden() ? QString() : stockTexte_->text();
}

QString PaveNumeriqueVue::texteApercu() const
{
    return apercu_->isHidden() ? QString() : apercu_->text();
}

bool PaveNumeriqueVue::depasse() const
{
    return options_.max && calcul_.resultat() > *options_.max;
}

void PaveNumeriqueVue::rafraichir()
{
    const ThemeColors &c = KovraTheme::current();
    const double r = calcul_.resultat();
    const QString pendante = calcul_.lignePendante();
    pendante_->setText(pendante);
    pendante_->setVisible(!pendante.isEmpty());
    const QString texte = CalculPave::texteDe(r);
    resultat_->setText(texte);
    // Shrunk to fit: long results keep their last digits visible.
    QFont police = resultat_->font();
    police.setPixelSize(34);
    const int disponible = std::max(60, affichage_->width() - 40 - (suffixe_->isVisible() ? suffixe_->width() : 0));
    while (police.pixelSize() > 14 && QFontMetrics(police).horizontalAdvance(texte) > disponible)
        police.setPixelSize(police.pixelSize() - 2);
    resultat_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(police.pixelSize()));

    affichage_->setStyleSheet(QStringLiteral("QFrame#affichage { background-color: %1; border-radius: 12px;"
                                             " border: 2px solid %2; }")
                                  .arg(css(c.inputFill), depasse() ? css(kOrange) : QStringLiteral("transparent")));

    if (options_.apercu) {
        const QString a = options_.apercu(r);
        apercu_->setText(a);
        apercu_->setVisible(!a.isEmpty());
    }
    if (options_.max) {
        const QString max = CalculPave::texteDe(*options_.max);
        if (depasse()) {
            stockIcone_->setPixmap(formIconPixmap(FormIcon::Avertissement, 18, kOrangeFonce, devicePixelRatioF()));
            stockTexte_->setText(QStringLiteral("Il n'en reste que %1 en stock.").arg(max));
            stockTexte_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(css(kOrangeFonce)));
        } else {
            stockIcone_->setPixmap(formIconPixmap(FormIcon::Stock, 18, c.onSurfaceVariant, devicePixelRatioF()));
            stockTexte_->setText(QStringLiteral("%1 en stock").arg(max));
            stockTexte_->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant)));
        }
        tout_->setVisible(!depasse() && *options_.max > 0);
    }
}

QCoro::Task<std::optional<double>> PaveNumerique::saisir(QWidget *context, const QString &libelle,
                                                         const QString &sujet, PaveNumeriqueVue::Options options)
{
    SheetOptions feuille;
    feuille.isScrollControlled = true; // the keypad needs more than 9/16 of the window
    const std::optional<QVariant> valeur = co_await showKovraSheet(
        context,
        [libelle, sujet, options = std::move(options)](KovraSheet &sheet) -> QWidget * {
            auto *vue = new PaveNumeriqueVue(libelle, sujet, options);
            QObject::connect(vue, &PaveNumeriqueVue::valide, &sheet, [&sheet](double r) { sheet.fermer(r); });
            QObject::connect(vue, &PaveNumeriqueVue::annule, &sheet, [&sheet] { sheet.fermer(); });
            return vue;
        },
        feuille);
    if (!valeur || !valeur->isValid())
        co_return std::nullopt;
    co_return valeur->toDouble();
}

} // namespace kovra
