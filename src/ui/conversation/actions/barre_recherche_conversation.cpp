#include "ui/conversation/actions/barre_recherche_conversation.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace kovra {

// ---------------------------------------------------------------- PorteeRecherche

void PorteeRecherche::basculer()
{
    ouverte_ = !ouverte_;
    if (!ouverte_) {
        requete_.clear();
        index_ = 0;
    }
    Q_EMIT changed();
}

void PorteeRecherche::fermer()
{
    ouverte_ = false;
    requete_.clear();
    index_ = 0;
    Q_EMIT changed();
}

void PorteeRecherche::setRequete(const QString &requete)
{
    requete_ = requete;
    index_ = 0;
    Q_EMIT changed();
}

void PorteeRecherche::setIndex(int index, int total)
{
    index_ = std::clamp(index, 0, std::max(0, total - 1));
    Q_EMIT changed();
}

QStringList PorteeRecherche::correspondances(const QList<Message> &messages, const QString &requete)
{
    const QString q = requete.trimmed().toLower();
    QStringList out;
    if (q.isEmpty())
        return out;
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->type == MessageType::text && it->text.toLower().contains(q))
            out.append(it->id);
    return out;
}

// ---------------------------------------------------------------- The strip

namespace {

QToolButton *bouton(const QString &objet, const QString &icone, const QString &infobulle)
{
    auto *b = new QToolButton;
    b->setObjectName(objet);
    b->setProperty("icone", icone);
    b->setToolTip(infobulle);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    return b;
}

} // namespace

BarreRechercheConversation::BarreRechercheConversation(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("barreRechercheConversation"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHauteur);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(10, 0, 4, 0);
    h->setSpacing(4);
    auto *loupe = new QLabel;
    loupe->setObjectName(QStringLiteral("loupe"));
    h->addWidget(loupe);
    champ_ = new QLineEdit;
    champ_->setObjectName(QStringLiteral("champRecherche"));
    champ_->setPlaceholderText(QStringLiteral("Rechercher dans la discussion"));
    champ_->setFrame(false);
    champ_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    h->addWidget(champ_, 1);
    compteur_ = new QLabel;
    compteur_->setObjectName(QStringLiteral("compteurRecherche"));
    h->addWidget(compteur_);
    ancienne_ = bouton(QStringLiteral("plusAncienne"), QStringLiteral("keyboard_arrow_up"),
                       QStringLiteral("Occurrence plus ancienne"));
    recente_ = bouton(QStringLiteral("plusRecente"), QStringLiteral("keyboard_arrow_down"),
                      QStringLiteral("Occurrence plus récente"));
    fermer_ = bouton(QStringLiteral("fermerRecherche"), QStringLiteral("close"), QStringLiteral("Fermer la recherche"));
    h->addWidget(ancienne_);
    h->addWidget(recente_);
    h->addWidget(fermer_);
    connect(champ_, &QLineEdit::textChanged, this, [this](const QString &t) {
        appliquer();
        Q_EMIT texteChange(t);
    });
    connect(ancienne_, &QToolButton::clicked, this, &BarreRechercheConversation::versPlusAncienne);
    connect(recente_, &QToolButton::clicked, this, &BarreRechercheConversation::versPlusRecente);
    connect(fermer_, &QToolButton::clicked, this, &BarreRechercheConversation::fermee);
    appliquerCouleurs();
    appliquer();
}

void BarreRechercheConversation::setPosition(int position, int total)
{
    position_ = position;
    total_ = total;
    appliquer();
}

void BarreRechercheConversation::appliquer()
{
    const bool requete = !champ_->text().trimmed().isEmpty();
    compteur_->setVisible(requete);
    compteur_->setText(QStringLiteral("%1/%2").arg(total_ == 0 ? 0 : position_).arg(total_));
    ancienne_->setEnabled(total_ > 0 && position_ < total_);
    recente_->setEnabled(total_ > 0 && position_ > 1);
}

void BarreRechercheConversation::appliquerCouleurs()
{
    const ThemeColors &c = KovraTheme::current();
    const bool sombre = c.surface.lightness() < 128;
    setStyleSheet(QStringLiteral("QWidget#barreRechercheConversation { background: %1; border-bottom: 1px solid %2; }")
                      .arg(KovraTheme::css(sombre ? c.surface : QColor(Qt::white)), KovraTheme::css(c.divider)));
    const QColor teinte = c.onSurfaceVariant;
    findChild<QLabel *>(QStringLiteral("loupe"))->setPixmap(Icones::pixmap(QStringLiteral("search"), 20, teinte, devicePixelRatioF()));
    for (QToolButton *b : {ancienne_, recente_, fermer_})
        b->setIcon(Icones::icone(b->property("icone").toString(), teinte));
    compteur_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(teinte)));
}

void BarreRechercheConversation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, champ_, [c = champ_] { c->setFocus(); });
}

void BarreRechercheConversation::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !enCouleurs_) {
        enCouleurs_ = true;
        appliquerCouleurs();
        enCouleurs_ = false;
    }
}

} // namespace kovra
