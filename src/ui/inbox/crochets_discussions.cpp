#include "ui/inbox/crochets_discussions.h"

#include "data/stage_repository.h"
#include "ui/common/ecran_a_venir.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/common/sheet_header.h"
#include "ui/home/home_shell_vues.h"
#include "ui/inbox/send_template_picker.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace kovra {

namespace {

void pousser(QWidget *contexte, QWidget *page)
{
    if (Navigateur *n = Navigateur::de(contexte))
        n->pousser(page);
    else
        delete page;
}

// The stand-in of the stage picker: the pipeline's stages and the way out
// of it, without reason or note.
SheetBuilder listeDesEtapes(QString sujet, QList<SaleStage> etapes)
{
    return [sujet = std::move(sujet), etapes = std::move(etapes)](KovraSheet &sheet) -> QWidget * {
        auto *contenu = new QWidget;
        auto *col = new QVBoxLayout(contenu);
        col->setContentsMargins(0, 0, 0, 12);
        col->addWidget(new SheetHeader(QStringLiteral("Étape de vente"), sujet));
        auto *liste = new QListWidget;
        liste->setObjectName(QStringLiteral("listeEtapes"));
        liste->setFrameShape(QFrame::NoFrame);
        liste->setStyleSheet(QStringLiteral("QListWidget#listeEtapes { padding: 0 12px; background: transparent; }"));
        auto *sortie = new QListWidgetItem(Icones::icone(QStringLiteral("block")), QStringLiteral("— Hors pipeline —"));
        sortie->setData(Qt::UserRole, QString());
        liste->addItem(sortie);
        for (int i = 0; i < etapes.size(); ++i) {
            const SaleStage &e = etapes.at(i);
            if (e.name.isEmpty())
                continue;
            auto *item = new QListWidgetItem(
                Icones::icone(e.isWon ? QStringLiteral("emoji_events") : QStringLiteral("timeline")), e.name);
            item->setData(Qt::UserRole, e.name);
            item->setData(Qt::UserRole + 1, e.isWon);
            liste->addItem(item);
        }
        liste->setMinimumHeight(std::min(liste->count() * 40 + 8, 420));
        QObject::connect(liste, &QListWidget::itemClicked, &sheet, [&sheet](QListWidgetItem *item) {
            sheet.fermer(QVariantList{item->data(Qt::UserRole), item->data(Qt::UserRole + 1).toBool()});
        });
        col->addWidget(liste);
        return contenu;
    };
}

QCoro::Task<std::optional<ChoixEtape>> choisirEtapeSimple(QPointer<QWidget> contexte, QString sujet, QString tenantId)
{
    QList<SaleStage> etapes;
    try {
        auto lecture = StageRepository(tenantId).fetch();
        etapes = co_await std::move(lecture);
    } catch (...) {
    }
    if (!contexte)
        co_return std::nullopt;
    SheetOptions options;
    options.closeButton = false;
    auto feuille = showKovraSheet(contexte, listeDesEtapes(std::move(sujet), std::move(etapes)), options);
    const std::optional<QVariant> valeur = co_await std::move(feuille);
    if (!valeur)
        co_return std::nullopt;
    const QVariantList v = valeur->toList();
    ChoixEtape choix;
    const QString nom = v.value(0).toString();
    if (!nom.isEmpty())
        choix.etape = nom;
    choix.gagnee = v.value(1).toBool();
    co_return choix;
}

} // namespace

CrochetsDiscussions CrochetsDiscussions::parDefaut()
{
    CrochetsDiscussions c;
    c.ecranConversation = [](const Conversation &conversation, const QDateTime &, bool pleinEcran,
                             std::function<void()> retour) {
        const bool fleche = pleinEcran && bool(retour);
        return kovra::ecranConversation(conversation.id, conversation.contactName, fleche, std::move(retour));
    };
    c.fileDesRelances = [](QWidget *contexte, OuvrirConversation) {
        pousser(contexte, new EcranAVenir(QStringLiteral("Relances"), QStringLiteral("Files de travail, relances et rappels"),
                                          true));
    };
    c.choisirEtape = choisirEtapeSimple;
    c.repertoireClients = [](QWidget *contexte, QString, QString titre, bool, OuvrirConversation) {
        pousser(contexte, new EcranAVenir(titre, QStringLiteral("Fiche client et répertoire des contacts"), true));
    };
    c.envoyerModele = envoyerModeleMinimal;
    return c;
}

CrochetsDiscussions &CrochetsDiscussions::instance()
{
    static CrochetsDiscussions crochets = parDefaut();
    return crochets;
}

} // namespace kovra
