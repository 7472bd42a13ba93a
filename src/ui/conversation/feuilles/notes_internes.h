#pragma once
// The internal notes of one conversation: short texts the staff leave each
// other about the customer, never sent to him. The sheet follows the notes
// live (newest first, through `CollaborationRepository`), so additions and
// deletions made on another device show at once; the signed-in user adds
// notes under his name, and deletes his own (an administrator, any).
//
// The conversation menu's "notes" entry opens it with `ouvrirPourLaSession`
// (the signed-in user of the session) or `show`/`ouvrir` with the author
// given. A note is written on the device first and goes up with the link:
// saving offline does not hold the sheet.
#include "data/collaboration_repository.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace kovra {

class Horloge;
class IndicateurProgression;
class KovraSheet;

namespace backend {
class Firestore;
}

struct OptionsNotes
{
    // The signed-in user is an administrator; none: read from the session.
    std::optional<bool> estAdmin;
    // "Now" of the stamps; the system's clock when null.
    Horloge *horloge = nullptr;
    // The database; the application's when null.
    backend::Firestore *firestore = nullptr;
};

// The notes as the list shows them.
class ModeleNotes : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { RoleTexte = Qt::UserRole + 1, RoleSignature, RoleSupprimable, RoleId };

    ModeleNotes(QString uid, bool estAdmin, Horloge &horloge, QObject *parent = nullptr);

    void setNotes(QList<InternalNote> notes);
    const QList<InternalNote> &notes() const { return notes_; }
    // The author's own notes, and every note for an administrator.
    bool supprimable(const InternalNote &n) const { return estAdmin_ || n.authorUid == uid_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QString uid_;
    bool estAdmin_;
    Horloge &horloge_;
    QList<InternalNote> notes_;
};

// One note: an orange bar, the text, "author · stamp" and the bin of a note
// the user may delete.
class DelegueNote : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit DelegueNote(QListView *vue);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Where the bin of a row drawn in `rect` stands.
    static QRect zoneCorbeille(const QRect &rect);

Q_SIGNALS:
    void supprimer(const QString &noteId);

private:
    int largeurTexte() const;

    QListView *vue_;
};

class InternalNotesSheet : public QWidget
{
    Q_OBJECT
public:
    InternalNotesSheet(QString authorName, QString authorUid, QString conversationId, QString tenantId,
                       OptionsNotes options = {}, QWidget *parent = nullptr);
    ~InternalNotesSheet() override;

    // Opens the sheet over the window of `contexte`; null when it cannot
    // open (no window, no workspace or no conversation).
    static KovraSheet *ouvrir(QWidget *contexte, QString authorName, QString authorUid, QString conversationId,
                              QString tenantId, OptionsNotes options = {});
    // The same, ended when the sheet closes.
    static QCoro::Task<void> show(QWidget *contexte, QString authorName, QString authorUid, QString conversationId,
                                  QString tenantId, OptionsNotes options = {});
    // With the session's signed-in user as author; nothing without one.
    static KovraSheet *ouvrirPourLaSession(QWidget *contexte, QString conversationId);

    // What the send button does.
    QCoro::Task<void> ajouter();
    void supprimer(const QString &noteId);

    bool enregistrement() const { return enregistrement_; }
    bool recu() const { return recu_; }
    const ModeleNotes &modele() const { return *modele_; }
    QPlainTextEdit *champ() const { return champ_; }
    QToolButton *boutonEnvoi() const { return envoi_; }
    QListView *liste() const { return liste_; }
    QWidget *vide() const { return vide_; }
    QWidget *attente() const { return attente_; }

Q_SIGNALS:
    // The notes shown or the saving state changed (tests wait on it).
    void etatChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actualiser();
    void ajusterHauteurChamp();

    CollaborationRepository depot_;
    QString auteur_;
    QString uid_;
    QString conversationId_;
    Horloge *horloge_;
    Subscription flux_;
    bool recu_ = false;
    bool enregistrement_ = false;

    ModeleNotes *modele_ = nullptr;
    QStackedWidget *pile_ = nullptr;
    QWidget *attente_ = nullptr;
    QWidget *vide_ = nullptr;
    QListView *liste_ = nullptr;
    QPlainTextEdit *champ_ = nullptr;
    QStackedWidget *pileEnvoi_ = nullptr;
    QToolButton *envoi_ = nullptr;
};

} // namespace kovra
