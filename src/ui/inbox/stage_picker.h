#pragma once
// The sales stage sheet: where a customer file stands in the workspace's
// pipeline (one of its stages, or "Hors pipeline"), with an optional
// observation and, for a lost stage, the reason of the loss. The sheet only
// gathers the choice and hands it to its caller's callback, then closes;
// storing it and declaring a won stage to the CRM belong to the caller.
//
//   StagePicker::show(this, contact.contactName, contact.stage,
//                     [](ChoixEtape c) { ... }, tenantId, contact.stageNote);
//
// For the two usual callers there are ready forms that also store the
// choice: ouvrirPourConversation (the conversation menu: through
// ChatController::setStage, which pushes a won stage to the CRM) and
// ouvrirPourSelection (the list's bulk action: CollaborationRepository
// bulkStage, then the CRM for a won stage); a failure to store is shown in
// the root error dialog.
#include "data/stage_repository.h"
#include "utils/subscription.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedLayout;

namespace kovra {

class ChatController;
class KovraSheet;

struct ChoixEtape
{
    std::optional<QString> stage; // none: out of the pipeline
    std::optional<QString> lostReason;
    bool won = false;
    QString note; // trimmed
};

// What the ready forms use; empty members are taken from the session.
struct ServicesEtape
{
    QString tenantId;
    QPointer<ChatController> chat;
};

class StagePicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNoteMax = 300;
    static inline const QString kPhraseGagnee = QStringLiteral("Déclare la conversion : la fiche CRM passe en Client");

    // Opens the sheet (no close cross, scroll-controlled); null without a window.
    static KovraSheet *show(QWidget *contexte, const QString &label, std::optional<QString> currentStage,
                            std::function<void(ChoixEtape)> onPicked, const QString &tenantId,
                            std::optional<QString> currentNote = std::nullopt);

    static KovraSheet *ouvrirPourConversation(QWidget *contexte, const QString &conversationId,
                                              ServicesEtape services = {});
    static KovraSheet *ouvrirPourSelection(QWidget *contexte, const QStringList &conversationIds,
                                           ServicesEtape services = {});

    StagePicker(QString label, std::optional<QString> currentStage, std::function<void(ChoixEtape)> onPicked,
                QString tenantId, std::optional<QString> currentNote, QWidget *parent = nullptr);

    // The subtitle of a stage's row (description, then the won sentence).
    static QString sousTitre(const SaleStage &etape);

    QListWidget *liste() const { return liste_; }
    QLineEdit *observation() const { return note_; }
    bool enChargement() const;
    // Chooses the row (0: "Hors pipeline"), as a click does.
    void choisirLigne(int row);
    // Tests: the reasons' dialog, opened over the sheet on a lost stage.
    QWidget *dialogueRaisons() const { return raisons_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void surEtapes(QList<SaleStage> etapes);
    void appliquer(std::optional<SaleStage> etape, std::optional<QString> raison);
    void demanderRaison(const SaleStage &etape);

    std::optional<QString> courante_;
    std::function<void(ChoixEtape)> onPicked_;
    StageRepository depot_;
    QList<SaleStage> etapes_;
    QStringList raisonsRecues_;
    bool raisonsConnues_ = false;
    Subscription fluxEtapes_;
    Subscription fluxRaisons_;
    QLineEdit *note_ = nullptr;
    QListWidget *liste_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QPointer<QWidget> raisons_;
    bool fini_ = false;
};

} // namespace kovra
