#pragma once
// Drawing a handwritten signature with the mouse, a pen or a finger, handed
// back as a PNG with a transparent background, twice the drawing area's size
// so that it prints sharply. Used where contracts, documents and worker
// records are signed:
//
//   const std::optional<QByteArray> png = co_await dessinerUneSignature(this);
//   if (png) contrat.signature = *png;
#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <optional>

class QPainter;
class QPushButton;

namespace kovra {

using Trait = QList<QPointF>;

// The pen of the signature: #1A237E, 2.6 wide, rounded; a one-point stroke
// is a dot.
void peindreTraits(QPainter &painter, const QList<Trait> &traits);

// The white area that catches the strokes.
class ZoneSignature : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 190;

    explicit ZoneSignature(QWidget *parent = nullptr);

    const QList<Trait> &traits() const { return traits_; }
    void effacer();
    // PNG of the strokes at twice the area's size; empty without strokes.
    QByteArray exporterPng() const;

Q_SIGNALS:
    void traitsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    QList<Trait> traits_;
    bool enCours_ = false;
};

class PaveSignatureDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kLargeur = 420;

    explicit PaveSignatureDialog(QWidget *parent = nullptr);

    // What the dialog closed with: the PNG, or nothing when cancelled.
    const std::optional<QByteArray> &signature() const { return signature_; }

    ZoneSignature *zone() const { return zone_; }
    QPushButton *boutonEffacer() const { return effacer_; }
    QPushButton *boutonAnnuler() const { return annuler_; }
    QPushButton *boutonUtiliser() const { return utiliser_; }

private:
    void majBoutons();
    void valider();

    ZoneSignature *zone_ = nullptr;
    QPushButton *effacer_ = nullptr;
    QPushButton *annuler_ = nullptr;
    QPushButton *utiliser_ = nullptr;
    std::optional<QByteArray> signature_;
};

QCoro::Task<std::optional<QByteArray>> dessinerUneSignature(QWidget *parent);

} // namespace kovra
