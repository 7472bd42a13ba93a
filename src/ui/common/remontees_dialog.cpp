#include "ui/common/remontees_dialog.h"

#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/icones.h"
#include "ui/common/typo.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace kovra {

QDialog *RemonteesDialog::ouvrir(QWidget *parent, std::function<void(std::optional<Remontees>)> reponse)
{
    if (!parent)
        return nullptr;
    const ThemeColors &theme = KovraTheme::current();
    auto *dialogue = new QDialog(parent->window());
    dialogue->setObjectName(QStringLiteral("dialogueRemontees"));
    dialogue->setWindowTitle(QStringLiteral("Avant de générer votre rapport"));
    dialogue->setWindowModality(Qt::ApplicationModal);
    dialogue->setFixedWidth(kLargeur);

    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(12);
    auto *titre = new QLabel(QStringLiteral("Avant de générer votre rapport"), dialogue);
    titre->setObjectName(QStringLiteral("titreRemontees"));
    titre->setFont(policeDeTaille(titre->font(), 20, QFont::DemiBold));
    titre->setWordWrap(true);
    colonne->addWidget(titre);

    auto *zone = new QScrollArea(dialogue);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *corps = new QWidget(zone);
    auto *champs = new QVBoxLayout(corps);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(0);
    auto *note = new QLabel(QStringLiteral("Facultatif. Ce que vous écrivez figure dans votre rapport et est transmis "
                                           "à la direction, qui vous répondra."),
                            corps);
    note->setObjectName(QStringLiteral("noteRemontees"));
    note->setWordWrap(true);
    note->setFont(policeDeTaille(note->font(), 12.5));
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, theme.onSurfaceVariant);
    note->setPalette(pal);
    champs->addWidget(note);
    champs->addSpacing(12);
    auto *difficultes = new ChampTexteLong(QStringLiteral("Difficultés rencontrées"),
                                           QStringLiteral("Ce qui vous a gêné ou bloqué sur la période"), 3, 6,
                                           kMaxCaracteres, corps);
    difficultes->setObjectName(QStringLiteral("difficultes"));
    champs->addWidget(difficultes);
    champs->addSpacing(8);
    auto *suggestions = new ChampTexteLong(QStringLiteral("Suggestions"),
                                           QStringLiteral("Ce que vous proposeriez d'améliorer"), 3, 6,
                                           kMaxCaracteres, corps);
    suggestions->setObjectName(QStringLiteral("suggestions"));
    champs->addWidget(suggestions);
    champs->addStretch(1);
    zone->setWidget(corps);
    zone->setMinimumHeight(std::min(corps->sizeHint().height(), 420));
    colonne->addWidget(zone, 1);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), dialogue);
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    annuler->setAutoDefault(false);
    boutons->addWidget(annuler);
    auto *generer = new QPushButton(QStringLiteral("Générer"), dialogue);
    generer->setObjectName(QStringLiteral("generer"));
    generer->setIcon(Icones::icone(QStringLiteral("picture_as_pdf"), theme.onPrimary));
    generer->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                          " border-radius: 18px; min-height: 36px; padding: 0px 18px;"
                                          " font-weight: 600; }")
                               .arg(KovraTheme::css(theme.primary), KovraTheme::css(theme.onPrimary)));
    generer->setAutoDefault(false);
    boutons->addWidget(generer);
    colonne->addLayout(boutons);

    // Whatever closes the dialog answers once: "Générer" with both texts,
    // anything else (Annuler, Escape, the window's close) with nothing.
    auto resultat = std::make_shared<std::optional<Remontees>>();
    QObject::connect(generer, &QPushButton::clicked, dialogue, [=] {
        *resultat = Remontees{difficultes->texte().trimmed(), suggestions->texte().trimmed()};
        dialogue->accept();
    });
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    QObject::connect(dialogue, &QDialog::finished, dialogue, [=] {
        if (reponse)
            reponse(*resultat);
        // The editors go with the dialog, after the frame in which it closes.
        dialogue->deleteLater();
    });
    dialogue->open();
    difficultes->editeur()->setFocus();
    return dialogue;
}

QCoro::Task<std::optional<Remontees>> demanderRemontees(QPointer<QWidget> contexte)
{
    QWidget *hote = contexte ? contexte.data() : Navigateur::racine();
    auto reponse = std::make_shared<std::optional<Remontees>>();
    QDialog *dialogue = RemonteesDialog::ouvrir(hote, [reponse](std::optional<Remontees> r) { *reponse = std::move(r); });
    // A dialog torn down with its window answers "nothing".
    co_await attendreFermeture(dialogue);
    co_return *reponse;
}

} // namespace kovra

