#pragma once
// The sheet that records a voice message for the automatic messages' form
// and gives it back whole: "Démarrer" asks for the microphone and records
// into the temporary folder (AAC-LC .m4a), the elapsed time moves by one
// second per tick, "Terminer" stops and reads the file, "Annuler" or the
// close cross give nothing. The sheet is not dismissed by a tap outside or a
// drag; closing it in any way stops the ticks and releases the microphone.
// It sets no maximum length: callers check the size of what they receive.
#include "platform/plugins/audio/enregistreur_vocal.h"
#include "utils/subscription.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kovra {

class Horloge;
class IndicateurProgression;
class KovraSheet;

struct RecordedAudio
{
    QByteArray octets;
    qint64 dureeMs = 0;
    QString mimeType = QStringLiteral("audio/mp4");
};

struct ServicesEnregistreur
{
    std::function<std::unique_ptr<EnregistreurVocal>()> enregistreur;
    // The clock of the ticks and of the file's name (the system's when null).
    Horloge *horloge = nullptr;

    ServicesEnregistreur completes() const;
};

class AudioRecorderSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitre = QStringLiteral("Enregistrer un message vocal");
    static inline const QString kMicroRefuse = QStringLiteral("Accès au micro refusé.");

    // None when cancelled or closed.
    static QCoro::Task<std::optional<RecordedAudio>> record(QWidget *contexte, ServicesEnregistreur services = {});

    AudioRecorderSheet(KovraSheet *sheet, std::shared_ptr<std::optional<RecordedAudio>> resultat,
                       ServicesEnregistreur services, QWidget *parent = nullptr);
    ~AudioRecorderSheet() override;

    bool enregistre() const { return enregistre_; }
    bool occupe() const { return occupe_; }
    qint64 ecouleSecondes() const { return ecoule_; }
    const std::optional<QString> &chemin() const { return chemin_; }
    QLabel *temps() const { return temps_; }
    QPushButton *boutonAnnuler() const { return annuler_; }
    QPushButton *boutonPrincipal() const { return principal_; }
    // Whether a microphone was made (none before "Démarrer").
    bool microOuvert() const { return micro_ != nullptr; }

    void demarrer();
    QCoro::Task<void> terminer();
    void annuler();

    // "adwelcome_<ms since 1970>.m4a" in the temporary folder.
    static QString cheminPour(qint64 maintenantMs);

Q_SIGNALS:
    void etatChange();

private:
    void armer();
    void actualiser();

    KovraSheet *sheet_;
    std::shared_ptr<std::optional<RecordedAudio>> resultat_;
    ServicesEnregistreur services_;
    std::unique_ptr<EnregistreurVocal> micro_;
    std::optional<QString> chemin_;
    qint64 ecoule_ = 0;
    bool enregistre_ = false;
    bool occupe_ = false;
    Subscription tic_;

    QLabel *icone_ = nullptr;
    QLabel *temps_ = nullptr;
    QPushButton *annuler_ = nullptr;
    QPushButton *principal_ = nullptr;
};

} // namespace kovra
