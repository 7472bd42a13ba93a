#include "platform/plugins/barcodes/camera_scanner.h"

#include "utils/log.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

namespace kovra {

namespace {

// Lives on the scanner's thread: decodes one frame at a time.
class Decodeur : public QObject
{
    Q_OBJECT
public:
    explicit Decodeur(QList<FormatCode> formats) : formats_(std::move(formats)) {}

    void analyser(const QImage &image) { Q_EMIT lu(lireCodes(image, formats_)); }

Q_SIGNALS:
    void lu(const kovra::LectureImage &lecture);

private:
    QList<FormatCode> formats_;
};

QCameraDevice cameraArriere()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &c : cameras) {
        if (c.position() == QCameraDevice::BackFace)
            return c;
    }
    return cameras.isEmpty() ? QCameraDevice() : QMediaDevices::defaultVideoInput();
}

} // namespace

QList<CodeLu> NouveauxCodes::filtrer(const QList<CodeLu> &vus)
{
    QList<CodeLu> nouveaux;
    QSet<QString> maintenant;
    for (const CodeLu &c : vus) {
        if (maintenant.contains(c.valeur))
            continue;
        maintenant.insert(c.valeur);
        if (!precedents_.contains(c.valeur))
            nouveaux.append(c);
    }
    precedents_ = std::move(maintenant);
    return nouveaux;
}

std::unique_ptr<CameraScanner> CameraScanner::create(const QList<FormatCode> &formats)
{
    return std::make_unique<QtCameraScanner>(formats);
}

QtCameraScanner::QtCameraScanner(QList<FormatCode> formats, QObject *parent)
    : CameraScanner(parent)
    , formats_(std::move(formats))
{
    qRegisterMetaType<kovra::LectureImage>();
}

QtCameraScanner::~QtCameraScanner()
{
    stop();
}

void QtCameraScanner::start()
{
    if (camera_)
        return;
    const QCameraDevice device = cameraArriere();
    if (device.isNull()) {
        log::line(QStringLiteral("CAMÉRA"), QStringLiteral("aucune caméra"));
        Q_EMIT unavailable(kAucuneCamera);
        return;
    }
    thread_ = new QThread(this);
    auto *decodeur = new Decodeur(formats_);
    decodeur->moveToThread(thread_);
    worker_ = decodeur;
    connect(thread_, &QThread::finished, decodeur, &QObject::deleteLater);
    connect(this, &QtCameraScanner::analyser, decodeur, &Decodeur::analyser);
    connect(decodeur, &Decodeur::lu, this, &QtCameraScanner::surLecture);
    thread_->start();

    camera_ = std::make_unique<QCamera>(device);
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &QtCameraScanner::surImage);
    connect(camera_.get(), &QCamera::errorOccurred, this, [](QCamera::Error, const QString &texte) {
        log::failure(QStringLiteral("CAMÉRA"), QStringLiteral("Erreur de la caméra"), texte);
    });
    camera_->start();
}

void QtCameraScanner::stop()
{
    if (camera_)
        camera_->stop();
    session_.reset();
    sink_.reset();
    camera_.reset();
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        worker_ = nullptr;
    }
    analyseEnCours_ = false;
}

bool QtCameraScanner::torchAvailable() const
{
    return camera_ && camera_->isTorchModeSupported(QCamera::TorchOn);
}

bool QtCameraScanner::torchOn() const
{
    return camera_ && camera_->torchMode() == QCamera::TorchOn;
}

void QtCameraScanner::setTorch(bool on)
{
    if (!torchAvailable() || torchOn() == on)
        return;
    camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    Q_EMIT torchChanged(torchOn());
}

void QtCameraScanner::surImage(const QVideoFrame &videoFrame)
{
    const QImage image = videoFrame.toImage();
    if (image.isNull())
        return;
    Q_EMIT frame(image);
    if (analyseEnCours_ || !worker_)
        return;
    analyseEnCours_ = true;
    Q_EMIT analyser(image);
}

void QtCameraScanner::surLecture(const LectureImage &lecture)
{
    analyseEnCours_ = false;
    const QList<CodeLu> nouveaux = nouveaux_.filtrer(lecture.codes);
    if (!nouveaux.isEmpty())
        Q_EMIT codesDetected(nouveaux);
}

} // namespace kovra

#include "camera_scanner.moc"
