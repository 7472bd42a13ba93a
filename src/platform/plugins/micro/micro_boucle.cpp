#include "platform/plugins/micro/micro_boucle.h"

#include <QCoroSignal>
#include <QAudioDevice>
#include <QAudioSource>
#include <QHostAddress>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <stdexcept>

namespace kovra {

namespace {

// The energy of 16-bit PCM samples: sum of squares (full scale 1) times the
// duration of one sample.
double energieDe(const QByteArray &pcm, int frequence)
{
    double somme = 0;
    const int n = int(pcm.size() / 2);
    for (int i = 0; i < n; ++i) {
        const double v = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        somme += v * v;
    }
    return frequence > 0 ? somme / frequence : 0;
}

// One measure, alive until its timer ends it.
class Mesure : public QObject
{
public:
    Mesure(const QAudioDevice &entree, QAudioFormat format, int dureeMs) : format_(format)
    {
        if (!recepteur_.bind(QHostAddress::LocalHost, 0) || !emetteur_.bind(QHostAddress::LocalHost, 0))
            throw std::runtime_error("boucle locale impossible à ouvrir");
        resultat_.boucle = QStringLiteral("UDP 127.0.0.1:%1 → 127.0.0.1:%2")
                               .arg(emetteur_.localPort())
                               .arg(recepteur_.localPort());
        source_ = std::make_unique<QAudioSource>(entree, format);
        connect(&recepteur_, &QUdpSocket::readyRead, this, [this] {
            while (recepteur_.hasPendingDatagrams()) {
                QByteArray d(int(recepteur_.pendingDatagramSize()), Qt::Uninitialized);
                recepteur_.readDatagram(d.data(), d.size());
                recu_ += energieDe(d, format_.sampleRate());
                recuQuelqueChose_ = true;
            }
        });
        appareil_ = source_->start();
        if (!appareil_ || source_->error() != QAudio::NoError)
            throw std::runtime_error("le microphone refuse de s'ouvrir");
        resultat_.pistes = 1;
        resultat_.activees = {true};
        connect(appareil_, &QIODevice::readyRead, this, [this] {
            const QByteArray pcm = appareil_->readAll();
            source_energie_ += energieDe(pcm, format_.sampleRate());
            for (qsizetype i = 0; i < pcm.size(); i += 4096) {
                const QByteArray morceau = pcm.mid(i, 4096);
                resultat_.octetsEnvoyes +=
                    qMax<qint64>(0, emetteur_.writeDatagram(morceau, QHostAddress::LocalHost, recepteur_.localPort()));
            }
        });
        fin_.setSingleShot(true);
        fin_.start(dureeMs);
    }

    QTimer fin_;

    MesureMicro terminer()
    {
        source_->stop();
        recepteur_.waitForReadyRead(50);
        if (resultat_.octetsEnvoyes > 0) {
            resultat_.energie = source_energie_;
            if (recuQuelqueChose_)
                resultat_.niveauRecu = recu_;
        }
        return resultat_;
    }

private:
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice *appareil_ = nullptr;
    QUdpSocket emetteur_;
    QUdpSocket recepteur_;
    MesureMicro resultat_;
    double source_energie_ = 0;
    double recu_ = 0;
    bool recuQuelqueChose_ = false;
};

QCoro::Task<MesureMicro> attendreFin(std::shared_ptr<Mesure> mesure)
{
    co_await qCoro(&mesure->fin_, &QTimer::timeout);
    co_return mesure->terminer();
}

class MicroMultimedia final : public MicroBoucle
{
public:
    QList<EntreeAudio> entrees() override
    {
        QList<EntreeAudio> liste;
        for (const QAudioDevice &d : QMediaDevices::audioInputs())
            liste.append({d.description(), QString::fromUtf8(d.id())});
        return liste;
    }

    // Not a coroutine: the measure is opened here (its failures thrown at
    // once) and only the wait is one.
    QCoro::Task<MesureMicro> mesurer(QVariantMap, int dureeMs) override
    {
        // Qt Multimedia has no echo cancellation, noise suppression nor gain
        // control of its own: the constraints are read by the report only.
        const QAudioDevice entree = QMediaDevices::defaultAudioInput();
        if (entree.isNull())
            throw std::runtime_error("aucun microphone n'est branché sur cet ordinateur");
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!entree.isFormatSupported(format))
            throw std::runtime_error("le microphone n'accepte pas le son 16 bits mono à 16 kHz");
        return attendreFin(std::make_shared<Mesure>(entree, format, dureeMs));
    }
};

} // namespace

std::unique_ptr<MicroBoucle> MicroBoucle::systeme()
{
    return std::make_unique<MicroMultimedia>();
}

} // namespace kovra
