#include "ui/conversation/actions/feuille_signalement.h"

#include "theme/kovra_theme.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/feuilles/corps_glissant.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

const QStringList &FeuilleSignalement::motifs()
{
    static const QStringList k{QStringLiteral("Contenu choquant ou violent"), QStringLiteral("Harcèlement ou insultes"),
                               QStringLiteral("Arnaque ou tentative de fraude"),
                               QStringLiteral("Contenu à caractère sexuel"),
                               QStringLiteral("Publicité non sollicitée (spam)"), QStringLiteral("Autre")};
    return k;
}

namespace {

Signalement signalementDe(const QVariantMap &m)
{
    Signalement s;
    s.bloquer = m.value(QStringLiteral("bloquer")).toBool();
    s.motif = m.value(QStringLiteral("motif")).toString();
    s.note = m.value(QStringLiteral("note")).toString();
    return s;
}

} // namespace

QCoro::Task<std::optional<Signalement>> FeuilleSignalement::show(QPointer<QWidget> contexte, QString contactName)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(
        contexte.data(),
        [contactName](KovraSheet &sheet) {
            // A body of 72 % of the window, dragged between 45 % and 95 %;
            // the form scrolls inside it, the two buttons stay in view.
            auto *corps = new CorpsGlissant(0.72, 0.45, 0.95);
            auto *contenu = new QWidget;
            contenu->setObjectName(QStringLiteral("feuilleSignalement"));
            auto *v = new QVBoxLayout(contenu);
            v->setContentsMargins(20, 0, 20, 8);
            v->setSpacing(8);
            auto *titre = new QLabel(QStringLiteral("Signaler ") + contactName);
            titre->setObjectName(QStringLiteral("titreSignalement"));
            titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
            auto *icone = new QLabel;
            icone->setPixmap(Icones::pixmap(QStringLiteral("flag"), 22, KovraTheme::kDefaultBrand, contenu->devicePixelRatioF()));
            auto *tete = new QHBoxLayout;
            tete->addWidget(icone);
            tete->addWidget(titre, 1);
            v->addLayout(tete);
            v->addWidget(texteIndice(QStringLiteral("Votre administrateur recevra ce signalement avec la conversation. "
                                                    "Rien n'est supprimé.")));
            auto *legende = new QLabel(QStringLiteral("Motif"));
            legende->setStyleSheet(QStringLiteral("font-weight: 600;"));
            v->addWidget(legende);
            auto *groupe = new QButtonGroup(contenu);
            for (int i = 0; i < motifs().size(); ++i) {
                auto *b = new QRadioButton(motifs()[i]);
                b->setObjectName(QStringLiteral("motif%1").arg(i));
                groupe->addButton(b, i);
                v->addWidget(b);
            }
            auto *precision = new ChampTexteLong(QStringLiteral("Précision (facultatif)"),
                                                 QStringLiteral("Ce qui s'est passé, en une phrase"), 2, 3, 500);
            precision->setObjectName(QStringLiteral("precision"));
            v->addWidget(precision);
            // The switch row: its title and subtitle, the box at the right.
            auto *rangee = new QHBoxLayout;
            auto *textes = new QVBoxLayout;
            textes->setSpacing(2);
            auto *titreBloquer = new QLabel(QStringLiteral("Bloquer aussi ce contact"));
            titreBloquer->setStyleSheet(QStringLiteral("font-weight: 600;"));
            textes->addWidget(titreBloquer);
            textes->addWidget(texteIndice(QStringLiteral("Il quitte votre boîte de réception et ne peut plus vous alerter")));
            rangee->addLayout(textes, 1);
            auto *bloquer = new QCheckBox;
            bloquer->setObjectName(QStringLiteral("bloquerAussi"));
            bloquer->setAccessibleName(QStringLiteral("Bloquer aussi ce contact"));
            bloquer->setChecked(true);
            titreBloquer->setBuddy(bloquer);
            rangee->addWidget(bloquer, 0, Qt::AlignVCenter);
            v->addLayout(rangee);
            v->addStretch(1);
            corps->colonne()->addWidget(zoneDefilanteDeFeuille(contenu), 1);
            auto *pied = new QVBoxLayout;
            pied->setContentsMargins(20, 6, 20, 12);
            pied->setSpacing(4);
            auto *envoyer = boutonRouge(QStringLiteral("Envoyer le signalement"));
            envoyer->setObjectName(QStringLiteral("envoyerSignalement"));
            envoyer->setIcon(Icones::icone(QStringLiteral("send"), Qt::white));
            envoyer->setEnabled(false);
            envoyer->setMinimumHeight(44);
            pied->addWidget(envoyer);
            auto *annuler = new QPushButton(QStringLiteral("Annuler"));
            annuler->setObjectName(QStringLiteral("annulerSignalement"));
            annuler->setProperty("kovraRole", QStringLiteral("text"));
            pied->addWidget(annuler, 0, Qt::AlignHCenter);
            corps->colonne()->addLayout(pied);
            QObject::connect(groupe, &QButtonGroup::idClicked, envoyer, [envoyer] { envoyer->setEnabled(true); });
            QObject::connect(annuler, &QPushButton::clicked, &sheet, [&sheet] { sheet.fermer(); });
            QObject::connect(envoyer, &QPushButton::clicked, &sheet, [&sheet, groupe, precision, bloquer] {
                if (groupe->checkedId() < 0)
                    return;
                sheet.fermer(QVariantMap{{QStringLiteral("bloquer"), bloquer->isChecked()},
                                         {QStringLiteral("motif"), motifs().value(groupe->checkedId())},
                                         {QStringLiteral("note"), precision->texte().trimmed()}});
            });
            return corps->enveloppe();
        },
        options);
    const std::optional<QVariant> r = co_await std::move(feuille);
    if (!r)
        co_return std::nullopt;
    co_return signalementDe(r->toMap());
}

} // namespace kovra
