#include "ui/common/forms/pave_signature.h"

#include "theme/kovra_theme.h"
#include "ui/common/forms/fermeture.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <memory>
#include <QPushButton>
#include <QTabletEvent>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

namespace {

const QColor kEncre = QColor::fromRgb(0x1A237Eu);
constexpr qreal kEpaisseur = 2.6;
constexpr qreal kRayonPoint = 1.4;

} // namespace

void peindreTraits(QPainter &painter, const QList<Trait> &traits)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kEncre, kEpaisseur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (const Trait &t : traits) {
        if (t.isEmpty())
            continue;
        if (t.size() == 1) {
            painter.drawEllipse(t.front(), kRayonPoint, kRayonPoint);
            continue;
        }
        QPainterPath chemin(t.front());
        for (qsizetype i = 1; i < t.size(); ++i)
            chemin.lineTo(t.at(i));
        painter.drawPath(chemin);
    }
    painter.restore();
}

ZoneSignature::ZoneSignature(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHauteur);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Zone de signature"));
}

void ZoneSignature::effacer()
{
    traits_.clear();
    update();
    Q_EMIT traitsChanged();
}

QByteArray ZoneSignature::exporterPng() const
{
    if (traits_.isEmpty())
        return {};
    const QSize taille(int(std::lround(width() * 2.0)), int(std::lround(height() * 2.0)));
    QImage image(taille, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.scale(2, 2);
        peindreTraits(p, traits_);
    }
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    if (!image.save(&tampon, "PNG"))
        return {};
    return png;
}

void ZoneSignature::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(cadre, 8, 8);
    QPainterPath clip;
    clip.addRoundedRect(cadre, 8, 8);
    p.setClipPath(clip);
    peindreTraits(p, traits_);
}

void ZoneSignature::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    traits_.append(Trait{event->position()});
    enCours_ = true;
    update();
    Q_EMIT traitsChanged();
}

void ZoneSignature::mouseMoveEvent(QMouseEvent *event)
{
    if (!enCours_ || !(event->buttons() & Qt::LeftButton) || traits_.isEmpty())
        return;
    traits_.last().append(event->position());
    update();
}

void ZoneSignature::tabletEvent(QTabletEvent *event)
{
    // Pens are taken through the mouse events Qt synthesises from them.
    event->ignore();
}

PaveSignatureDialog::PaveSignatureDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Signer en dessinant"));
    setFixedWidth(kLargeur);
    const ThemeColors &c = KovraTheme::current();

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 18, 20, 12);
    colonne->setSpacing(12);
    auto *titre = new QLabel(QStringLiteral("Signer en dessinant"), this);
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    colonne->addWidget(titre);
    auto *consigne = new QLabel(QStringLiteral("Dessinez la signature au doigt ou à la souris."), this);
    consigne->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(KovraTheme::css(c.onSurfaceVariant)));
    colonne->addWidget(consigne);
    zone_ = new ZoneSignature(this);
    colonne->addWidget(zone_);

    auto *boutons = new QHBoxLayout();
    effacer_ = new QPushButton(QStringLiteral("Effacer"), this);
    annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
    utiliser_ = new QPushButton(QStringLiteral("Utiliser cette signature"), this);
    for (QPushButton *b : {effacer_, annuler_, utiliser_})
        b->setProperty("kovraRole", QStringLiteral("text"));
    boutons->addWidget(effacer_);
    boutons->addStretch();
    boutons->addWidget(annuler_);
    boutons->addWidget(utiliser_);
    colonne->addLayout(boutons);

    connect(zone_, &ZoneSignature::traitsChanged, this, &PaveSignatureDialog::majBoutons);
    connect(effacer_, &QPushButton::clicked, zone_, &ZoneSignature::effacer);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(utiliser_, &QPushButton::clicked, this, &PaveSignatureDialog::valider);
    majBoutons();
}

void PaveSignatureDialog::majBoutons()
{
    const bool traits = !zone_->traits().isEmpty();
    effacer_->setEnabled(traits);
    utiliser_->setEnabled(traits);
}

void PaveSignatureDialog::valider()
{
    const QByteArray png = zone_->exporterPng();
    if (png.isEmpty())
        return;
    signature_ = png;
    accept();
}

QCoro::Task<std::optional<QByteArray>> dessinerUneSignature(QWidget *parent)
{
    QPointer<PaveSignatureDialog> dialogue = new PaveSignatureDialog(parent);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The window deletes itself on closing, possibly before this coroutine
    // resumes: its value is taken as it closes.
    auto valeur = std::make_shared<std::optional<QByteArray>>();
    QObject::connect(dialogue, &QDialog::finished, dialogue, [valeur, d = dialogue.data()] { *valeur = d->signature(); });
    dialogue->open();
    co_await attendreFermeture(dialogue);
    co_return *valeur;
}

} // namespace kovra
