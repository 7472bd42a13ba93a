#include "ui/common/kovra_search_field.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kovra {

namespace {

// "àáâãäåçèéêëìíîïñòóôõöùúûüýÿœæ" -> "aaaaaaceeeeiiiinooooouuuuyyoa",
// indexed from U+00E0; "œ" (U+0153) and "æ" (U+00E6) handled apart.
constexpr char16_t kPlis[] = u"aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y";

inline char16_t plier(char16_t c)
{
    if (c < 0x00E0)
        return c;
    if (c <= 0x00FF) {
        if (c == 0x00E6)
            return u'a';
        const char16_t p = kPlis[c - 0x00E0];
        return p ? p : c;
    }
    if (c == 0x0153)
        return u'o';
    return c;
}

} // namespace

QString KovraSearchField::normalise(const QString &texte)
{
    QString resultat = texte.toLower();
    // Every folded character lies in the basic plane and outside the
    // surrogate range, so a surrogate pair passes through unchanged.
    char16_t *d = reinterpret_cast<char16_t *>(resultat.data());
    for (qsizetype i = 0, n = resultat.size(); i < n; ++i)
        d[i] = plier(d[i]);
    return resultat.trimmed();
}

bool KovraSearchField::correspondNormalisee(const QString &requete, const QStringList &textes)
{
    if (requete.isEmpty())
        return true;
    for (const QString &t : textes) {
        if (normalise(t).contains(requete))
            return true;
    }
    return false;
}

bool KovraSearchField::correspond(const QString &requete, const QStringList &textes)
{
    return correspondNormalisee(normalise(requete), textes);
}

KovraSearchField::KovraSearchField(std::function<void(const QString &)> onChanged, QString hint, QMargins marges,
                                   QString initial, QWidget *parent)
    : QWidget(parent), onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("kovraSearchField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(marges);
    ligne->setSpacing(0);
    champ_ = new QLineEdit(initial, this);
    champ_->setObjectName(QStringLiteral("champRecherche"));
    champ_->setPlaceholderText(hint);
    champ_->setAccessibleName(hint);
    champ_->setClearButtonEnabled(false);
    ligne->addWidget(champ_);

    effacer_ = new QToolButton(champ_);
    effacer_->setObjectName(QStringLiteral("effacerRecherche"));
    effacer_->setToolTip(QStringLiteral("Effacer"));
    effacer_->setAccessibleName(QStringLiteral("Effacer"));
    effacer_->setCursor(Qt::ArrowCursor);
    effacer_->setAutoRaise(true);
    effacer_->setIconSize(QSize(16, 16));
    effacer_->setFixedSize(26, 26);
    effacer_->setFocusPolicy(Qt::NoFocus);
    connect(effacer_, &QToolButton::clicked, this, &KovraSearchField::effacer);

    connect(champ_, &QLineEdit::textChanged, this, &KovraSearchField::surChangement);
    connect(champ_, &QLineEdit::returnPressed, this, [this] { Q_EMIT rechercheLancee(champ_->text()); });
    champ_->installEventFilter(this);
    appliquerCouleurs();
    effacer_->setVisible(!initial.isEmpty());
}

void KovraSearchField::appliquerCouleurs()
{
    const ThemeColors &theme = KovraTheme::current();
    const auto actions = champ_->actions();
    for (QAction *a : actions)
        champ_->removeAction(a);
    champ_->addAction(Icones::icone(QStringLiteral("search"), theme.onSurfaceVariant), QLineEdit::LeadingPosition);
    effacer_->setIcon(Icones::icone(QStringLiteral("close"), theme.onSurfaceVariant));
    // A dense outlined box; the clear button sits inside its right end.
    champ_->setStyleSheet(QStringLiteral("QLineEdit#champRecherche { background-color: %1; color: %2;"
                                         " border: 1px solid %3; border-radius: 10px;"
                                         " padding: 6px 30px 6px 4px; }"
                                         "QLineEdit#champRecherche:focus { border: 2px solid %4;"
                                         " padding: 5px 29px 5px 3px; }")
                              .arg(KovraTheme::css(theme.inputFill), KovraTheme::css(theme.onSurface),
                                   KovraTheme::css(theme.outline), KovraTheme::css(theme.primary)));
}

void KovraSearchField::placerEffacer()
{
    effacer_->move(champ_->width() - effacer_->width() - 4, (champ_->height() - effacer_->height()) / 2);
}

bool KovraSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == champ_ && event->type() == QEvent::Resize)
        placerEffacer();
    return QWidget::eventFilter(watched, event);
}

void KovraSearchField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        appliquerCouleurs();
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        updateGeometry();
}

void KovraSearchField::surChangement(const QString &texte)
{
    effacer_->setVisible(!texte.isEmpty());
    placerEffacer();
    if (onChanged_)
        onChanged_(texte);
    Q_EMIT texteChange(texte);
}

QString KovraSearchField::texte() const
{
    return champ_->text();
}

void KovraSearchField::setTexte(const QString &texte)
{
    champ_->setText(texte);
}

void KovraSearchField::effacer()
{
    if (champ_->text().isEmpty())
        return;
    champ_->clear();
    champ_->setFocus();
}

} // namespace kovra
