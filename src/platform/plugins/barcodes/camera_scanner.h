#pragma once
// Reading codes with the computer's camera: the live image for the screen,
// the codes found in it, and the torch where the camera has one. Frames are
// decoded on a worker thread, one at a time (frames that arrive meanwhile are
// only shown); a code is reported once while it stays in view, and again
// only after it left it.
//
// CameraScanner is what the scanning page talks to; QtCameraScanner is the
// real one (Qt Multimedia, the first camera the system lists, the back one
// where the system tells). Where no camera exists, start() reports it in
// French through unavailable().
#include "platform/plugins/barcodes/barcode_decoder.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QThread;
class QVideoFrame;
class QVideoSink;

namespace kovra {

class CameraScanner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    // Camera off; also done by the destructor.
    virtual void stop() = 0;
    virtual bool torchAvailable() const = 0;
    virtual bool torchOn() const = 0;
    virtual void setTorch(bool on) = 0;

    // The scanner of this computer's camera.
    static std::unique_ptr<CameraScanner> create(const QList<FormatCode> &formats = formatsLus());

    static inline const QString kAucuneCamera = QStringLiteral("Aucune caméra n'est disponible sur cet ordinateur.");

Q_SIGNALS:
    void frame(const QImage &image);
    // The codes that came into view, in the decoder's order; never empty.
    void codesDetected(const QList<kovra::CodeLu> &codes);
    void unavailable(const QString &message);
    void torchChanged(bool on);
};

// Keeps the codes of the last analysed frame so that a code is reported only
// when it comes into view.
class NouveauxCodes
{
public:
    QList<CodeLu> filtrer(const QList<CodeLu> &vus);

private:
    QSet<QString> precedents_;
};

class QtCameraScanner : public CameraScanner
{
    Q_OBJECT
public:
    explicit QtCameraScanner(QList<FormatCode> formats, QObject *parent = nullptr);
    ~QtCameraScanner() override;

    void start() override;
    void stop() override;
    bool torchAvailable() const override;
    bool torchOn() const override;
    void setTorch(bool on) override;

Q_SIGNALS:
    void analyser(const QImage &image);

private:
    void surImage(const QVideoFrame &videoFrame);
    void surLecture(const kovra::LectureImage &lecture);

    QList<FormatCode> formats_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    QThread *thread_ = nullptr;
    QObject *worker_ = nullptr;
    bool analyseEnCours_ = false;
    NouveauxCodes nouveaux_;
};

} // namespace kovra

Q_DECLARE_METATYPE(kovra::LectureImage)
