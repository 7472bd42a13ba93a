#pragma once
// Barcodes on screen. ApercuCodeBarres draws a text as a Code 128 barcode
// of a fixed height (the preview of printed labels). PageLectureCode is the
// camera page that reads one barcode or QR code (a serial number, a product
// code) and closes with its text; lireUnCodeBarres() opens it:
//
//   if (auto serie = co_await lireUnCodeBarres(this, "Viser le numéro de série"))
//       champSerie->setText(*serie);
#include "platform/plugins/barcodes/camera_scanner.h"
#include "services/code128.h"

#include <QCoroTask>
#include <QDialog>
#include <QImage>
#include <optional>

class QLabel;
class QToolButton;

namespace kovra {

class ApercuCodeBarres : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kImpossible =
        QStringLiteral("Ce code ne peut pas être imprimé en code-barres : employez des lettres et des chiffres.");

    ApercuCodeBarres(const QString &code, int hauteur, QWidget *parent = nullptr);

    void setCode(const QString &code);
    const QString &code() const { return code_; }
    // The bars drawn now; none for a blank or unprintable code.
    const std::optional<Code128> &barres() const { return barres_; }
    bool afficheErreur() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString code_;
    std::optional<Code128> barres_;
    int hauteur_;
    QLabel *erreur_ = nullptr;
};

// The camera page: black, the title and the torch button on top, the live
// image with a frame where to hold the code, the advice at the bottom.
// Closes (accepted) with the first non-blank value read.
class PageLectureCode : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kConseil =
        QStringLiteral("Tenez l’appareil à une quinzaine de centimètres, le code bien à plat dans le cadre.");
    static constexpr QSize kCadre{280, 130};

    // `scanner`: the camera; the page owns it and stops it when it closes.
    PageLectureCode(const QString &titre, std::unique_ptr<CameraScanner> scanner, QWidget *parent = nullptr);
    ~PageLectureCode() override;

    const std::optional<QString> &lu() const { return lu_; }
    QString message() const; // "no camera" message, or empty
    QToolButton *boutonLampe() const { return lampe_; }
    QToolButton *boutonRetour() const { return retour_; }

    // One batch of detected codes (the scanner's signal lands here).
    void surCodes(const QList<CodeLu> &codes);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int resultat) override;

private:
    class Vue;

    std::unique_ptr<CameraScanner> scanner_;
    Vue *vue_ = nullptr;
    QToolButton *retour_ = nullptr;
    QToolButton *lampe_ = nullptr;
    QLabel *message_ = nullptr;
    std::optional<QString> lu_;
    bool fini_ = false;
};

// Makes the scanner of the page; tests give theirs.
using FabriqueScanner = std::function<std::unique_ptr<CameraScanner>()>;

QCoro::Task<std::optional<QString>> lireUnCodeBarres(QWidget *parent, const QString &titre,
                                                     FabriqueScanner fabrique = {});

} // namespace kovra
