#include "platform/plugins/audio/enregistreur_vocal.h"

#include "utils/log.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QDir>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <qcorosignal.h>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("VOCAL");

class EnregistreurQt final : public EnregistreurVocal
{
public:
    EnregistreurQt()
    {
        session_.setRecorder(&recorder_);
        QMediaFormat format(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_.setMediaFormat(format);
        recorder_.setAudioBitRate(128000);
        recorder_.setAudioSampleRate(44100);
        recorder_.setAudioChannelCount(2);
        recorder_.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        QObject::connect(&recorder_, &QMediaRecorder::errorOccurred, this,
                         [this](QMediaRecorder::Error, const QString &texte) {
                             log::failure(kTag, QStringLiteral("enregistrement"), texte);
                             if (enCours_) {
                                 enCours_ = false;
                                 Q_EMIT interrompu(texte);
                             }
                         });
    }

    bool microPresent() const override { return !QMediaDevices::defaultAudioInput().isNull(); }
    bool autorise() const override { return true; }

    bool demarrer(const QString &chemin) override
    {
        const QAudioDevice micro = QMediaDevices::defaultAudioInput();
        if (micro.isNull())
            return false;
        entree_ = std::make_unique<QAudioInput>(micro);
        session_.setAudioInput(entree_.get());
        recorder_.setOutputLocation(QUrl::fromLocalFile(chemin));
        chemin_ = chemin;
        recorder_.record();
        enCours_ = recorder_.error() == QMediaRecorder::NoError;
        return enCours_;
    }

    QCoro::Task<std::optional<QString>> arreter() override
    {
        QPointer<EnregistreurQt> moi(this);
        const QString chemin = chemin_;
        if (recorder_.recorderState() != QMediaRecorder::StoppedState) {
            recorder_.stop();
            // The container is finished only once the recorder says it stopped.
            while (moi && recorder_.recorderState() != QMediaRecorder::StoppedState)
                co_await qCoro(&recorder_, &QMediaRecorder::recorderStateChanged);
        }
        if (!moi)
            co_return std::nullopt;
        enCours_ = false;
        const QString ecrit = recorder_.actualLocation().toLocalFile();
        const QString fichier = ecrit.isEmpty() ? chemin : ecrit;
        if (fichier.isEmpty() || !QFileInfo(fichier).isFile())
            co_return std::nullopt;
        co_return fichier;
    }

    bool enregistre() const override { return enCours_; }

private:
    QMediaCaptureSession session_;
    QMediaRecorder recorder_;
    std::unique_ptr<QAudioInput> entree_;
    QString chemin_;
    bool enCours_ = false;
};

} // namespace

std::unique_ptr<EnregistreurVocal> creerEnregistreurVocal()
{
    return std::make_unique<EnregistreurQt>();
}

QString cheminNouveauVocal(qint64 maintenantMs)
{
    return QDir::tempPath() + QStringLiteral("/kovra_") + QString::number(maintenantMs) + QStringLiteral(".m4a");
}

} // namespace kovra
