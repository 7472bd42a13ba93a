#include "ui/common/champ_texte_long.h"

#include "theme/kovra_theme.h"
#include "ui/common/typo.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kovra {

ChampTexteLong::ChampTexteLong(QString label, QString aide, int lignesMin, int lignesMax, int maxCaracteres,
                               QWidget *parent)
    : QWidget(parent), lignesMin_(std::max(1, lignesMin)), lignesMax_(std::max(lignesMin, lignesMax)),
      max_(std::max(0, maxCaracteres))
{
    const ThemeColors &theme = KovraTheme::current();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    auto *titre = new QLabel(label, this);
    titre->setObjectName(QStringLiteral("labelChamp"));
    titre->setFont(policeDeTaille(titre->font(), 13, QFont::DemiBold));
    colonne->addWidget(titre);
    editeur_ = new QPlainTextEdit(this);
    editeur_->setObjectName(QStringLiteral("editeurTexteLong"));
    editeur_->setPlaceholderText(aide);
    editeur_->setAccessibleName(label);
    editeur_->setTabChangesFocus(true);
    editeur_->setStyleSheet(QStringLiteral("QPlainTextEdit#editeurTexteLong { background-color: %1; color: %2;"
                                           " border: 1px solid %3; border-radius: 10px; padding: 6px 8px; }"
                                           "QPlainTextEdit#editeurTexteLong:focus { border: 2px solid %4; }")
                                .arg(KovraTheme::css(theme.inputFill), KovraTheme::css(theme.onSurface),
                                     KovraTheme::css(theme.outline), KovraTheme::css(theme.primary)));
    titre->setBuddy(editeur_);
    colonne->addWidget(editeur_);
    compteur_ = new QLabel(this);
    compteur_->setObjectName(QStringLiteral("compteurCaracteres"));
    compteur_->setAlignment(Qt::AlignRight);
    compteur_->setFont(policeDeTaille(compteur_->font(), 11.5));
    QPalette pal = compteur_->palette();
    pal.setColor(QPalette::WindowText, theme.onSurfaceVariant);
    compteur_->setPalette(pal);
    compteur_->setVisible(max_ > 0);
    colonne->addWidget(compteur_);
    connect(editeur_, &QPlainTextEdit::textChanged, this, &ChampTexteLong::surChangement);
    surChangement();
}

QString ChampTexteLong::texte() const
{
    return editeur_->toPlainText();
}

void ChampTexteLong::setTexte(const QString &texte)
{
    editeur_->setPlainText(texte);
}

void ChampTexteLong::surChangement()
{
    if (enCorrection_)
        return;
    if (max_ > 0) {
        const QString t = editeur_->toPlainText();
        if (t.size() > max_) {
            // What was typed or pasted beyond the maximum is dropped, where it went in.
            enCorrection_ = true;
            QTextCursor curseur = editeur_->textCursor();
            const int position = curseur.position();
            const int exces = int(t.size()) - max_;
            const int debut = std::max(0, position - exces);
            curseur.setPosition(debut);
            curseur.setPosition(std::min<int>(debut + exces, int(t.size())), QTextCursor::KeepAnchor);
            curseur.removeSelectedText();
            if (editeur_->toPlainText().size() > max_) {
                curseur.movePosition(QTextCursor::End);
                curseur.setPosition(max_, QTextCursor::KeepAnchor);
                curseur.removeSelectedText();
            }
            editeur_->setTextCursor(curseur);
            enCorrection_ = false;
        }
        compteur_->setText(QStringLiteral("%1 / %2").arg(editeur_->toPlainText().size()).arg(max_));
    }
    ajusterHauteur();
    Q_EMIT texteChange();
}

void ChampTexteLong::ajusterHauteur()
{
    const QFontMetrics fm(editeur_->font());
    const int lignes = std::clamp(int(editeur_->document()->size().height()), lignesMin_, lignesMax_);
    const QMargins m = editeur_->contentsMargins();
    const int cadre = 2 * editeur_->frameWidth() + m.top() + m.bottom() +
                      int(editeur_->document()->documentMargin() * 2);
    editeur_->setFixedHeight(lignes * fm.lineSpacing() + cadre + 12);
}

} // namespace kovra
