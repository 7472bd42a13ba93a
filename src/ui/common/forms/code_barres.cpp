#include "ui/common/forms/code_barres.h"

#include "theme/kovra_theme.h"
#include "ui/common/forms/fermeture.h"
#include "ui/common/forms/form_icons.h"
#include "utils/log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <memory>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

// Module width of the preview for a given height, as a label prints it.
qreal largeurModule(int hauteur)
{
    return std::max(1.0, hauteur / 40.0);
}

} // namespace

ApercuCodeBarres::ApercuCodeBarres(const QString &code, int hauteur, QWidget *parent)
    : QWidget(parent)
    , hauteur_(hauteur)
{
    setFixedHeight(hauteur);
    erreur_ = new QLabel(kImpossible, this);
    erreur_->setAlignment(Qt::AlignCenter);
    erreur_->setWordWrap(true);
    erreur_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(KovraTheme::css(KovraTheme::current().error)));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(erreur_);
    setCode(code);
}

void ApercuCodeBarres::setCode(const QString &code)
{
    code_ = code;
    const QString texte = code.trimmed();
    barres_ = texte.isEmpty() ? std::nullopt : encoderCode128(texte);
    erreur_->setVisible(!texte.isEmpty() && !barres_);
    setAccessibleName(barres_ ? QStringLiteral("Code-barres ") + texte : QString());
    updateGeometry();
    update();
}

bool ApercuCodeBarres::afficheErreur() const
{
    return !erreur_->isHidden();
}

QSize ApercuCodeBarres::sizeHint() const
{
    if (!barres_)
        return {200, hauteur_};
    const int modules = barres_->modules + 2 * Code128::kMargeModules;
    return {int(std::ceil(modules * largeurModule(hauteur_))), hauteur_};
}

void ApercuCodeBarres::paintEvent(QPaintEvent *)
{
    if (!barres_)
        return;
    QPainter p(this);
    // As wide as a label prints it, narrowed to the space there is; white
    // under the bars and their quiet zones whatever the theme.
    const int modules = barres_->modules + 2 * Code128::kMargeModules;
    const qreal module = std::min<qreal>(qreal(width()) / modules, largeurModule(hauteur_));
    const qreal largeur = modules * module;
    const QRectF carte((width() - largeur) / 2, 0, largeur, height());
    p.fillRect(carte, Qt::white);
    peindreCode128(p, carte.adjusted(Code128::kMargeModules * module, 0, -Code128::kMargeModules * module, 0),
                   *barres_, Qt::black);
}

// The live image, cropped to fill the page, with the aiming frame over it.
class PageLectureCode::Vue : public QWidget
{
public:
    using QWidget::QWidget;
    QImage image;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        if (!image.isNull()) {
            const QSize taille = image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect cible(QPoint((width() - taille.width()) / 2, (height() - taille.height()) / 2), taille);
            p.drawImage(cible, image);
        }
        const QRectF cadre(QPointF((width() - kCadre.width()) / 2.0, (height() - kCadre.height()) / 2.0),
                           QSizeF(kCadre));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(cadre, 12, 12);
    }
};

