#include "ui/common/forms/champ_telephone.h"

#include "theme/kovra_theme.h"
#include "ui/common/forms/form_icons.h"
#include "ui/common/forms/selecteur_pays.h"
#include "utils/digits.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

ChampTelephone::ChampTelephone(QWidget *parent)
    : ChampTelephone(Options{}, parent)
{
}

ChampTelephone::ChampTelephone(Options options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
    , pays_(paysParDefaut())
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);

    if (!options_.libelle.isEmpty()) {
        libelle_ = new QLabel(options_.libelle, this);
        colonne->addWidget(libelle_);
    }

    auto *ligne = new QHBoxLayout();
    ligne->setSpacing(6);
    boutonPays_ = new QToolButton(this);
    boutonPays_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    boutonPays_->setLayoutDirection(Qt::RightToLeft); // arrow after the text
    boutonPays_->setCursor(Qt::PointingHandCursor);
    boutonPays_->setAccessibleName(QStringLiteral("Choisir le pays"));
    boutonPays_->setMinimumHeight(40);
    ligne->addWidget(boutonPays_);

    saisie_ = new QLineEdit(this);
    saisie_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+ ]*")), saisie_));
    saisie_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    saisie_->installEventFilter(this);
    ligne->addWidget(saisie_, 1);
    colonne->addLayout(ligne);

    erreur_ = new QLabel(this);
    erreur_->setWordWrap(true);
    erreur_->hide();
    colonne->addWidget(erreur_);

    connect(boutonPays_, &QToolButton::clicked, this, &ChampTelephone::ouvrirSelecteur);
    connect(saisie_, &QLineEdit::textEdited, this, &ChampTelephone::surSaisie);
    connect(saisie_, &QLineEdit::returnPressed, this, [this] { Q_EMIT validee(valeur_); });

    appliquerCouleurs();
    majBouton();
    majAide();
}

void ChampTelephone::setValeur(const QString &valeur)
{
    if (valeur == derniere_ && valeur == valeur_)
        return;
    valeur_ = valeur;
    if (valeur != derniere_)
        lire(valeur);
}

QString ChampTelephone::national() const
{
    return saisie_->text();
}

void ChampTelephone::lire(const QString &valeur)
{
    const NumeroDecoupe d = decouperTelephone(valeur);
    pays_ = d.pays;
    saisie_->setText(d.national);
    derniere_ = valeur;
    majBouton();
    majAide();
}

void ChampTelephone::surSaisie()
{
    const QString t = saisie_->text().trimmed();
    const QString d = asciiDigits(t);
    const bool longAvecCode = d.startsWith(pays_.indicatif) && d.size() > pays_.maxChiffres;
    const bool plus = t.startsWith(QLatin1Char('+'));
    if (!plus && !d.startsWith(QStringLiteral("00")) && !longAvecCode) {
        publier();
        return;
    }
    if (longAvecCode && !plus) {
        saisie_->setText(sansZeroInitial(d.mid(pays_.indicatif.size()), pays_));
    } else {
        const NumeroDecoupe n = decouperTelephone(t);
        // A code still being typed ("+", "+3", "00") is left as it is until
        // it names a country, so that a number can be typed key by key.
        const qsizetype apresPrefixe = plus ? d.size() : d.size() - 2;
        if (n.national.size() >= apresPrefixe) {
            publier();
            return;
        }
        pays_ = n.pays;
        saisie_->setText(n.national);
        majBouton();
        majAide();
    }
    saisie_->setCursorPosition(int(saisie_->text().size()));
    publier();
}

void ChampTelephone::publier()
{
    modifie_ = true;
    const QString v = composerTelephone(pays_, saisie_->text(), options_.format);
    derniere_ = v;
    valeur_ = v;
    Q_EMIT valeurChangee(v);
}

void ChampTelephone::ouvrirSelecteur()
{
    if (!isEnabled() || selecteur_)
        return;
    selecteur_ = new SelecteurPays(pays_, this);
    selecteur_->setAttribute(Qt::WA_DeleteOnClose);
    connect(selecteur_, &QDialog::finished, this, [this](int) {
        const std::optional<Pays> choix = selecteur_ ? selecteur_->choix() : std::nullopt;
        selecteur_ = nullptr;
        if (choix)
            choisirPays(*choix);
    });
    selecteur_->open();
}

void ChampTelephone::choisirPays(const Pays &pays)
{
    pays_ = pays;
    majBouton();
    majAide();
    if (!saisie_->text().isEmpty())
        publier();
}

QString ChampTelephone::valider()
{
    QString message;
    if (!saisie_->text().trimmed().isEmpty()) {
        if (modifie_)
            message = erreurLongueur(pays_, saisie_->text());
        if (message.isEmpty() && options_.validator)
            message = options_.validator(valeur_);
    } else if (options_.requis) {
        message = kRequis;
    }
    erreur_->setText(message);
    erreur_->setVisible(!message.isEmpty());
    return message;
}

QString ChampTelephone::erreurAffichee() const
{
    return erreur_->isHidden() ? QString() : erreur_->text();
}

bool ChampTelephone::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == saisie_ && event->type() == QEvent::FocusOut)
        valider();
    return QWidget::eventFilter(watched, event);
}

void ChampTelephone::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (options_.autofocus && !saisie_->hasFocus())
        saisie_->setFocus();
}

void ChampTelephone::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        appliquerCouleurs();
}

void ChampTelephone::majBouton()
{
    boutonPays_->setText(pays_.drapeau() + QStringLiteral("  +") + pays_.indicatif);
    boutonPays_->setToolTip(pays_.nom);
}

void ChampTelephone::majAide()
{
    if (!options_.aide.isEmpty())
        saisie_->setPlaceholderText(options_.aide);
    else
        saisie_->setPlaceholderText(pays_.iso == paysParDefaut().iso ? kExempleRdCongo : kAideAutresPays);
}

void ChampTelephone::appliquerCouleurs()
{
    const ThemeColors &c = KovraTheme::current();
    boutonPays_->setIcon(formIcon(FormIcon::ChevronBas, 18, c.onSurfaceVariant));
    boutonPays_->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; color: %2; border: none;"
                                              " border-radius: 12px; padding: 6px 10px; font-weight: 600; }"
                                              "QToolButton:hover { background-color: %3; }"
                                              "QToolButton:disabled { color: %4; }")
                                   .arg(KovraTheme::css(c.inputFill), KovraTheme::css(c.onSurface),
                                        KovraTheme::css(c.inputFill.darker(108)),
                                        KovraTheme::css(c.onSurfaceVariant)));
    erreur_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(KovraTheme::css(c.error)));
    if (libelle_)
        libelle_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(KovraTheme::css(c.onSurfaceVariant)));
}

} // namespace kovra
