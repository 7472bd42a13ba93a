#include "ui/common/icones.h"

#include "theme/kovra_theme.h"
#include "utils/log.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>

namespace kovra {

namespace {

// Draws one glyph through the font's ligatures: the glyph's name is its text.
class GlypheEngine : public QIconEngine
{
public:
    GlypheEngine(QString nom, QColor couleur) : nom_(std::move(nom)), couleur_(std::move(couleur)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = couleur_.isValid() ? couleur_ : KovraTheme::couleurIcones();
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38f);
        Icones::dessiner(*painter, QRectF(rect), nom_, c);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new GlypheEngine(nom_, couleur_); }
    QString key() const override { return QStringLiteral("kovra-glyphe"); }

private:
    QString nom_;
    QColor couleur_;
};

} // namespace

QString Icones::famille()
{
    static const QString famille = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/kovra/fonts/MaterialIcons-Regular.ttf"));
        const QStringList familles = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (familles.isEmpty()) {
            log::line(QStringLiteral("THÈME"), QStringLiteral("police des icônes introuvable"));
            return QString();
        }
        return familles.first();
    }();
    return famille;
}

QIcon Icones::icone(const QString &nom, const QColor &couleur)
{
    return QIcon(new GlypheEngine(nom, couleur));
}

QPixmap Icones::pixmap(const QString &nom, int taille, const QColor &couleur, qreal devicePixelRatio)
{
    QPixmap pm(QSize(taille, taille) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    dessiner(p, QRectF(0, 0, taille, taille), nom, couleur);
    return pm;
}

void Icones::dessiner(QPainter &painter, const QRectF &zone, const QString &nom, const QColor &couleur)
{
    const QString f = famille();
    if (f.isEmpty() || nom.isEmpty())
        return;
    const qreal cote = std::min(zone.width(), zone.height());
    QFont police(f);
    police.setPixelSize(std::max(1, qRound(cote)));
    police.setStyleStrategy(QFont::PreferAntialias);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(police);
    painter.setPen(couleur);
    const QRectF carre(zone.center().x() - cote / 2, zone.center().y() - cote / 2, cote, cote);
    painter.drawText(carre, Qt::AlignCenter, nom);
    painter.restore();
}

} // namespace kovra