PageLectureCode::PageLectureCode(const QString &titre, std::unique_ptr<CameraScanner> scanner, QWidget *parent)
    : QDialog(parent)
    , scanner_(std::move(scanner))
{
    setWindowTitle(titre);
    setAutoFillBackground(true);
    QPalette noir = palette();
    noir.setColor(QPalette::Window, Qt::black);
    noir.setColor(QPalette::WindowText, Qt::white);
    setPalette(noir);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *barre = new QWidget(this);
    barre->setFixedHeight(56);
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(8, 0, 8, 0);
    const QString styleBouton = QStringLiteral(
        "QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; }"
        "QToolButton:hover { background-color: rgba(255, 255, 255, 30); }"
        "QToolButton:checked { background-color: rgba(255, 255, 255, 60); }");
    retour_ = new QToolButton(barre);
    retour_->setIcon(formIcon(FormIcon::ChevronGauche, 24, Qt::white));
    retour_->setIconSize({24, 24});
    retour_->setToolTip(QStringLiteral("Retour"));
    retour_->setStyleSheet(styleBouton);
    auto *titreLabel = new QLabel(titre, barre);
    titreLabel->setStyleSheet(QStringLiteral("color: white; font-size: 19px; font-weight: 600;"));
    lampe_ = new QToolButton(barre);
    lampe_->setIcon(formIcon(FormIcon::Lampe, 24, Qt::white));
    lampe_->setIconSize({24, 24});
    lampe_->setToolTip(QStringLiteral("Lampe"));
    lampe_->setCheckable(true);
    lampe_->setEnabled(false);
    lampe_->setStyleSheet(styleBouton);
    ligne->addWidget(retour_);
    ligne->addWidget(titreLabel, 1);
    ligne->addWidget(lampe_);
    colonne->addWidget(barre);

    vue_ = new Vue(this);
    colonne->addWidget(vue_, 1);
    message_ = new QLabel(vue_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: white; font-size: 15px; background: transparent;"));
    message_->hide();
    auto *surVue = new QVBoxLayout(vue_);
    surVue->addStretch();
    surVue->addWidget(message_);
    surVue->addStretch();

    auto *conseil = new QLabel(kConseil, this);
    conseil->setAlignment(Qt::AlignCenter);
    conseil->setWordWrap(true);
    conseil->setContentsMargins(24, 16, 24, 24);
    conseil->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    colonne->addWidget(conseil);

    connect(retour_, &QToolButton::clicked, this, &QDialog::reject);
    connect(lampe_, &QToolButton::clicked, this, [this](bool on) {
        if (scanner_)
            scanner_->setTorch(on);
    });
    if (scanner_) {
        connect(scanner_.get(), &CameraScanner::frame, this, [this](const QImage &image) {
            vue_->image = image;
            lampe_->setEnabled(scanner_->torchAvailable());
            vue_->update();
        });
        connect(scanner_.get(), &CameraScanner::codesDetected, this, &PageLectureCode::surCodes);
        connect(scanner_.get(), &CameraScanner::torchChanged, lampe_, &QToolButton::setChecked);
        connect(scanner_.get(), &CameraScanner::unavailable, this, [this](const QString &texte) {
            message_->setText(texte);
            message_->show();
        });
    }
}

PageLectureCode::~PageLectureCode()
{
    if (scanner_)
        scanner_->stop();
}

QString PageLectureCode::message() const
{
    return message_->isHidden() ? QString() : message_->text();
}

void PageLectureCode::surCodes(const QList<CodeLu> &codes)
{
    if (fini_)
        return;
    for (const CodeLu &c : codes) {
        const QString valeur = c.valeur.trimmed();
        if (valeur.isEmpty())
            continue;
        fini_ = true;
        lu_ = valeur;
        log::line(QStringLiteral("CAMÉRA"), QStringLiteral("code lu (%1)").arg(nomDuFormat(c.format)));
        accept();
        return;
    }
}

void PageLectureCode::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (scanner_)
        scanner_->start();
}

void PageLectureCode::done(int resultat)
{
    if (scanner_)
        scanner_->stop();
    QDialog::done(resultat);
}

QCoro::Task<std::optional<QString>> lireUnCodeBarres(QWidget *parent, const QString &titre, FabriqueScanner fabrique)
{
    std::unique_ptr<CameraScanner> scanner = fabrique ? fabrique() : CameraScanner::create();
    QPointer<PageLectureCode> page = new PageLectureCode(titre, std::move(scanner), parent);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowFlag(Qt::FramelessWindowHint);
    if (parent)
        page->setGeometry(parent->window()->geometry());
    else
        page->resize(720, 640);
    // The window deletes itself on closing, possibly before this coroutine
    // resumes: its value is taken as it closes.
    auto valeur = std::make_shared<std::optional<QString>>();
    QObject::connect(page, &QDialog::finished, page, [valeur, d = page.data()] { *valeur = d->lu(); });
    page->open();
    co_await attendreFermeture(page);
    co_return *valeur;
}

} // namespace kovra
