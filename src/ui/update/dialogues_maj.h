#pragma once
// The dialogs of the update flow: the confirmation before the download, the
// confirmation after an update, and the two warnings of a copy installed from
// an application store. DialoguesMaj hands them to the update service,
// opened on the window of the screen that asked, or on the main window for
// the confirmation after an update.
#include "services/update/app_update_service.h"

#include <QDialog>
#include <QPointer>
#include <functional>

namespace kovra {

// Each builder returns the dialog unopened; it accepts (true) or rejects.
QDialog *dialogueInstallation(QWidget *parent, const VersionDistante &version);
QDialog *dialogueApresMaj(QWidget *parent, const QString &version, const QString &build);
// `magasin` runs after the dialog closed through its "Play Store" button.
QDialog *dialogueVersionDirecte(QWidget *parent, const VersionDistante &version, std::function<void()> magasin);
QDialog *dialoguePassageHorsPlay(QWidget *parent, const VersionDistante &version, int enAttente,
                                 std::function<void()> magasin);

// Opens the dialog (modal to its window) and completes with true when it was
// accepted; closing it any other way, or its window going, gives false. The
// dialog is deleted afterwards.
QCoro::Task<bool> attendreDialogue(QDialog *dialogue);

class DialoguesMaj : public MajDialogues
{
public:
    // `racine`: the main window, for the confirmation after an update.
    explicit DialoguesMaj(QWidget *racine, AppUpdateService &service);

    QCoro::Task<bool> confirmerFermeture(QPointer<QObject> contexte, VersionDistante version) override;
    bool montrerApresMaj(const QString &version, const QString &build) override;
    QCoro::Task<bool> confirmerVersionDirecte(QPointer<QObject> contexte, VersionDistante version) override;
    QCoro::Task<bool> confirmerPassageHorsPlay(QPointer<QObject> contexte, VersionDistante version,
                                               int enAttente) override;

private:
    QWidget *parentDe(const QPointer<QObject> &contexte) const;

    QPointer<QWidget> racine_;
    AppUpdateService &service_;
};

// Installs the banner on `racine` and the dialogs in the service; both go
// with `racine`.
void installerInterfaceMaj(QWidget *racine, AppUpdateService &service);

} // namespace kovra
