#include "ui/templates/template_composer_preview.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/typo.h"
#include "ui/conversation/bulle/message_bubble.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kRayon = 8;

QString iconeBouton(const QString &type)
{
    if (type == QLatin1String("url") || type == QLatin1String("urlDynamic"))
        return QStringLiteral("open_in_new");
    if (type == QLatin1String("phone"))
        return QStringLiteral("call");
    if (type == QLatin1String("copyCode"))
        return QStringLiteral("content_copy");
    return QStringLiteral("reply");
}

} // namespace

// The header's media: the chosen picture cropped to fill the bubble's
// width, or a grey box with the kind's icon and name.
class BlocMediaApercu : public QWidget
{
public:
    explicit BlocMediaApercu(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mediaApercu"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // `type` among image, video, document; `octets` the sample (pictures
    // only are drawn). Decoded once per sample.
    void montrer(const QString &type, const QByteArray &octets)
    {
        if (octets.isEmpty() || type != QLatin1String("image")) {
            image_ = QImage();
            source_ = QByteArray();
        } else if (octets.constData() != source_.constData() || octets.size() != source_.size()) {
            source_ = octets;
            image_ = QImage::fromData(octets);
        }
        type_ = type;
        setFixedHeight(image_.isNull() ? 120 : 170);
        update();
    }

    QString libelle() const
    {
        if (!image_.isNull())
            return QStringLiteral("photo");
        if (type_ == QLatin1String("video"))
            return QStringLiteral("VIDÉO");
        if (type_ == QLatin1String("document"))
            return QStringLiteral("DOCUMENT");
        return QStringLiteral("IMAGE");
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF zone = rect();
        QPainterPath forme;
        forme.addRoundedRect(zone, 6, 6);
        p.setClipPath(forme);
        if (!image_.isNull()) {
            const QSize taille = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect cible(QPoint((width() - taille.width()) / 2, (height() - taille.height()) / 2), taille);
            p.drawImage(cible, image_);
            return;
        }
        const bool sombre = KovraTheme::current().dark;
        p.fillRect(zone, sombre ? QColor(0x2A, 0x37, 0x3F) : QColor(0xE1, 0xE4, 0xE6));
        const QColor encre = sombre ? QColor(0x8A, 0x9A, 0xA4) : QColor(0x78, 0x86, 0x8F);
        const QString icone = type_ == QLatin1String("video")      ? QStringLiteral("videocam")
                              : type_ == QLatin1String("document") ? QStringLiteral("description")
                                                                   : QStringLiteral("image");
        const QRectF zoneIcone(zone.center().x() - 18, zone.center().y() - 30, 36, 36);
        Icones::dessiner(p, zoneIcone, icone, encre);
        p.setPen(encre);
        p.setFont(policeDeTaille(font(), 11.5, QFont::DemiBold));
        p.drawText(QRectF(zone.left(), zoneIcone.bottom() + 4, zone.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                   libelle());
    }

private:
    QString type_;
    QByteArray source_;
    QImage image_;
};

// One button of the bubble: its icon and its label on one line, centred,
// the label cut with an ellipsis when the bubble is too narrow.
class LigneBoutonApercu : public QWidget
{
public:
    LigneBoutonApercu(QString type, QString libelle, QWidget *parent = nullptr)
        : QWidget(parent), type_(std::move(type)), libelle_(std::move(libelle))
    {
        setObjectName(QStringLiteral("boutonApercu"));
        setFont(policeDeTaille(font(), 14, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(40);
    }
    const QString &libelle() const { return libelle_; }
    QSize sizeHint() const override
    {
        return {kIcone + kEcart + fontMetrics().horizontalAdvance(libelle_) + 2 * kMarge, 40};
    }
    QSize minimumSizeHint() const override { return {kIcone + 2 * kMarge, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm = fontMetrics();
        const int place = qMax(0, width() - 2 * kMarge - kIcone - kEcart);
        const QString texte = fm.elidedText(libelle_, Qt::ElideRight, place);
        const int largeur = kIcone + kEcart + fm.horizontalAdvance(texte);
        const int x = (width() - largeur) / 2;
        Icones::dessiner(p, QRectF(x, (height() - kIcone) / 2.0, kIcone, kIcone), iconeBouton(type_),
                         TemplatePreview::kBleuLien);
        p.setPen(TemplatePreview::kBleuLien);
        p.drawText(QRect(x + kIcone + kEcart, 0, width() - x - kIcone - kEcart, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, texte);
    }

private:
    static constexpr int kIcone = 18;
    static constexpr int kEcart = 6;
    static constexpr int kMarge = 8;
    QString type_;
    QString libelle_;
};

TemplatePreview::TemplatePreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("apercuModele"));
    const bool sombre = KovraTheme::current().dark;
    const CouleursBulle couleurs = CouleursBulle::de(sombre);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *legende = new QLabel(QStringLiteral("Aperçu"));
    legende->setObjectName(QStringLiteral("legendeApercu"));
    legende->setFont(policeDeTaille(legende->font(), 12.5, QFont::DemiBold));
    legende->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    v->addWidget(legende);

    auto *fond = new QFrame;
    fond->setObjectName(QStringLiteral("fondApercu"));
    fond->setStyleSheet(QStringLiteral("QFrame#fondApercu { background: %1; border-radius: 12px; }")
                            .arg(KovraTheme::css(couleurs.fil)));
    auto *ligne = new QHBoxLayout(fond);
    ligne->setContentsMargins(12, 16, 12, 16);
    ligne->setSpacing(0);

    bulle_ = new QFrame;
    bulle_->setObjectName(QStringLiteral("bulleApercu"));
    bulle_->setMaximumWidth(kLargeurBulle);
    // As wide as the panel allows up to its maximum, as a template's bubble
    // with media and buttons is.
    bulle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // An incoming message: square corner at the top left, on the sender's side.
    bulle_->setStyleSheet(QStringLiteral("QFrame#bulleApercu { background: %1; border-radius: %2px;"
                                         " border-top-left-radius: 0px; }")
                              .arg(KovraTheme::css(couleurs.fondEntrant))
                              .arg(kRayon));
    auto *contenu = new QVBoxLayout(bulle_);
    contenu->setContentsMargins(6, 6, 6, 6);
    contenu->setSpacing(4);

    media_ = new BlocMediaApercu(bulle_);
    contenu->addWidget(media_);

    auto *textes = new QVBoxLayout;
    textes->setContentsMargins(4, 2, 4, 2);
    textes->setSpacing(4);
    const auto etiquette = [&](const char *nom, qreal taille, int poids, const QColor &couleur) {
        auto *l = new QLabel;
        l->setObjectName(QString::fromLatin1(nom));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setFont(policeDeTaille(l->font(), taille, poids));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(KovraTheme::css(couleur)));
        textes->addWidget(l);
        return l;
    };
    entete_ = etiquette("enteteApercu", 14.5, QFont::Bold, couleurs.texte);
    corps_ = etiquette("corpsApercu", 14, -1, couleurs.texte);
    securite_ = etiquette("securiteApercu", 12, -1, couleurs.secondaire);
    pied_ = etiquette("piedApercu", 12, -1, couleurs.secondaire);
    contenu->addLayout(textes);

    boutons_ = new QWidget;
    boutons_->setObjectName(QStringLiteral("boutonsApercu"));
    lignesBoutons_ = new QVBoxLayout(boutons_);
    lignesBoutons_->setContentsMargins(0, 2, 0, 0);
    lignesBoutons_->setSpacing(0);
    contenu->addWidget(boutons_);

    ligne->addWidget(bulle_, 1);
    ligne->addStretch(0);
    v->addWidget(fond);
    v->addStretch(1);

    setValues(Values{});
}

void TemplatePreview::setValues(const Values &values)
{
    if (!premier_ && values == values_)
        return;
    const bool memesBoutons = !premier_ && values.buttons == values_.buttons;
    premier_ = false;
    values_ = values;

    const QString &type = values_.headerType;
    const bool media = type == QLatin1String("image") || type == QLatin1String("video")
                       || type == QLatin1String("document");
    media_->setVisible(media);
    if (media)
        media_->montrer(type, values_.sampleBytes);

    const QString entete = values_.headerText.trimmed();
    entete_->setText(entete);
    entete_->setVisible(type == QLatin1String("text") && !entete.isEmpty());

    const QString corps = values_.body.trimmed();
    const CouleursBulle couleurs = CouleursBulle::de(KovraTheme::current().dark);
    corps_->setText(corps.isEmpty() ? kPlaceholder : corps);
    corps_->setProperty("vide", corps.isEmpty());
    corps_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(KovraTheme::css(corps.isEmpty() ? couleurs.secondaire : couleurs.texte)));

    securite_->setText(values_.security.value_or(QString()));
    securite_->setVisible(values_.security.has_value());
    pied_->setText(values_.footer.value_or(QString()));
    pied_->setVisible(values_.footer.has_value());

    if (!memesBoutons)
        reconstruireBoutons();
}

void TemplatePreview::reconstruireBoutons()
{
    while (QLayoutItem *item = lignesBoutons_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    boutons_->setVisible(!values_.buttons.isEmpty());
    const CouleursBulle couleurs = CouleursBulle::de(KovraTheme::current().dark);
    QColor trait = couleurs.secondaire;
    trait.setAlphaF(0.3);
    for (const auto &[type, libelle] : values_.buttons) {
        auto *separation = new QFrame;
        separation->setFixedHeight(1);
        separation->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(KovraTheme::css(trait)));
        lignesBoutons_->addWidget(separation);

        auto *rangee = new LigneBoutonApercu(type, libelle);
        lignesBoutons_->addWidget(rangee);
    }
}

QString TemplatePreview::texteEntete() const
{
    return entete_->isVisibleTo(this) ? entete_->text() : QString();
}

QString TemplatePreview::texteCorps() const
{
    return corps_->text();
}

bool TemplatePreview::corpsVide() const
{
    return corps_->property("vide").toBool();
}

QStringList TemplatePreview::libellesBoutons() const
{
    QStringList out;
    // The rows are plain widgets (no meta-object of their own): found by name.
    for (QWidget *w : boutons_->findChildren<QWidget *>(QStringLiteral("boutonApercu")))
        out << static_cast<LigneBoutonApercu *>(w)->libelle();
    return out;
}

QString TemplatePreview::media() const
{
    return media_->isVisibleTo(this) ? media_->libelle() : QString();
}

} // namespace kovra
