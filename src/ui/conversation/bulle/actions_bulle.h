#pragma once
// What a click on a painted bubble does (MessageBubble::cibleEn says what it
// hit): open the photo or the video page, play a voice note, open or save a
// document (one at a time per tile, the tile turning busy), the contact
// card's "Discuter", "Appeler" and "Enregistrer", the position card's map
// links and client pin, "Rappeler" on a missed call. The quoted block and the
// sending progress's buttons are the thread's.
//
// Everything the actions reach outside goes through `ServicesBulle`, whose
// empty members take the application's own (`completes`); tests give theirs.
#include "data/contact_repository.h"
#include "models/message.h"
#include "ui/conversation/bulle/message_bubble.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

namespace kovra {

class FileCache;
class RessourcesBulles;
struct BarreMessage;

struct ServicesBulle
{
    // The media cache (the process's when null).
    FileCache *cache = nullptr;
    // An address or local file opened by the system; false when nothing opened it.
    std::function<bool(const QUrl &)> ouvrirLien;
    std::function<void(QWidget *vue, QString url)> ouvrirImage;
    std::function<void(QWidget *vue, QString url)> ouvrirVideo;
    // The in-app viewer of PDF files; false when it could not open the file.
    std::function<bool(QWidget *vue, QString chemin, QString nom, QString typeMime)> ouvrirPdf;
    // Saves a shared contact as a client (queued when offline).
    std::function<QCoro::Task<void>(QString telephone, FicheClient fiche)> enregistrerClient;
    // Asks the home shell to open the conversation of these digits.
    std::function<void(QString conversationId)> ouvrirConversation;
    // The "emplacementPoser" server function.
    std::function<QCoro::Task<void>(QVariantMap donnees)> poserPosition;
    // The field map centred on the position.
    std::function<void(QWidget *vue, PositionPartagee position)> ouvrirDansKovra;
    // Calls the customer of the conversation back.
    std::function<void(QWidget *vue, QString conversationId)> rappeler;
    std::function<void(QWidget *vue, const BarreMessage &)> annoncer;
    std::function<QCoro::Task<void>(QPointer<QWidget> vue, QString texte, QString titre)> erreur;
    std::function<QCoro::Task<void>(QString texte)> erreurRacine;

    ServicesBulle completes() const;
};

// A document opens in the in-app viewer: "application/pdf", or a name
// ending in ".pdf" in any case.
bool estPdf(const QString &nom, const std::optional<QString> &typeMime);
// The name the viewer shows: the name when it ends in ".pdf", else with ".pdf" added.
QString nomPdf(const QString &nom);
// The name a document is offered for saving under.
QString nomEnregistrementDocument(const Message &m);

// Carries out the click on `cible` of the message's bubble; `point` is where
// it hit (row coordinates), for the voice note's bar.
QCoro::Task<void> agirSurBulle(QPointer<QWidget> vue, QPointer<RessourcesBulles> ressources, Message message,
                               CibleBulle cible, QPoint point, ServicesBulle services);

// The card's save: the digits saved, none when it could not be.
QCoro::Task<std::optional<QString>> enregistrerContactPartage(QPointer<QWidget> vue, ContactPartage contact,
                                                              bool silencieux, ServicesBulle services);
QCoro::Task<void> ouvrirDocument(QPointer<QWidget> vue, QPointer<RessourcesBulles> ressources, Message message,
                                 ServicesBulle services);
QCoro::Task<void> enregistrerDocument(QPointer<QWidget> vue, QPointer<RessourcesBulles> ressources, Message message,
                                      ServicesBulle services);

} // namespace kovra
